// The tap between a coach and a server: it relays both ways, follows the server to the port it
// answers from, writes down exactly what the client sent, and puts seeded faults on the way.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fake_coach.h"
#include "support/child_process.h"
#include "udp_tap_faults.h"

namespace {

using practice::FaultRates;
using practice::FaultyDirection;
using practice::TargetedLoss;
using practice_test::FakeCoach;
using zelk::test::ServerProcess;
using Out = std::vector<std::vector<std::string>>;

// Reads the log back one entry per line. A file that cannot be opened yields an empty vector, so a
// missing log fails the comparison below instead of crashing.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// What the direction sends for each datagram in turn.
Out passAll(FaultyDirection* d, const std::vector<std::string>& datagrams) {
    // One entry per input datagram, in input order, so an index here is the index of the datagram
    // passed. An empty entry means nothing went out for it at that moment, either because it was
    // lost or because it was held back.
    Out out;
    for (const std::string& text : datagrams) {
        out.push_back(d->pass(text));
    }
    return out;
}

// Fields are filled in the order loss, duplicate, reorder, truncate, flip. The tests pass 0 to
// switch a fault off and 1 to make it certain.
FaultRates rates(double loss, double duplicate, double reorder, double truncate, double flip) {
    FaultRates r;
    r.loss = loss;
    r.duplicate = duplicate;
    r.reorder = reorder;
    r.truncate = truncate;
    r.flip = flip;
    return r;
}

// The lengths differ, so the truncate case shows cuts at different points.
const std::vector<std::string> FOUR = {"(see 1)", "(see 22)", "(see 333)", "(see 4444)"};

TEST(TapFaults, EachFaultOnItsOwn) {
    const struct {
        const char* name;
        FaultRates rates;
        Out out;
    } cases[] = {
        {"none", rates(0, 0, 0, 0, 0), {{"(see 1)"}, {"(see 22)"}, {"(see 333)"}, {"(see 4444)"}}},
        {"loss", rates(1, 0, 0, 0, 0), {{}, {}, {}, {}}},
        {"duplicate",
         rates(0, 1, 0, 0, 0),
         {{"(see 1)", "(see 1)"},
          {"(see 22)", "(see 22)"},
          {"(see 333)", "(see 333)"},
          {"(see 4444)", "(see 4444)"}}},
        // Held back behind the next one, which is not held itself.
        {"reorder",
         rates(0, 0, 1, 0, 0),
         {{}, {"(see 22)", "(see 1)"}, {}, {"(see 4444)", "(see 333)"}}},
        // Cut inside: at least one byte stays, at least one goes.
        {"truncate", rates(0, 0, 0, 1, 0), {{"("}, {"("}, {"(se"}, {"(see 44"}}},
        // One byte changed.
        {"flip",
         rates(0, 0, 0, 0, 1),
         {{"\xa9see 1)"},
          {"(see\xc8"
           "22)"},
          {"(sle 333)"},
          {"\x81see 4444)"}}},
        // A lost datagram is neither cut nor sent twice.
        {"loss wins", rates(1, 1, 1, 1, 1), {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        // Every case uses seed 5 and no targeted losses, so the expected cuts and flipped bytes
        // are the ones this seed draws. A fresh direction per case keeps one case's draws from
        // shifting the next.
        FaultyDirection d(5, c.rates, {});
        EXPECT_EQ(c.out, passAll(&d, FOUR)) << "case: " << c.name;
        // With reorder at 1 the datagrams pair off as held, then released behind the next one, so
        // nothing is still held after the fourth. The count includes datagrams that were lost.
        EXPECT_TRUE(d.flush().empty()) << "case: " << c.name;
        EXPECT_EQ(4, d.counts().datagrams) << "case: " << c.name;
    }
}

TEST(TapFaults, TheSeedDecidesAndEachRateOnlyItsOwnFaults) {
    // Distinct texts, so the index of each lost datagram can be read back.
    std::vector<std::string> stream;
    for (int i = 0; i < 20; ++i) {
        stream.push_back("(think " + std::to_string(i) + ")");
    }
    // With reorder at 0 an empty output can only mean a loss, since truncation always leaves at
    // least one byte.
    const auto lostOf = [&](std::uint64_t seed, const FaultRates& r) {
        FaultyDirection d(seed, r, {});
        std::vector<int> lost;
        const Out out = passAll(&d, stream);
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].empty()) {
                lost.push_back(static_cast<int>(i));
            }
        }
        return lost;
    };
    EXPECT_EQ((std::vector<int>{0, 3, 13, 17}), lostOf(2, rates(0.3, 0, 0, 0, 0)));
    // The other faults leave the losses where they were.
    EXPECT_EQ((std::vector<int>{0, 3, 13, 17}), lostOf(2, rates(0.3, 0.5, 0, 0.5, 0.5)));
    // Seed 4 gives a different set from seed 2 for the same stream and rate, so the seed decides
    // which datagrams go.
    EXPECT_EQ((std::vector<int>{2, 4, 6, 7, 12, 13, 14, 15}), lostOf(4, rates(0.3, 0, 0, 0, 0)));

