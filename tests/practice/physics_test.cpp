// The practice server's physics: what one step does to players and the ball.
#include "physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "simulator.h"

namespace {

using namespace practice;

// Fixture that draws the player types once per test from seed (11, 1), so every test starts from
// the same types; tests that change a type do it before building their Physics.
class PhysicsStep : public ::testing::Test {
  protected:
    PhysicsStep() {
        Rng rng(11, 1);
        M_types = generatePlayerTypes(defaultServerParams(), defaultPlayerParams(), rng);
    }
    // Sets only type, position, velocity and body angle; every other SimPlayer field keeps its
    // default.
    SimPlayer player(int type, Vec2 pos, Vec2 vel, double body) const {
        SimPlayer p;
        p.type = type;
        p.pos = pos;
        p.vel = vel;
        p.body = body;
        return p;
    }
    static Action act(Action::Kind kind, double power, double angle) {
        Action a;
        a.kind = kind;
        a.power = power;
        a.angle = angle;
        return a;
    }

    std::vector<PlayerTypeSpec> M_types;
};

// Runs both noise models, with 50 turns of 90 from a body of 10 for every type, all at the same
// velocity (0.6, -0.2). The speed is about 0.632, so a type with inertia 5 should turn near 90 /
// 4.16 ≈ 21.6 degrees before noise.
TEST_F(PhysicsStep, TurnKeepsTheVelocityDecayedWithinNoise) {
    const ParamSet sp = defaultServerParams();
    const double rand = sp.real("player_rand", 0.0);
    for (NoiseModel model : {NoiseModel::POLAR, NoiseModel::BOX}) {
        const Physics physics(sp, M_types, model);
        Rng rng(3, 3);
        // These start outside any reachable factor, so the first draw replaces both.
        double least = 2.0;
        double most = 0.0;
        for (const PlayerTypeSpec& t : M_types) {
            for (int draw = 0; draw < 50; ++draw) {
                std::vector<SimPlayer> players{player(t.id, Vec2(0, 0), Vec2(0.6, -0.2), 10.0)};
                // The ball at (30, 0) is far from the player and plays no part in the step.
                Ball ball{Vec2(30, 0), Vec2()};
                physics.step(players, {act(Action::TURN, 90.0, 90.0)}, ball, rng);
                const double speed = Vec2(0.6, -0.2).length();
                // The turn is moment / (1 + inertia × speed), times a factor within 1 ± rand.
                const double factor =
                    (players[0].body - 10.0) / (90.0 / (1.0 + t.inertia_moment * speed));
                EXPECT_LE(std::fabs(factor - 1.0), rand + 1e-12) << "type " << t.id;
                least = std::min(least, factor);
                most = std::max(most, factor);
                // A turn adds noise of at most rand × speed to the velocity, and the step then
                // decays it once; dividing by player_decay undoes that decay. The 1e-12 absorbs
                // rounding.
                const double noise = rand * speed + 1e-12;
                EXPECT_LE(std::fabs(players[0].vel.x / t.player_decay - 0.6), noise)
                    << "type " << t.id;
                EXPECT_LE(std::fabs(players[0].vel.y / t.player_decay + 0.2), noise)
                    << "type " << t.id;
            }
        }
        // The draws must go past half the noise range on both sides, so noise that is absent or
        // one-sided fails here.
        EXPECT_LT(least, 1.0 - rand / 2) << "the turn noise reaches both sides";
        EXPECT_GT(most, 1.0 + rand / 2);
    }
}

TEST_F(PhysicsStep, DashAcceleratesByPowerRateAndEffortUpToTopSpeed) {
    ParamSet sp = defaultServerParams();
    // Without player noise, the velocities below are exact to 1e-9.
    sp.set("player_rand", "0");
    const Physics physics(sp, M_types);
    Rng rng(1, 1);
    for (const PlayerTypeSpec& t : M_types) {
        // Both bodies face 90, so a dash at angle 0 pushes along +y. The second player already
        // moves at 1.0 to force the speed cap.
        std::vector<SimPlayer> players{player(t.id, Vec2(), Vec2(), 90.0),
                                       player(t.id, Vec2(20, 0), Vec2(0, 1.0), 90.0)};
        // Each player is refreshed before the step; the first expectation assumes its effort is
        // effort_max.
        physics.refresh(&players[0]);
        physics.refresh(&players[1]);
        Ball ball{Vec2(30, 0), Vec2()};
        physics.step(players, {act(Action::DASH, 100, 0), act(Action::DASH, 100, 0)}, ball, rng);
        // The acceleration is 100 × dash_power_rate × effort_max, decayed once by player_decay.
        // Nothing moves along x.
        EXPECT_NEAR(100 * t.dash_power_rate * t.effort_max * t.player_decay, players[0].vel.y,
                    1e-9);
        EXPECT_NEAR(0.0, players[0].pos.x, 1e-9);
        // The sped-up velocity is cut to player_speed_max before the decay.
        EXPECT_NEAR(t.player_speed_max * t.player_decay, players[1].vel.y, 1e-9) << "capped";
    }
}

TEST_F(PhysicsStep, KickReachesTheBallOnlyWithinTheKickableArea) {
    ParamSet sp = defaultServerParams();
    sp.set("ball_rand", "0");
    sp.set("player_rand", "0");
    // Zeroing kick_rand on every type, together with the zeroed ball and player noise, makes the
    // kick exact.
    for (PlayerTypeSpec& t : M_types) {
        t.kick_rand = 0.0;
    }
    const Physics physics(sp, M_types);
    Rng rng(1, 1);
    for (const PlayerTypeSpec& t : M_types) {
        const double area = t.kickableArea(physics.ballSize());
        // Offsets of ±0.01 put the ball just inside or just outside the kickable area.
        for (double offset : {-0.01, 0.01}) {
            std::vector<SimPlayer> players{player(t.id, Vec2(), Vec2(), 0.0)};
            Ball ball{Vec2(area + offset, 0), Vec2()};
            // step returns the players that reached the ball; the list is empty when the ball is
            // out of reach.
            const auto kickers = physics.step(players, {act(Action::KICK, 50, 0)}, ball, rng);
            const bool reached = offset < 0;
            EXPECT_EQ(reached, !kickers.empty()) << "type " << t.id << " offset " << offset;
            // The rate falls with the gap between the edges of ball and player, taken as a share
            // of kickable_margin. A gap of the whole margin leaves 75% of kick_power_rate.
            const double rate = t.kick_power_rate *
                                (1.0 - 0.25 * (area + offset - physics.ballSize() - t.player_size) /
                                           t.kickable_margin);
            // A kicked ball keeps its acceleration decayed once by ball_decay. A ball out of reach
            // stays at rest.
            EXPECT_NEAR(reached ? 50 * rate * sp.real("ball_decay", 0) : 0.0, ball.vel.x, 1e-9);
        }
    }
}

TEST_F(PhysicsStep, KickIsCappedAtTheBallAcceleration) {
    ParamSet sp = defaultServerParams();
    sp.set("ball_rand", "0");
    M_types[0].kick_rand = 0.0;
    // Even the weakest rate, 75% of 0.05, gives 100 × 0.0375 = 3.75, which is above the expected
    // cap of 2.7. Only the cap can then set the result.
    M_types[0].kick_power_rate = 0.05;
    const Physics physics(sp, M_types);
    Rng rng(1, 1);
    std::vector<SimPlayer> players{player(0, Vec2(), Vec2(), 0.0)};
    Ball ball{Vec2(0.4, 0), Vec2()};
    physics.step(players, {act(Action::KICK, 100, 0)}, ball, rng);
    // The capped acceleration of 2.7, decayed once by 0.94.
    EXPECT_NEAR(2.7 * 0.94, ball.vel.x, 1e-9);
}

TEST_F(PhysicsStep, CollidingPlayersAreMovedApartAndBounceBack) {
    ParamSet sp = defaultServerParams();
    sp.set("player_rand", "0");
    const Physics physics(sp, M_types);
    Rng rng(1, 1);
    // Each player moves 0.3 toward the other, ending 0.2 apart at 0.3 and 0.5, which is well
    // inside touching distance. Default Actions send no command.
    std::vector<SimPlayer> players{player(0, Vec2(0, 0), Vec2(0.3, 0), 0.0),
                                   player(0, Vec2(0.8, 0), Vec2(-0.3, 0), 180.0)};
    Ball ball{Vec2(30, 0), Vec2()};
    physics.step(players, {Action(), Action()}, ball, rng);
    // The overlap is undone to at least 0.6 apart, but by less than 0.02 more, so the two still
    // count as touching.
    EXPECT_GE(players[0].pos.dist(players[1].pos), 0.6);
    EXPECT_LT(players[0].pos.dist(players[1].pos), 0.62) << "touching, as a coach can tell";
    // Each velocity is reversed and scaled by 0.1, then decayed by 0.4.
    EXPECT_NEAR(-0.1 * 0.3 * 0.4, players[0].vel.x, 1e-9);
    EXPECT_NEAR(0.1 * 0.3 * 0.4, players[1].vel.x, 1e-9);
}

TEST_F(PhysicsStep, BallRunningIntoAPlayerPushesBothApartInPlayButNotInASetPlay) {
    ParamSet sp = defaultServerParams();
    sp.set("ball_rand", "0");
    sp.set("player_rand", "0");
    const Physics physics(sp, M_types);
    Rng rng(1, 1);
    // Touching distance for player and ball: 0.3 plus 0.085.
    const double reach = 0.3 + 0.085;
    const struct {
        bool play_on;
        double ball_x;
        double player_x;
    } cases[] = {
        {true, 0.9 - reach / 2, 0.9 + reach / 2},  // both from the middle, half the reach each
        {false, 0.8, 0.8 + reach},                 // the ball stays, the player makes room
    };
    for (const auto& c : cases) {
        std::vector<SimPlayer> players{player(0, Vec2(1.0, 0), Vec2(), 0.0)};
        // The ball moves 0.8 to x = 0.8, which is 0.2 from the player at 1.0 and so inside the
        // reach of 0.385.
        Ball ball{Vec2(0, 0), Vec2(0.8, 0)};
        // The last argument tells the step whether play is on.
        physics.step(players, {Action()}, ball, rng, c.play_on);
        EXPECT_NEAR(c.ball_x, ball.pos.x, 1e-6) << "play on " << c.play_on;
        EXPECT_NEAR(c.player_x, players[0].pos.x, 1e-6) << "play on " << c.play_on;
        // In both cases the ball's velocity is reversed, scaled by 0.1 and decayed by 0.94.
        EXPECT_NEAR(-0.1 * 0.8 * 0.94, ball.vel.x, 1e-9);
    }
}

// Every type's derived parameters are linear in its drawn ones. For example, a decay of 0.45 gives
// inertia 5 + 0.05 × 25 = 6.25, and an extra_stamina of 60 gives effort_max 1 − 0.04 = 0.96.
TEST(PlayerTypes, DrawnWithinThePlayerParameterRanges) {
    Rng rng(5, 1);
    const auto types = generatePlayerTypes(defaultServerParams(), defaultPlayerParams(), rng);
    ASSERT_EQ(18u, types.size());
    for (const PlayerTypeSpec& t : types) {
        EXPECT_GE(t.player_decay, 0.3 - 1e-12);
        EXPECT_LE(t.player_decay, 0.5 + 1e-12);
        EXPECT_NEAR(5.0 + (t.player_decay - 0.4) * 25.0, t.inertia_moment, 1e-9);
        // For example, a dash_power_rate of 0.007 gives 45 − 6 = 39.
        EXPECT_NEAR(45.0 + (t.dash_power_rate - 0.006) * -6000.0, t.stamina_inc_max, 1e-9);
        EXPECT_NEAR(0.1 + (t.kickable_margin - 0.7), t.kick_rand, 1e-9);
        EXPECT_NEAR(1.0 + (t.extra_stamina - 50.0) * -0.004, t.effort_max, 1e-9);
        EXPECT_GE(t.kickable_margin, 0.6 - 1e-12);
        EXPECT_LE(t.kickable_margin, 0.8 + 1e-12);
    }
}

// A match of 150 cycles a half, so time runs out at cycle 300.
SimulatorConfig shortMatch(std::uint64_t seed) {
    SimulatorConfig c;
    c.seed = seed;
    c.half_cycles = 150;
    return c;
}

// Two simulators with the same seed must agree exactly at every step, and the first mismatch stops
// the test. A third with another seed must differ at least once in 200 steps.
TEST(SimulatedMatch, SameSeedSameMatchOtherSeedOtherMatch) {
    Simulator a(shortMatch(7));
    Simulator b(shortMatch(7));
    Simulator c(shortMatch(8));
    Frame fa;
    Frame fb;
    Frame fc;
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(a.step(&fa));
        ASSERT_TRUE(b.step(&fb));
        ASSERT_TRUE(c.step(&fc));
        ASSERT_EQ(fa.ball_pos.x, fb.ball_pos.x) << "step " << i;
        ASSERT_EQ(fa.players[15].pos.y, fb.players[15].pos.y) << "step " << i;
        differs |= fa.ball_pos.x != fc.ball_pos.x;
    }
    EXPECT_TRUE(differs);
}

