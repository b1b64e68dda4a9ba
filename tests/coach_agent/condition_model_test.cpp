#include "zelk/coach_agent/condition_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/views.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/coach_agent/internal/condition_step.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {
namespace {

using condition::StaminaState;
using test::setServerParam;

// rcssserver 19's stamina parameters (its defaults, as its game logs carry them).
void serverNineteen() {
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"stamina_max", "8000"},
                                      {"stamina_inc_max", "45"},
                                      {"stamina_capacity", "130600"},
                                      {"recover_dec_thr", "0.3"},
                                      {"recover_dec", "0.002"},
                                      {"recover_min", "0.5"},
                                      {"effort_dec_thr", "0.3"},
                                      {"effort_dec", "0.005"},
                                      {"effort_inc_thr", "0.6"},
                                      {"effort_inc", "0.01"},
                                      {"effort_min", "0.6"},
                                      {"effort_init", "1"},
                                      {"max_dash_power", "100"},
                                      {"min_dash_power", "0"},
                                      {"player_rand", "0.1"},
                                      {"player_speed_max", "1.05"},
                                      {"player_decay", "0.4"},
                                      {"dash_power_rate", "0.006"},
                                      {"half_time", "100"}}) {
        setServerParam(name, value);
    }
}

// Type 16 of a real match (rcssserver 19, seed 16).
PlayerType typeSixteen() {
    test::setPlayerParam("player_types", "18");
    return PlayerType(ServerParam::instance(), 16, 1.05, 44.0644, 0.482383, 7.05957, 0.00615594,
                      0.3, 0.755518, 0.155518, 84.7646, 0.860942, 0.460942);
}

class ConditionStepTest : public ::testing::Test {
  protected:
    void SetUp() override { serverNineteen(); }
    test::DefaultParameters M_defaults;
};

// Consecutive steps of one player of a real game log: the state before, what its legs paid
// (from the server's text log) and the state after.
TEST_F(ConditionStepTest, OneStepIsTheServersStep) {
    const struct {
        const char* what;
        StaminaState before;
        double cost;
        StaminaState after;
    } cases[] = {
        {"a dash of 100",
         {5686.87, 0.860942, 1.0, 123459},
         100.0,
         {5630.93, 0.860942, 1.0, 123415}},
        {"legs 96 and 18: effort and recovery fall at the threshold",
         {2447.14, 0.860942, 1.0, 108829},
         57.0,
         {2434.12, 0.855942, 0.998, 108785}},
        {"legs 52 at -43 and 72 at 60",
         {2434.12, 0.855942, 0.998, 108785},
         62.0,
         {2416.01, 0.850942, 0.996, 108741}},
        {"rest back to stamina_max", {7970.5, 0.8, 0.996, 5000}, 0.0, {8000, 0.81, 0.996, 4970.5}},
        {"capacity spent: nothing regained",
         {3000, 0.860942, 1.0, 10},
         0.0,
         {3010, 0.860942, 1.0, 0}},
    };
    const ServerParam& sp = ServerParam::instance();
    const PlayerType t = typeSixteen();
    const condition::TypeStamina ts = condition::typeStamina(t);
    for (const auto& c : cases) {
        StaminaState s = c.before;
        condition::stepStamina(sp, t.stamina_inc_max(), t.effort_min(), t.effort_max(), c.cost, s);
        EXPECT_NEAR(s.stamina, c.after.stamina, 0.01) << c.what;
        EXPECT_NEAR(s.effort, c.after.effort, 1e-6) << c.what;
        EXPECT_NEAR(s.recovery, c.after.recovery, 1e-6) << c.what;
        EXPECT_NEAR(s.capacity, c.after.capacity, 1.0) << c.what;

        // Over an interval of costs around the true one, the interval step holds the truth.
        StaminaState low = c.before, high = c.before;
        condition::stepRange(sp, ts, std::max(0.0, c.cost - 20.0), c.cost + 20.0, low, high);
        EXPECT_LE(low.stamina, s.stamina) << c.what;
        EXPECT_GE(high.stamina, s.stamina) << c.what;
        EXPECT_LE(low.effort, s.effort) << c.what;
        EXPECT_GE(high.effort, s.effort) << c.what;
        EXPECT_LE(low.recovery, s.recovery) << c.what;
        EXPECT_GE(high.recovery, s.recovery) << c.what;
        EXPECT_LE(low.capacity, s.capacity) << c.what;
        EXPECT_GE(high.capacity, s.capacity) << c.what;
    }
}

