/*
 * Checks CoachWorldState: how it merges parsed views into its time, ball and player list; its
 * warnings on missed cycles; its bookkeeping of player types and the analyzer events on opponent
 * types; and the freeform message windows and allowance driven by play modes and server
 * parameters. The fixture's merge parses a view at version 19 with its own FieldViewSensor. It
 * then calls updateAfterView and returns only what that call wrote to stderr. Tests that depend on
 * parameters set them through setServerParam before building or updating the world state.
 */
#include "zelk/coach_agent/global_world_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/recorded_match.h"
#include "support/views.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

using test::lineUp;
using test::seeGlobalText;
using test::setServerParam;
using test::View;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class WorldModelTest : public ::testing::Test {
  protected:
    test::DefaultParameters M_defaults;

    // Builds a play mode from its text. An unknown text fails the test but still returns the mode.
    static PlayMode mode(const std::string& text, const MatchTime& t) {
        PlayMode m;
        EXPECT_TRUE(m.update(text, t)) << text;
        return m;
    }

    // Parses the view as the agent does and merges it; returns what went to stderr.
    std::string merge(CoachWorldState& w, const View& v, const MatchTime& t) {
        // The parse runs before the capture starts, so sensor errors are not in the returned text.
        M_sensor.parse(seeGlobalText(v), 19.0, t);
        test::OutputCapture capture(test::Captured::STDERR);
        w.updateAfterView(M_sensor, t);
        return capture.stderrText();
    }

    // Returns a pointer into w.players(), so tests can compare addresses to see that an entry was
    // updated in place. Returns nullptr when the player is absent.
    const PlayerState* find(const CoachWorldState& w, Side side, int unum) {
        for (const PlayerState& p : w.players()) {
            if (p.side == side && p.unum == unum) return &p;
        }
        return nullptr;
    }

    FieldViewSensor M_sensor;
};

// The first merge sets the time, the last see time, the names, the ball and 22 players. It splits
// them 11 and 11 in view order, left goalie first.
TEST_F(WorldModelTest, MergesTwentyTwoPlayersInViewOrder) {
    CoachWorldState w;
    w.setOurSide(LEFT);
    View v = lineUp(0);
    v.bx = 3.5;
    v.bvx = -0.25;
    EXPECT_EQ(merge(w, v, MatchTime(0, 1)), "") << "the first view before the kick-off";

    EXPECT_EQ(w.time(), MatchTime(0, 1));
    EXPECT_EQ(w.last_see_time(), MatchTime(0, 1));
    EXPECT_EQ(w.left_team_name(), "Orcas");
    EXPECT_EQ(w.right_team_name(), "Lynxes");
    EXPECT_EQ(w.ball_pos(), PlaneVector(3.5, 0.0));
    EXPECT_EQ(w.ball_vel(), PlaneVector(-0.25, 0.0));
    ASSERT_EQ(w.players().size(), 22u);
    ASSERT_EQ(w.left_players().size(), 11u);
    ASSERT_EQ(w.right_players().size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(w.left_players()[i]->side, LEFT);
        EXPECT_EQ(w.left_players()[i]->unum, i + 1);
        EXPECT_EQ(w.right_players()[i]->side, RIGHT);
        EXPECT_EQ(w.right_players()[i]->unum, i + 1);
    }
    EXPECT_TRUE(w.left_players()[0]->goalie);
}

// Merging a view with the same time as the last one only sets the time, here back from 6 to 5. The
// moved ball and the missing player are ignored.
TEST_F(WorldModelTest, ViewOfTheSameTimeChangesOnlyTheTime) {
    CoachWorldState w;
    merge(w, lineUp(5), MatchTime(5, 0));
    w.updatePlayMode(mode("play_on", MatchTime(6, 0)), MatchTime(6, 0));
    ASSERT_EQ(w.time(), MatchTime(6, 0));

    View moved = lineUp(5);
    moved.bx = 20.0;
    moved.players.pop_back();
    merge(w, moved, MatchTime(5, 0));

    EXPECT_EQ(w.time(), MatchTime(5, 0));
    EXPECT_EQ(w.ball_pos(), PlaneVector(0.0, 0.0));
    EXPECT_EQ(w.players().size(), 22u);
}

