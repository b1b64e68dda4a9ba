#include "zelk/coach_agent/player_type_analyzer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/recorded_match.h"
#include "support/views.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"
#include "zelk/util/types.h"

namespace zelk {
namespace {

using test::lineUp;
using test::seeGlobalText;
using test::View;
using test::ViewPlayer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The parameters that matter here; the rest as the default type.
struct TypeShape {
    double decay;
    double kickable_margin;
    double inertia_moment = 5.0;
    double dash_power_rate = 0.006;
};

class AnalyzerTest : public ::testing::Test {
  protected:
    test::DefaultParameters M_defaults;

    // Most cases here hold opponents at the default type without an announcement, which
    // the kick-off assignment rules out unless the default type is exempt from pt_max:
    // exempt it, so that they show what the evidence alone does.
    static void keepAssumedDefaults() { test::setPlayerParam("allow_mult_default_type", "1"); }

    static void addType(int id, const TypeShape& t) {
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), id, 1.05, 45.0,
                                                    t.decay, t.inertia_moment, t.dash_power_rate,
                                                    0.3, t.kickable_margin, 0.1, 0.0, 1.0, 0.6));
    }

    // player_types = the number of shapes; ids in order. Then a fresh world (side LEFT).
    void useTypes(const std::vector<TypeShape>& shapes) {
        M_defaults.restore();
        test::receiveServerParams();
        test::setPlayerTypes(static_cast<int>(shapes.size()));
        keepAssumedDefaults();
        for (std::size_t i = 0; i < shapes.size(); ++i) addType(static_cast<int>(i), shapes[i]);
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(LEFT);
    }

    void referee(const std::string& text, long cycle) {
        ASSERT_TRUE(M_mode.update(text, MatchTime(cycle, 0))) << text;
        M_world->updatePlayMode(M_mode, MatchTime(cycle, 0));
    }

    // The server, player and type parameters of the recorded match.
    static void useRecordedParameters(const test::RecordedMatch& match) {
        test::OutputCapture capture(test::Captured::STDERR);
        const bool server_ok = ServerParam::instance().parse(match.server_param, 19.0);
        const bool player_ok = PlayerParam::instance().parse(match.player_param, 19.0);
        for (const std::string& msg : match.player_types) {
            PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), msg, 19.0));
        }
        ASSERT_TRUE(server_ok);
        ASSERT_TRUE(player_ok);
        keepAssumedDefaults();
        ASSERT_EQ(PlayerParam::instance().player_types(), 18);
        ASSERT_EQ(PlayerTypeSet::instance().size(), 18u);
    }

    // Merges the view as the agent does; returns what the analyzer printed. cut: the
    // message without its last ')', as a datagram cut short after a player.
    std::string see(const View& v, long stopped = 0, bool cut = false) {
        const MatchTime t(v.cycle, stopped);
        std::string text = seeGlobalText(v);
        if (cut) text.pop_back();
        M_sensor.parse(text, M_version, t);
        test::OutputCapture capture;
        M_world->updateAfterView(M_sensor, t);
        M_err = capture.stderrText();
        return capture.stdoutText();
    }

    const PlayerTrace& opponent(int unum) const {
        return M_world->analyzer().opponents()[unum - 1];
    }

    PlayMode M_mode;
    double M_version = 19.0;  // the protocol the views are read with
    FieldViewSensor M_sensor;
    std::unique_ptr<CoachWorldState> M_world;
    std::string M_err;
};

// Numbers as the server prints them in a view: six significant digits.
double six(double v) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), "%.6g", v);
    return std::atof(buf);
}

// Sets a player's state as the server shows it (whole-degree body).
void show(ViewPlayer* p, double x, double y, double vx, double vy, double body) {
    p->x = six(x);
    p->y = six(y);
    p->vx = six(vx);
    p->vy = six(vy);
    p->body = std::round(body);
}

// A player of decay `decay` taking one step as the server moves it without noise:
// at (x, y) with velocity (vx, vy) and body 0 in the views of cycles 100 and 101,
// then moved by (vx + ax, vy + ay), turned by `turn` degrees and shown with the
// decayed move as velocity in the view of cycle 102.
struct Walk {
    std::vector<View> views;
    Walk(double decay, double x, double y, double vx, double vy, double ax, double ay, double turn,
         Side side = RIGHT, int unum = 7) {
        for (long cycle : {100L, 101L, 102L}) views.push_back(lineUp(cycle));
        add(decay, x, y, vx, vy, ax, ay, turn, side, unum);
    }
    void add(double decay, double x, double y, double vx, double vy, double ax, double ay,
             double turn, Side side, int unum) {
        show(views[0].find(side, unum), x, y, vx, vy, 0.0);
        show(views[1].find(side, unum), x, y, vx, vy, 0.0);
        const double mx = vx + ax;
        const double my = vy + ay;
        show(views[2].find(side, unum), x + mx, y + my, decay * mx, decay * my, turn);
    }
    ViewPlayer* after(Side side = RIGHT, int unum = 7) { return views[2].find(side, unum); }
};

