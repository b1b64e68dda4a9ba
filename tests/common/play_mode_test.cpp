/*
 * Tests PlayMode, which turns a referee text into a mode kind, a side and, for goal texts, a
 * running score. parse maps a text on its own, while update also stores the match time and returns
 * false when the text is unknown, leaving kind, side and time as they were. The tables check the
 * text-to-kind mapping, the scores read from goal texts, the answers a mode gives about game over,
 * a stopped clock, whose set play it is and a shootout, the numeric server codes, the kind and
 * side names and the printed line.
 */
#include "zelk/common/play_mode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zelk {
namespace {

// Returns a mode after one update at the given time, (10, 0) by default. The expectation fails the
// calling test when the text is rejected, so every text passed here must be a known one.
PlayMode modeAfter(const std::string& text, const MatchTime& now = MatchTime(10, 0)) {
    PlayMode mode;
    EXPECT_TRUE(mode.update(text, now)) << "text: " << text;
    return mode;
}

// A default-built mode holds time (-1, 0), BEFORE_KICK_OFF, a neutral side and a score of 0 to 0.
// The two enum checks pin the numeric values of MODE_UNKNOWN and GOALIE_CATCH, so reordering the
// kinds fails here.
TEST(PlayModeTest, StartsBeforeKickOffWithoutTimeOrScore) {
    const PlayMode mode;
    EXPECT_EQ(mode.time(), MatchTime(-1, 0));
    EXPECT_EQ(mode.type(), BEFORE_KICK_OFF);
    EXPECT_EQ(mode.side(), NEUTRAL);
    EXPECT_EQ(mode.score_left(), 0);
    EXPECT_EQ(mode.score_right(), 0);
    EXPECT_EQ(MODE_UNKNOWN, 31);
    EXPECT_EQ(GOALIE_CATCH, 29);
}

// Each known text maps to one kind and side, and parse leaves the score alone. foul_l and foul_r
// give a free kick to the other side, and drop_ball gives play on. The last rows are near misses:
// a wrong suffix, an empty text, a trailing space, a foul without a side letter and a bare goal
// prefix. All of them give MODE_UNKNOWN and NEUTRAL, so a text must match its entry exactly and a
// prefix is not enough.
TEST(PlayModeTest, RefereeTableMapsEveryText) {
    const struct {
        const char* text;
        PlayModeType type;
        Side side;
    } cases[] = {
        {"before_kick_off", BEFORE_KICK_OFF, NEUTRAL},
        {"time_over", GAME_OVER, NEUTRAL},
        {"play_on", PLAY_ON, NEUTRAL},
        {"kick_off_l", KICK_OFF, LEFT},
        {"kick_off_r", KICK_OFF, RIGHT},
        {"kick_in_l", KICK_IN, LEFT},
        {"kick_in_r", KICK_IN, RIGHT},
        {"free_kick_l", FREE_KICK, LEFT},
        {"free_kick_r", FREE_KICK, RIGHT},
        {"corner_kick_l", CORNER_KICK, LEFT},
        {"corner_kick_r", CORNER_KICK, RIGHT},
        {"goal_kick_l", GOAL_KICK, LEFT},
        {"goal_kick_r", GOAL_KICK, RIGHT},
        {"drop_ball", PLAY_ON, NEUTRAL},
        {"offside_l", OFFSIDE, LEFT},
        {"offside_r", OFFSIDE, RIGHT},
        {"back_pass_l", BACK_PASS, LEFT},
        {"back_pass_r", BACK_PASS, RIGHT},
        {"free_kick_fault_l", FREE_KICK_FAULT, LEFT},
        {"free_kick_fault_r", FREE_KICK_FAULT, RIGHT},
        {"catch_fault_l", CATCH_FAULT, LEFT},
        {"catch_fault_r", CATCH_FAULT, RIGHT},
        {"indirect_free_kick_l", INDIRECT_FREE_KICK, LEFT},
        {"indirect_free_kick_r", INDIRECT_FREE_KICK, RIGHT},
        {"penalty_setup_l", PENALTY_SETUP, LEFT},
        {"penalty_setup_r", PENALTY_SETUP, RIGHT},
        {"penalty_ready_l", PENALTY_READY, LEFT},
        {"penalty_ready_r", PENALTY_READY, RIGHT},
        {"penalty_taken_l", PENALTY_TAKEN, LEFT},
        {"penalty_taken_r", PENALTY_TAKEN, RIGHT},
        {"penalty_miss_l", PENALTY_MISS, LEFT},
        {"penalty_miss_r", PENALTY_MISS, RIGHT},
        {"penalty_score_l", PENALTY_SCORE, LEFT},
        {"penalty_score_r", PENALTY_SCORE, RIGHT},
        {"half_time", HALF_TIME, NEUTRAL},
        {"time_extended", TIME_EXTEND, NEUTRAL},
        {"time_up_without_a_team", GAME_OVER, NEUTRAL},
        {"time_up", GAME_OVER, NEUTRAL},
        {"foul_l", FREE_KICK, RIGHT},
        {"foul_r", FREE_KICK, LEFT},
        {"goalie_catch_ball_l", GOALIE_CATCH, LEFT},
        {"goalie_catch_ball_r", GOALIE_CATCH, RIGHT},
        {"penalty_onfield_l", PENALTY_ONFIELD, LEFT},
        {"penalty_onfield_r", PENALTY_ONFIELD, RIGHT},
        {"penalty_foul_l", PENALTY_FOUL, LEFT},
        {"penalty_foul_r", PENALTY_FOUL, RIGHT},
        {"penalty_winner_l", GAME_OVER, NEUTRAL},
        {"penalty_winner_r", GAME_OVER, NEUTRAL},
        {"penalty_draw", GAME_OVER, NEUTRAL},
        // The fouls of recent servers, by the offending team.
        {"foul_charge_l", RESERVED_14, LEFT},
        {"foul_push_r", RESERVED_15, RIGHT},
        {"foul_multiple_attack_l", RESERVED_16, LEFT},
        {"foul_ballout_r", RESERVED_17, RIGHT},
        {"illegal_defense_l", ILLEGAL_DEFENSE, LEFT},
        {"illegal_defense_r", ILLEGAL_DEFENSE, RIGHT},
        // Not in the table: near misses.
        {"kick_off_x", MODE_UNKNOWN, NEUTRAL},
        {"", MODE_UNKNOWN, NEUTRAL},
        {"play_on ", MODE_UNKNOWN, NEUTRAL},
        {"foul_charge", MODE_UNKNOWN, NEUTRAL},
        {"goal_", MODE_UNKNOWN, NEUTRAL},
    };
    // A fresh mode for each row keeps one row's result from carrying into the next.
    for (const auto& c : cases) {
        PlayMode mode;
        const auto result = mode.parse(c.text);
        EXPECT_EQ(result.first, c.type) << "text: " << c.text;
        EXPECT_EQ(result.second, c.side) << "text: " << c.text;
        EXPECT_EQ(mode.score_left(), 0) << "text: " << c.text;
        EXPECT_EQ(mode.score_right(), 0) << "text: " << c.text;
    }
}

// A goal text gives AFTER_GOAL for the named side and sets that side's score from the text after
// it. The rows show how the number is read: "goal_r_10" gives 10; "goal_l_" and "goal_l_x" hold no
// digits and give 0; "goal_r_4abc" stops at the letters and gives 4; "goal_l_ -2" skips the space
// and keeps the sign; "goal_lx5" gives 5, so the character after the side letter can be anything;
// a number past int range saturates to 2147483647.
TEST(PlayModeTest, GoalTextsSetTheScoreOfTheirSide) {
    const struct {
        const char* text;
        Side side;
        int left, right;
    } cases[] = {
        {"goal_l_3", LEFT, 3, 7},
        {"goal_r_10", RIGHT, 5, 10},
        {"goal_l_", LEFT, 0, 7},
        {"goal_lx5", LEFT, 5, 7},
        {"goal_l_ -2", LEFT, -2, 7},
        {"goal_r_4abc", RIGHT, 5, 4},
        {"goal_r_+8", RIGHT, 5, 8},
        {"goal_l_x", LEFT, 0, 7},
        {"goal_l_99999999999999999999", LEFT, 2147483647, 7},
        // Bare side texts carry no score: the score stays.
        {"goal_l", LEFT, 5, 7},
        {"goal_r", RIGHT, 5, 7},
    };
    for (const auto& c : cases) {
        PlayMode mode;
        // Setting the score to 5 to 7 first shows, in each row, which side's score changed and
        // that the other side kept its value.
        mode.parse("goal_l_5");
        mode.parse("goal_r_7");
        const auto result = mode.parse(c.text);
        EXPECT_EQ(result.first, AFTER_GOAL) << "text: " << c.text;
        EXPECT_EQ(result.second, c.side) << "text: " << c.text;
        EXPECT_EQ(mode.score_left(), c.left) << "text: " << c.text;
        EXPECT_EQ(mode.score_right(), c.right) << "text: " << c.text;
    }
}

// An unknown text returns false and leaves kind, side and time at the kick-off stored at (0, 3),
// even though a later time was passed to update.
TEST(PlayModeTest, UnknownTextChangesNothing) {
    PlayMode mode = modeAfter("kick_off_l", MatchTime(0, 3));
    EXPECT_FALSE(mode.update("kick_off_x", MatchTime(5, 0)));
    EXPECT_FALSE(mode.update("", MatchTime(5, 0)));
    EXPECT_EQ(mode.type(), KICK_OFF);
    EXPECT_EQ(mode.side(), LEFT);
    EXPECT_EQ(mode.time(), MatchTime(0, 3));
}

// A free kick for the catching side at exactly the catch's time keeps GOALIE_CATCH. A later cycle
// (101, 0), a later step of a stopped clock (100, 1) or a free kick for the other side each
// replace it with FREE_KICK. update returns true in all four cases, so its result only says that
// the text was known.
TEST(PlayModeTest, FreeKickAfterGoalieCatchInSameTimeKeepsTheCatch) {
    PlayMode mode = modeAfter("goalie_catch_ball_l", MatchTime(100, 0));
    EXPECT_TRUE(mode.update("free_kick_l", MatchTime(100, 0)));
    EXPECT_EQ(mode.type(), GOALIE_CATCH);
    EXPECT_EQ(mode.side(), LEFT);

    PlayMode later = modeAfter("goalie_catch_ball_l", MatchTime(100, 0));
    EXPECT_TRUE(later.update("free_kick_l", MatchTime(101, 0)));
    EXPECT_EQ(later.type(), FREE_KICK);
    EXPECT_EQ(later.time(), MatchTime(101, 0));

    PlayMode stopped = modeAfter("goalie_catch_ball_l", MatchTime(100, 0));
    EXPECT_TRUE(stopped.update("free_kick_l", MatchTime(100, 1)));
    EXPECT_EQ(stopped.type(), FREE_KICK);

    PlayMode other = modeAfter("goalie_catch_ball_l", MatchTime(100, 0));
    EXPECT_TRUE(other.update("free_kick_r", MatchTime(100, 0)));
    EXPECT_EQ(other.type(), FREE_KICK);
    EXPECT_EQ(other.side(), RIGHT);
}

// update on a fresh mode stores the given time along with the goal's kind, side and score.
TEST(PlayModeTest, UpdateStoresTimeAndGoalScore) {
    PlayMode mode;
    EXPECT_TRUE(mode.update("goal_r_2", MatchTime(250, 4)));
    EXPECT_EQ(mode.type(), AFTER_GOAL);
    EXPECT_EQ(mode.side(), RIGHT);
    EXPECT_EQ(mode.score_right(), 2);
    EXPECT_EQ(mode.time(), MatchTime(250, 4));
}

// Rows of answers, one text per row. For offside, back pass, free kick fault, catch fault and
// every foul text, the set play belongs to the side opposite the text's letter; for example,
// offside_r is a set play of LEFT. Only the penalty texts count as a shootout. half_time and
// time_extended neither stop the clock nor give a set play. Among the fouls, only charge, push and
// illegal defence stop the clock.
TEST(PlayModeTest, Questions) {
    const struct {
        const char* text;
        bool game_over, stops_clock, set_play_left, set_play_right, shootout;
    } cases[] = {
        {"before_kick_off", false, true, false, false, false},
        {"time_up", true, false, false, false, false},
        {"play_on", false, false, false, false, false},
        {"kick_off_l", false, false, true, false, false},
        {"corner_kick_r", false, false, false, true, false},
        {"indirect_free_kick_l", false, false, true, false, false},
        {"goalie_catch_ball_r", false, false, false, true, false},
        {"goal_l_1", false, true, false, false, false},
        {"offside_r", false, true, true, false, false},
        {"offside_l", false, true, false, true, false},
        {"back_pass_l", false, true, false, true, false},
        {"free_kick_fault_r", false, true, true, false, false},
        {"catch_fault_l", false, true, false, true, false},
        {"half_time", false, false, false, false, false},
        {"penalty_setup_l", false, false, false, false, true},
        {"penalty_foul_r", false, false, false, false, true},
        {"time_extended", false, false, false, false, false},
        // The server's clock stands during a charge, a push and an illegal defence.
        {"foul_charge_l", false, true, false, true, false},
        {"foul_push_r", false, true, true, false, false},
        {"illegal_defense_l", false, true, false, true, false},
        {"foul_multiple_attack_r", false, false, true, false, false},
        {"foul_ballout_l", false, false, false, true, false},
    };
    for (const auto& c : cases) {
        const PlayMode mode = modeAfter(c.text);
        EXPECT_EQ(mode.isGameOver(), c.game_over) << "text: " << c.text;
        EXPECT_EQ(mode.stopsClock(), c.stops_clock) << "text: " << c.text;
        EXPECT_EQ(mode.isSetPlayOf(LEFT), c.set_play_left) << "text: " << c.text;
        EXPECT_EQ(mode.isSetPlayOf(RIGHT), c.set_play_right) << "text: " << c.text;
        EXPECT_EQ(mode.isPenaltyShootout(), c.shootout) << "text: " << c.text;
    }
}

// serverNumber gives the numeric code of the mode. drop_ball shares the code of play_on, and the
// penalty_onfield, penalty_foul, goalie_catch_ball, time_extended and illegal_defense_l rows all
// give 50, so a code cannot be mapped back to a single kind.
TEST(PlayModeTest, ServerNumbers) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"before_kick_off", 1},
        {"time_over", 2},
        {"play_on", 3},
        {"drop_ball", 3},
        {"kick_off_l", 4},
        {"kick_off_r", 5},
        {"kick_in_l", 6},
        {"free_kick_r", 9},
        {"corner_kick_l", 10},
        {"goal_kick_r", 13},
        {"goal_l_1", 14},
        {"goal_r_1", 15},
        {"offside_l", 17},
        {"offside_r", 18},
        {"half_time", 21},
        {"back_pass_l", 32},
        {"free_kick_fault_r", 35},
        {"catch_fault_l", 36},
        {"indirect_free_kick_r", 39},
        {"penalty_setup_l", 40},
        {"penalty_ready_r", 43},
        {"penalty_taken_l", 44},
        {"penalty_miss_r", 47},
        {"penalty_score_l", 48},
        {"penalty_score_r", 49},
        {"penalty_onfield_l", 50},
        {"penalty_foul_r", 50},
        {"goalie_catch_ball_l", 50},
        {"time_extended", 50},
        {"foul_charge_l", 24},
        {"foul_charge_r", 25},
        {"foul_push_l", 26},
        {"foul_multiple_attack_r", 29},
        {"foul_ballout_l", 30},
        {"illegal_defense_l", 50},
        {"illegal_defense_r", 51},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modeAfter(c.text).serverNumber(), c.code) << "text: " << c.text;
    }
}