// In these cases the next cycle, one more stopped step, or stopped going back to 0 are quiet,
// while skips and going back a cycle warn. The warning line starts with the module name.
TEST_F(WorldModelTest, WarnsAboutMissedCyclesOnlyWhenTheTimeJumps) {
    struct Case {
        MatchTime last, now;
        bool warns;
    } cases[] = {
        {{10, 0}, {11, 0}, false},
        {{10, 0}, {12, 0}, true},
        {{10, 0}, {10, 1}, false},
        {{10, 3}, {10, 0}, false},
        {{10, 3}, {10, 5}, true},
        {{10, 0}, {9, 0}, true},
        // No time follows the largest one: a wrapped sum would call these continuous.
        {{LONG_MAX, 0}, {LONG_MIN, 0}, true},
        {{10, LONG_MAX}, {10, LONG_MIN}, true},
        {{LONG_MAX, 0}, {LONG_MAX, 1}, false},
    };
    for (const Case& c : cases) {
        CoachWorldState w;
        merge(w, lineUp(c.last.cycle), c.last);
        const std::string err = merge(w, lineUp(c.now.cycle), c.now);
        if (c.warns) {
            std::ostringstream expected;
            expected << " missed cycles? last updated time = " << c.last << " current = " << c.now
                     << "\n";
            EXPECT_THAT(err, StartsWith("global_world_model ")) << c.last << " -> " << c.now;
            EXPECT_THAT(err, HasSubstr(expected.str())) << c.last << " -> " << c.now;
        } else {
            EXPECT_EQ(err, "") << c.last << " -> " << c.now;
        }
    }
}

// Counts grow by one per consecutive view that shows the mark, 3 after three views. One view
// without the mark resets both to 0 but keeps the last direction.
TEST_F(WorldModelTest, PointingAndTacklingAreCountedOverViewsAndResetByOneWithout) {
    CoachWorldState w;
    for (long c = 1; c <= 3; ++c) {
        View v = lineUp(c);
        v.find(LEFT, 7)->extra = "45 t";
        merge(w, v, MatchTime(c, 0));
    }
    const PlayerState* p = find(w, LEFT, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->point_count, 3);
    EXPECT_DOUBLE_EQ(p->point_dir, 45.0);
    EXPECT_EQ(p->tackle_count, 3);

    merge(w, lineUp(4), MatchTime(4, 0));
    EXPECT_EQ(find(w, LEFT, 7), p) << "the entry is updated in place";
    EXPECT_EQ(p->point_count, 0);
    EXPECT_EQ(p->tackle_count, 0);
    EXPECT_DOUBLE_EQ(p->point_dir, 45.0) << "the last direction is kept";
}

// A player missing from a view is dropped while the others keep their addresses. When seen again
// it starts over, with pointing count 1.
TEST_F(WorldModelTest, AbsentPlayerIsDroppedAndStartsAfreshWhenSeenAgain) {
    CoachWorldState w;
    for (long c = 1; c <= 2; ++c) {
        View v = lineUp(c);
        v.find(RIGHT, 5)->extra = "-30";
        merge(w, v, MatchTime(c, 0));
    }
    ASSERT_EQ(find(w, RIGHT, 5)->point_count, 2);
    const PlayerState* kept = find(w, LEFT, 2);

    View without = lineUp(3);
    // lineUp lists the 11 left players first, so index 11 + 4 is right number 5.
    without.players.erase(without.players.begin() + 11 + 4);
    merge(w, without, MatchTime(3, 0));
    EXPECT_EQ(find(w, RIGHT, 5), nullptr);
    EXPECT_EQ(w.players().size(), 21u);
    EXPECT_EQ(w.right_players().size(), 10u);
    EXPECT_EQ(find(w, LEFT, 2), kept);

    View back = lineUp(4);
    back.find(RIGHT, 5)->extra = "-30";
    merge(w, back, MatchTime(4, 0));
    ASSERT_NE(find(w, RIGHT, 5), nullptr);
    EXPECT_EQ(find(w, RIGHT, 5)->point_count, 1);
    EXPECT_EQ(w.players().size(), 22u);
    // The returning player goes back in view order, so right 11 is last again.
    EXPECT_EQ(w.players().back().unum, 11) << "the list follows the view's order";
}

