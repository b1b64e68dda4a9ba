// The example coaches of examples/ as a team developer runs them: my_coach gives the whole
// team its types and lists its own option; type_watcher, which silences the library,
// still says why it could not play.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/practice_match.h"
#include "support/udp_peer.h"

namespace {

using ::testing::HasSubstr;
using zelk::test::ChildProcess;
using zelk::test::linesWith;
using zelk::test::ServerProcess;
using zelk::test::UdpPeer;

// The unums of a report line "...: 2:9 4:11 ...".
std::vector<int> unumsOf(const std::string& line) {
    // Everything up to the first colon is the label and is skipped; if the line has no colon, npos
    // + 1 wraps to 0 and the whole line is read.
    std::vector<int> unums;
    std::istringstream in(line.substr(line.find(':') + 1));
    // Only tokens that contain a colon count, and stoi reads just the leading digits, so "4:11"
    // gives 4 and a word such as "none" is skipped.
    for (std::string pair; in >> pair;) {
        if (pair.find(':') != std::string::npos) unums.push_back(std::stoi(pair));
    }
    return unums;
}

TEST(Examples, MyCoachGivesEveryFieldPlayerATypeBeforeTheKickOff) {
    ServerProcess server(ZELK_PRACTICE_SERVER_BIN,
                         {"--seed", "5", "--synch", "--half-cycles", "100"});
    // A port of 0 or less means the server gave none, so no coach is started; the server's
    // standard error is printed to say why.
    ASSERT_GT(server.port(), 0) << server.err();
    ChildProcess coach(ZELK_MY_COACH_BIN, {"--host", "127.0.0.1", "--port",
                                           std::to_string(server.port()), "-t", "Mine"});
    // The coach is awaited first and then the server, each for up to 60 seconds.
    EXPECT_EQ(coach.wait(60000), 0) << coach.err();
    EXPECT_EQ(server.wait(60000), 0);
    const std::string report = server.out();
    const auto given = linesWith(report, "own players' types given by the coach:");
    ASSERT_EQ(given.size(), 1u) << report;
    // Exactly one such line, listing unums 2 to 11 in order: every field player, and not the
    // goalie.
    EXPECT_EQ(unumsOf(given[0]), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << report;
    // Only the goalie, left out of the plan, is given a type by the server at the kick-off.
    for (const std::string& line :
         linesWith(report, "own players' types given by the server at the kick-off:")) {
        EXPECT_EQ(unumsOf(line), std::vector<int>{1}) << report;
    }
    // A coach error line that names max_of_that_type_on_field fails the test.
    EXPECT_TRUE(linesWith(coach.err(), "max_of_that_type_on_field").empty()) << coach.err();
}

TEST(Examples, MyCoachListsItsOwnOptionsInTheHelp) {
    // --plan_goalie comes before --help, so the help shows its CurrentValue as "true": "on" was
    // read as a boolean before the help was printed, and the run exits with 1.
    ChildProcess coach(ZELK_MY_COACH_BIN, {"--plan_goalie", "on", "--help"});
    EXPECT_EQ(coach.wait(10000), 1);
    const std::string out = coach.out();
    EXPECT_THAT(out, HasSubstr("Coach options:\n"));
    EXPECT_THAT(out, HasSubstr("my_coach options:\n"
                               "    --plan_goalie <Value> : (DefaultValue=\"false\") "
                               "(CurrentValue=\"true\")\n"
                               "        also choose the goalie's type before the kick-off\n"));
}

TEST(Examples, TypeWatcherWithNoServerSaysWhyInOneLineAndFails) {
    // A peer that never answers; with --server_wait_seconds 1 the watcher gives up after one
    // second, writes nothing to standard output, and its whole standard error is this single line.
    UdpPeer silent;
    ChildProcess watcher(ZELK_TYPE_WATCHER_BIN,
                         {"--host", "127.0.0.1", "--port", std::to_string(silent.port()),
                          "--server_wait_seconds", "1"});
    EXPECT_EQ(watcher.wait(20000), 2);
    EXPECT_EQ(watcher.out(), "");
    EXPECT_EQ(watcher.err(),
              "TALVEN_base coach: ***ERROR*** did not join a match: no answer from 127.0.0.1:" +
                  std::to_string(silent.port()) +
                  " within 1 seconds; is rcssserver running? a coach connects to the server's "
                  "online coach port, olcoach_port (6002 unless the server was started with "
                  "another); give it with --port\n");
}

}  // namespace
