// The scorer of a coach's output: small game logs and coach lines with known right and wrong
// conclusions, and one whole replayed match through the programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "score.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/output_capture.h"

namespace {

using practice::CoachOutput;
using practice::GameTruth;
using practice::Score;

// One step of a fixture log: its cycle and the types of left players 1-2 and right players 1-3
// (player 1 of each side is the goalie).
struct Step {
    // Cycle written on the step's show line, and on a playmode line if it is the kick-off; several
    // steps may share one cycle, which models a stopped game with more than one step in that
    // cycle.
    long cycle;
    // Indexed from zero by uniform number minus one, so left[0] is player 1; the same holds for
    // right.
    std::vector<int> left;
    std::vector<int> right;
};

// Builds one player entry of a show line. Only side, uniform number and type vary; the word after
// the type differs for player 1, and every other field is the same fixed text for every entry.
std::string entry(char side, int unum, int type) {
    std::ostringstream os;
    os << "((" << side << ' ' << unum << ") " << type << (unum == 1 ? " 0x9" : " 0x1")
       << " -10 5 0.1 0 45 0 (v h 180) (fp 0 0) (s 8000 1 1 130600) (c 0 0 0 0 1 0 1 0 0 0 0 0))";
    return os.str();
}

// Writes a version 6 game log of the steps, with the kick-off at `kick_off`.
class LogFile {
  public:
    // Writes the header and a team line with Alpha on the left and Beta on the right, then one
    // show line per step. A playmode line with start_mode goes before every step whose cycle
    // equals kick_off, so if no step has that cycle the log has no playmode line at all.
    LogFile(const std::vector<Step>& steps, long kick_off, const char* start_mode = "kick_off_l") {
        // The file is removed by the destructor, so a LogFile must stay in scope until GameTruth
        // has loaded it.
        M_path = zelk::test::tempPath();
        std::ofstream out(M_path);
        out << "ULG6\n(team 1 Alpha Beta 0 0)\n";
        for (const Step& s : steps) {
            if (s.cycle == kick_off) {
                out << "(playmode " << s.cycle << ' ' << start_mode << ")\n";
            }
            // The ball is fixed at the origin at rest; left entries come before right ones.
            out << "(show " << s.cycle << " ((b) 0 0 0 0)";
            for (size_t i = 0; i < s.left.size(); ++i) {
                out << ' ' << entry('l', static_cast<int>(i) + 1, s.left[i]);
            }
            for (size_t i = 0; i < s.right.size(); ++i) {
                out << ' ' << entry('r', static_cast<int>(i) + 1, s.right[i]);
            }
            out << ")\n";
        }
    }
    // Removes the file when the object leaves scope, so tests need no cleanup of their own for the
    // log.
    ~LogFile() { std::remove(M_path.c_str()); }
    const std::string& path() const { return M_path; }