// Changes before play_on set the type without counting it. After play_on, each side counts its
// own. before_kick_off at 3001 resets both counts to 0.
TEST_F(WorldModelTest, TypeChangesAreCountedOnlyAfterTheKickOff) {
    CoachWorldState w;
    w.setOurSide(LEFT);
    w.setPlayerType(LEFT, 5, 3);
    EXPECT_EQ(w.playerTypeOf(LEFT, 5), 3);
    EXPECT_EQ(w.change_count_left(), 0);

    w.updatePlayMode(mode("play_on", MatchTime(10, 0)), MatchTime(10, 0));
    w.setPlayerType(LEFT, 5, 4);
    w.setPlayerType(RIGHT, 2, 7);
    EXPECT_EQ(w.playerTypeOf(LEFT, 5), 4);
    EXPECT_EQ(w.playerTypeOf(RIGHT, 2), 7);
    EXPECT_EQ(w.change_count_left(), 1);
    EXPECT_EQ(w.change_count_right(), 1);

    w.updatePlayMode(mode("before_kick_off", MatchTime(3001, 0)), MatchTime(3001, 0));
    EXPECT_EQ(w.change_count_left(), 0);
    EXPECT_EQ(w.change_count_right(), 0);
}

// A neutral side or a unum outside 1..11 prints an error, changes nothing and makes playerTypeOf
// return -1. The six calls give six lines, each starting with the module name.
TEST_F(WorldModelTest, BadSideOrUnumIsReportedAndChangesNothing) {
    CoachWorldState w;
    test::OutputCapture capture(test::Captured::STDERR);
    w.setPlayerType(NEUTRAL, 5, 3);
    w.setPlayerType(LEFT, 12, 3);
    const int neutral = w.playerTypeOf(NEUTRAL, 1);
    const int zero = w.playerTypeOf(RIGHT, 0);
    w.setTeamName(NEUTRAL, "X");
    w.setTeamName(LEFT, "");
    const std::string err = capture.stderrText();

    EXPECT_EQ(neutral, -1);
    EXPECT_EQ(zero, -1);
    EXPECT_EQ(w.change_count_left(), 0);
    for (int unum = 1; unum <= 11; ++unum) EXPECT_EQ(w.playerTypeOf(LEFT, unum), 0);
    EXPECT_THAT(err, HasSubstr(" ***ERROR*** Invalid side = 0\n"));
    EXPECT_THAT(err, HasSubstr(" ***ERROR*** Invalid unum 12\n"));
    EXPECT_THAT(err, HasSubstr(" ***ERROR*** Invalid unum = 0\n"));
    EXPECT_THAT(err, HasSubstr(" *** ERROR *** Invalid side = 0\n"));
    EXPECT_THAT(err, HasSubstr(" *** ERROR *** Empty team name \n"));
    std::istringstream lines(err);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_THAT(line, StartsWith("global_world_model "));
    }
    EXPECT_EQ(count, 6);
}

// Giving an opponent type -1 opens its analysis (the analyzer holds -1). Our own players are not
// analysed.
TEST_F(WorldModelTest, UnnamedOpponentChangeRestartsItsAnalysis) {
    CoachWorldState w;
    w.setOurSide(LEFT);
    w.setPlayerType(RIGHT, 4, -1);
    w.setPlayerType(LEFT, 6, -1);
    EXPECT_EQ(w.playerTypeOf(RIGHT, 4), -1);
    EXPECT_EQ(w.playerTypeOf(LEFT, 6), -1);
    EXPECT_EQ(w.analyzer().type(4), -1);
    EXPECT_EQ(w.analyzer().type(6), 0) << "our own players are not analysed";

    // The view copies every concluded opponent type, but not an open one.
    merge(w, lineUp(1), MatchTime(1, 0));
    EXPECT_EQ(w.playerTypeOf(RIGHT, 4), -1);
    EXPECT_EQ(w.playerTypeOf(RIGHT, 3), 0);
    EXPECT_EQ(w.playerTypeOf(LEFT, 6), -1);
}

std::string describe(const OpponentTypeEvent& e) {
    // Indexed by e.kind, so the order must follow the enum's values for the names to match.
    static const char* const KINDS[] = {"determined", "reopened", "notice"};
    std::ostringstream os;
    os << e.time << ' ' << KINDS[e.kind] << ' ' << e.unum;
    if (e.kind == OpponentTypeEvent::DETERMINED) os << " type " << e.type;
    return os.str();
}

