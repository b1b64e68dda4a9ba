// The sample coach against the practice server on loopback, each on its own ports.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "support/practice_match.h"

namespace {

using zelk::test::linesWith;
using zelk::test::Match;
using zelk::test::with;

// The longest wait given to finish for any one match.
constexpr int MATCH_TIMEOUT_MS = 60000;

// One row of the report's opponents table.
struct Verdict {
    // Stays -1 only for a row that is never read. Rows that fail to parse are not stored.
    int true_type = -1;
    // Kept as text because the report may show "-" or "-1" instead of a type number.
    std::string announced;
};

// Starts at the "opponents:" heading, skips that line, and reads rows until a line beginning with
// "totals:". Each row needs a number, a true type and an announced token. Other lines are skipped,
// and a repeated number overwrites the earlier row. If there is no heading, find gives npos and
// substr throws std::out_of_range.
std::map<int, Verdict> opponentTable(const std::string& report) {
    std::map<int, Verdict> table;
    std::istringstream in(report.substr(report.find("opponents:")));
    std::string line;
    std::getline(in, line);
    // rfind with position 0 checks only whether the line starts with "totals:".
    while (std::getline(in, line) && line.rfind("totals:", 0) != 0) {
        std::istringstream row(line);
        int unum = 0;
        Verdict v;
        if (row >> unum >> v.true_type >> v.announced) {
            table[unum] = v;
        }
    }
    return table;
}

// Shortens the free-form wait and send periods, so even a 300-cycle match gets free-form messages.
// The "received: 0" checks depend on this.
const std::vector<std::string> SHORT_FREEFORM_WINDOWS = {"--param", "freeform_wait_period=50",
                                                         "--param", "freeform_send_period=10"};

// One seeded match is played once for the whole suite. Every test reads the same finished results,
// so the tests do not depend on their order.
class SeededMatch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Seed 5 with a synchronous clock and 500 cycles per half, so a normal end is at cycle
        // 1000.
        s_match = new Match(with({"--seed", "5", "--synch", "--half-cycles", "500", "--verbose"},
                                 SHORT_FREEFORM_WINDOWS));
        // Blocks until both processes end or the timeout passes. The tests then read the statuses
        // and outputs it stores.
        s_match->finish(MATCH_TIMEOUT_MS);
    }
    // Deletes the shared match; the null reset leaves no dangling pointer.
    static void TearDownTestSuite() {
        delete s_match;
        s_match = nullptr;
    }
    static Match* s_match;
};

Match* SeededMatch::s_match = nullptr;

TEST_F(SeededMatch, BothEndNormallyAfterTimeOver) {
    EXPECT_EQ(0, s_match->coach_status) << s_match->coach_err;
    EXPECT_EQ(0, s_match->server_status) << s_match->server_err;
    EXPECT_NE(std::string::npos, s_match->report.find("ended at cycle 1000 by bye"))
        << s_match->report;
    EXPECT_NE(std::string::npos, s_match->coach_out.find("Zelk coach: finished."));
}

// The coach must open with protocol 9.4 and ask for the eye. The server's log shows both requests,
// and the coach's log shows the reply.
TEST_F(SeededMatch, HandshakeAndEye) {
    EXPECT_FALSE(
        linesWith(s_match->server_err, "practice_server: recv (init Zelk (version 9.4))").empty())
        << s_match->server_err.substr(0, 2000);
    EXPECT_FALSE(linesWith(s_match->server_err, "practice_server: recv (eye on)").empty());
    EXPECT_FALSE(linesWith(s_match->coach_out, "] recv (ok eye on)").empty())
        << s_match->coach_out.substr(0, 2000);
}

TEST_F(SeededMatch, SynchronousClockIsDrivenByDone) {
    // In synchronous mode each cycle waits for a done, so 1000 cycles need at least 1000 of them.
    EXPECT_GE(linesWith(s_match->server_err, "practice_server: recv (done)").size(), 1000u);
}

