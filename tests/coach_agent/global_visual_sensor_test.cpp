/*
 * Checks the coach's parser for global views. Each test hands a see_global text and a protocol
 * version to FieldViewSensor::parse, then reads back the ball, the player list, the team names,
 * the rounding of each number and the one error line that went to stderr. The fixture clears
 * captured stderr before every parse and stamps each parse with the same time, [42, 1]. Error text
 * is compared after the "global_visual_sensor <digits>" prefix is cut, so moving the reporting
 * line does not break the tests. Recorded-match views drive the broad checks; short hand-built
 * messages built on HEAD or OLD_HEAD probe one edge case each.
 */
#include "zelk/coach_agent/global_visual_sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "support/output_capture.h"
#include "support/recorded_match.h"
#include "support/views.h"
#include "zelk/geom/angle_deg.h"

namespace zelk {
namespace {

using test::currentView;
using test::oldView;
using test::View;
using test::ViewPlayer;

// The views of the recorded match, one a step.
std::vector<View> recordedViews() {
    // Keeps the order of the recorded steps, so frame k is the view of step k; later tests rely on
    // there being 502 of them.
    std::vector<View> views;
    for (const test::RecordedStep& step : test::recordedMatch().steps) views.push_back(step.view);
    return views;
}

// at() throws on a bad index, so a shortened recording fails the test instead of reading past the
// steps.
const View& recordedView(std::size_t i) { return test::recordedMatch().steps.at(i).view; }

// The current-format head: short goal and ball tokens, with the ball at (1.5, -2) moving (0.25,
// 0.5). The print and bad-ball tests expect exactly these values.
const char* const HEAD = "(see_global 7 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1.5 -2 0.25 0.5)";
// Head in the old format with long tokens; it only parses with a version below 7.
const char* const OLD_HEAD = "(see_global 7 ((goal l) -52.5 0) ((goal r) 52.5 0) ((ball) 3 4 0 0)";

// Player strings start with their own leading space; view() adds only the close of the whole
// message.
std::string view(const std::string& players) { return HEAD + players + ")"; }
std::string oldMessage(const std::string& players) { return OLD_HEAD + players + ")"; }

class FieldViewSensorTest : public ::testing::Test {
  protected:
    // Version 19 selects the current format unless a test passes one. Errors are cleared first, so
    // errors() shows only this parse.
    void parse(const std::string& text, double version = 19.0) {
        M_errors.clear();
        M_sensor.parse(text, version, MatchTime(42, 1));
    }
    std::string errors() const { return M_errors.stderrText(); }
    // The report with the source location (module name and line) removed.
    std::string reportText() const {
        // Everything printed to stderr since the last parse.
        const std::string e = M_errors.stderrText();
        const std::string module = "global_visual_sensor ";
        // If the prefix is missing, a marker is put in front so that exact comparisons fail and
        // show the raw text.
        if (e.compare(0, module.size(), module) != 0) {
            return "<no location prefix> " + e;
        }
        std::size_t i = module.size();
        // Skips the run of digits after the module name, e.g. "global_visual_sensor 57…" keeps the
        // text from the character after the 7.
        while (i < e.size() && e[i] >= '0' && e[i] <= '9') {
            ++i;
        }
        // No digits at all is also marked, since the prefix alone is not the expected form.
        return i > module.size() ? e.substr(i) : "<no line number> " + e;
    }
    const std::vector<PlayerState>& players() const { return M_sensor.players(); }