// The recorded match seen by the left coach, with the opponents' kick-off changes
// announced and, in a second run, never announced: every change in what is held
// comes out once, as it happens, with the type the game log shows.
TEST_F(WorldModelTest, OpponentTypeEventsFollowTheRecordedMatch) {
    const test::RecordedMatch& match = test::recordedMatch();
    ASSERT_FALSE(match.steps.empty());
    // Raw parameter and type messages from the recording feed the singletons before any world
    // state is built.
    test::OutputCapture quiet;
    ASSERT_TRUE(ServerParam::instance().parse(match.server_param, 19.0));
    ASSERT_TRUE(PlayerParam::instance().parse(match.player_param, 19.0));
    // The replay announces no kick-off assignment: the default type exempt from pt_max
    // keeps the unannounced opponents assumed until their steps say otherwise.
    test::setPlayerParam("allow_mult_default_type", "1");
    // Every recorded type goes into the shared set, so the analyzer can match opponents against
    // them.
    for (const std::string& msg : match.player_types) {
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), msg, 19.0));
    }
    for (const bool announced : {true, false}) {
        CoachWorldState w;
        w.setOurSide(LEFT);
        std::vector<std::string> events;
        // Marks all 11 opponents as changed before kick-off. Each mark gives a notice event at
        // [-1, 0].
        if (announced) {
            for (int unum = 1; unum <= 11; ++unum) w.setPlayerType(RIGHT, unum, -1);
        }
        PlayMode m;
        std::string mode_text;
        MatchTime now(-1, 0);
        for (const test::RecordedStep& step : match.steps) {
            // A repeated cycle is one more stopped step, and a new cycle restarts stopped at 0;
            // e.g. steps at cycles 0, 0, 1 give [0, 0], [0, 1], [1, 0].
            now = step.view.cycle == now.cycle ? MatchTime(now.cycle, now.stopped + 1)
                                               : MatchTime(step.view.cycle, 0);
            // The play mode is updated only when its text changes and PlayMode accepts it.
            if (step.mode != mode_text) {
                mode_text = step.mode;
                if (m.update(mode_text, now)) w.updatePlayMode(m, now);
            }
            merge(w, step.view, now);
            for (const OpponentTypeEvent& e : w.opponentTypeEvents()) events.push_back(describe(e));
            // Draining after each step makes every event appear once, at the step that raised it.
            w.clearOpponentTypeEvents();
        }
        if (announced) {
            EXPECT_THAT(events,
                        ElementsAre("[-1, 0] notice 1", "[-1, 0] notice 2", "[-1, 0] notice 3",
                                    "[-1, 0] notice 4", "[-1, 0] notice 5", "[-1, 0] notice 6",
                                    "[-1, 0] notice 7", "[-1, 0] notice 8", "[-1, 0] notice 9",
                                    "[-1, 0] notice 10", "[-1, 0] notice 11",
                                    "[5, 0] determined 1 type 0", "[5, 0] determined 4 type 4",
                                    "[5, 0] determined 5 type 9", "[5, 0] determined 6 type 3",
                                    "[5, 0] determined 7 type 16", "[5, 0] determined 8 type 13",
                                    "[5, 0] determined 10 type 5", "[5, 0] determined 11 type 6",
                                    "[6, 0] determined 2 type 14", "[6, 0] determined 3 type 7",
                                    "[82, 0] determined 9 type 15"));
        } else {
            // The goalie keeps the default type it is assumed to have.
            EXPECT_THAT(events,
                        ElementsAre("[5, 0] reopened 2", "[5, 0] reopened 4",
                                    "[5, 0] determined 4 type 4", "[5, 0] reopened 5",
                                    "[5, 0] determined 5 type 9", "[5, 0] reopened 6",
                                    "[5, 0] determined 6 type 3", "[5, 0] reopened 7",
                                    "[5, 0] determined 7 type 16", "[5, 0] reopened 8",
                                    "[5, 0] determined 8 type 13", "[5, 0] reopened 9",
                                    "[5, 0] reopened 10", "[5, 0] determined 10 type 5",
                                    "[5, 0] reopened 11", "[5, 0] determined 11 type 6",
                                    "[6, 0] determined 2 type 14", "[6, 0] reopened 3",
                                    "[6, 0] determined 3 type 7", "[82, 0] determined 9 type 15"));
        }
    }
}