TEST_F(AnalyzerTest, VelocityIsTheDecayedMoveOfTheTrueTypeOnly) {
    // Decays 0.4 and 0.4001 differ by one part in 4000; six digits tell them apart.
    const std::vector<TypeShape> types = {{0.40, 0.7}, {0.42, 0.7}, {0.38, 0.7}, {0.4001, 0.7}};
    const struct {
        const char* name;
        double decay;
        double ax, ay;
        std::vector<int> excluded;
    } cases[] = {
        {"dash along the body", 0.40, 0.551234, 0.012345, {0, 1, 1, 1}},
        {"side dash", 0.42, 0.101234, -0.212345, {1, 0, 1, 1}},
        {"no command: the speed only decays", 0.38, 0.0, 0.0, {1, 1, 0, 1}},
        {"the next decay up", 0.4001, 0.312345, 0.298765, {1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        useTypes(types);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        Walk walk(c.decay, 3.01234, -7.65432, 0.412345, 0.101234, c.ax, c.ay, 0.0);
        for (const View& v : walk.views) see(v);
        EXPECT_EQ(opponent(7).excluded, c.excluded) << c.name;
        EXPECT_FALSE(opponent(7).collided) << c.name;
    }
}

TEST_F(AnalyzerTest, TurnsAndUnequalLegDashesNeedTheTypesPower) {
    // One decay; turn inertia 5 or 12; legs of dash_power_rate 0.006 (push 0.6), 0.0025 or
    // 0.012.
    const std::vector<TypeShape> types = {{0.40, 0.7, 5.0, 0.006},
                                          {0.40, 0.7, 12.0, 0.006},
                                          {0.40, 0.7, 5.0, 0.0025},
                                          {0.40, 0.7, 5.0, 0.012}};
    const struct {
        const char* name;
        double vx, ax, turn;
        std::vector<int> excluded;
    } cases[] = {
        // At speed 0.5 inertia 5 turns up to 180 * 1.05 / 3.5 = 54 degrees, inertia 12
        // only 27; but its legs, pushing 0.6 each in opposite senses, turn it by
        // up to 2 rad as well.
        {"a turn of 50 degrees at speed 0.5", 0.512345, 0.0, 50.0, {0, 0, 0, 0}},
        // A push of 0.5 while turning 30 degrees: legs of 0.25 cannot.
        {"an unequal-leg dash of 30 degrees", 0.112345, 0.501234, 30.0, {0, 0, 1, 0}},
        // A push of 0.4 while turning 100 degrees: 0.4^2 + (0.3 * 1.66 rad)^2 > 0.6^2;
        // only legs of 1.2 do it.
        {"a push of 0.4 with a turn of 100 degrees", 0.112345, 0.401234, 100.0, {1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        useTypes(types);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        Walk walk(0.40, -1.23456, 2.04321, c.vx, 0.0, c.ax, 0.0, c.turn);
        for (const View& v : walk.views) see(v);
        EXPECT_EQ(opponent(7).excluded, c.excluded) << c.name;
        EXPECT_TRUE(opponent(7).turned) << c.name;
    }
}

TEST_F(AnalyzerTest, CollisionsKeepTheTrueTypeWhetherOrNotTheContactIsSeen) {
    // A collision multiplies the decayed velocity by -0.1 and moves the player apart;
    // the view may show the two players touching or already apart.
    const std::vector<TypeShape> types = {{0.40, 0.7}, {0.10, 0.7}};
    for (const bool contact_seen : {true, false}) {
        useTypes(types);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        Walk walk(0.40, 5.01234, 5.04321, 0.612345, 0.0, 0.0, 0.0, 0.0);
        show(walk.after(), 5.51234, 5.04321, -0.1 * 0.40 * 0.612345, 0.0, 0.0);
        ViewPlayer* other = walk.views[2].find(LEFT, 9);
        other->x = contact_seen ? 6.1 : 6.5;
        other->y = 5.04321;
        for (const View& v : walk.views) see(v);
        const char* name = contact_seen ? "seen" : "unseen";
        // Type 1 would have had to push from 0.61 to 2.45 in one step.
        EXPECT_EQ(opponent(7).excluded, (std::vector<int>{0, 1})) << name;
        EXPECT_TRUE(opponent(7).collided) << name;
    }
}

TEST_F(AnalyzerTest, StepsTheRefereeOrTheFieldEdgeMayHaveChangedTellNothing) {
    // Right 7 glides on with decay 0.45: told, the step rules out type 0 (decay 0.4).
    const struct {
        const char* name;
        const char* mode;
        bool drop_ball;
        double x, y, bx, by;
        bool told;
        bool touching = false;  // left 9 touches right 7 in the last view
    } cases[] = {
        {"plain play on", "play_on", false, 30.0, 20.0, 0.0, 0.0, true},
        {"a drop ball in the step", "play_on", true, 30.0, 20.0, 0.0, 0.0, false},
        {"at the field edge", "play_on", false, 30.0, 39.0, 0.0, 0.0, false},
        {"near a goal post", "play_on", false, -51.5, 6.0, 0.0, 0.0, false},
        {"our kick-in, near the ball", "kick_in_l", false, 30.0, 20.0, 25.0, 28.0, false},
        {"our kick-in, far from the ball", "kick_in_l", false, 30.0, 20.0, -25.0, 34.0, true},
        {"their goal kick, in a penalty area", "goal_kick_r", false, -40.0, 5.0, 47.0, 7.0, false},
        // Clearing players makes the server resolve collisions a second time.
        {"our kick-in, far, touching a player", "kick_in_l", false, 30.0, 20.0, -25.0, 34.0, false,
         true},
        {"play on, touching a player", "play_on", false, 30.0, 20.0, 0.0, 0.0, true, true},
    };
    for (const auto& c : cases) {
        useTypes({{0.40, 0.7}, {0.45, 0.7}});
        M_mode = PlayMode();
        referee(c.mode, 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        Walk walk(0.45, c.x, c.y, 0.812345, 0.0, 0.0, 0.0, 0.0);
        if (c.touching) {
            walk.views[2].find(LEFT, 9)->x = walk.after()->x + 0.5;
            walk.views[2].find(LEFT, 9)->y = c.y;
        }
        for (View& v : walk.views) v.bx = c.bx, v.by = c.by;
        see(walk.views[0]);
        see(walk.views[1]);
        if (c.drop_ball) referee("drop_ball", 102);
        see(walk.views[2]);
        EXPECT_EQ(opponent(7).excluded, (std::vector<int>{c.told ? 1 : 0, 0})) << c.name;
        EXPECT_EQ(opponent(7).referee_moved, !c.told && !c.drop_ball) << c.name;
    }
}

// A move that no type makes is none of the player's own: the referee's, whose
// announcement (a kick-in, a drop ball) was lost. It rules nothing out, nor the type held.
TEST_F(AnalyzerTest, AMoveNoTypeMakesIsTheRefereesAndTellsNothing) {
    for (const bool announced : {true, false}) {
        useTypes({{0.40, 0.7}, {0.45, 0.7}});
        referee("play_on", 99);
        if (announced) M_world->setPlayerType(RIGHT, 7, -1);
        // Right 7 runs with 0.8 and then stands 4 m further on with speed 0, as the
        // referee places players.
        Walk walk(0.40, 30.0, 20.0, 0.812345, 0.0, 0.0, 0.0, 0.0);
        show(walk.after(), 34.0, 20.0, 0.0, 0.0, 0.0);
        std::string out;
        for (const View& v : walk.views) out += see(v);
        EXPECT_EQ(out, "") << "announced: " << announced;
        EXPECT_EQ(opponent(7).excluded, (std::vector<int>{0, 0})) << "announced: " << announced;
        EXPECT_EQ(opponent(7).belief.kind, announced ? TypeBelief::OPEN : TypeBelief::ASSUMED);
    }
}

// Kickable areas: type 0 1.085, type 1 0.985, type 2 1.185, type 3 1.035.
const std::vector<TypeShape> kKickTypes = {{0.4, 0.7}, {0.4, 0.6}, {0.4, 0.8}, {0.4, 0.65}};

// The ball rests at (20.0123, 5.01234) with right 7 standing 1.05 away; in the
// view of cycle 102 it has been kicked with 1.5 (moved, then decayed by 0.94)
// and right 7 is marked as the kicker.
struct KickScene {
    std::vector<View> views;
    KickScene() {
        for (long cycle : {100L, 101L, 102L}) {
            View v = lineUp(cycle);
            v.bx = 20.0123;
            v.by = 5.01234;
            show(v.find(RIGHT, 7), 21.0623, 5.01234, 0.0, 0.0, 180.0);
            views.push_back(v);
        }
        views[2].bx = 18.5123;
        views[2].bvx = six(-1.5 * 0.94);
        views[2].find(RIGHT, 7)->extra = "k";
    }
};

// Places a player at (x, y) standing, in all three views.
void stand(KickScene& s, Side side, int unum, double x, double y) {
    for (View& v : s.views) show(v.find(side, unum), x, y, 0.0, 0.0, 0.0);
}

TEST_F(AnalyzerTest, AKickMarkShowsAReachOnlyWhenNobodyElseCanHaveMovedTheBall) {
    const struct {
        const char* name;
        double version;
        void (*arrange)(KickScene&);
        std::vector<int> excluded;
        bool cut_last_view = false;
    } cases[] = {
        {"marked, alone", 19.0, [](KickScene&) {}, {0, 1, 0, 1}},
        {"protocol 13 marks kicks too", 13.0, [](KickScene&) {}, {0, 1, 0, 1}},
        {"protocol 9.4 has no marks", 9.4, [](KickScene&) {}, {0, 0, 0, 0}},
        {"a failed kick: the ball did not move",
         19.0,
         [](KickScene& s) {
             s.views[2].bx = s.views[1].bx;
             s.views[2].bvx = 0.0;
         },
         {0, 0, 0, 0}},
        {"a teammate marked too",
         19.0,
         [](KickScene& s) { s.views[2].find(LEFT, 9)->extra = "k"; },
         {0, 0, 0, 0}},
        {"a tackle far from the ball",
         19.0,
         [](KickScene& s) { s.views[2].find(LEFT, 9)->extra = "t"; },
         {0, 1, 0, 1}},
        // A foul tackle leaves no mark: with the body unknown it reaches up to
        // hypot(tackle_dist 2, tackle_width 1.25) = 2.358.
        {"an unmarked player 2.3 from the ball",
         19.0,
         [](KickScene& s) { stand(s, LEFT, 9, 20.0123, 7.31234); },
         {0, 0, 0, 0}},
        {"an unmarked player 2.4 from the ball",
         19.0,
         [](KickScene& s) { stand(s, LEFT, 9, 20.0123, 7.41234); },
         {0, 1, 0, 1}},
        {"a foul charge marked in the step",
         19.0,
         [](KickScene& s) { s.views[2].find(LEFT, 9)->extra = "f"; },
         {0, 0, 0, 0}},
        {"a foul charge marked before",
         19.0,
         [](KickScene& s) {
             s.views[1].find(LEFT, 9)->extra = "f";
             s.views[2].find(LEFT, 9)->extra = "f";
         },
         {0, 1, 0, 1}},
        {"the ball bounced off someone",
         19.0,
         [](KickScene& s) {
             s.views[2].bx = 19.7123;
             s.views[2].bvx = six(0.1 * 0.3 * 0.94);
         },
         {0, 0, 0, 0}},
        // Rolling at 1.0, it bounced back to 0.1 behind where it was: its velocity is
        // -0.1 * 0.94 * 1.0, which is also 0.94 times that move.
        {"a bounce that looks like a push",
         19.0,
         [](KickScene& s) {
             s.views[1].bvx = 1.0;
             s.views[2].bx = s.views[1].bx - 0.1;
             s.views[2].bvx = six(-0.1 * 0.94);
         },
         {0, 0, 0, 0}},
        {"the last view cut short", 19.0, [](KickScene&) {}, {0, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        useTypes(kKickTypes);
        // The reaches of rcssserver 19.
        test::setServerParam("tackle_width", "1.25");
        test::setServerParam("tackle_back_dist", "0");
        test::setServerParam("catchable_area_l", "1.2");
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        M_version = c.version;
        KickScene scene;
        c.arrange(scene);
        see(scene.views[0]);
        see(scene.views[1]);
        see(scene.views[2], 0, c.cut_last_view);
        EXPECT_EQ(opponent(7).excluded, c.excluded) << c.name;
        EXPECT_EQ(opponent(7).kick_candidate, c.excluded[1] == 1) << c.name;
    }
}

TEST_F(AnalyzerTest, AGoalieCanPunchTheBallWithinItsStretchedCatchArea) {
    // Tackles reach 0.5 here; the catchable area is 1.2 by 1, stretched by up to 1.3:
    // its far corners lie hypot(1.56, 0.5) = 1.638 from the goalie.
    const struct {
        double goalie_distance;
        std::vector<int> excluded;
    } cases[] = {{1.63, {0, 0, 0, 0}}, {1.65, {0, 1, 0, 1}}};
    for (const auto& c : cases) {
        useTypes(kKickTypes);
        test::setServerParam("tackle_dist", "0.4");
        test::setServerParam("tackle_width", "0.3");
        test::setServerParam("catchable_area_l", "1.2");
        test::setPlayerParam("catchable_area_l_stretch_max", "1.3");
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        KickScene scene;
        stand(scene, LEFT, 1, 20.0123 - c.goalie_distance, 5.01234);
        for (const View& v : scene.views) see(v);
        EXPECT_EQ(opponent(7).excluded, c.excluded) << c.goalie_distance;
    }
}

// pt_max 1 and three types, of which 1 and 2 move alike and only their reach tells apart
// (1.085 and 1.285); right 7 and 8 announced as changed.
class MatchingTest : public AnalyzerTest {
  protected:
    // Right 7 kicks from 1.2, so it is type 2, at cycle 102; returns the kick's views.
    KickScene sevenKicksFromAfar() {
        useTypes({{0.40, 0.7}, {0.50, 0.7}, {0.50, 0.9}});
        test::setPlayerParam("pt_max", "1");
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        M_world->setPlayerType(RIGHT, 8, -1);
        KickScene kick;
        for (View& v : kick.views) show(v.find(RIGHT, 7), 21.2123, 5.01234, 0.0, 0.0, 180.0);
        std::string out;
        for (const View& v : kick.views) out += see(v);
        EXPECT_EQ(out, "[102, 0] Orcas Coach: determined opponent 7 type = 2\n");
        return kick;
    }
};

// With pt_max 1, a type another opponent was found with in the same stretch of play
// is not this one's: not after that one's change was announced, nor after a mode in
// which it may have changed unannounced.
TEST_F(MatchingTest, ATypeAnotherOpponentUsesIsNotThisOnesWhileItCannotHaveChanged) {
    enum Between { NOTHING, ANNOUNCED_CHANGE, KICK_IN };
    for (const Between between : {NOTHING, ANNOUNCED_CHANGE, KICK_IN}) {
        KickScene kick = sevenKicksFromAfar();
        std::string out;
        if (between == ANNOUNCED_CHANGE) M_world->setPlayerType(RIGHT, 7, -1);

        // Right 8 starts running from its place with decay 0.5: type 1 or 2.
        Walk walk(0.50, 34.0, 18.0, 0.0, 0.0, 0.312345, 0.101234, 0.0, RIGHT, 8);
        for (View& v : walk.views) {
            v.cycle += between == KICK_IN ? 4 : 3;
            *v.find(RIGHT, 7) = *kick.views[2].find(RIGHT, 7);
            v.find(RIGHT, 7)->extra = "";
            v.bx = kick.views[2].bx;
            v.bvx = 0.0;
        }
        if (between == KICK_IN) {
            referee("kick_in_l", 103);
            referee("play_on", 104);
        }
        out = "";
        for (const View& v : walk.views) out += see(v);
        EXPECT_THAT(opponent(8).excluded, ElementsAre(1, 0, 0)) << between;
        if (between == NOTHING) {
            EXPECT_EQ(out, "[105, 0] Orcas Coach: determined opponent 8 type = 1\n");
        } else {
            EXPECT_EQ(out, "") << "type 2 may be 8's now; between: " << between;
            EXPECT_EQ(opponent(8).belief.type, -1) << between;
        }
    }
}

TEST_F(MatchingTest, AnOpponentTheTypesOthersHoldLeaveWithoutATypeIsAnalysedAgain) {
    sevenKicksFromAfar();
    std::string out;

    // In the same stretch of play, right 8 kicks from 1.2 too, with 7 gone: type 2 as
    // well, which 7 holds. One of the two is wrong (a change announcement was lost): 8
    // starts again, with the evidence of the steps to come.
    KickScene again;
    for (View& v : again.views) {
        v.cycle += 3;
        show(v.find(RIGHT, 8), 21.2123, 5.01234, 0.0, 0.0, 180.0);
        show(v.find(RIGHT, 7), 30.0, -20.0, 0.0, 0.0, 180.0);
    }
    again.views[2].find(RIGHT, 7)->extra = "";
    again.views[2].find(RIGHT, 8)->extra = "k";
    out = "";
    for (const View& v : again.views) out += see(v);
    EXPECT_EQ(out, "[105, 0] Orcas Coach: no player type for opponent 8. restart analysis.\n");
    EXPECT_EQ(opponent(8).belief, (TypeBelief{TypeBelief::OPEN, -1}));
    EXPECT_THAT(opponent(8).excluded, ElementsAre(0, 0, 0));
    EXPECT_EQ(opponent(7).belief, (TypeBelief{TypeBelief::DETERMINED, 2}));
}

// The server takes type changes in every mode but play on, and an announcement may be
// lost: evidence from before such a mode is not joined with evidence after it.
TEST_F(AnalyzerTest, EvidenceIsJoinedOnlyWithinAStretchWithoutAModeForTypeChanges) {
    // Decays 0.4 and 0.5, each with kickable areas 1.085 and 1.285.
    const std::vector<TypeShape> types = {{0.4, 0.7}, {0.5, 0.7}, {0.5, 0.9}, {0.4, 0.9}};
    // A missed view may have shown such a mode too.
    enum Between { NOTHING, KICK_IN, VIEW_MISSED };
    for (const Between between : {NOTHING, KICK_IN, VIEW_MISSED}) {
        useTypes(types);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        // Right 7 runs with decay 0.5 (types 1 and 2) ...
        Walk walk(0.50, 30.1234, 5.01234, 0.412345, 0.0, 0.312345, 0.0, 0.0);
        std::string out;
        for (const View& v : walk.views) out += see(v);
        EXPECT_THAT(opponent(7).excluded, ElementsAre(1, 0, 0, 1));
        // ... then kicks from 1.2 (types 2 and 3).
        KickScene kick;
        for (View& v : kick.views) {
            v.cycle += between == VIEW_MISSED ? 4 : 3;
            show(v.find(RIGHT, 7), 21.2123, 5.01234, 0.0, 0.0, 0.0);
        }
        if (between == KICK_IN) {
            referee("kick_in_l", 103);
            referee("play_on", 104);
        }
        for (const View& v : kick.views) out += see(v);
        EXPECT_EQ(
            out, between == NOTHING ? "[105, 0] Orcas Coach: determined opponent 7 type = 2\n" : "")
            << "between: " << between;
        EXPECT_EQ(opponent(7).kick_candidate, true) << "between: " << between;
    }
}

// Seven types; only type 4 decays with 0.5.
const std::vector<TypeShape> kOneSlowDecay = {{0.4, 0.7}, {0.4, 0.7}, {0.4, 0.7}, {0.4, 0.7},
                                              {0.5, 0.7}, {0.4, 0.7}, {0.4, 0.7}};

TEST_F(AnalyzerTest, DeterminesTheOneRemainingTypeOnce) {
    useTypes(kOneSlowDecay);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    Walk walk(0.50, 30.1234, 5.01234, 0.812345, 0.0, 0.0, 0.0, 40.0);
    EXPECT_EQ(see(walk.views[0]), "");
    EXPECT_EQ(see(walk.views[1]), "");
    EXPECT_EQ(see(walk.views[2]), "[102, 0] Orcas Coach: determined opponent 7 type = 4\n");
    EXPECT_EQ(opponent(7).belief, (TypeBelief{TypeBelief::DETERMINED, 4}));
    EXPECT_EQ(M_world->playerTypeOf(RIGHT, 7), 4);
    // It glides on as type 4 does: nothing more to say.
    View glide = walk.views[2];
    glide.cycle = 103;
    show(glide.find(RIGHT, 7), 30.1234 + 0.812345 * 1.5, 5.01234, 0.812345 * 0.25, 0.0, 40.0);
    EXPECT_EQ(see(glide), "");
    EXPECT_EQ(M_world->playerTypeOf(RIGHT, 7), 4);
}

// At the first kick-off the server gives every player its coach left unchanged a
// type of its own, the default one to at most pt_max of them: more opponents held at
// the default type without an announcement means one was lost, and every assumed one
// is analysed afresh, so that none is announced as the default on no evidence.
TEST_F(AnalyzerTest, MoreOpponentsAtTheDefaultTypeThanTheKickOffLeavesOpensTheAssumedOnes) {
    const struct {
        const char* name;
        bool exempt;       // allow_mult_default_type
        int pt_max;
        const char* mode;  // at cycle 99, or 0 before the kick-off
        int announced;     // opponents 2 .. announced + 1 were announced as changed
        std::vector<int> opened;
    } cases[] = {
        {"before the kick-off", false, 1, "before_kick_off", 0, {}},
        {"nothing announced", false, 1, "play_on", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"all but the goalie announced", false, 1, "play_on", 10, {}},
        {"one announcement lost", false, 1, "play_on", 9, {1, 11}},
        {"two at the default within pt_max 3", false, 3, "play_on", 9, {}},
        {"four at the default beyond pt_max 3", false, 3, "play_on", 7, {1, 9, 10, 11}},
        {"the default type exempt from pt_max", true, 1, "play_on", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useTypes(kOneSlowDecay);
        if (!c.exempt) test::setPlayerParam("allow_mult_default_type", "false");
        test::setPlayerParam("pt_max", std::to_string(c.pt_max));
        const long cycle = std::string(c.mode) == "before_kick_off" ? 0 : 99;
        referee(c.mode, cycle);
        for (int unum = 2; unum <= c.announced + 1; ++unum) M_world->setPlayerType(RIGHT, unum, -1);
        // Checked at the first step analysed, before anything is concluded.
        std::string expected;
        for (int unum : c.opened) {
            expected += "[" + std::to_string(cycle + 3) +
                        ", 0] Orcas Coach: no player type for opponent " + std::to_string(unum) +
                        ". restart analysis.\n";
        }
        EXPECT_EQ(see(lineUp(cycle + 1)), "");
        EXPECT_EQ(see(lineUp(cycle + 2)), "");
        EXPECT_EQ(see(lineUp(cycle + 3)), expected);
        const bool goalie_open = !c.opened.empty() && c.opened.front() == 1;
        EXPECT_EQ(opponent(1).belief, goalie_open ? (TypeBelief{TypeBelief::OPEN, -1})
                                                  : (TypeBelief{TypeBelief::ASSUMED, 0}));
        EXPECT_EQ(M_world->playerTypeOf(RIGHT, 1), goalie_open ? -1 : 0);
    }
}

// The type held for an opponent is tested against each step: the default type
// assumed while no change was announced (also for the goalie), and a type found,
// which a change announcement that never arrived leaves stale.
TEST_F(AnalyzerTest, AStepThatRulesOutTheHeldTypeOpensTheOpponentAgain) {
    const std::string head = "[102, 0] Orcas Coach: ";
    const struct {
        const char* name;
        int unum;
        bool announced;      // the change was announced before the first step
        double decay;        // of the first step
        double later_decay;  // of a second step, at cycle 105; 0: none
        std::string out;
        TypeBelief belief;
        int world_type;
    } cases[] = {
        {"assumed default, moving as the default",
         7,
         false,
         0.4,
         0.0,
         "",
         {TypeBelief::ASSUMED, 0},
         0},
        {"assumed default, moving as type 4",
         7,
         false,
         0.5,
         0.0,
         head + "no player type for opponent 7. restart analysis.\n" + head +
             "determined opponent 7 type = 4\n",
         {TypeBelief::DETERMINED, 4},
         4},
        {"the goalie, assumed default, moving as type 4",
         1,
         false,
         0.5,
         0.0,
         head + "no player type for opponent 1. restart analysis.\n" + head +
             "determined opponent 1 type = 4\n",
         {TypeBelief::DETERMINED, 4},
         4},
        {"type 4 found, then moving as another type",
         7,
         true,
         0.5,
         0.4,
         head + "determined opponent 7 type = 4\n"
                "[105, 0] Orcas Coach: no player type for opponent 7. restart analysis.\n",
         {TypeBelief::OPEN, -1},
         -1},
    };
    for (const auto& c : cases) {
        useTypes(kOneSlowDecay);
        referee("play_on", 99);
        if (c.announced) M_world->setPlayerType(RIGHT, c.unum, -1);
        Walk walk(c.decay, 30.1234, 5.01234, 0.412345, 0.0, 0.312345, 0.0, 0.0, RIGHT, c.unum);
        std::string out;
        for (const View& v : walk.views) out += see(v);
        if (c.later_decay > 0.0) {
            Walk later(c.later_decay, -20.1234, -9.01234, 0.212345, 0.0, 0.412345, 0.0, 0.0, RIGHT,
                       c.unum);
            // After a gap of a cycle (not analysed), its step at cycle 105.
            for (std::size_t i = 1; i < later.views.size(); ++i) {
                later.views[i].cycle += 3;
                out += see(later.views[i]);
            }
        }
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(opponent(c.unum).belief, c.belief) << c.name;
        EXPECT_EQ(M_world->playerTypeOf(RIGHT, c.unum), c.world_type) << c.name;
    }
}

// Types are determined only over the server's whole set: the count from a player
// parameter message and every id below it with its parameters. While the set lacks
// some, the coach says once what, and determines a type only as the one id left.
TEST_F(AnalyzerTest, AnIncompleteSetOfTypesIsSaidOnceAndDeterminesOnlyTheOneIdLeft) {
    const struct {
        const char* name;
        bool count_told;
        std::vector<int> lost;
        bool type_7_sent;  // one more type than player_types 7
        std::string out;
        std::string err;
    } cases[] = {
        {"whole", true, {}, false, "[102, 0] Orcas Coach: determined opponent 7 type = 4\n", ""},
        // Below protocol 7 a server tells no types: nothing is missing, nothing to say.
        {"nothing told", false, {0, 1, 2, 3, 4, 5, 6}, false, "", ""},
        {"no player_param",
         false,
         {},
         false,
         "",
         "Orcas coach: player types incomplete: no player_param told how many there are; no "
         "opponent type is determined.\n"},
        {"the type it has lost",
         true,
         {4},
         false,
         "[102, 0] Orcas Coach: determined opponent 7 type = 4\n",
         "Orcas coach: player types incomplete: no parameters for type 4; an opponent is "
         "determined only as the one type left.\n"},
        {"another type lost",
         true,
         {2},
         false,
         "",
         "Orcas coach: player types incomplete: no parameters for type 2; an opponent is "
         "determined only as the one type left.\n"},
        {"two types lost",
         true,
         {2, 4},
         false,
         "",
         "Orcas coach: player types incomplete: no parameters for types 2 and 4; no opponent "
         "type is determined.\n"},
        {"a type beyond the count",
         true,
         {},
         true,
         "",
         "Orcas coach: player types incomplete: type 7 beyond player_types 7; no opponent type "
         "is determined.\n"},
    };
    for (const auto& c : cases) {
        M_defaults.restore();
        test::receiveServerParams();
        {
            test::OutputCapture capture(test::Captured::STDERR);  // the refused type 7
            if (c.count_told) test::setPlayerTypes(7);
            keepAssumedDefaults();
            for (int id = 0; id < (c.type_7_sent ? 8 : 7); ++id) {
                const bool lost = std::find(c.lost.begin(), c.lost.end(), id) != c.lost.end();
                if (!lost) addType(id, kOneSlowDecay[static_cast<std::size_t>(id % 7)]);
            }
        }
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(LEFT);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        // Type 4's step, then it glides on as type 4 does.
        Walk walk(0.50, 30.1234, 5.01234, 0.412345, 0.0, 0.312345, 0.0, 0.0);
        const double move = 0.412345 + 0.312345;
        View glide = walk.views[2];
        glide.cycle = 103;
        show(glide.find(RIGHT, 7), 30.1234 + 1.5 * move, 5.01234, 0.25 * move, 0.0, 0.0);
        std::string out = see(walk.views[0]);
        std::string err;
        for (const View& v : {walk.views[1], walk.views[2], glide}) {
            out += see(v);
            err += M_err;
        }
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
}

// Every bound comes from the server's parameters; the built-in defaults need not be its
// own (player_rand is 0.05 here, 0.1 on rcssserver 19). Without a server parameter
// message read whole nothing is analysed, and that is said once.
TEST_F(AnalyzerTest, WithoutTheServersParametersNothingIsAnalysed) {
    useTypes(kOneSlowDecay);
    test::restoreParameterDefaults();
    test::setPlayerTypes(7);
    for (int id = 0; id < 7; ++id) addType(id, kOneSlowDecay[static_cast<std::size_t>(id)]);
    M_world = std::make_unique<CoachWorldState>();
    M_world->setOurSide(LEFT);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    // Type 4's step, by right 7 (announced) and right 8 (assumed default).
    Walk walk(0.50, 30.1234, 5.01234, 0.412345, 0.0, 0.312345, 0.0, 0.0);
    walk.add(0.50, 30.1234, -5.01234, 0.412345, 0.0, 0.312345, 0.0, 0.0, RIGHT, 8);
    const double move = 0.412345 + 0.312345;
    View glide = walk.views[2];
    glide.cycle = 103;
    show(glide.find(RIGHT, 7), 30.1234 + 1.5 * move, 5.01234, 0.25 * move, 0.0, 0.0);
    show(glide.find(RIGHT, 8), 30.1234 + 1.5 * move, -5.01234, 0.25 * move, 0.0, 0.0);
    std::string out = see(walk.views[0]);
    std::string err;
    for (const View& v : {walk.views[1], walk.views[2], glide}) {
        out += see(v);
        err += M_err;
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Orcas coach: no server_param received: opponent types are not analysed.\n");
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(opponent(8).belief, (TypeBelief{TypeBelief::ASSUMED, 0}));
}

TEST_F(AnalyzerTest, NothingIsAnalysedRightAfterAModeChangeAGapOrOutsidePlay) {
    // Right 7 glides on with decay 0.45: analysed, that rules out type 0 (decay 0.4).
    const struct {
        const char* name;
        const char* mode_before;
        const char* mode_in_step;  // announced in the step's cycle, or null
        long step_cycle;
        long stopped;
        bool analysed;
    } cases[] = {
        {"play on throughout", "play_on", nullptr, 102, 0, true},
        {"their kick-in throughout", "kick_in_r", nullptr, 102, 0, true},
        {"play mode changed", "play_on", "kick_in_r", 102, 0, false},
        {"set play changed side", "free_kick_l", "free_kick_r", 102, 0, false},
        {"a view missed", "play_on", nullptr, 103, 0, false},
        {"the clock stopped in a mode the table does not know", "play_on", nullptr, 101, 1, false},
        {"kick-off", "kick_off_r", nullptr, 102, 0, false},
        {"before kick-off", "before_kick_off", nullptr, 102, 0, false},
        {"after a goal", "goal_l_1", nullptr, 102, 0, false},
    };
    for (const auto& c : cases) {
        useTypes({{0.40, 0.7}, {0.45, 0.7}});
        M_mode = PlayMode();
        referee(c.mode_before, 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        Walk walk(0.45, 30.1234, 5.01234, 0.812345, 0.0, 0.0, 0.0, 0.0);
        walk.views[2].cycle = c.step_cycle;
        see(walk.views[0]);
        see(walk.views[1]);
        if (c.mode_in_step) referee(c.mode_in_step, c.step_cycle);
        see(walk.views[2], c.stopped);
        EXPECT_EQ(opponent(7).excluded[0], c.analysed ? 1 : 0) << c.name;
    }
}

TEST_F(AnalyzerTest, TheLastCycleANumberCanHoldIsNotFollowedByTheFirst) {
    useTypes({{0.40, 0.7}, {0.45, 0.7}});
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    // Analysed, the step would rule out type 0.
    Walk walk(0.45, 30.1234, 5.01234, 0.812345, 0.0, 0.0, 0.0, 0.0);
    walk.views[0].cycle = LONG_MAX - 1;
    walk.views[1].cycle = LONG_MAX;
    walk.views[2].cycle = LONG_MIN;
    for (const View& v : walk.views) see(v);
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0));
}

// Steps staged on the real server (rcssserver 19.0.0, protocol 19) with a trainer: right 1,
// of type 12 (kickable area 1.0746), is marked kicking at cycle 22, and the view of cycle 21
// shows where everybody was when the commands ran:
// - foul: the ball rests 1.1766 from it; left 2, 1 m away, foul-tackles (no "t") the ball
//   right 2 holds; the ball flies off;
// - punch: the ball rolls to 0.7 in front of the left goalie, which fails to catch it
//   (catch_probability 0) and so punches it back; right 1 stands 1.16 away;
// - true: the ball rests 1.0646 from right 1, nobody else near: the kick pushes it.
// Only the last shows right 1's reach: it rules out the types of a smaller kickable area.
TEST_F(AnalyzerTest, KicksStagedOnTheRealServerShowAReachOnlyWhenNobodyElseMovedTheBall) {
    const std::vector<std::string> lines = test::readDataLines("staged-kick-hazards-v19.txt");
    {
        test::OutputCapture reports(test::Captured::STDERR);
        for (const std::string& line : lines) {
            const std::string msg = line.substr(line.find(' ') + 1);
            if (line.rfind("params (server_param ", 0) == 0)
                ServerParam::instance().parse(msg, 19.0);
            if (line.rfind("params (player_param ", 0) == 0)
                PlayerParam::instance().parse(msg, 19.0);
            if (line.rfind("params (player_type ", 0) == 0) {
                PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), msg, 19.0));
            }
        }
    }
    ASSERT_EQ(PlayerTypeSet::instance().size(), 18u);
    const struct {
        const char* name;
        std::vector<int> excluded;
    } cases[] = {
        {"foul", std::vector<int>(18, 0)},
        {"punch", std::vector<int>(18, 0)},
        {"true", {0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(LEFT);
        M_mode = PlayMode();
        referee("play_on", 0);
        M_world->setPlayerType(RIGHT, 1, -1);
        int views = 0;
        for (const std::string& line : lines) {
            if (line.rfind(std::string(c.name) + " ", 0) != 0) continue;
            const std::string msg = line.substr(line.find(' ') + 1);
            const MatchTime t(std::atol(msg.c_str() + 12), 0);
            M_sensor.parse(msg, 19.0, t);
            test::OutputCapture capture;
            M_world->updateAfterView(M_sensor, t);
            ++views;
        }
        ASSERT_EQ(views, 3) << c.name;
        EXPECT_EQ(opponent(1).excluded, c.excluded) << c.name;
        EXPECT_EQ(opponent(1).kick_candidate, std::string(c.name) == "true") << c.name;
    }
}

// Steps of the recorded match, one each, seen by the coach of the other side.
TEST_F(AnalyzerTest, RealStepsOfEveryKindKeepTheTrueType) {
    const test::RecordedMatch& match = test::recordedMatch();
    ASSERT_FALSE(match.steps.empty());
    useRecordedParameters(match);
    const struct {
        const char* name;
        long cycle;
        Side side;
        int unum;
        int type;
        bool kick;
        std::vector<int> also_excluded;
    } cases[] = {
        {"a turn of 64 degrees", 5, RIGHT, 6, 3, false, {0, 4, 9, 12}},
        // The legs turn the body by 35 degrees while pushing: a test that took the
        // step for a turn (so neither dashed nor kicked) would rule out the true type.
        {"an unequal-leg dash of 35 degrees", 20, LEFT, 8, 13, false, {0, 4, 9, 12}},
        {"an unequal-leg dash of 40 degrees", 405, LEFT, 10, 6, false, {0, 9, 12}},
        {"a collision", 14, RIGHT, 11, 6, false, {}},
        {"another collision", 43, LEFT, 3, 5, false, {}},
        {"at top speed", 58, LEFT, 10, 6, false, {0, 12}},
        // The ball was 1.104 away: every type of a smaller kickable area is out.
        {"a kick from 1.104", 141, RIGHT, 3, 7, true, {0, 1, 2, 6, 9, 10, 11, 13, 14, 16, 17}},
    };
    for (const auto& c : cases) {
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(opposite(c.side));
        M_mode = PlayMode();
        referee("play_on", c.cycle - 3);
        M_world->setPlayerType(c.side, c.unum, -1);
        std::size_t at = 0;
        while (at < match.steps.size() && match.steps[at].view.cycle != c.cycle - 2) ++at;
        ASSERT_LT(at + 2, match.steps.size()) << c.name;
        for (std::size_t i = at; i <= at + 2; ++i) {
            View v = match.steps[i].view;
            ASSERT_EQ(v.cycle, c.cycle - 2 + static_cast<long>(i - at)) << c.name;
            if (c.kick && i == at + 2) v.find(c.side, c.unum)->extra = "k";
            see(v);
        }
        const std::vector<int>& excluded = opponent(c.unum).excluded;
        EXPECT_EQ(excluded[c.type], 0) << c.name;
        EXPECT_EQ(opponent(c.unum).kick_candidate, c.kick) << c.name;
        for (int j : c.also_excluded) EXPECT_EQ(excluded[j], 1) << c.name << " type " << j;
    }
}
// The recorded match, replayed into a coach of each side: with every change announced
// at the start; with none (only the goalies kept the default type); and with the
// changes announced, but their players 3 and 5 taking each other's types unannounced
// during the kick-in that starts at cycle 234 (the view of cycle 240 missed). Every
// determination is the true type of its time; a type held is opened again, once,
// exactly when it is wrong for want of an announcement; in the end each opponent holds
// its true type.
TEST_F(AnalyzerTest, ReplayOfTheRecordedMatchConcludesOnlyTrueTypes) {
    const test::RecordedMatch& match = test::recordedMatch();
    ASSERT_FALSE(match.steps.empty());
    useRecordedParameters(match);

    const struct {
        const char* name;
        bool announced;
        bool swap_3_and_5;
        std::vector<int> reopened;
    } cases[] = {
        {"every change announced", true, false, {}},
        {"no change announced", false, false, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"3 and 5 swap types unannounced", true, true, {3, 5}},
    };
    for (const auto& c : cases) {
        for (Side our : {LEFT, RIGHT}) {
            const Side their = opposite(our);
            const std::string where = std::string(c.name) + " as " + (our == LEFT ? "l" : "r");
            M_world = std::make_unique<CoachWorldState>();
            M_world->setOurSide(our);
            M_mode = PlayMode();
            if (c.announced) {
                for (int unum = 1; unum <= 11; ++unum) M_world->setPlayerType(their, unum, -1);
            }
            std::string out;
            std::string mode;
            MatchTime now(-1, 0);
            std::array<int, TEAM_SIZE> truth{};
            for (const test::RecordedStep& step : match.steps) {
                View view = step.view;
                if (c.swap_3_and_5 && view.cycle == 240) continue;
                if (c.swap_3_and_5 && view.cycle > 240) {
                    std::swap(view.find(their, 3)->unum, view.find(their, 5)->unum);
                }
                now = view.cycle == now.cycle ? MatchTime(now.cycle, now.stopped + 1)
                                              : MatchTime(view.cycle, 0);
                if (step.mode != mode) {
                    mode = step.mode;
                    if (M_mode.update(mode, now)) M_world->updatePlayMode(M_mode, now);
                }
                std::array<TypeBelief, TEAM_SIZE> before;
                for (int unum = 1; unum <= 11; ++unum) before[unum - 1] = opponent(unum).belief;
                out += see(view, now.stopped);
                for (const ViewPlayer& p : view.players) {
                    if (p.side != their) continue;
                    truth[p.unum - 1] = p.type;
                    const TypeBelief& b = opponent(p.unum).belief;
                    if (b.kind != TypeBelief::DETERMINED || b == before[p.unum - 1]) continue;
                    EXPECT_EQ(b.type, p.type)
                        << "opponent " << p.unum << " at " << now << ", " << where;
                }
            }
            for (int unum = 1; unum <= 11; ++unum) {
                // The types of this match are told apart within its 472 cycles.
                EXPECT_EQ(opponent(unum).belief.type, truth[unum - 1])
                    << "opponent " << unum << ", " << where << "\n"
                    << out;
                const std::string restart =
                    "no player type for opponent " + std::to_string(unum) + ". restart";
                const bool reopened =
                    std::find(c.reopened.begin(), c.reopened.end(), unum) != c.reopened.end();
                const std::size_t first = out.find(restart);
                EXPECT_EQ(first != std::string::npos, reopened)
                    << "opponent " << unum << ", " << where << "\n"
                    << out;
                if (first != std::string::npos) {
                    EXPECT_EQ(out.find(restart, first + 1), std::string::npos)
                        << "opponent " << unum << ", " << where << "\n"
                        << out;
                }
            }
        }
    }
}

// What an online coach of protocol 19 received in the first 300 cycles of a match
// on the real server (rcssserver 19.0.0) between two scripted teams that dash with
// unequal legs, tackle, kick, catch and collide: views with six significant digits
// and the kick marks. Replayed into a coach of each side with every opponent
// announced as changed, and announced again after each conclusion, so that the
// analysis runs on every step: no conclusion may be wrong and no step may rule out
// the true type.
TEST_F(AnalyzerTest, EveryStepOfARealMatchKeepsTheTrueType) {
    const std::vector<std::string> msgs =
        test::readGzipLines(test::dataPath("live-coach-views-v19.txt.gz"));
    ASSERT_FALSE(msgs.empty());
    // The types the server's game log shows for the match, goalie first.
    const int left_types[TEAM_SIZE] = {0, 7, 1, 2, 3, 4, 6, 8, 5, 9, 10};
    const int right_types[TEAM_SIZE] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    {
        test::OutputCapture reports(test::Captured::STDERR);
        for (const std::string& m : msgs) {
            if (m.rfind("(server_param ", 0) == 0) ServerParam::instance().parse(m, 19.0);
            if (m.rfind("(player_param ", 0) == 0) PlayerParam::instance().parse(m, 19.0);
            if (m.rfind("(player_type ", 0) == 0) {
                PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), m, 19.0));
            }
        }
    }
    ASSERT_EQ(PlayerTypeSet::instance().size(), 18u);

    int conclusions = 0;
    int kicks = 0;
    for (Side our : {LEFT, RIGHT}) {
        const Side their = opposite(our);
        const int* truth = their == LEFT ? left_types : right_types;
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(our);
        M_mode = PlayMode();
        MatchTime now(-1, 0);
        std::string out;
        for (const std::string& m : msgs) {
            if (m.rfind("(hear ", 0) == 0 && m.find(" referee ") != std::string::npos) {
                std::string text = m.substr(m.find(" referee ") + 9);
                if (!text.empty() && text.back() == ')') text.pop_back();
                if (M_mode.update(text, now)) M_world->updatePlayMode(M_mode, now);
                continue;
            }
            if (m.rfind("(see_global ", 0) != 0) continue;
            const long cycle = std::atol(m.c_str() + 12);
            now = cycle == now.cycle ? MatchTime(cycle, now.stopped + 1) : MatchTime(cycle, 0);
            if (now == MatchTime(1, 0)) {
                for (int unum = 1; unum <= TEAM_SIZE; ++unum)
                    M_world->setPlayerType(their, unum, -1);
            }
            M_sensor.parse(m, 19.0, now);
            {
                test::OutputCapture capture;
                M_world->updateAfterView(M_sensor, now);
                out += capture.stdoutText();
            }
            for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
                const PlayerTrace& t = opponent(unum);
                kicks += t.kick_candidate ? 1 : 0;
                if (t.belief.type == -1) {
                    ASSERT_EQ(t.excluded[truth[unum - 1]], 0)
                        << "opponent " << unum << " at " << now;
                    continue;
                }
                if (now.cycle < 1) continue;
                ASSERT_EQ(t.belief.type, truth[unum - 1]) << "opponent " << unum << " at " << now;
                ++conclusions;
                M_world->setPlayerType(their, unum, -1);
            }
        }
        EXPECT_EQ(out.find("restart"), std::string::npos) << out;
    }
    EXPECT_GT(conclusions, 2000);
    EXPECT_GT(kicks, 5);
}

}  // namespace
}  // namespace zelk
