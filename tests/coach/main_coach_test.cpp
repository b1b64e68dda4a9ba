// The sample_coach program as a user runs it, against a scripted peer on loopback.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/udp_peer.h"
#include "support/wire.h"

namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using zelk::test::UdpPeer;
using zelk::test::wire;

// One run of the program; stdout_fd: where its standard output goes instead of a file.
class CoachProcess : public zelk::test::ChildProcess {
  public:
    explicit CoachProcess(const std::vector<std::string>& args, int stdout_fd = -1)
        : ChildProcess(ZELK_SAMPLE_COACH_BIN, args, stdout_fd) {}
};

std::vector<std::string> withPort(const UdpPeer& peer, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port", std::to_string(peer.port())};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(MainCoachTest, HelpPrintsBothOptionGroupsSendsNothingAndExitsOne) {
    UdpPeer peer;
    CoachProcess coach(withPort(peer, {"--help"}));
    EXPECT_EQ(coach.wait(10000), 1);
    EXPECT_EQ(peer.receiveText(200), "");
    const std::string out = coach.out();
    EXPECT_THAT(out, HasSubstr("System options"));
    EXPECT_THAT(out, HasSubstr("Coach options"));
    EXPECT_LT(out.find("System options"), out.find("Coach options"));
    EXPECT_THAT(out, HasSubstr("max_team_graphic_per_cycle"));
}

TEST(MainCoachTest, InterruptWhileConnectedSaysByeAndExitsOne) {
    UdpPeer peer;
    CoachProcess coach(withPort(peer, {"-t", "Hawks"}));
    EXPECT_THAT(peer.receiveText(10000), StartsWith("(init Hawks"));
    peer.send("(init l ok)");
    EXPECT_EQ(peer.receiveText(5000), "(eye on)");

    coach.signal(SIGINT);
    EXPECT_EQ(peer.receiveText(5000), "(bye)");
    EXPECT_EQ(coach.wait(10000), 1);
    EXPECT_THAT(coach.err(), HasSubstr("Killed. Exiting...\n"));
    EXPECT_THAT(coach.out(), EndsWith("Hawks coach: finished.\n"));
    EXPECT_EQ(peer.receiveText(200), "") << "bye is sent once";
}

TEST(MainCoachTest, UnknownArgumentsAreWarnedAboutAndTheCoachRunsOn) {
    UdpPeer peer;
    CoachProcess coach(withPort(peer, {"--no_such_option", "3"}));
    EXPECT_THAT(peer.receiveText(10000), StartsWith("(init TALVEN_base (version 9.4))"));
    coach.signal(SIGTERM);
    EXPECT_EQ(coach.wait(10000), 1);
    EXPECT_THAT(coach.err(), HasSubstr("coach: ***WARNING*** detected invalid options: "));
    EXPECT_THAT(coach.err(), HasSubstr("no_such_option"));
}

// A pipe whose buffer is full: the first line the program writes to it blocks
// until the test reads, which holds the program inside the end of its session.
struct FullPipe {
    int read_end = -1;
    int write_end = -1;
    FullPipe() {
        int fds[2];
        if (pipe(fds) != 0) return;
        read_end = fds[0];
        write_end = fds[1];
        fcntl(write_end, F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (write(write_end, filler.data(), filler.size()) > 0) {
        }
        fcntl(write_end, F_SETFL, 0);
    }
    ~FullPipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    /// Everything written after the filler, once every writer has closed.
    std::string drainAfterFiller() {
        close(write_end);
        write_end = -1;
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = read(read_end, buf, sizeof(buf))) > 0) all.append(buf, static_cast<size_t>(n));
        const std::size_t end = all.find_first_not_of('x');
        return end == std::string::npos ? "" : all.substr(end);
    }
};

TEST(MainCoachTest, SignalAfterTheServerWasDeclaredDownSendsNothingAndExitsOne) {
    UdpPeer peer;
    FullPipe out;
    ASSERT_GE(out.read_end, 0);
    CoachProcess coach(
        withPort(peer, {"-t", "Hawks", "--server_wait_seconds", "1", "--interval_msec", "20"}),
        out.write_end);
    EXPECT_THAT(peer.receiveText(10000), StartsWith("(init Hawks"));
    peer.send("(init l ok)");
    EXPECT_EQ(peer.receiveText(5000), "(eye on)");

    // After a second of silence the coach writes its "server down??" line and
    // blocks on the full pipe; the signal then waits until the session ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    coach.signal(SIGTERM);
    const std::string text = out.drainAfterFiller();
    EXPECT_EQ(coach.wait(10000), 1);
    // The unanswered eye went again before the coach gave up; nothing else was sent.
    EXPECT_THAT(peer.receiveTexts(300), AllOf(Not(IsEmpty()), Each(Eq("(eye on)"))))
        << "no bye to a server taken to be down";
    EXPECT_EQ(text,
              "Hawks coach: waited 1 seconds. server down??\n"
              "Hawks coach: the server at 127.0.0.1:" +
                  std::to_string(peer.port()) +
                  " sent nothing for 1 seconds; the session ends\n"
                  "Hawks coach: finished.\n");
    EXPECT_THAT(coach.err(), EndsWith("Killed. Exiting...\n"));
}

// Another process on the host is not the server, whether it sends from a port of its own or
// from the server's init port once the connection stands: its time_over neither ends the session
// nor gets an answer.
TEST(MainCoachTest, StrangerOnAnotherLocalPortIsNeitherObeyedNorAnswered) {
    UdpPeer init_port;
    UdpPeer connection;  // the server's connection for this coach, on a port of its own
    UdpPeer stranger;
    CoachProcess coach(withPort(init_port, {"-t", "Hawks"}));
    const auto init = init_port.receive(10000);
    ASSERT_TRUE(init);
    EXPECT_THAT(init->bytes, StartsWith("(init Hawks"));
    const int coach_port = init->from_port;
    connection.sendTo(coach_port, wire("(init l ok)"));
    EXPECT_EQ(connection.receiveText(5000), "(eye on)");
    connection.sendTo(coach_port, wire("(ok eye on)"));

    stranger.sendTo(coach_port, wire("(hear 5 referee time_over)"));
    init_port.sendTo(coach_port, wire("(hear 5 referee time_over)"));
    // Taken after them: the answer shows the coach is still in the session.
    connection.sendTo(coach_port, wire("(think)"));
    EXPECT_EQ(connection.receiveText(5000), "(done)");
    EXPECT_EQ(stranger.receiveText(200), "");
    EXPECT_EQ(init_port.receiveText(0), "");

    connection.sendTo(coach_port, wire("(hear 6 referee time_over)"));
    EXPECT_EQ(connection.receiveText(5000), "(bye)");
    EXPECT_EQ(coach.wait(10000), 0);
    EXPECT_THAT(coach.err(), HasSubstr("***WARNING*** dropped a datagram from 127.0.0.1:" +
                                       std::to_string(stranger.port()) +
                                       ", which is not the server's address; further ones are "
                                       "counted.\n"));
    EXPECT_THAT(coach.err(),
                HasSubstr("***WARNING*** datagrams dropped because they did not come from the "
                          "server's address: 2\n"));
}

TEST(MainCoachTest, RunsWithNoArgumentsAgainstTheDefaultPort) {
    // Whatever listens on localhost:6002 (normally nothing), the coach starts
    // with its defaults and ends on a signal with the finished line.
    CoachProcess coach({});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    coach.signal(SIGINT);
    EXPECT_EQ(coach.wait(10000), 1);
    EXPECT_THAT(coach.out(), EndsWith("TALVEN_base coach: finished.\n"));
}

}  // namespace