// Own types that were told are TOLD. Untold players and unopened opponents are ASSUMED type 0. An
// opponent given -1 is OPEN. A bad side or unum gives OPEN -1. Only the opponent given -1 raises
// an event.
TEST_F(WorldModelTest, OwnTypesAreToldAndOpponentsHeldByTheAnalyzer) {
    CoachWorldState w;
    w.setOurSide(RIGHT);
    w.setPlayerType(RIGHT, 9, 10);
    w.setPlayerType(LEFT, 4, -1);
    const struct {
        Side side;
        int unum;
        TypeBelief::Kind kind;
        int type;
    } cases[] = {
        {RIGHT, 9, TypeBelief::TOLD, 10},     {RIGHT, 8, TypeBelief::ASSUMED, 0},
        {LEFT, 4, TypeBelief::OPEN, -1},      {LEFT, 5, TypeBelief::ASSUMED, 0},
        {NEUTRAL, 1, TypeBelief::OPEN, -1},   {RIGHT, 12, TypeBelief::OPEN, -1},
    };
    for (const auto& c : cases) {
        const TypeBelief b = w.belief(c.side, c.unum);
        EXPECT_EQ(b.kind, c.kind) << "side " << c.side << " unum " << c.unum;
        EXPECT_EQ(b.type, c.type) << "side " << c.side << " unum " << c.unum;
    }
    ASSERT_EQ(w.opponentTypeEvents().size(), 1u);
    EXPECT_EQ(describe(w.opponentTypeEvents()[0]), "[-1, 0] notice 4");
}

// With wait 600 and send 20 from play_on at 1000, the table expects windows of cycles 1601..1619,
// 2200..2219 and 2800..2819. Outside play on, freeform is allowed.
TEST_F(WorldModelTest, FreeformWindowsOpenEveryWaitPeriodAfterPlayResumed) {
    setServerParam("freeform_wait_period", "600");
    setServerParam("freeform_send_period", "20");
    CoachWorldState w;
    EXPECT_TRUE(w.canSendFreeform()) << "allowed outside play";
    w.updatePlayMode(mode("play_on", MatchTime(1000, 0)), MatchTime(1000, 0));

    const struct {
        long cycle;
        bool allowed;
    } cases[] = {{1000, false}, {1300, false}, {1600, false}, {1601, true}, {1619, true},
                 {1620, false}, {2199, false}, {2200, true},  {2219, true}, {2220, false},
                 {2800, true},  {2819, true},  {2820, false}};
    for (const auto& c : cases) {
        merge(w, lineUp(c.cycle), MatchTime(c.cycle, 0));
        EXPECT_EQ(w.canSendFreeform(), c.allowed) << "cycle " << c.cycle;
    }
}

// The cycle the next window opens is the first from now on at which the rule itself
// allows a message, whatever the periods, as long as play goes on.
TEST_F(WorldModelTest, NextFreeformCycleIsTheFirstTheRuleAllows) {
    const struct {
        const char* wait;
        const char* send;
    } periods[] = {{"10", "3"}, {"1", "1"}, {"5", "10"}, {"7", "0"}, {"0", "5"}, {"4", "1"}};
    for (const auto& p : periods) {
        test::restoreParameterDefaults();
        setServerParam("freeform_wait_period", p.wait);
        setServerParam("freeform_send_period", p.send);
        CoachWorldState w;
        w.updatePlayMode(mode("play_on", MatchTime(100, 0)), MatchTime(100, 0));
        std::vector<bool> allowed;
        std::vector<long> next;
        for (long cycle = 100; cycle < 150; ++cycle) {
            merge(w, lineUp(cycle), MatchTime(cycle, 0));
            allowed.push_back(w.canSendFreeform());
            next.push_back(w.nextFreeformCycle());
        }
        // Stops 20 cycles before the end so that a window due later than the recorded range is not
        // wrongly expected as -1.
        for (std::size_t i = 0; i + 20 < allowed.size(); ++i) {
            long first = -1;
            for (std::size_t j = i; j < allowed.size() && first < 0; ++j) {
                if (allowed[j]) first = 100 + static_cast<long>(j);
            }
            EXPECT_EQ(next[i], first) << "wait " << p.wait << " send " << p.send << " cycle "
                                      << 100 + i;
        }
    }
    CoachWorldState w;
    w.updatePlayMode(mode("kick_in_l", MatchTime(40, 0)), MatchTime(40, 0));
    // Outside play on, the next cycle is the current one.
    EXPECT_EQ(w.nextFreeformCycle(), 40) << "any time outside play on";
}