// toString gives the enumerator name of a kind or a side, and "UNKNOWN" for values outside either
// enum, here 99 and 5.
TEST(PlayModeTest, NamesOfTheKinds) {
    EXPECT_STREQ(toString(BEFORE_KICK_OFF), "BEFORE_KICK_OFF");
    EXPECT_STREQ(toString(PLAY_ON), "PLAY_ON");
    EXPECT_STREQ(toString(RESERVED_10), "RESERVED_10");
    EXPECT_STREQ(toString(ILLEGAL_DEFENSE), "ILLEGAL_DEFENSE");
    EXPECT_STREQ(toString(static_cast<PlayModeType>(99)), "UNKNOWN");
    EXPECT_STREQ(toString(RIGHT), "RIGHT");
    EXPECT_STREQ(toString(NEUTRAL), "NEUTRAL");
    EXPECT_STREQ(toString(static_cast<Side>(5)), "UNKNOWN");
}

// print writes the stored time, the mode's printed name and the side as Left, Right or Neutral,
// then a newline. The spacing after the time and the name differ from row to row, and each row
// pins print's output character for character.
TEST(PlayModeTest, PrintWritesTimeTypeAndSide) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"kick_off_l", "[10, 0] kick_off Left\n"},
        {"play_on", "[10, 0] play_on Neutral\n"},
        {"goal_r_1", "[10, 0]goal_? Right\n"},
        {"penalty_setup_r", "[10, 0] penalty_setup_ Right\n"},
        {"penalty_taken_l", "[10, 0]penalty_taken Left\n"},
        {"penalty_onfield_r", "[10, 0]penalty_onfield_l Right\n"},
        {"goalie_catch_ball_r", "[10, 0] goalie_catch Right\n"},
        {"time_up", "[10, 0] game_over Neutral\n"},
        {"foul_charge_r", "[10, 0] foul_charge Right\n"},
        {"illegal_defense_l", "[10, 0] illegal_defense Left\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        modeAfter(c.text).print(os);
        EXPECT_EQ(os.str(), c.expected) << "text: " << c.text;
    }
}

}  // namespace
}  // namespace zelk