TEST_F(SeededMatch, FirstSubstitutionIsConfirmedByTheServer) {
    const auto changes = linesWith(s_match->coach_out, "Zelk coach: change player ");
    ASSERT_FALSE(changes.empty()) << s_match->coach_out.substr(0, 2000);
    // With pt_max 1 the server accepts the first player of each group and refuses the others.
    const auto own = linesWith(s_match->report, "own players' types given by the coach:");
    ASSERT_EQ(1u, own.size());
    for (const std::string& line : changes) {
        int unum = 0;
        int type = 0;
        ASSERT_EQ(
            2, std::sscanf(line.c_str(), "Zelk coach: change player %d to type %d", &unum, &type))
            << line;
        // Only these four numbers are expected in the server's list of accepted changes, written
        // as " unum:type". Other changes may be refused, and the warning checked below shows that
        // at least one was.
        if (unum == 9 || unum == 2 || unum == 4 || unum == 7) {
            EXPECT_NE(std::string::npos,
                      own[0].find(" " + std::to_string(unum) + ":" + std::to_string(type)))
                << own[0];
        }
    }
    EXPECT_FALSE(linesWith(s_match->coach_err, "recv (warning max_of_that_type_on_field)").empty());
}

// Row 1 is skipped. Every other opponent must be unannounced ("-" or "-1") or announced correctly.
// At least 6 of the remaining 10 must be right.
TEST_F(SeededMatch, CoachIdentifiesMostChangedOpponentsWithoutWrongAnnouncement) {
    const auto table = opponentTable(s_match->report);
    ASSERT_EQ(11u, table.size()) << s_match->report;
    int right = 0;
    for (const auto& row : table) {
        if (row.first == 1) {
            continue;
        }
        const Verdict& v = row.second;
        EXPECT_TRUE(v.announced == "-" || v.announced == "-1" ||
                    v.announced == std::to_string(v.true_type))
            << "opponent " << row.first << "\n"
            << s_match->report;
        right += v.announced == std::to_string(v.true_type) ? 1 : 0;
    }
    EXPECT_GE(right, 6) << s_match->report;
    EXPECT_EQ(std::string::npos, s_match->report.find("WRONG"));
}

// Replays a recorded log at 2 ms per cycle. The report's true types must match the log. At least 5
// of all 11 must be announced correctly, with no wrong announcement.
TEST(CoachVsPractice, ReplayOfTheRecordedMatchAgreesWithTheRecordedTypes) {
    Match match({"--replay", std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz",
                 "--ms-per-cycle", "2"});
    match.finish(MATCH_TIMEOUT_MS);
    EXPECT_EQ(0, match.coach_status) << match.coach_err.substr(0, 2000);
    EXPECT_EQ(0, match.server_status);
    const auto table = opponentTable(match.report);
    ASSERT_EQ(11u, table.size()) << match.report;
    // The recorded types of the right team (Lynxes), read from the log's show lines.
    const std::map<int, int> recorded = {{1, 0},  {2, 14}, {3, 7},  {4, 4},  {5, 9}, {6, 3},
                                         {7, 16}, {8, 13}, {9, 15}, {10, 5}, {11, 6}};
    int right = 0;
    for (const auto& row : table) {
        EXPECT_EQ(recorded.at(row.first), row.second.true_type);
        EXPECT_TRUE(row.second.announced == "-" || row.second.announced == "-1" ||
                    row.second.announced == std::to_string(row.second.true_type))
            << "opponent " << row.first << "\n"
            << match.report;
        right += row.second.announced == std::to_string(row.second.true_type) ? 1 : 0;
    }
    EXPECT_GE(right, 5) << match.report;
}

// Protocol 7 gets positional parameters. The coach's stderr must show the type table's header and
// a row for type 17, with no overflow or invalid-message reports.
TEST(CoachVsPractice, OlderProtocolsUsePositionalParametersAndTheirViews) {
    for (const char* version : {"7"}) {
        Match match(
            with({"--seed", "5", "--synch", "--half-cycles", "300"}, SHORT_FREEFORM_WINDOWS),
            {"--version", version});
        match.finish(MATCH_TIMEOUT_MS);
        EXPECT_EQ(0, match.coach_status) << "version " << version;
        EXPECT_EQ(std::string::npos, match.coach_err.find("player types over flow"));
        EXPECT_EQ(std::string::npos, match.coach_err.find("invalide message"));
        EXPECT_NE(std::string::npos, match.coach_err.find("id speed step"));
        EXPECT_NE(std::string::npos, match.coach_err.find("\n17  "))
            << "the type table lists all 18 types\n"
            << match.coach_err.substr(0, 3000);
        EXPECT_FALSE(linesWith(match.coach_out, "Coach: determined opponent").empty())
            << "views were understood, version " << version;
        EXPECT_EQ(std::string::npos, match.report.find("free-form messages received: 0"))
            << match.report;
    }
}