// Legs that push against each other cost stamina and show nothing: the most a cycle can
// cost is both legs at max_dash_power, each paying half its power (min_dash_power 0 leaves
// no backward leg), or a whole backward power each where the server allows one.
TEST_F(ConditionStepTest, MostACycleCostsIsBothLegsAtFullPower) {
    EXPECT_DOUBLE_EQ(condition::maxDashCost(ServerParam::instance()), 100.0);
    setServerParam("min_dash_power", "-100");
    EXPECT_DOUBLE_EQ(condition::maxDashCost(ServerParam::instance()), 200.0);
}

PlayerState at(double x, double y, double vx, double vy, double body) {
    PlayerState p;
    p.side = LEFT;
    p.unum = 9;
    p.pos = PlaneVector(x, y);
    p.vel = PlaneVector(vx, vy);
    p.body = body;
    // A game log's four decimals.
    p.pos_rounding = PlaneVector(0.00005, 0.00005);
    p.vel_rounding = PlaneVector(0.00005, 0.00005);
    p.body_rounding = 0.0005;
    return p;
}

TEST_F(ConditionStepTest, TheMovementBoundsThePush) {
    const PlayerType t = typeSixteen();
    const double push100 = t.effort_max() * 100.0 * t.dash_power_rate();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        PlayerState before, now;
        double speed_max;
        bool free;
        double push_high;  // inf: only a lower bound
    } cases[] = {
        // Cycle 163 to 164 of the real match: "(dash 100)" below the cap.
        {"a dash below the cap", at(-16.5051, 0.2522, -0.0554, 0.0166, -41.457),
         at(-16.1517, -0.069, 0.1705, -0.1549, -41.457), 1.05, true, 0.6},
        // The same push from a run at a cap of 1.0: the velocity is cut back to the cap.
        {"a dash at the cap", at(0, 0, 0.5, 0, 0), at(1.0, 0, 0.482383, 0, 0), 1.0, true, inf},
        // A bounce: the velocity is -0.1 times the decayed one, the position moved apart.
        {"a collision", at(0, 0, 0.3, 0, 0), at(0.5, 0, -0.03, 0, 0), 1.05, false, 0.0},
    };
    for (const auto& c : cases) {
        const condition::DashEvidence ev =
            condition::dashEvidence(c.before, c.now, t.player_decay(), c.speed_max, 1.0, 0.1);
        EXPECT_EQ(ev.free, c.free) << c.what;
        if (!c.free) continue;
        EXPECT_LE(ev.push_low, push100) << c.what;
        EXPECT_GT(ev.push_low, 0.5 * push100) << c.what;
        if (std::isinf(c.push_high)) {
            EXPECT_TRUE(std::isinf(ev.push_high)) << c.what;
        } else {
            EXPECT_GE(ev.push_high, push100) << c.what;
            EXPECT_LE(ev.push_high, c.push_high) << c.what;
        }
    }
}

