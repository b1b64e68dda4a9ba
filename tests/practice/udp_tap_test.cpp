// The tap between a coach and a server: it relays both ways, follows the server to the port it
// answers from, and writes down exactly what the client sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fake_coach.h"
#include "support/child_process.h"

namespace {

using practice_test::FakeCoach;
using zelk::test::ServerProcess;

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

TEST(UdpTap, RelaysAConversationAndWritesDownWhatTheClientSent) {
    ServerProcess server(ZELK_PRACTICE_SERVER_BIN, {"--ms-per-cycle", "20"});
    ASSERT_GT(server.port(), 0) << server.out();
    char log[] = "/tmp/udp_tap_test_XXXXXX";
    close(mkstemp(log));
    ServerProcess tap(ZELK_UDP_TAP_BIN, {"--server", std::to_string(server.port()), "--log", log});
    ASSERT_GT(tap.port(), 0) << tap.out();

    FakeCoach coach(tap.port());
    coach.send("(init Fake (version 19))");
    std::string reply;
    ASSERT_TRUE(coach.receive(&reply));
    EXPECT_EQ("(init l ok)", reply);
    EXPECT_EQ(tap.port(), coach.peerPort()) << "the client keeps talking to the tap";
    // The server answers from a port of its own: only a tap that follows it gets this through.
    coach.send("(eye on)");
    EXPECT_EQ("(ok eye on)", coach.waitFor("(ok eye"));
    coach.send("(say\tx)");
    coach.send("(bye)");
    EXPECT_EQ(0, server.wait(5000));

    tap.signal(SIGTERM);
    EXPECT_EQ(0, tap.wait(5000));
    EXPECT_EQ(
        (std::vector<std::string>{"(init Fake (version 19))", "(eye on)", "(say\\x09x)", "(bye)"}),
        linesOf(log));
    std::remove(log);
}

}  // namespace
