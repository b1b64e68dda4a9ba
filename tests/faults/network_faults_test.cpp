// The sample coach against the practice server when the network misbehaves: datagrams dropped,
// duplicated or reordered over a whole seeded match, a server that falls silent, and a flood of
// junk from the server's address. Each match also checks that the coach ended without a
// sanitizer report, so that a build with the sanitizers makes these whole-match checks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "support/practice_match.h"

namespace {

using zelk::test::linesWith;
using zelk::test::Match;
using zelk::test::with;

constexpr int MATCH_TIMEOUT_MS = 90000;

// A seeded synchronous match of 600 cycles in which the coach gets to announce types.
std::vector<std::string> seededMatch(int seed) {
    return {"--seed",
            std::to_string(seed),
            "--synch",
            "--synch-timeout",
            "50",
            "--half-cycles",
            "300",
            "--param",
            "freeform_wait_period=50",
            "--param",
            "freeform_send_period=10",
            "--verbose"};
}

// A sanitizer report ends the process with a non-zero status too, but its text says which.
void expectCleanExit(const Match& m) {
    EXPECT_EQ(0, m.coach_status) << m.tail(m.coach_err);
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"}) {
        EXPECT_EQ(std::string::npos, m.coach_err.find(marker)) << marker << "\n"
                                                               << m.tail(m.coach_err);
    }
    EXPECT_EQ(1u, linesWith(m.coach_out, "Zelk coach: finished.").size()) << m.tail(m.coach_out);
    EXPECT_EQ(0, m.server_status) << m.server_err.substr(0, 2000);
}

struct Row {
    int unum = 0;
    int true_type = -1;
    std::string announced;
};

std::vector<Row> opponentTable(const std::string& report) {
    std::vector<Row> table;
    const size_t head = report.find("opponents:");
    if (head == std::string::npos) {
        return table;
    }
    std::istringstream in(report.substr(head));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("totals:", 0) != 0) {
        std::istringstream fields(line);
        Row row;
        if (fields >> row.unum >> row.true_type >> row.announced) {
            table.push_back(row);
        }
    }
    return table;
}

// The unums after "opponents' change notices lost:".
std::set<int> lostNotices(const std::string& report) {
    std::set<int> unums;
    const auto lines = linesWith(report, "opponents' change notices lost:");
    if (!lines.empty()) {
        std::istringstream in(lines[0].substr(lines[0].find(':') + 1));
        int unum = 0;
        while (in >> unum) {
            unums.insert(unum);
        }
    }
    return unums;
}

int rightCount(const std::vector<Row>& table) {
    int right = 0;
    for (const Row& row : table) {
        right += row.announced == std::to_string(row.true_type) ? 1 : 0;
    }
    return right;
}

// The server tells an opponent's change once; when that notice is lost the coach keeps the
// default type 0 it starts from, and the report names the player. Any other wrong type would
// come from the coach's own reasoning on damaged input.
void expectNoWrongTypeOfItsOwn(const Match& m) {
    const auto table = opponentTable(m.report);
    ASSERT_EQ(11u, table.size()) << m.report;
    const std::set<int> lost = lostNotices(m.report);
    for (const Row& row : table) {
        if (row.announced == "-" || row.announced == "-1" ||
            row.announced == std::to_string(row.true_type)) {
            continue;
        }
        EXPECT_TRUE(lost.count(row.unum) == 1 && row.announced == "0")
            << "opponent " << row.unum << " announced as " << row.announced << "\n"
            << m.report;
    }
}

struct NetworkFaultCase {
    const char* name;
    std::vector<std::string> faults;
    int seed;
};

class NetworkFaults : public ::testing::TestWithParam<NetworkFaultCase> {};

// Seed 5 loses two player types of the handshake under drop, seed 6 an opponent's change notice.
INSTANTIATE_TEST_SUITE_P(
    TenPercent, NetworkFaults,
    ::testing::Values(NetworkFaultCase{"DropSeed5", {"--drop", "0.1"}, 5},
                      NetworkFaultCase{"DropSeed6", {"--drop", "0.1"}, 6},
                      NetworkFaultCase{"Duplicate", {"--duplicate", "0.1"}, 5},
                      NetworkFaultCase{"Reorder", {"--reorder", "0.1"}, 5},
                      NetworkFaultCase{"AllThree",
                                       {"--drop", "0.1", "--duplicate", "0.1", "--reorder", "0.1"},
                                       6}),
    [](const ::testing::TestParamInfo<NetworkFaultCase>& info) { return info.param.name; });