// Steps of real matches (rcssserver 19, the game logs of seeds 10 and 12): the push the views
// showed along and across the body, the noise bound, the player's effort and dash_power_rate,
// and what the server's text log says the player commanded. The dash is read in its own
// direction (a side or back dash read straight ahead costs two to three times too little) and
// its cost is the truth but for the noise.
TEST_F(ConditionStepTest, APushIsReadAsTheDashThatExplainsIt) {
    const struct {
        const char* what;
        double along, across, noise, effort, dash_power_rate;
        double cost, dir;  // the truth
        bool clear;
    } cases[] = {
        {"(dash 100 0), type 4", 0.59647, -0.01803, 0.08691, 0.891824, 0.00655523, 100, 0, true},
        {"(dash 100 0), type 17", 0.57844, 0.01511, 0.06457, 0.970660, 0.0062416, 100, 0, true},
        {"(dash 65 90)", -0.00114, 0.14655, 0.02220, 0.817492, 0.00676729, 65, 90, true},
        {"(dash 45 -90)", -0.00298, -0.10093, 0.01366, 0.817492, 0.00676729, 45, -90, true},
        {"(dash 75 180)", -0.31892, 0.00537, 0.02296, 0.955328, 0.00640253, 75, 180, true},
        {"(dash 55 180)", -0.24381, 0.00026, 0.03642, 0.956472, 0.00653245, 55, 180, true},
        {"(turn 267): no dash", 0.00653, 0.00488, 0.01802, 0.906519, 0.00654478, 0, 0, false},
        {"(turn 230): no dash", 0.00218, -0.00223, 0.00943, 0.947279, 0.00621842, 0, 0, false},
        // The server's push of (dash 80 45) at effort 1 (direction rate 0.7), no noise.
        {"(dash 80 45)", 0.2376, 0.2376, 0.02, 1.0, 0.006, 80, 45, true},
    };
    const ServerParam& sp = ServerParam::instance();
    for (const auto& c : cases) {
        const condition::LikelyDash d =
            condition::likelyDash(sp, c.along, c.across, c.noise, c.effort, c.dash_power_rate, 1.0);
        EXPECT_EQ(d.clear, c.clear) << c.what;
        if (c.clear) {
            EXPECT_NEAR(d.dir, c.dir, 0.5) << c.what;
        }
        // The noise moves the push by at most `noise`: the cost by that much per unit of push.
        const double per = c.effort * c.dash_power_rate * condition::dirRate(sp, c.dir);
        EXPECT_NEAR(d.cost, c.cost, c.noise / per + 0.5) << c.what;
        EXPECT_GT(d.spread, 0.0) << c.what;
        EXPECT_LT(d.spread, c.noise / per) << c.what;
    }
}

// The model through the world model: views of one own player of type 0, the kick-off and the
// substitutions as the agent reports them.
class ConditionModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        serverNineteen();
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance()));
        M_world.setOurSide(LEFT);
        M_world.updatePlayMode(mode("before_kick_off", {0, 0}), {0, 0});
    }

    static PlayMode mode(const std::string& text, const MatchTime& t) {
        PlayMode m;
        EXPECT_TRUE(m.update(text, t)) << text;
        return m;
    }

    // One view with own player 2 at x moving at vx along the x axis, the body at 0.
    void view(long cycle, double x, double vx) {
        test::ViewPlayer p;
        p.side = LEFT;
        p.unum = 2;
        p.x = x;
        p.vx = vx;
        view(cycle, {p});
    }

    // One view of these players.
    void view(long cycle, const std::vector<test::ViewPlayer>& players) {
        test::View v;
        v.cycle = cycle;
        v.players = players;
        M_sensor.parse(test::seeGlobalText(v), 19.0, {cycle, 0});
        test::OutputCapture quiet(test::Captured::BOTH);
        M_world.updateAfterView(M_sensor, {cycle, 0});
    }

    // Runs n cycles of dashes at 100 from rest (type 0: push 0.6, decay 0.4, no noise shown).
    void sprint(long from, int n) {
        double x = 0.0, v = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = std::min(v + 0.6, 1.05);
            x += u;
            v = u * 0.4;
            view(from + i, x, v);
        }
    }

    const PlayerCondition& two() const { return M_world.condition(LEFT, 2); }

    test::DefaultParameters M_defaults;
    FieldViewSensor M_sensor;
    CoachWorldState M_world;
};

TEST_F(ConditionModelTest, DashesLowerTheUpperBoundAndKeepTheTruthInside) {
    M_world.updatePlayMode(mode("kick_off_l", {0, 0}), {0, 0});
    view(0, 0.0, 0.0);
    M_world.updatePlayMode(mode("play_on", {1, 0}), {1, 0});
    sprint(1, 40);
    // Forty dashes of 100 at type 0 cost 40 x (100 - 45) of 8000.
    const double truth = 8000.0 - 40 * 55.0;
    const PlayerCondition& c = two();
    ASSERT_TRUE(c.known);
    EXPECT_LE(c.stamina.low, truth);
    EXPECT_GE(c.stamina.high, truth);
    // The pushes shown lowered it, by the push less its noise bound (at most 0.1 / 0.9 of the
    // speed) each cycle.
    EXPECT_LT(c.stamina.high, 8000.0 - 40 * 20.0);
    EXPECT_NEAR(c.stamina_estimate, truth, 0.03 * 8000.0);
    // Nothing shows a dash's cost from above: legs that push against each other spend 100
    // a cycle unseen.
    EXPECT_LE(c.stamina.low, 8000.0 - 40 * (100.0 - 45.0));
}