// freeformLeft counts down with each message sent. At 0, nextFreeformCycle gives -1. A negative
// maximum, read again by resetFreeformAllowance, gives NO_FREEFORM_LIMIT.
TEST_F(WorldModelTest, FreeformMessagesLeftAndNoneWhenTheyAreUsedUp) {
    setServerParam("say_coach_cnt_max", "2");
    CoachWorldState w;
    w.updatePlayMode(mode("kick_in_l", MatchTime(40, 0)), MatchTime(40, 0));
    EXPECT_EQ(w.freeformLeft(), 2);
    w.incFreeformSent();
    EXPECT_EQ(w.freeformLeft(), 1);
    w.incFreeformSent();
    EXPECT_EQ(w.freeformLeft(), 0);
    EXPECT_EQ(w.nextFreeformCycle(), -1);

    setServerParam("say_coach_cnt_max", "-1");
    w.resetFreeformAllowance();
    EXPECT_EQ(w.freeformLeft(), CoachWorldState::NO_FREEFORM_LIMIT);
    EXPECT_EQ(w.nextFreeformCycle(), 40);
}

// What the server counts against pt_max and subs_max from the first kick-off: the types it
// left the team with, then every change after cycle 0, each once though our own are told
// twice.
TEST_F(WorldModelTest, OwnTypesUsedAndSubstitutionsFromTheKickOff) {
    CoachWorldState w;
    w.setOurSide(LEFT);
    w.setPlayerType(LEFT, 9, 5);  // our change before the kick-off
    w.setPlayerType(RIGHT, 4, -1);
    EXPECT_FALSE(w.kickOffTypesAssigned());
    EXPECT_TRUE(w.ownTypesUsed().empty());
    // The server's assignment, told before the referee's kick-off.
    w.setPlayerType(LEFT, 2, 1);
    w.setPlayerType(LEFT, 3, 2);
    w.updatePlayMode(mode("kick_off_l", MatchTime(0, 0)), MatchTime(0, 0));
    EXPECT_TRUE(w.kickOffTypesAssigned());
    // Counts per type index: 8 players keep type 0, and 2, 3 and 9 hold types 1, 2 and 5.
    EXPECT_THAT(w.ownTypesUsed(), ElementsAre(8, 1, 1, 0, 0, 1));
    w.setPlayerType(LEFT, 4, 3);  // cycle 0: free, as the server counts
    EXPECT_EQ(w.ownSubstitutions(), 0);

    w.updatePlayMode(mode("kick_in_r", MatchTime(50, 0)), MatchTime(50, 0));
    w.setPlayerType(LEFT, 5, 7);  // the notice
    w.setPlayerType(LEFT, 5, 7);  // the confirmation of the same change
    w.setPlayerType(LEFT, 6, 1000000);  // no server has it: not counted
    // The change to 7 counts once though told twice. The unknown type counts neither as a
    // substitution nor as a type used.
    EXPECT_EQ(w.ownSubstitutions(), 1);
    EXPECT_THAT(w.ownTypesUsed(), ElementsAre(8, 1, 1, 0, 0, 1, 0, 1));
}

// Sending stops once the sent count reaches say_coach_cnt_max. A negative maximum means no limit.
TEST_F(WorldModelTest, FreeformCountLimitsUnlessNegative) {
    setServerParam("say_coach_cnt_max", "2");
    CoachWorldState w;
    EXPECT_EQ(w.freeform_allowed(), 2);
    w.incFreeformSent();
    EXPECT_TRUE(w.canSendFreeform());
    w.incFreeformSent();
    EXPECT_FALSE(w.canSendFreeform());

    setServerParam("say_coach_cnt_max", "-1");
    w.resetFreeformAllowance();
    for (int i = 0; i < 1000; ++i) w.incFreeformSent();
    EXPECT_TRUE(w.canSendFreeform());
}

// A wait period of 0 opens no window during play. A change out of play on allows freeform again.
TEST_F(WorldModelTest, ZeroWaitPeriodOpensNoWindowDuringPlay) {
    setServerParam("freeform_wait_period", "0");
    CoachWorldState w;
    w.updatePlayMode(mode("play_on", MatchTime(10, 0)), MatchTime(10, 0));
    merge(w, lineUp(15), MatchTime(15, 0));
    EXPECT_FALSE(w.canSendFreeform());
    w.updatePlayMode(mode("kick_in_l", MatchTime(16, 0)), MatchTime(16, 0));
    EXPECT_TRUE(w.canSendFreeform());
}