TEST_P(NetworkFaults, CoachKeepsPlayingNamesNoWrongTypeAndEndsCleanly) {
    const NetworkFaultCase& c = GetParam();
    Match match(with(seededMatch(c.seed), c.faults), {"--server_wait_seconds", "1"});
    match.finish(MATCH_TIMEOUT_MS);
    expectCleanExit(match);
    // The match ran to its end; if time_over itself was lost the coach gives up on the silence.
    EXPECT_NE(std::string::npos, match.report.find("ended at cycle 600 by ")) << match.report;
    if (match.report.find("ended at cycle 600 by bye") == std::string::npos) {
        EXPECT_FALSE(
            linesWith(match.coach_out, "Zelk coach: waited 1 seconds. server down??").empty());
    }
    // Decisions went on to the end: the coach answered (think) into the second half.
    EXPECT_GE(linesWith(match.server_err, "practice_server: recv (done)").size(), 400u);
    expectNoWrongTypeOfItsOwn(match);
    // Without a player type of the handshake no type can be ruled out, so none is named.
    if (match.report.find("parameter messages lost:") == std::string::npos) {
        EXPECT_GT(rightCount(opponentTable(match.report)), 0) << match.report;
    }
}

TEST(ServerSilence, MidMatchTheCoachGivesUpWithoutBye) {
    Match match(with(seededMatch(5), {"--silent-from", "250", "--linger", "3"}),
                {"--server_wait_seconds", "1"});
    match.finish(MATCH_TIMEOUT_MS);
    expectCleanExit(match);
    EXPECT_EQ(1u, linesWith(match.coach_out, "Zelk coach: waited 1 seconds. server down??").size())
        << match.tail(match.coach_out);
    EXPECT_TRUE(linesWith(match.server_err, "practice_server: recv (bye)").empty());
    EXPECT_NE(std::string::npos, match.report.find("ended at cycle 249 by silence"))
        << match.report;
}

// Started before its team's players, the coach waits for the server; meanwhile strangers on the
// server's host send it a reply from 127.0.0.2, and a refusal and the end of the match from
// another port of the server's address. It drops them all and joins when the server answers.
TEST(Strangers, BeforeTheReplyTheCoachHearsOnlyTheServer) {
    Match match(with(seededMatch(5), {"--strangers"}));
    match.finish(MATCH_TIMEOUT_MS);
    expectCleanExit(match);
    EXPECT_NE(std::string::npos, match.report.find("ended at cycle 600 by bye")) << match.report;
    for (const char* line :
         {"Zelk coach: waiting for team Zelk to join the server",
          "***WARNING*** dropped a datagram from 127.0.0.2:",
          "***WARNING*** datagrams dropped because they did not come from the server's address: 2",
          "Zelk coach: ***WARNING*** messages dropped because they came before the server's init "
          "reply: 2"}) {
        EXPECT_EQ(1u, linesWith(match.coach_err, line).size()) << line << "\n"
                                                               << match.tail(match.coach_err);
    }
    EXPECT_GT(rightCount(opponentTable(match.report)), 0) << match.report;
}

class JunkFlood : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Links, JunkFlood, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Compressed" : "Plain";
                         });

TEST_P(JunkFlood, FromTheServersAddressTheCoachKeepsPlaying) {
    const bool compressed = GetParam();
    Match match(
        with(seededMatch(5), {"--junk", "3"}),
        compressed ? std::vector<std::string>{"--compression", "6"} : std::vector<std::string>{});
    match.finish(MATCH_TIMEOUT_MS);
    expectCleanExit(match);
    EXPECT_NE(std::string::npos, match.report.find("ended at cycle 600 by bye")) << match.report;
    EXPECT_NE(std::string::npos, match.report.find("junk datagrams sent: 1")) << match.report;
    EXPECT_GE(linesWith(match.server_err, "practice_server: recv (done)").size(), 600u);
    EXPECT_GE(linesWith(match.coach_err, " received unsupported Message : [").size(), 100u);
    EXPECT_GT(rightCount(opponentTable(match.report)), 0) << match.report;
    if (compressed) {
        EXPECT_FALSE(linesWith(match.coach_out, " set compression level 6").empty());
    }
}

}  // namespace