    // Over many datagrams each rate is what was asked.
    FaultyDirection d(9, rates(0.1, 0.05, 0.05, 0.01, 0.01), {});
    // Expected counts are rate times volume. For example 0.1 × 20000 = 2000 lost, and duplicated,
    // truncated and flipped come from the 18000 that survive loss (0.05 × 18000 = 900, 0.01 ×
    // 18000 = 180), as in the "loss wins" case. The tolerances leave room for sampling spread.
    for (int i = 0; i < 20000; ++i) {
        d.pass("(see_global 1 ((b) 0 0 0 0))");
    }
    const practice::FaultCounts& c = d.counts();
    EXPECT_EQ(20000, c.datagrams);
    EXPECT_NEAR(2000, c.lost, 150);
    EXPECT_NEAR(900, c.duplicated, 100);
    EXPECT_NEAR(800, c.reordered, 100);
    EXPECT_NEAR(180, c.truncated, 50);
    EXPECT_NEAR(180, c.flipped, 50);
}

TEST(TapFaults, TargetedLossTakesTheFirstDatagramsWithThePrefix) {
    // "(player_type (id 16) x)" passes because it differs from the "(id 6" prefix. Each prefix
    // stops matching once its count is used up: one "(init", one id-6 type, two "(eye on)".
    FaultyDirection d(1, FaultRates(), {{"(init", 1}, {"(player_type (id 6)", 1}, {"(eye on)", 2}});
    const Out out = passAll(&d, {"(init T (version 19))", "(eye on)", "(init T (version 19))",
                                 "(player_type (id 16) x)", "(player_type (id 6) y)", "(eye on)",
                                 "(eye on)", "(player_type (id 6) y)"});
    EXPECT_EQ((Out{{},
                   {},
                   {"(init T (version 19))"},
                   {"(player_type (id 16) x)"},
                   {},
                   {},
                   {"(eye on)"},
                   {"(player_type (id 6) y)"}}),
              out);
    // Lost datagrams are listed in the order they were lost. They are counted as targeted,
    // separately from random losses, which stay at 0.
    EXPECT_EQ((std::vector<std::string>{"(init T (version 19))", "(eye on)",
                                        "(player_type (id 6) y)", "(eye on)"}),
              d.targetedLosses());
    EXPECT_EQ(4, d.counts().targeted);
    EXPECT_EQ(0, d.counts().lost);
}