// Normal time is 2 × 3000 = 6000 cycles. A before_kick_off at 6000 adds another 128 and prints one
// line, 6001 adds nothing, and 12000 adds 128 again.
TEST_F(WorldModelTest, AllowanceGrowsWhenTheNormalHalvesAreOver) {
    // half_time in seconds, as the server sends it: 300 s of 100 ms cycles is 3000 cycles.
    setServerParam("nr_normal_halfs", "2");
    setServerParam("half_time", "300");
    setServerParam("simulator_step", "100");
    setServerParam("say_coach_cnt_max", "128");
    CoachWorldState w;

    const struct {
        long cycle;
        int allowed;
        const char* err;
    } cases[] = {
        {0, 128, ""},
        {3000, 128, ""},
        {6000, 256, "coach: [6000, 0] add new freeform allowed\n"},
        {6001, 256, ""},
        {12000, 384, "coach: [12000, 0] add new freeform allowed\n"},
    };
    for (const auto& c : cases) {
        test::OutputCapture capture(test::Captured::STDERR);
        w.updatePlayMode(mode("before_kick_off", MatchTime(c.cycle, 0)), MatchTime(c.cycle, 0));
        EXPECT_EQ(capture.stderrText(), c.err) << "cycle " << c.cycle;
        EXPECT_EQ(w.freeform_allowed(), c.allowed) << "cycle " << c.cycle;
    }
}

// With half_time 0 there is no normal time, so nothing is added and the allowance stays at the
// default 128.
TEST_F(WorldModelTest, NoNormalTimeGivesNoFreshAllowance) {
    setServerParam("half_time", "0");
    CoachWorldState w;
    test::OutputCapture capture(test::Captured::STDERR);
    w.updatePlayMode(mode("before_kick_off", MatchTime(6000, 0)), MatchTime(6000, 0));
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_EQ(w.freeform_allowed(), 128);
}

// The play-on start cycle moves only on play_on updates. Other modes keep it while still moving
// the time.
TEST_F(WorldModelTest, PlayOnStartFollowsThePlayOnUpdates) {
    CoachWorldState w;
    w.updatePlayMode(mode("play_on", MatchTime(40, 0)), MatchTime(40, 0));
    w.updatePlayMode(mode("kick_in_r", MatchTime(90, 0)), MatchTime(90, 0));
    EXPECT_EQ(w.play_on_start_cycle(), 40);
    EXPECT_EQ(w.play_mode().type(), KICK_IN);
    EXPECT_EQ(w.time(), MatchTime(90, 0));
    w.updatePlayMode(mode("play_on", MatchTime(95, 0)), MatchTime(95, 0));
    EXPECT_EQ(w.play_on_start_cycle(), 95);
}

TEST_F(WorldModelTest, NamesOfTheEventAndBeliefKinds) {
    EXPECT_STREQ(toString(OpponentTypeEvent::DETERMINED), "DETERMINED");
    EXPECT_STREQ(toString(OpponentTypeEvent::REOPENED), "REOPENED");
    EXPECT_STREQ(toString(OpponentTypeEvent::CHANGED_BY_NOTICE), "CHANGED_BY_NOTICE");
    EXPECT_STREQ(toString(TypeBelief::ASSUMED), "ASSUMED");
    EXPECT_STREQ(toString(TypeBelief::OPEN), "OPEN");
    EXPECT_STREQ(toString(TypeBelief::DETERMINED), "DETERMINED");
    EXPECT_STREQ(toString(TypeBelief::TOLD), "TOLD");
}

// Print writes a header with the time, then the ball position and velocity, then each player's own
// print line.
TEST_F(WorldModelTest, PrintsTimeBallAndOnePlayerLinePerPlayer) {
    CoachWorldState w;
    View v = lineUp(7);
    v.bx = 1.5;
    v.by = -2.0;
    v.bvx = 0.5;
    v.players.resize(2);
    merge(w, v, MatchTime(7, 0));

    std::ostringstream expected;
    expected << "coach world [7, 0]\nBall: (1.5, -2) (0.5, 0)\n";
    for (const PlayerState& p : w.players()) {
        p.print(expected);
        expected << '\n';
    }
    std::ostringstream out;
    w.print(out);
    EXPECT_EQ(out.str(), expected.str());
    EXPECT_THAT(out.str(), HasSubstr("\nPlayer (l 1 g) (-50, 0) (0, 0) 0 0\n"));
}

}  // namespace
}  // namespace zelk