TEST_F(ConditionModelTest, SubstitutionAndKickOffRecoverAndAMissedViewWidens) {
    M_world.updatePlayMode(mode("kick_off_l", {0, 0}), {0, 0});
    view(0, 0.0, 0.0);
    M_world.updatePlayMode(mode("play_on", {1, 0}), {1, 0});
    sprint(1, 60);
    ASSERT_LT(two().stamina.high, 7000.0);

    // A missed view: the step it hid may have cost anything, the next one nothing.
    const double low_before = two().stamina.low;
    view(62, 100.0, 0.0);
    EXPECT_LE(two().stamina.low, low_before - 2 * 100.0 + 2 * 45.0 + 1e-6);

    // The server's substitution recovers everything before the next step.
    M_world.updatePlayMode(mode("kick_in_l", {63, 0}), {63, 0});
    view(63, 100.0, 0.0);
    M_world.setPlayerType(LEFT, 2, 0);
    view(64, 100.0, 0.0);
    EXPECT_DOUBLE_EQ(two().stamina.high, 8000.0);
    EXPECT_GE(two().stamina.low, 8000.0 - 100.0);
    EXPECT_DOUBLE_EQ(two().recovery.low, 1.0);

    // The kick-off of the second half: the view right after may still show the old state.
    M_world.updatePlayMode(mode("play_on", {65, 0}), {65, 0});
    sprint(65, 60);
    M_world.updatePlayMode(mode("half_time", {1000, 0}), {1000, 0});
    M_world.updatePlayMode(mode("before_kick_off", {1000, 0}), {1000, 0});
    M_world.updatePlayMode(mode("kick_off_r", {1000, 0}), {1000, 0});
    view(1000, 0.0, 0.0);
    EXPECT_LT(two().stamina.low, 7000.0);
    view(1001, 0.0, 0.0);
    EXPECT_GE(two().stamina.low, 8000.0 - 2 * 100.0);
    EXPECT_DOUBLE_EQ(two().stamina.high, 8000.0);
}

TEST_F(ConditionModelTest, LowStaminaEventOnceWhenSurelyBelowAndAgainAfterRecovery) {
    M_world.setLowStaminaThreshold(7000.0);
    M_world.updatePlayMode(mode("kick_off_l", {0, 0}), {0, 0});
    view(0, 0.0, 0.0);
    M_world.updatePlayMode(mode("play_on", {1, 0}), {1, 0});
    sprint(1, 80);
    ASSERT_EQ(M_world.lowStaminaEvents().size(), 1u);
    EXPECT_EQ(M_world.lowStaminaEvents()[0].unum, 2);
    EXPECT_LT(M_world.lowStaminaEvents()[0].stamina_high, 7000.0);
    M_world.clearLowStaminaEvents();
    M_world.setPlayerType(LEFT, 2, 0);
    view(81, 100.0, 0.0);
    sprint(82, 80);
    EXPECT_EQ(M_world.lowStaminaEvents().size(), 1u);
}

TEST_F(ConditionModelTest, AnOpponentUnderAnalysisHasNoCondition) {
    view(0, 0.0, 0.0);
    M_world.setPlayerType(RIGHT, 2, -1);
    test::View v;
    v.cycle = 1;
    test::ViewPlayer p;
    p.side = RIGHT;
    p.unum = 2;
    v.players.push_back(p);
    M_sensor.parse(test::seeGlobalText(v), 19.0, {1, 0});
    test::OutputCapture quiet(test::Captured::BOTH);
    M_world.updateAfterView(M_sensor, {1, 0});
    EXPECT_FALSE(M_world.condition(RIGHT, 2).known);
    EXPECT_TRUE(M_world.condition(LEFT, 2).known);
    EXPECT_FALSE(M_world.condition(NEUTRAL, 2).known);
    EXPECT_FALSE(M_world.condition(LEFT, 12).known);
}

// The server's own step of a player dashing `power` straight ahead each cycle from full
// condition, for the truth the tests hold the model to.
StaminaState truthAfter(const PlayerType& t, double power, int steps) {
    StaminaState s{8000.0, t.effort_max(), 1.0, 130600.0};
    for (int i = 0; i < steps; ++i) {
        condition::stepStamina(ServerParam::instance(), t.stamina_inc_max(), t.effort_min(),
                               t.effort_max(), power, s);
    }
    return s;
}