    // gtest builds a new fixture for each test, so every test starts with an unparsed sensor.
    FieldViewSensor M_sensor;
    // Captures stderr for the whole life of the fixture; parse() only clears it.
    test::OutputCapture M_errors{test::Captured::STDERR};
};

// Before any parse, the time is [-1, 0] and a default PlayerState has no side, unum -1 and an
// invalid position.
TEST_F(FieldViewSensorTest, StartsEmpty) {
    EXPECT_EQ(M_sensor.time(), MatchTime(-1, 0));
    EXPECT_TRUE(M_sensor.left_team_name().empty());
    EXPECT_TRUE(M_sensor.right_team_name().empty());
    EXPECT_EQ(M_sensor.ball_pos(), PlaneVector(0, 0));
    EXPECT_TRUE(M_sensor.players().empty());
    const PlayerState p;
    EXPECT_EQ(p.side, NEUTRAL);
    EXPECT_EQ(p.unum, -1);
    EXPECT_FALSE(p.pos.isValid());
}

// Every recorded view must parse with no error and give back each field the recorder wrote.
TEST_F(FieldViewSensorTest, RecordedViewsGiveTheRecordedState) {
    const std::vector<View> frames = recordedViews();
    // 502 is also the goalie count divisor used further down.
    ASSERT_EQ(frames.size(), 502u);
    for (const auto& frame : frames) {
        parse(currentView(frame));
        ASSERT_EQ(errors(), "") << "cycle " << frame.cycle;
        EXPECT_EQ(M_sensor.ball_pos(), PlaneVector(frame.bx, frame.by)) << "cycle " << frame.cycle;
        EXPECT_EQ(M_sensor.ball_vel(), PlaneVector(frame.bvx, frame.bvy))
            << "cycle " << frame.cycle;
        ASSERT_EQ(players().size(), frame.players.size()) << "cycle " << frame.cycle;
        for (std::size_t i = 0; i < players().size(); ++i) {
            const PlayerState& got = players()[i];
            const ViewPlayer& want = frame.players[i];
            const std::string where =
                "cycle " + std::to_string(frame.cycle) + " player " + std::to_string(i);
            EXPECT_EQ(got.side, want.side) << where;
            EXPECT_EQ(got.unum, want.unum) << where;
            EXPECT_EQ(got.goalie, want.goalie) << where;
            EXPECT_EQ(got.pos, PlaneVector(want.x, want.y)) << where;
            EXPECT_EQ(got.vel, PlaneVector(want.vx, want.vy)) << where;
            // Body is wrapped into the range -180..180; e.g. a raw 190 is expected as -170.
            EXPECT_EQ(got.body, AngleDeg::wrapTo180(want.body)) << where;
            // Face is the wrapped sum of the parsed body and the neck, e.g. body 170 with neck 30
            // gives 200, then -160.
            EXPECT_EQ(got.face, AngleDeg::wrapTo180(got.body + want.neck)) << where;
            // A single parse sees each mark once, so each count is 0 or 1.
            EXPECT_EQ(got.tackle_count, want.tackling ? 1 : 0) << where;
            EXPECT_EQ(got.point_count, want.pointing ? 1 : 0) << where;
            if (want.pointing) {
                // The fixture derives the direction by computation, so it is only compared within
                // 5e-5.
                EXPECT_NEAR(got.point_dir, want.pointDirection(), 5e-5) << where;
            }
        }
    }
    // The time is the fixture stamp. The names come from the recording's teams.
    EXPECT_EQ(M_sensor.time(), MatchTime(42, 1));
    EXPECT_EQ(M_sensor.left_team_name(), "Orcas");
    EXPECT_EQ(M_sensor.right_team_name(), "Lynxes");
}

TEST_F(FieldViewSensorTest, RecordedFixturesShowPointingTacklesAndGoalies) {
    // Guards the fixture itself: the optional tokens must really be exercised.
    int pointing = 0, tackling = 0, goalies = 0;
    for (const View& frame : recordedViews()) {
        for (const ViewPlayer& p : frame.players) {
            pointing += p.pointing;
            tackling += p.tackling;
            goalies += p.goalie;
        }
    }
    EXPECT_GT(pointing, 0);
    EXPECT_GT(tackling, 0);
    // One goalie per side in each of the 502 views.
    EXPECT_EQ(goalies, 2 * 502);
}

// The same frame, written in the old format and read at version 6, must give the same ball and the
// same identities and positions.
TEST_F(FieldViewSensorTest, OldFormatReadsTheSameRecordedState) {
    const View& frame = recordedView(200);
    parse(oldView(frame), 6.0);
    ASSERT_EQ(errors(), "");
    EXPECT_EQ(M_sensor.ball_pos(), PlaneVector(frame.bx, frame.by));
    ASSERT_EQ(players().size(), 22u);
    for (std::size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(players()[i].side, frame.players[i].side);
        EXPECT_EQ(players()[i].unum, frame.players[i].unum);
        EXPECT_EQ(players()[i].goalie, frame.players[i].goalie);
        EXPECT_EQ(players()[i].pos, PlaneVector(frame.players[i].x, frame.players[i].y));
    }
}

// 7.0 is where the format switches: at 6.9 current text is rejected with error 2, and at 7.0 old
// text is. Only the 32-character prefix is compared, because the rest quotes the message.
TEST_F(FieldViewSensorTest, VersionSelectsTheFormat) {
    const auto& frame = recordedView(0);
    parse(currentView(frame), 6.9);
    EXPECT_EQ(reportText().compare(0, 32, "***ERROR*** invalide message(2) "), 0) << errors();
    parse(oldView(frame), 7.0);
    EXPECT_EQ(reportText().compare(0, 32, "***ERROR*** invalide message(2) "), 0) << errors();
}

// Sides are given by the order in which names first appear within a message, not by the names
// learnt before. The second message gives B the left even though Lynxes was learnt as left.
TEST_F(FieldViewSensorTest, SideFollowsOrderOfAppearance) {
    parse(view(R"( ((p "Lynxes" 3) 1 2 0 0 0 0) ((p "Lynxes" 4) 1 2 0 0 0 0))"));
    ASSERT_EQ(players().size(), 2u);
    EXPECT_EQ(players()[0].side, LEFT);
    EXPECT_EQ(players()[1].side, LEFT);
    EXPECT_EQ(M_sensor.left_team_name(), "Lynxes");
    EXPECT_EQ(M_sensor.right_team_name(), "");

    parse(view(R"( ((p "B" 1) 0 0 0 0 0 0) ((p "A" 1) 0 0 0 0 0 0) ((p "B" 2) 0 0 0 0 0 0))"));
    ASSERT_EQ(players().size(), 3u);
    EXPECT_EQ(players()[0].side, LEFT);
    EXPECT_EQ(players()[1].side, RIGHT);
    EXPECT_EQ(players()[2].side, LEFT);
}

// A third distinct name stops the parse with error 4, which quotes the rest of the message from
// that player. The players read before it stay.
TEST_F(FieldViewSensorTest, ThirdTeamStopsWithError4KeepingEarlierPlayers) {
    parse(view(R"( ((p "A" 1) 0 0 0 0 0 0) ((p "B" 1) 0 0 0 0 0 0) ((p "C" 9) 5 5 0 0 0 0))"));
    EXPECT_EQ(reportText(), "***ERROR*** invalide message(4) [((p \"C\" 9) 5 5 0 0 0 0))]\n");
    ASSERT_EQ(players().size(), 2u);
    EXPECT_EQ(M_sensor.left_team_name(), "A");
    EXPECT_EQ(M_sensor.right_team_name(), "B");
}

// The team token is read at most 31 characters wide. Whatever follows is scanned as the unum.
TEST_F(FieldViewSensorTest, TeamTokenWidthIs31) {
    const std::string t31(31, 'x');
    // 31 characters fit; a 32nd non-digit character makes the number scan fail.
    parse(view(" ((p " + t31 + " 5) 0 0 0 0 0 0)"));
    EXPECT_EQ(errors(), "");
    ASSERT_EQ(players().size(), 1u);
    EXPECT_EQ(players()[0].unum, 5);

    // 'y' as a 32nd character cannot start a number, so the identity scan fails with error 3 and
    // the player list is empty.
    parse(view(" ((p " + t31 + "y 5) 0 0 0 0 0 0)"));
    EXPECT_EQ(reportText(),
              "***ERROR*** invalide message(3) [((p " + t31 + "y 5) 0 0 0 0 0 0))]\n");
    EXPECT_TRUE(players().empty());

    // After the 31st character the scan goes on with the number itself.
    parse(view(" ((p " + t31 + "7 5) 0 0 0 0 0 0)"));
    EXPECT_EQ(errors(), "");
    ASSERT_EQ(players().size(), 1u);
    EXPECT_EQ(players()[0].unum, 7);
}

TEST_F(FieldViewSensorTest, IdentityScanFailuresGiveError3) {
    const char* const cases[] = {
        R"( ((p "A" x) 0 0 0 0 0 0))",      // no number
        R"( ((q "A" 1) 0 0 0 0 0 0))",      // not a player
        R"( ((player "A" 1) 0 0 0 0 0 0))"  // the old head in the current format
    };
    for (const char* c : cases) {
        parse(view(c));
        // c + 1 drops the leading space: the error quotes from the player's opening parenthesis,
        // plus the message close that view() adds.
        std::string entry(c + 1);
        EXPECT_EQ(reportText(), "***ERROR*** invalide message(3) [" + entry + ")]\n")
            << "input: " << c;
        EXPECT_TRUE(players().empty()) << "input: " << c;
    }
}

// Both "goalie" and "g" mark a goalie, while "x" does not. The unum is kept as read with no range
// check, so 12 and -3 pass.
TEST_F(FieldViewSensorTest, GoalieMarkAndUnumAsRead) {
    parse(view(
        R"( ((p "A" 1 goalie) 0 0 0 0 0 0) ((p "A" 12 g) 0 0 0 0 0 0) ((p "A" -3 x) 0 0 0 0 0 0))"));
    ASSERT_EQ(players().size(), 3u);
    EXPECT_TRUE(players()[0].goalie);
    EXPECT_TRUE(players()[1].goalie);
    EXPECT_EQ(players()[1].unum, 12);
    EXPECT_FALSE(players()[2].goalie);
    EXPECT_EQ(players()[2].unum, -3);
}

// Tokens after the six numbers: a number is a pointing direction, wrapped (190 gives -170); "t" or
// "tackle" marks a tackle; a token that is not a number, like "x", counts as pointing at 0. Order
// and extra whitespace do not matter, and exponent forms such as 1e1 are read.
TEST_F(FieldViewSensorTest, OptionalTokensMarkPointingAndTackles) {
    const struct {
        const char* tokens;
        int point_count;
        double point_dir;
        int tackle_count;
    } cases[] = {
        {"", 0, 0, 0},
        {" 45 t", 1, 45, 1},
        {" t", 0, 0, 1},
        {" x", 1, 0, 0},
        {" 190", 1, -170, 0},
        {" +30.5", 1, 30.5, 0},
        {" -45 tackle", 1, -45, 1},
        {"  \t12.5  ", 1, 12.5, 0},
        {" t 1e1", 1, 10, 1},
    };
    for (const auto& c : cases) {
        parse(view(std::string(R"( ((p "A" 2) 1 2 3 4 5 6)") + c.tokens + ")"));
        EXPECT_EQ(errors(), "") << "tokens: '" << c.tokens << "'";
        ASSERT_EQ(players().size(), 1u) << "tokens: '" << c.tokens << "'";
        EXPECT_EQ(players()[0].point_count, c.point_count) << "tokens: '" << c.tokens << "'";
        EXPECT_DOUBLE_EQ(players()[0].point_dir, c.point_dir) << "tokens: '" << c.tokens << "'";
        EXPECT_EQ(players()[0].tackle_count, c.tackle_count) << "tokens: '" << c.tokens << "'";
    }
}

// has_kick_marks turns on from version 13 and has_action_flags from 14. Below those versions the
// letters k and f are not marks: they fall back to pointing at direction 0. Card y gives 1 and r
// gives 2.
TEST_F(FieldViewSensorTest, MarksKicksFromProtocol13AndFoulsAndCardsFrom14) {
    const struct {
        const char* tokens;
        double version;
        bool kicked, fouled;
        int card, point_count, tackle_count;
    } cases[] = {
        // The server writes one of t, k, f and then one of r, y.
        {" k", 19.0, true, false, 0, 0, 0},
        {" 45 k y", 19.0, true, false, 1, 1, 0},
        {" t r", 14.0, false, false, 2, 0, 1},
        {" f", 19.0, false, true, 0, 0, 0},
        {"", 19.0, false, false, 0, 0, 0},
        // Protocol 13 marks kicks only; before it a letter is read as pointing at 0.
        {" 30 k", 13.0, true, false, 0, 1, 0},
        {" f", 13.0, false, false, 0, 1, 0},
        {" k", 12.0, false, false, 0, 1, 0},
    };
    for (const auto& c : cases) {
        parse(view(std::string(R"( ((p "A" 2) 1 2 3 4 5 6)") + c.tokens + ")"), c.version);
        const std::string where = std::string("'") + c.tokens + "' at " + std::to_string(c.version);
        ASSERT_EQ(players().size(), 1u) << where;
        EXPECT_EQ(M_sensor.has_kick_marks(), c.version >= 13.0) << where;
        EXPECT_EQ(M_sensor.has_action_flags(), c.version >= 14.0) << where;
        EXPECT_EQ(players()[0].kicked, c.kicked) << where;
        EXPECT_EQ(players()[0].fouled, c.fouled) << where;
        EXPECT_EQ(players()[0].card, c.card) << where;
        EXPECT_EQ(players()[0].point_count, c.point_count) << where;
        EXPECT_EQ(players()[0].tackle_count, c.tackle_count) << where;
    }
}

// printedRounding returns half a unit of the last printed digit, for example "12.3457" gives
// 0.00005 and "3E2" gives 50, since the exponent puts that digit in the hundreds. For text with no
// point it returns the given whole value, e.g. "30" gives 9. Hex text gives 0.
TEST_F(FieldViewSensorTest, EachNumberKeepsHowFarItsPrintMayBeOff) {
    const struct {
        const char* text;
        double whole;
        double expected;
    } cases[] = {
        {"12.3457", 9.0, 0.00005}, {"-0.0441", 9.0, 0.00005}, {"0.387123", 9.0, 5e-7},
        {"1.5e-05", 9.0, 5e-7},    {"+2.50", 9.0, 0.005},     {"3E2", 9.0, 50.0},
        {"30", 9.0, 9.0},          {"-0", 0.25, 0.25},        {"0x1.8p1", 9.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(printedRounding(c.text, c.whole), c.expected) << c.text;
    }

    // Whole positions and speeds count as six significant digits, never finer than
    // four decimals; whole directions as rounded to the degree.
    parse(
        "(see_global 7 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1.25 -2 0.0123457 0)"
        R"( ((p "A" 2) 30 -7.12345 0 0.25 45 0) ((p "A" 3) 123456 0.1 0 0 -12.573 0)))");
    ASSERT_EQ(players().size(), 2u);
    // "1.25" has two decimals, so 0.005.
    EXPECT_DOUBLE_EQ(M_sensor.ball_pos_rounding().x, 0.005);
    // The whole "-2" counts as six significant digits (-2.00000), capped at four decimals, so
    // 0.00005.
    EXPECT_DOUBLE_EQ(M_sensor.ball_pos_rounding().y, 0.00005);
    // "0.0123457" has seven decimals, so 5e-8.
    EXPECT_DOUBLE_EQ(M_sensor.ball_vel_rounding().x, 5e-8);
    EXPECT_DOUBLE_EQ(M_sensor.ball_vel_rounding().y, 0.00005);
    EXPECT_DOUBLE_EQ(players()[0].pos_rounding.x, 0.00005);
    // "-7.12345" has five decimals, so 5e-6.
    EXPECT_DOUBLE_EQ(players()[0].pos_rounding.y, 0.000005);
    EXPECT_DOUBLE_EQ(players()[0].vel_rounding.y, 0.005);
    // The whole direction "45" counts as rounded to the degree, so 0.5.
    EXPECT_DOUBLE_EQ(players()[0].body_rounding, 0.5);
    // "123456" already has six significant digits, so its last digit is the unit: 0.5.
    EXPECT_DOUBLE_EQ(players()[1].pos_rounding.x, 0.5);
    // "-12.573" has three decimals, so 0.0005.
    EXPECT_DOUBLE_EQ(players()[1].body_rounding, 0.0005);
}

// At version 5 the tokens after the six numbers are skipped: there is no pointing or tackle, and
// the next player still reads.
TEST_F(FieldViewSensorTest, OldFormatIgnoresOptionalTokens) {
    parse(oldMessage(R"( ((player A 2) 1 2 3 4 5 6 45 t) ((player A 3) 0 0 0 0 0 0))"), 5.0);
    EXPECT_EQ(errors(), "");
    ASSERT_EQ(players().size(), 2u);
    EXPECT_EQ(players()[0].point_count, 0);
    EXPECT_EQ(players()[0].tackle_count, 0);
    EXPECT_EQ(players()[1].unum, 3);
}

// Body wraps into the range -180..180 with 180 kept as 180 (-190 gives 170, 720 gives 0). Face is
// the wrapped body + neck, e.g. -170 + -90 = -260, which becomes 100.
TEST_F(FieldViewSensorTest, BodyAndFaceAreNormalised) {
    const struct {
        const char* numbers;
        double body, face;
    } cases[] = {
        {"0 0 0 0 170 30", 170, -160},   {"0 0 0 0 -190 0", 170, 170}, {"0 0 0 0 180 0", 180, 180},
        {"0 0 0 0 -170 -90", -170, 100}, {"0 0 0 0 720 -45", 0, -45},
    };
    for (const auto& c : cases) {
        parse(view(std::string(R"( ((p "A" 1) )") + c.numbers + ")"));
        ASSERT_EQ(players().size(), 1u) << "input: " << c.numbers;
        EXPECT_DOUBLE_EQ(players()[0].body, c.body) << "input: " << c.numbers;
        EXPECT_DOUBLE_EQ(players()[0].face, c.face) << "input: " << c.numbers;
    }
}

// Hex is read too: 0x10 is 16, so face = 100 + 16 = 116.
TEST_F(FieldViewSensorTest, NumbersAcceptWhatTheScanAccepts) {
    parse(view(R"( ((p "A" 1) +1.5 -2e1 .5 1. 1E2 0x10))"));
    ASSERT_EQ(errors(), "");
    ASSERT_EQ(players().size(), 1u);
    EXPECT_EQ(players()[0].pos, PlaneVector(1.5, -20));
    EXPECT_EQ(players()[0].vel, PlaneVector(0.5, 1));
    EXPECT_DOUBLE_EQ(players()[0].body, 100);
    EXPECT_DOUBLE_EQ(players()[0].face, 116);
}

// In the current format, names are set once with the quotes stripped. Later messages with other
// names leave them as they are.
TEST_F(FieldViewSensorTest, CurrentFormatNamesAreLearntOnceWithoutQuotes) {
    parse(view(R"( ((p "Orcas" 1) 0 0 0 0 0 0) ((p "Lynxes" 1) 0 0 0 0 0 0))"));
    EXPECT_EQ(M_sensor.left_team_name(), "Orcas");
    EXPECT_EQ(M_sensor.right_team_name(), "Lynxes");
    parse(view(R"( ((p "Seals" 1) 0 0 0 0 0 0) ((p "Crabs" 1) 0 0 0 0 0 0))"));
    EXPECT_EQ(M_sensor.left_team_name(), "Orcas");
    EXPECT_EQ(M_sensor.right_team_name(), "Lynxes");
}

// A quoted empty name and a one-character token name no team, but their players still count. The
// three-character ABC gives "B": the first and last characters are dropped whether or not they are
// quotes.
TEST_F(FieldViewSensorTest, ShortTokensDoNotNameATeam) {
    parse(view(R"( ((p "" 1) 0 0 0 0 0 0) ((p X 1) 0 0 0 0 0 0))"));
    EXPECT_EQ(players().size(), 2u);
    EXPECT_EQ(M_sensor.left_team_name(), "");
    EXPECT_EQ(M_sensor.right_team_name(), "");
    parse(view(R"( ((p "" 1) 0 0 0 0 0 0) ((p ABC 1) 0 0 0 0 0 0))"));
    EXPECT_EQ(M_sensor.right_team_name(), "B");
}

// In the old format, names are stored as written, quotes included, and replaced by each message. A
// message with one team leaves the other name as it was.
TEST_F(FieldViewSensorTest, OldFormatNamesAreReplacedEveryMessageAsWritten) {
    parse(oldMessage(R"( ((player "Orcas" 1) 0 0 0 0 0 0) ((player Lynxes 1) 0 0 0 0 0 0))"), 6.0);
    EXPECT_EQ(M_sensor.left_team_name(), "\"Orcas\"");
    EXPECT_EQ(M_sensor.right_team_name(), "Lynxes");
    parse(oldMessage(R"( ((player Seals 1) 0 0 0 0 0 0))"), 6.0);
    EXPECT_EQ(M_sensor.left_team_name(), "Seals");
    EXPECT_EQ(M_sensor.right_team_name(), "Lynxes");
}

// A bad ball number gives error 2 quoting from the ball onward. The player list is emptied, but
// the ball keeps its earlier (1.5, -2) and the learnt names stay.
TEST_F(FieldViewSensorTest, BadBallGivesError2AndKeepsEarlierState) {
    parse(view(R"( ((p "Orcas" 1) 0 0 0 0 0 0) ((p "Lynxes" 1) 0 0 0 0 0 0))"));
    ASSERT_EQ(players().size(), 2u);

    const std::string bad =
        "(see_global 8 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1 2 x 4) ((p \"S\" 1) 0 0 0 0 0 0))";
    parse(bad);
    EXPECT_EQ(reportText(),
              "***ERROR*** invalide message(2)  ((b) 1 2 x 4) ((p \"S\" 1) 0 0 0 0 0 0))]\n");
    EXPECT_TRUE(players().empty());
    EXPECT_EQ(M_sensor.ball_pos(), PlaneVector(1.5, -2));
    EXPECT_EQ(M_sensor.left_team_name(), "Orcas");
    EXPECT_EQ(M_sensor.time(), MatchTime(42, 1));
}

// A head cut before the goal close reports error 2 with the whole text.
TEST_F(FieldViewSensorTest, MissingGoalCloseGivesError2WithWholeText) {
    const std::string text = "(see_global 8 ((g l) -52.5 0) ((g r) 52.5 0";
    parse(text);
    EXPECT_EQ(reportText(), "***ERROR*** invalide message(2) " + text + "]\n");
    EXPECT_TRUE(players().empty());
}

// A ball missing its close parenthesis is still read, velocity included, and the player after it
// too.
TEST_F(FieldViewSensorTest, BallWithoutCloseStillCounts) {
    parse("(see_global 8 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1 2 3 4 ((p \"A\" 1) 0 0 0 0 0 0))");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(M_sensor.ball_vel(), PlaneVector(3, 4));
    EXPECT_EQ(players().size(), 1u);
}

// A bad number in a player gives error 5, quoting from just after the identity close. The player
// read before it stays.
TEST_F(FieldViewSensorTest, BadNumbersGiveError5) {
    parse(view(R"( ((p "A" 1) 0 0 0 0 0 0) ((p "A" 2) 1 2 3 4 5 z))"));
    EXPECT_EQ(reportText(), "***ERROR*** invalide message(5) [ 1 2 3 4 5 z))]\n");
    EXPECT_EQ(players().size(), 1u);
    EXPECT_EQ(M_sensor.left_team_name(), "A");
}

// An identity without its close gives error 5. The team name is already learnt by then even though
// the player is not kept.
TEST_F(FieldViewSensorTest, IdentityWithoutCloseGivesError5) {
    parse(std::string(HEAD) + R"( ((p "A" 1 goalie 0 0 0 0 0 0)");
    EXPECT_EQ(reportText(), "***ERROR*** invalide message(5) [goalie 0 0 0 0 0 0]\n");
    EXPECT_TRUE(players().empty());
    EXPECT_EQ(M_sensor.left_team_name(), "A");
}

// A second parse of a full view reuses the same buffer: the data pointer and capacity do not
// change.
TEST_F(FieldViewSensorTest, PlayerStorageIsReused) {
    const auto& frame = recordedView(10);
    parse(currentView(frame));
    const PlayerState* storage = players().data();
    const std::size_t capacity = players().capacity();
    EXPECT_GE(capacity, 22u);
    parse(currentView(recordedView(11)));
    EXPECT_EQ(players().data(), storage);
    EXPECT_EQ(players().capacity(), capacity);
}

// Each player line shows side l or r, the unum, g for a goalie, position, velocity, body and face
// (10 + 20 = 30). The arm and tackle parts appear only when their counts are non-zero.
TEST_F(FieldViewSensorTest, PrintWritesBallAndPlayerLines) {
    parse(view(R"( ((p "A" 1 goalie) -50 0.5 0 0 90 0 45 t) ((p "B" 7) 3 4 0.1 -0.2 10 20))"));
    std::ostringstream os;
    M_sensor.print(os);
    EXPECT_EQ(os.str(),
              "Coach Visual [42, 1] ball: (1.5, -2)(0.25, 0.5)\n"
              "Player (l 1 g) (-50, 0.5) (0, 0) 90 90 arm:cycle=1dir=45 tackle=1\n"
              "Player (r 7) (3, 4) (0.1, -0.2) 10 30\n");
}

// Cuts realistic views at every length: the parse must neither crash nor read
// past the end (see the sanitizer build), reports at most one line, keeps a
// prefix of the full view's players with their numbers as in the full view (a
// player cut short is left out: "123" would read as "12"), and tells that the
// view is not whole.
TEST_F(FieldViewSensorTest, TruncatedViewsAreSafe) {
    // Cuts every prefix of one realistic view, in both formats.
    const auto& frame = recordedView(150);
    for (const bool current : {true, false}) {
        const std::string full = current ? currentView(frame) : oldView(frame);
        const double version = current ? 19.0 : 6.0;
        parse(full, version);
        ASSERT_EQ(errors(), "");
        // A copy, since each later parse overwrites the sensor's player storage.
        const std::vector<PlayerState> all = players();
        ASSERT_EQ(all.size(), 22u);
        EXPECT_TRUE(M_sensor.complete());
        // The last ')' before the message's final character closes the last player. A cut past it
        // lacks only the message close, yet must give all 22 players with no error.
        const std::size_t last_close = full.rfind(')', full.size() - 2);
        for (std::size_t len = 0; len < full.size(); ++len) {
            const std::string cut = full.substr(0, len);
            parse(cut, version);
            const std::string e = errors();
            EXPECT_LE(std::count(e.begin(), e.end(), '\n'), 1) << "length " << len;
            if (!e.empty()) {
                // 21 is the length of "global_visual_sensor ".
                EXPECT_EQ(e.compare(0, 21, "global_visual_sensor "), 0) << "length " << len;
            }
            ASSERT_LE(players().size(), all.size()) << "length " << len;
            EXPECT_FALSE(M_sensor.complete()) << "length " << len;
            for (std::size_t i = 0; i < players().size(); ++i) {
                EXPECT_EQ(players()[i].unum, all[i].unum) << "length " << len;
                EXPECT_EQ(players()[i].pos, all[i].pos) << "length " << len;
                EXPECT_EQ(players()[i].vel, all[i].vel) << "length " << len;
                EXPECT_EQ(players()[i].body, all[i].body) << "length " << len;
                EXPECT_EQ(players()[i].point_dir, all[i].point_dir) << "length " << len;
                EXPECT_EQ(players()[i].tackle_count, all[i].tackle_count) << "length " << len;
            }
            if (len > last_close) {
                EXPECT_EQ(e, "") << "length " << len;
                EXPECT_EQ(players().size(), 22u) << "length " << len;
            }
            // A cut this short cannot hold even the head, so it must report.
            if (len < 20) {
                EXPECT_NE(e, "") << "length " << len;
            }
        }
    }
}

}  // namespace
}  // namespace zelk