// "N:prefix" sets a count. Text whose part before the first colon is not a count, or is empty as
// in ":(x", is taken whole as the prefix with count 1. A zero count, an empty prefix or empty text
// is refused.
TEST(TapFaults, ReadsTargetedLosses) {
    const struct {
        const char* text;
        bool ok;
        int count;
        const char* prefix;
    } cases[] = {
        {"(init", true, 1, "(init"},
        {"3:(eye on)", true, 3, "(eye on)"},
        {"(say (freeform \"a:b\"))", true, 1, "(say (freeform \"a:b\"))"},
        {":(x", true, 1, ":(x"},
        {"0:(x", false, 0, ""},
        {"2:", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        TargetedLoss t;
        // A sentinel value, so the test can check that a refused input leaves the prefix
        // untouched.
        t.prefix = "unchanged";
        EXPECT_EQ(c.ok, practice::parseTargetedLoss(c.text, &t)) << "input: " << c.text;
        EXPECT_EQ(c.ok ? c.prefix : "unchanged", t.prefix) << "input: " << c.text;
        if (c.ok) {
            EXPECT_EQ(c.count, t.count) << "input: " << c.text;
        }
    }
}

// A single held datagram has no later one to ride behind. It stays held until flush releases it.
TEST(TapFaults, AHeldDatagramComesOutOnFlush) {
    FaultyDirection d(5, rates(0, 0, 1, 0, 0), {});
    EXPECT_TRUE(d.pass("(bye)").empty());
    EXPECT_TRUE(d.holding());
    EXPECT_EQ((std::vector<std::string>{"(bye)"}), d.flush());
    EXPECT_FALSE(d.holding());
}

class UdpTapProgram : public ::testing::Test {
  protected:
    // mkstemp writes a unique name into M_log. The descriptor is closed at once because the tap
    // program opens the log by path.
    void SetUp() override { close(mkstemp(M_log)); }
    void TearDown() override { std::remove(M_log); }

    // A writable array, since mkstemp rewrites the XXXXXX in place.
    char M_log[32] = "/tmp/udp_tap_test_XXXXXX";
};

TEST_F(UdpTapProgram, RelaysAConversationAndWritesDownWhatTheClientSent) {
    ServerProcess server(ZELK_PRACTICE_SERVER_BIN, {"--ms-per-cycle", "20"});
    // A port of 0 or less means the server never came up; its output is shown to explain why.
    ASSERT_GT(server.port(), 0) << server.out();
    ServerProcess tap(ZELK_UDP_TAP_BIN,
                      {"--server", std::to_string(server.port()), "--log", M_log});
    ASSERT_GT(tap.port(), 0) << tap.out();

    FakeCoach coach(tap.port());
    coach.send("(init Fake (version 19))");
    std::string reply;
    ASSERT_TRUE(coach.receive(&reply));
    EXPECT_EQ("(init l ok)", reply);
    // The reply must arrive from the tap's port even though the server answers from another port.
    EXPECT_EQ(tap.port(), coach.peerPort()) << "the client keeps talking to the tap";
    // The server answers from a port of its own: only a tap that follows it gets this through.
    coach.send("(eye on)");
    EXPECT_EQ("(ok eye on)", coach.waitFor("(ok eye"));
    // The tab is logged as the escape \x09, keeping each datagram on one log line.
    coach.send("(say\tx)");
    coach.send("(bye)");
    EXPECT_EQ(0, server.wait(5000));

    // SIGTERM ends the tap. Its exit code 0 is checked before the log is read.
    tap.signal(SIGTERM);
    EXPECT_EQ(0, tap.wait(5000));
    EXPECT_EQ(
        (std::vector<std::string>{"(init Fake (version 19))", "(eye on)", "(say\\x09x)", "(bye)"}),
        linesOf(M_log));
}

TEST_F(UdpTapProgram, LosesTheChosenDatagramsEachWayAndSaysSo) {
    ServerProcess server(ZELK_PRACTICE_SERVER_BIN, {"--ms-per-cycle", "20"});
    ASSERT_GT(server.port(), 0) << server.out();
    ServerProcess tap(ZELK_UDP_TAP_BIN,
                      {"--server", std::to_string(server.port()), "--log", M_log,
                       "--drop-first-c2s", "(init", "--drop-first-s2c", "(ok eye on)"});
    ASSERT_GT(tap.port(), 0) << tap.out();

    FakeCoach coach(tap.port());
    coach.send("(init Fake (version 19))");
    std::string reply;
    // The tap drops the first init, so nothing comes back within 300 ms.
    EXPECT_FALSE(coach.receive(&reply, 300)) << "the first init never reached the server";
    coach.send("(init Fake (version 19))");
    ASSERT_TRUE(coach.receive(&reply));
    EXPECT_EQ("(init l ok)", reply);
    coach.send("(eye on)");
    // waitFor returns an empty string on timeout. Here the tap drops the server's first "(ok eye
    // on)".
    EXPECT_EQ("", coach.waitFor("(ok eye", 300));
    coach.send("(eye on)");
    EXPECT_EQ("(ok eye on)", coach.waitFor("(ok eye"));
    coach.send("(bye)");
    EXPECT_EQ(0, server.wait(5000));

    tap.signal(SIGTERM);
    EXPECT_EQ(0, tap.wait(5000));
    // What the client sent, lost or not.
    EXPECT_EQ((std::vector<std::string>{"(init Fake (version 19))", "(init Fake (version 19))",
                                        "(eye on)", "(eye on)", "(bye)"}),
              linesOf(M_log));
    const std::string out = tap.out();
    EXPECT_NE(std::string::npos,
              out.find("udp_tap: lost by prefix, client to server: (init Fake (version 19))\n"))
        << out;
    EXPECT_NE(std::string::npos,
              out.find("udp_tap: lost by prefix, server to client: (ok eye on)\n"))
        << out;
    // The client-to-server line counts all 5 datagrams the client sent, including the one lost by
    // prefix.
    EXPECT_NE(std::string::npos,
              out.find("udp_tap: client to server: 5 datagrams, lost 0, lost by prefix 1, "
                       "duplicated 0, reordered 0, truncated 0, flipped 0\n"))
        << out;
}

TEST_F(UdpTapProgram, RefusesBadFaultSettings) {
    // Each entry holds one setting the tap must refuse: a rate above 1, a negative rate, the
    // jitter option, a zero drop count and a negative seed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--c2s-loss", "1.5"},
             {"--s2c-flip", "-0.1"},
             {"--c2s-jitter", "0.1"},
             {"--drop-first-s2c", "0:(init"},
             {"--seed", "-3"},
         }) {
        std::vector<std::string> all = {"--server", "6000", "--log", M_log};
        all.insert(all.end(), args.begin(), args.end());
        zelk::test::ChildProcess tap(ZELK_UDP_TAP_BIN, all);
        // A refusal shows as exit code 2 with the usage text on stderr.
        EXPECT_EQ(2, tap.wait(5000)) << "option: " << args[0] << " " << args[1];
        EXPECT_NE(std::string::npos, tap.err().find("usage: udp_tap")) << args[0];
    }
}

}  // namespace