// An opponent is under analysis while two types explain its steps: half-power dashes suit
// both. Its condition is unknown then; once a full-power push leaves one type, the views of
// the whole stretch are stepped again with it, from the kick-off's recovery on.
TEST_F(ConditionModelTest, AnOpponentsStepsUnderAnalysisCountOnceItsTypeIsFound) {
    // Two types alike but for the push a unit of stamina gives (so the longest push) and the
    // stamina regained: a strong one and a weak one.
    M_defaults.restore();
    test::receiveServerParams();
    serverNineteen();
    test::setPlayerTypes(2);
    test::setPlayerParam("allow_mult_default_type", "1");  // no kick-off assignment to weigh
    const ServerParam& sp = ServerParam::instance();
    const PlayerType strong(sp, 0, 1.05, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.1, 50.0, 1.0, 0.6);
    const PlayerType weak(sp, 1, 1.05, 40.0, 0.4, 5.0, 0.0036, 0.3, 0.7, 0.1, 50.0, 1.0, 0.6);
    ASSERT_TRUE(PlayerTypeSet::instance().insert(strong));
    ASSERT_TRUE(PlayerTypeSet::instance().insert(weak));
    M_world.setPlayerType(RIGHT, 2, -1);
    M_world.updatePlayMode(mode("kick_off_l", {0, 0}), {0, 0});
    // Every player in view (the analyzer weighs only steps where it sees all), the others
    // standing far apart; right 2 runs along y = 20.
    std::vector<test::ViewPlayer> all;
    for (const Side side : {LEFT, RIGHT}) {
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            test::ViewPlayer q;
            q.side = side;
            q.unum = unum;
            q.x = (side == LEFT ? -5.0 : 5.0) * unum;
            q.y = -20.0;
            all.push_back(q);
        }
    }
    test::ViewPlayer& p = all[TEAM_SIZE + 1];
    p.x = -40.0;
    p.y = 20.0;
    view(0, all);
    M_world.updatePlayMode(mode("play_on", {1, 0}), {1, 0});
    // Thirty dashes of 50 straight ahead (push 0.3, within the weak type's reach of 0.36: a
    // dash of 83 for it), then one of 100 (push 0.6: the strong type alone).
    double v = 0.0;
    for (int i = 1; i <= 31; ++i) {
        const double u = v + (i <= 30 ? 0.3 : 0.6);
        v = 0.4 * u;
        p.x += u;
        p.vx = v;
        view(i, all);
        if (i < 31) {
            EXPECT_FALSE(M_world.condition(RIGHT, 2).known) << "cycle " << i;
        }
    }
    const PlayerCondition& c = M_world.condition(RIGHT, 2);
    ASSERT_EQ(M_world.belief(RIGHT, 2).kind, TypeBelief::DETERMINED);
    ASSERT_TRUE(c.known);
    StaminaState truth = truthAfter(strong, 50.0, 30);
    condition::stepStamina(sp, strong.stamina_inc_max(), strong.effort_min(), strong.effort_max(),
                           100.0, truth);
    EXPECT_LE(c.stamina.low, truth.stamina);
    EXPECT_GE(c.stamina.high, truth.stamina);
    // Thirty-one dashes counted as the strong type's: not the full stamina that no dash would
    // leave (8000), nor the weak type's dearer dashes (about 4600).
    EXPECT_NEAR(c.stamina_estimate, truth.stamina, 30.0);
}

// Without the model nothing is held, and turning it on again starts afresh.
TEST_F(ConditionModelTest, TurnedOffTheModelHoldsNothing) {
    M_world.setConditionModel(false);
    M_world.updatePlayMode(mode("kick_off_l", {0, 0}), {0, 0});
    view(0, 0.0, 0.0);
    M_world.updatePlayMode(mode("play_on", {1, 0}), {1, 0});
    sprint(1, 10);
    EXPECT_FALSE(two().known);
    M_world.setConditionModel(true);
    sprint(11, 2);
    EXPECT_TRUE(two().known);
    // Joined in play: the interval spans what ten unseen cycles may have left.
    EXPECT_LT(two().stamina.low, 8000.0 - 10 * 55.0);
}

}  // namespace
}  // namespace zelk