// The left team keeps type 0 throughout. On the right, each of types 1 to 4 must appear exactly
// pt_max times, and the goalie is counted under type 0.
TEST(SimulatedMatch, OpponentsGetTypesOfTheirOwnWithinPtMax) {
    for (int pt_max : {1, 2}) {
        SimulatorConfig config = shortMatch(3);
        config.player.set("player_types", "5");
        config.player.set("pt_max", std::to_string(pt_max));
        Simulator sim(config);
        std::map<int, int> uses;
        EXPECT_EQ(0, sim.trueType('r', 1)) << "the goalie keeps the default type";
        for (int unum = 1; unum <= 11; ++unum) {
            EXPECT_EQ(0, sim.trueType('l', unum));
            ++uses[sim.trueType('r', unum)];
        }
        for (int type = 1; type < 5; ++type) {
            EXPECT_EQ(pt_max, uses[type]) << "pt_max " << pt_max;
        }
    }
}

TEST(SimulatedMatch, RunsFromKickOffThroughHalfTimeToTimeOver) {
    Simulator sim(shortMatch(5));
    std::vector<std::string> modes;
    Frame frame;
    long last_cycle = 0;
    int steps = 0;
    while (sim.step(&frame)) {
        // The bound stops a match that never ends from looping forever.
        ASSERT_LT(++steps, 2000);
        ASSERT_GE(frame.cycle, last_cycle);
        // The first frame is skipped, since its cycle may equal the starting value of last_cycle.
        if (frame.cycle == last_cycle && steps > 1) {
            // A kick-off from before_kick_off is taken at the cycle the clock stood at.
            EXPECT_TRUE(frame.play_mode == "before_kick_off" ||
                        frame.play_mode.rfind("goal_", 0) == 0 ||
                        (frame.play_mode.rfind("kick_off_", 0) == 0 &&
                         (modes.empty() || modes.back() == "before_kick_off")))
                << "the clock stands only after a goal and before a kick-off, not in "
                << frame.play_mode;
        }
        last_cycle = frame.cycle;
        if (!frame.announcements.empty()) {
            // A kick that ends a set play, and a kick-off after a goal, are told a cycle early;
            // a dropped ball goes into play at once.
            const std::string& first = frame.announcements.front();
            const bool after_goal = !modes.empty() && modes.back().rfind("goal_", 0) == 0;
            // The bool becomes 0 or 1 to be compared with early_announcements.
            const int early =
                first == "play_on" || (first.rfind("kick_off_", 0) == 0 && after_goal);
            EXPECT_EQ(early, frame.early_announcements) << first << " at " << frame.cycle;
            if (first == "drop_ball") {
                ASSERT_EQ(2u, frame.announcements.size());
                EXPECT_EQ("play_on", frame.announcements[1]);
            }
        }
        // This collects every announced mode in order, so at the next frame modes.back() is the
        // mode then in force.
        modes.insert(modes.end(), frame.announcements.begin(), frame.announcements.end());
    }
    // Time is over at 2 × 150 cycles.
    EXPECT_EQ(300, last_cycle);
    ASSERT_GE(modes.size(), 6u);
    EXPECT_EQ("kick_off_l", modes.front());
    EXPECT_EQ("play_on", modes[1]);
    EXPECT_EQ("time_over", modes.back());
    const auto half_time = std::find(modes.begin(), modes.end(), "half_time");
    ASSERT_NE(modes.end(), half_time);
    // After half time the match waits for the second kick-off.
    EXPECT_EQ("before_kick_off", *(half_time + 1));
    EXPECT_NE(modes.end(), std::find(modes.begin(), modes.end(), "kick_off_r"));
}

}  // namespace