  private:
    std::string M_path;
};

// Cycles 1 to 40; right player 2 is type 3 until cycle 20 and type 5 from cycle 21 on (as after
// a substitution at half time); right player 3 keeps type 4; left player 2 is type 6 from cycle 11.
std::vector<Step> standardSteps() {
    std::vector<Step> steps;
    // Worked values: at c = 10 left player 2 is type 0 and at c = 11 it is type 6; right player 2
    // is type 3 through c = 20 and type 5 from c = 21.
    for (long c = 1; c <= 40; ++c) {
        steps.push_back({c, {0, c <= 10 ? 0 : 6}, {0, c <= 20 ? 3 : 5, 4}});
    }
    return steps;
}

// Writes the log with kick-off at cycle 1 in mode kick_off_l and scores the coach lines for
// `side`, where 'l' is Alpha. A failed load is reported with EXPECT rather than ASSERT because
// ASSERT cannot be used in a function that returns a value, so scoring still runs.
Score scoreLines(const std::vector<Step>& steps, const std::string& lines, char side = 'l') {
    LogFile log(steps, 1);
    GameTruth truth;
    EXPECT_TRUE(truth.load(log.path()));
    CoachOutput out;
    std::istringstream in(lines);
    out.read(in);
    return practice::scoreCoach(truth, out, side);
}

// Expected results of scoring one set of coach lines against standardSteps(): counts of right and
// wrong determinations and announced pairs, opponents whose last determination is right, restart
// lines, the median text ("-" when there is none) and the cycles in which the coach's own player
// types are held wrong.
struct ScoreCase {
    const char* name;
    const char* lines;
    int determinations_right;
    int determinations_wrong;
    int pairs_right;
    int pairs_wrong;
    int opponents_determined;
    int restarts;
    const char* median;
    long own_wrong_cycles;  // -1: no own types lines
};

class ScoreTable : public ::testing::TestWithParam<ScoreCase> {};

// The opponent count is 2 in every case, because only right players 2 and 3 count. Every
// expectation prints the coach lines on failure.
TEST_P(ScoreTable, CountsEachConclusionAgainstTheLogAtItsCycle) {
    const ScoreCase& c = GetParam();
    const Score s = scoreLines(standardSteps(), c.lines);
    EXPECT_EQ(c.determinations_right, s.determinations_right) << c.lines;
    EXPECT_EQ(c.determinations_wrong, s.determinations_wrong) << c.lines;
    EXPECT_EQ(c.pairs_right, s.pairs_right) << c.lines;
    EXPECT_EQ(c.pairs_wrong, s.pairs_wrong) << c.lines;
    EXPECT_EQ(c.opponents_determined, s.opponents_determined) << c.lines;
    EXPECT_EQ(2, s.opponents) << "the goalie is not counted";
    EXPECT_EQ(c.restarts, s.restarts) << c.lines;
    EXPECT_EQ(c.median, s.medianText()) << c.lines;
    EXPECT_EQ(c.own_wrong_cycles != -1, s.own_types_checked) << c.lines;
    if (c.own_wrong_cycles != -1) {
        EXPECT_EQ(c.own_wrong_cycles, s.own_types_wrong_cycles) << c.lines;
    }
    // Faults hold one line per wrong conclusion plus a single line when own types were wrong in
    // any cycle, however many. For example, OwnTypeNeverLearnt expects 29 wrong cycles but only 1
    // fault.
    const int wrong = c.determinations_wrong + c.pairs_wrong;
    EXPECT_EQ(wrong + (c.own_wrong_cycles > 0 ? 1 : 0), static_cast<int>(s.faults.size()))
        << "one line per wrong conclusion, one per own player held wrong";
}

// Worked numbers: a right determination at 15 is 15 − 1 = 14 cycles after kick-off. In the
// four-line case opponent 3 is first right at 9 (8 cycles) and opponent 2 at 33 (32 cycles); the
// median of 8 and 32 is 20. The pairs said at 12 give 2 right plus one unknown; those said at 30
// give 2 right and (2 3) wrong, since the type is 5 by then. Own types: player 2 changes at 11 and
// one step late is allowed, so a probe first right at 13 is wrong at 12 only, and one never right
// is wrong for cycles 12–40, which is 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreTable,
    ::testing::Values(
        ScoreCase{"RightDetermination", "[15, 0] Alpha Coach: determined opponent 2 type = 3\n", 1,
                  0, 0, 0, 1, 0, "14", -1},
        ScoreCase{"WrongDetermination", "[15, 0] Alpha Coach: determined opponent 3 type = 7\n", 0,
                  1, 0, 0, 0, 0, "-", -1},
        // The type was right when concluded; after the change the same conclusion is wrong.
        ScoreCase{"SameTypeBeforeAndAfterAChange",
                  "[15, 0] Alpha Coach: determined opponent 2 type = 3\n"
                  "[25, 0] Alpha Coach: determined opponent 2 type = 3\n",
                  1, 1, 0, 0, 0, 0, "-", -1},
        ScoreCase{"LastDeterminationRightCountsFromTheFirstRightOne",
                  "[5, 0] Alpha Coach: determined opponent 3 type = 1\n"
                  "[9, 0] Alpha Coach: determined opponent 3 type = 4\n"
                  "[30, 0] Alpha Coach: determined opponent 3 type = 4\n"
                  "[33, 0] Alpha Coach: determined opponent 2 type = 5\n",
                  3, 1, 0, 0, 2, 0, "20", -1},
        // Unknown (-1) pairs are neither right nor wrong; the goalie's 0 is a right pair.
        ScoreCase{"AnnouncedPairs",
                  "Alpha Coach: [12, 0] send freeform (player_types (1 0)(2 3)(3 -1))\n"
                  "Alpha Coach: [30, 0] send freeform (player_types (1 0)(2 3)(3 4))\n",
                  0, 0, 4, 1, 0, 0, "-", -1},
        ScoreCase{"Restarts",
                  "[7, 0] Alpha Coach: no player type for opponent 2. restart analysis.\n"
                  "[8, 0] Alpha Coach: no player type for opponent 3. restart analysis.\n",
                  0, 0, 0, 0, 0, 2, "-", -1},
        ScoreCase{"OtherLinesAreSkipped",
                  "Alpha coach: change player 9 to type 3\n"
                  "determined opponent 2 type = 9\n"
                  "[15, 0] Alpha Coach: determined opponent 2 type = 3 and more\n"
                  "Alpha coach: finished.\n",
                  0, 0, 0, 0, 0, 0, "-", -1},
        // The coach may learn of its own player's change one step after the log shows it.
        ScoreCase{"OwnTypesOneStepLate",
                  "Alpha probe: [0, 12] own player types (1 0)(2 0)\n"
                  "Alpha probe: [12, 0] own player types (1 0)(2 6)\n",
                  0, 0, 0, 0, 0, 0, "-", 0},
        ScoreCase{"OwnTypesTwoStepsLate",
                  "Alpha probe: [0, 12] own player types (1 0)(2 0)\n"
                  "Alpha probe: [13, 0] own player types (1 0)(2 6)\n",
                  0, 0, 0, 0, 0, 0, "-", 1},
        ScoreCase{"OwnTypeNeverLearnt", "Alpha probe: [0, 12] own player types (1 0)(2 0)\n", 0, 0,
                  0, 0, 0, 0, "-", 29}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

// typeAt takes side, uniform number, cycle and the index of the step within that cycle. Step
// indexes past the last step of a stopped cycle, and cycles before or after the log, clamp to the
// nearest step; a player absent from the log gives -1.
TEST(GameTruth, StoppedStepsOfOneCycleAreTakenInOrder) {
    // Cycle 12 stands still for three steps; right player 2 changes type on the second.
    const std::vector<Step> steps{{11, {0}, {0, 3}},
                                  {12, {0}, {0, 3}},
                                  {12, {0}, {0, 8}},
                                  {12, {0}, {0, 9}},
                                  {13, {0}, {0, 9}}};
    LogFile log(steps, 11);
    GameTruth truth;
    ASSERT_TRUE(truth.load(log.path()));
    EXPECT_EQ(3, truth.typeAt('r', 2, 12, 0));
    EXPECT_EQ(8, truth.typeAt('r', 2, 12, 1));
    EXPECT_EQ(9, truth.typeAt('r', 2, 12, 7)) << "past the last stopped step: the last";
    EXPECT_EQ(3, truth.typeAt('r', 2, 0, 0)) << "before the log: its first step";
    EXPECT_EQ(9, truth.typeAt('r', 2, 50, 0)) << "after the log: its last step";
    EXPECT_EQ(-1, truth.typeAt('r', 3, 12, 0)) << "not in the log";
    EXPECT_EQ(11, truth.kickOffCycle());
}

TEST(GameTruth, PlayStartsAtTheFirstKickOffOrPlayOn) {
    // Expected starts: kick_off_r at 2 gives 2, play_on at 1 gives 1, and free_kick_l at 3 is not
    // taken as the start, so 1 is expected instead.
    const std::vector<Step> steps{{1, {0}, {0}}, {2, {0}, {0}}, {3, {0}, {0}}};
    const struct {
        long at;
        const char* mode;
        long expected;
    } cases[] = {{2, "kick_off_r", 2}, {1, "play_on", 1}, {3, "free_kick_l", 1}};
    for (const auto& c : cases) {
        LogFile log(steps, c.at, c.mode);
        GameTruth truth;
        ASSERT_TRUE(truth.load(log.path()));
        EXPECT_EQ(c.expected, truth.kickOffCycle()) << c.mode;
    }
}

TEST(GameTruth, UnreadableLogIsRefused) {
    GameTruth truth;
    // Captures stderr so the test can check that the refusal names the path, and so the message
    // stays out of the test output.
    zelk::test::OutputCapture capture(zelk::test::Captured::STDERR);
    EXPECT_FALSE(truth.load("/nonexistent/match.rcg"));
    EXPECT_NE(std::string::npos, capture.stderrText().find("/nonexistent/match.rcg"));
}

// The side comes from the team name before "coach:" on lines of that form, matched against the
// log's team line: Alpha is left and Beta is right. An unknown name, or a line starting with a
// bracketed time, gives '\0'.
TEST(CoachSide, FoundFromTheTeamNameOfTheCoachsLines) {
    LogFile log(standardSteps(), 1);
    GameTruth truth;
    ASSERT_TRUE(truth.load(log.path()));
    const struct {
        const char* lines;
        char side;
    } cases[] = {
        {"Alpha coach: [-1, 0] recv (ok eye on)\n", 'l'},
        {"Beta coach: change player 9 to type 3\n", 'r'},
        {"Gamma coach: finished.\n", '\0'},
        {"[15, 0] Beta Coach: determined opponent 2 type = 3\n", '\0'},
    };
    for (const auto& c : cases) {
        CoachOutput out;
        std::istringstream in(c.lines);
        out.read(in);
        EXPECT_EQ(c.side, practice::sideOf(truth, out)) << c.lines;
    }
}

// add sums the counts and appends the cycle lists; the median is taken over the merged list. {100,
// 300, 200} gives 200; adding 250 gives (200 + 250) / 2 = 225; adding 1 and 2 gives the sorted
// list 1 2 100 200 250 300 and a median of (100 + 200) / 2 = 150; {1, 2} prints as 1.5.
TEST(ScoreSum, AddsCountsAndTakesTheMedianOverAll) {
    Score a;
    a.determinations_right = 2;
    a.pairs_wrong = 1;
    a.opponents = 10;
    a.cycles_to_determination = {100, 300};
    Score b;
    b.determinations_wrong = 1;
    b.opponents = 10;
    b.cycles_to_determination = {200};
    a.add(b);
    EXPECT_EQ(2, a.determinations_right);
    EXPECT_EQ(1, a.determinations_wrong);
    EXPECT_EQ(20, a.opponents);
    EXPECT_EQ("200", a.medianText());
    a.cycles_to_determination.push_back(250);
    EXPECT_EQ("225", a.medianText());
    a.cycles_to_determination.push_back(1);
    a.cycles_to_determination.push_back(2);
    EXPECT_EQ("150", a.medianText()) << "1 2 100 200 250 300: unsorted input";
    a.cycles_to_determination = {1, 2};
    EXPECT_EQ("1.5", a.medianText());
}

// What the players heard, against a log of 80 cycles in which right player 2 is type 3 until the
// stop at cycle 20, where the opponent's coach changes it to 5 on the stop's second step, and right
// player 3 keeps type 4. The coach's lines say when each message was said; the team's when it was
// heard.
std::vector<Step> stopAtTwenty() {
    // Gives 82 steps: cycle 20 has three steps with right player 2 as types 3, 5 and 5, then type
    // 5 is kept through cycle 80.
    std::vector<Step> steps;
    for (long c = 1; c <= 80; ++c) {
        steps.push_back({c, {0, 0}, {0, c < 20 ? 3 : 5, 4}});
        if (c == 20) {
            // Cycle 20 gives type 5 through the loop condition, so the first stopped step is set
            // back to 3; the change then falls on the second step.
            steps.back().right[1] = 3;
            steps.push_back({20, {0, 0}, {0, 5, 4}});
            steps.push_back({20, {0, 0}, {0, 5, 4}});
        }
    }
    return steps;
}

// Opponent 3 is determined at 5, and all three pairs are announced at 10. HEARD_AT_TEN is the
// team's line saying the players heard that message at 10.
const char* const SAID_AT_TEN =
    "[5, 0] Alpha Coach: determined opponent 3 type = 4\n"
    "Alpha Coach: [10, 0] send freeform (player_types (1 0)(2 3)(3 4))\n";
const char* const HEARD_AT_TEN =
    "scripted_team: Alpha heard the coach at 10 after [10, 0]: (freeform \"(player_types (1 0)(2 "
    "3)(3 4))\")\n";

// right, wrong and stale count heard pairs; holds counts stale holds, and hold_max is the longest
// in cycles.
struct HearingCase {
    const char* name;
    std::string lines;
    int right;
    int wrong;
    int stale;
    int holds;
    long hold_max;
    const char* to_hearing;  // median cycles from determination to hearing
};

TEST(HearingScore, PairsCountAsTheyWereHeardAtTheirStep) {
    // Case 1: three right pairs at 10, and the players keep (2 3) from the change at 20 to the end
    // at 80, a hold of 60 cycles; determined at 5 and heard at 10 gives 5. Case 2: (2 3) said on
    // step 0 of cycle 20 is stale, not wrong, and its other two pairs are right; the retraction at
    // [20, 1] adds two more right pairs and (2 -1). That makes 3 + 2 + 2 right and a hold of 0.
    // Case 3: (2 3) said at 30 is wrong.
    const HearingCase cases[] = {
        // The players keep type 3 from the change to the end of the log.
        {"heard as said, never told of the change", std::string(SAID_AT_TEN) + HEARD_AT_TEN, 3, 0,
         0, 1, 60, "5"},
        // Said on the stop's first step, heard on its second, after the change: no coach could
        // have known. The retraction heard on the third step ends it.
        {"said before the change in its cycle, heard after it",
         std::string(SAID_AT_TEN) + HEARD_AT_TEN +
             "Alpha Coach: [20, 0] send freeform (player_types (1 0)(2 3)(3 4))\n"
             "scripted_team: Alpha heard the coach at 20 after [20, 0]: (freeform \"(player_types "
             "(1 0)(2 3)(3 4))\")\n"
             "Alpha Coach: [20, 1] send freeform (player_types (1 0)(2 -1)(3 4))\n"
             "scripted_team: Alpha heard the coach at 20 after [20, 1]: (freeform \"(player_types "
             "(1 0)(2 -1)(3 4))\")\n",
         3 + 2 + 2, 0, 1, 1, 0, "5"},
        // Said after the change was there to see: wrong.
        {"said again once the change was known",
         std::string(SAID_AT_TEN) + HEARD_AT_TEN +
             "Alpha Coach: [30, 0] send freeform (player_types (1 0)(2 3)(3 4))\n"
             "scripted_team: Alpha heard the coach at 30 after [30, 0]: (freeform \"(player_types "
             "(1 0)(2 3)(3 4))\")\n",
         3 + 2, 1, 0, 1, 60, "5"},
    };
    for (const HearingCase& c : cases) {
        const Score s = scoreLines(stopAtTwenty(), c.lines);
        EXPECT_TRUE(s.hearing_checked) << c.name;
        EXPECT_EQ(c.right, s.heard_right) << c.name;
        EXPECT_EQ(c.wrong, s.heard_wrong) << c.name;
        EXPECT_EQ(c.stale, s.heard_stale) << c.name;
        EXPECT_EQ(c.holds, s.stale_holds) << c.name;
        EXPECT_EQ(c.hold_max, s.stale_hold_max) << c.name;
        EXPECT_EQ(c.wrong > 0, s.hearingFailed()) << c.name;
        EXPECT_NE(std::string::npos, s.summary().find("median cycles from determination to "
                                                      "hearing " +
                                                      std::string(c.to_hearing)))
            << c.name << ": " << s.summary();
    }
}

// The server's answers to the announcements, as the probe coach writes them, and the library's
// count of messages said: a message it counts must be one the server confirmed and the players
// heard.
TEST(HearingScore, CountedMessagesAreConfirmedAndHeard) {
    // The server's confirmation of the [10, 0] announcement, in the probe coach's wording.
    const std::string confirmed =
        "Alpha probe: [10, 0] freeform CONFIRMED (player_types (1 0)(2 3)(3 4))\n";
    // A team line that is not a hearing, used in cases where the players heard nothing.
    const std::string team = "scripted_team: Alpha first player connected\n";
    // Hearing fails when a confirmed message was never heard, when the count includes a refused
    // message, or when all that was heard is unsupported_clang. A refused message that is not
    // counted passes.
    const struct {
        const char* name;
        std::string lines;
        int unheard;
        bool failed;
    } cases[] = {
        {"confirmed and heard",
         std::string(SAID_AT_TEN) + HEARD_AT_TEN + confirmed +
             "Alpha probe: freeform messages counted 1\n",
         0, false},
        {"refused and not counted",
         std::string(SAID_AT_TEN) + team +
             "Alpha probe: [10, 0] freeform REFUSED (player_types (1 0)(2 3)(3 4))\n"
             "Alpha probe: freeform messages counted 0\n",
         0, false},
        {"confirmed, never heard",
         std::string(SAID_AT_TEN) + team + confirmed + "Alpha probe: freeform messages counted 1\n",
         1, true},
        {"counted though refused",
         std::string(SAID_AT_TEN) + team +
             "Alpha probe: [10, 0] freeform REFUSED (player_types (1 0)(2 3)(3 4))\n"
             "Alpha probe: freeform messages counted 1\n",
         0, true},
        {"heard nothing but that the coach language is not the one declared",
         std::string(SAID_AT_TEN) +
             "scripted_team: Alpha heard the coach at 10 after [10, 0]: (unsupported_clang)\n",
         0, true},
    };
    for (const auto& c : cases) {
        const Score s = scoreLines(stopAtTwenty(), c.lines);
        EXPECT_EQ(c.unheard, s.confirmed_unheard) << c.name;
        EXPECT_EQ(c.failed, s.hearingFailed()) << c.name << ": " << s.summary();
    }
}

// The team's output goes with its coach's: one line for the team, failing on a pair heard wrong.
TEST(ScoreMatchProgram, ScoresWhatTheTeamHeardWithItsCoach) {
    LogFile log(stopAtTwenty(), 1);
    const std::string coach = zelk::test::tempPath();
    const std::string team = zelk::test::tempPath();
    const std::string score = zelk::test::tempPath();
    // The first line names Alpha as the coach's team, which places the coach on the left;
    // announcements follow at 10 and 30.
    std::ofstream(coach) << "Alpha coach: [-1, 0] recv (ok eye on)\n"
                         << SAID_AT_TEN
                         << "Alpha Coach: [30, 0] send freeform (player_types (1 0)(2 3)(3 4))\n";
    std::ofstream(team) << HEARD_AT_TEN
                        << "scripted_team: Alpha heard the coach at 30 after [30, 0]: (freeform "
                           "\"(player_types (1 0)(2 3)(3 4))\")\n";
    // With --require-zero-wrong the program must exit with 1 here: the (2 3) heard at 30 is wrong
    // because the log shows 5 from cycle 20. That gives 2 messages, 5 right pairs (3 at 10 and 2
    // at 30) and 1 wrong.
    const std::string run = std::string(ZELK_SCORE_MATCH_BIN) + " --require-zero-wrong " +
                            log.path() + " " + coach + " " + team + " >" + score;
    EXPECT_EQ(1, WEXITSTATUS(std::system(run.c_str())));
    std::ifstream in(score);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("  Alpha (left): ")) << text.str();
    // No total line is expected when only one team was scored.
    EXPECT_EQ(std::string::npos, text.str().find("\ntotal: ")) << "one team scored";
    EXPECT_NE(std::string::npos,
              text.str().find("; heard: messages 2, pairs right 5 wrong 1 stale 0"))
        << text.str();
    EXPECT_NE(std::string::npos,
              text.str().find("    heard at 30 (2 3), said at [30, 0]; the game log shows 5"))
        << text.str();
    // The log file is removed by its LogFile; the other three temporary files are removed here.
    for (const std::string& path : {coach, team, score}) std::remove(path.c_str());
}

// The recorded match replayed by the practice server to sample_coach, scored by the program.
TEST(ScoreMatchProgram, ScoresAReplayedRecordedMatch) {
    const std::string log = std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz";
    // The practice server replays the recorded log for a coach on side r at 2 ms per cycle; a port
    // of 0 or less means it did not start, and its output is then shown.
    zelk::test::ServerProcess server(ZELK_PRACTICE_SERVER_BIN,
                                     {"--replay", log, "--side", "r", "--ms-per-cycle", "2"});
    ASSERT_GT(server.port(), 0) << server.out();
    // mkstemp creates a unique file; its descriptor is closed at once because only the name is
    // needed, for the shell redirect.
    char out_name[] = "/tmp/score_match_coach_XXXXXX";
    close(mkstemp(out_name));
    const std::string coach = std::string(ZELK_SAMPLE_COACH_BIN) + " --host 127.0.0.1 --port " +
                              std::to_string(server.port()) + " -t Zelk >" + out_name +
                              " 2>/dev/null";
    // The sample coach plays as team Zelk, with stdout going to the file and stderr dropped; the
    // server must then exit with 0 within 10000 ms.
    ASSERT_EQ(0, std::system(coach.c_str()));
    EXPECT_EQ(0, server.wait(10000));

    CoachOutput out;
    ASSERT_TRUE(out.readFile(out_name));
    ASSERT_FALSE(out.determinations.empty()) << "the replay gives the coach something to find";

    // The scoring program reads the compressed log and the coach output for side r and writes its
    // report next to the output file.
    const std::string score = std::string(ZELK_SCORE_MATCH_BIN) + " --side r " + log + " " +
                              out_name + " >" + out_name + ".score";
    EXPECT_EQ(0, std::system(score.c_str()));
    // The same score is computed in-process from the same log and lines, so the report's second
    // line must match its summary exactly.
    GameTruth truth;
    ASSERT_TRUE(truth.load(log));
    const Score expected = practice::scoreCoach(truth, out, 'r');
    EXPECT_EQ(10, expected.opponents) << "ten field players on the left";
    std::ifstream in(std::string(out_name) + ".score");
    std::string header;
    std::string line;
    std::getline(in, header);
    std::getline(in, line);
    // The header gives the match number, the log path and the team names in the log.
    EXPECT_EQ("match 1: " + log + " (Orcas vs Lynxes)", header);
    EXPECT_EQ("  Zelk (right): " + expected.summary(), line);
    std::remove(out_name);
    std::remove((std::string(out_name) + ".score").c_str());
}

}  // namespace