// The only checks are clean exits and no "WRONG" in the report; no announcement count is required.
TEST(CoachVsPractice, ProtocolSixGetsNoTypesSoNothingIsAnnounced) {
    // Below 7 a server tells a coach no parameters, no types and no changes, and shows the
    // old "(see ...)" view: a coach cannot learn the opponents' types, and says none.
    Match match({"--seed", "5", "--synch", "--half-cycles", "300"}, {"--version", "6"});
    match.finish(MATCH_TIMEOUT_MS);
    EXPECT_EQ(0, match.coach_status);
    EXPECT_EQ(0, match.server_status);
    EXPECT_EQ(std::string::npos, match.report.find("WRONG")) << match.report;
}

// An asynchronous match at 3 ms per cycle. The coach must confirm compression level 6 and still
// read views and free-form messages.
TEST(CoachVsPractice, CompressedSession) {
    Match match(with({"--seed", "5", "--ms-per-cycle", "3", "--half-cycles", "300"},
                     SHORT_FREEFORM_WINDOWS),
                {"--compression", "6"});
    match.finish(MATCH_TIMEOUT_MS);
    EXPECT_EQ(0, match.coach_status);
    EXPECT_FALSE(linesWith(match.coach_out, " set compression level 6").empty())
        << match.coach_out.substr(0, 2000);
    EXPECT_FALSE(linesWith(match.coach_out, "Coach: determined opponent").empty());
    EXPECT_NE(std::string::npos, match.report.find("by bye")) << match.report;
    EXPECT_EQ(std::string::npos, match.report.find("free-form messages received: 0"))
        << match.report;
}

// The server stops sending from cycle 40 and lingers 1 second. The coach, told to wait 1 second,
// must give up and exit with 0, and the server ends the match "by silence".
TEST(CoachVsPractice, SilentServerIsGivenUp) {
    Match match({"--ms-per-cycle", "5", "--silent-from", "40", "--linger", "1"},
                {"--server_wait_seconds", "1"});
    match.finish(MATCH_TIMEOUT_MS);
    EXPECT_EQ(0, match.coach_status);
    EXPECT_FALSE(linesWith(match.coach_out, "Zelk coach: waited 1 seconds. server down??").empty())
        << match.coach_out.substr(match.coach_out.size() > 2000 ? match.coach_out.size() - 2000
                                                                : 0);
    EXPECT_EQ(0, match.server_status);
    EXPECT_NE(std::string::npos, match.report.find("by silence"));
}

// Debian maps the machine's own name to 127.0.1.1; a server listening on every
// address answers from 127.0.0.1, and the coach must still take it for the server.
TEST(CoachVsPractice, HostNameOnAnotherLoopbackAddressIsAnsweredFromLocalhost) {
    // The server binds every address while the coach is aimed at 127.0.1.1. The coach must accept
    // the replies, with nothing dropped, and finish 100 cycles per half at cycle 200.
    Match match({"--host", "0.0.0.0", "--ms-per-cycle", "5", "--half-cycles", "100", "--verbose"},
                {"--host", "127.0.1.1"});
    match.finish(MATCH_TIMEOUT_MS);
    EXPECT_EQ(0, match.coach_status) << match.tail(match.coach_err);
    EXPECT_FALSE(linesWith(match.server_err, "practice_server: recv (eye on)").empty())
        << match.tail(match.server_err);
    EXPECT_TRUE(linesWith(match.coach_out, "server down??").empty()) << match.tail(match.coach_out);
    EXPECT_TRUE(linesWith(match.coach_err, "dropped").empty()) << match.tail(match.coach_err);
    EXPECT_NE(std::string::npos, match.report.find("ended at cycle 200 by bye")) << match.report;
}

TEST(CoachVsPractice, SigintDuringAMatchSaysByeAndExitsWithOne) {
    Match match({"--ms-per-cycle", "10", "--verbose"});
    ASSERT_GT(match.server.port(), 0);
    // Polls for up to 500 · 10 ms = 5 s until the first "change player" line, so the signal
    // arrives mid-match. If that line never appears, the signal is sent anyway.
    for (int i = 0; i < 500 && linesWith(match.coach->out(), "change player").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    match.coach->signal(SIGINT);
    match.finish(MATCH_TIMEOUT_MS);
    // An interrupted coach exits with 1, but it still sends bye, so the server ends normally.
    EXPECT_EQ(1, match.coach_status);
    EXPECT_NE(std::string::npos, (match.coach_out + match.coach_err).find("Killed. Exiting..."));
    EXPECT_FALSE(linesWith(match.server_err, "practice_server: recv (bye)").empty());
    EXPECT_EQ(0, match.server_status);
    EXPECT_NE(std::string::npos, match.report.find("by bye")) << match.report;
}

}  // namespace
