/*
 * Simulates a full match for the practice server from one seed. Construction generates the player
 * types, gives the coach's opponents a shuffled set of non-default types and lines both teams up
 * for the left side's kick-off. Each step dispatches on the situation's mode. Stopped modes wait
 * out their steps; otherwise TeamPlay decides actions and the physics moves players and ball. The
 * referee then handles touches, the ball leaving the field, goals, half time and time over. The
 * calls of a step collect in M_announcements, and makeFrame copies them with the state into the
 * Frame the session sends.
 */
#include "simulator.h"

#include <algorithm>
#include <cmath>

namespace practice {

namespace {

// The pitch half-length and half-width, goal-area depth and goal-area half-width used by the
// referee's restarts.
constexpr double HALF_LENGTH = 52.5;
constexpr double HALF_WIDTH = 34.0;
constexpr double GOAL_AREA_LENGTH = 5.5;
constexpr double GOAL_AREA_HALF_WIDTH = 9.16;

// Each purpose draws from its own Rng stream of the seed, so draws for one purpose leave the
// others' sequences unchanged.
enum Stream : std::uint64_t { TYPES = 1, OPPONENT_TYPES = 2, MOTION = 3, PLAY = 4 };

char otherSide(char side) { return side == 'l' ? 'r' : 'l'; }

std::vector<PlayerTypeSpec> makeTypes(const SimulatorConfig& config) {
    Rng rng(config.seed, TYPES);
    return generatePlayerTypes(config.server, config.player, rng);
}

}  // namespace

Simulator::Simulator(const SimulatorConfig& config)
    : M_config(config),
      M_types(makeTypes(config)),
      M_physics(config.server, M_types, config.noise),
      M_play(M_physics),
      M_motion_rng(config.seed, MOTION),
      M_play_rng(config.seed, PLAY) {
    for (char side : {'l', 'r'}) {
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            SimPlayer p;
            p.side = side;
            p.unum = unum;
            p.goalie = unum == 1;
            M_players.push_back(p);
        }
    }
    // The coach's opponents field heterogeneous types (the goalie keeps the default type), no
    // type more often than pt_max allows.
    const int type_count = static_cast<int>(M_types.size());
    // pt_max is at least 1 however the parameter reads.
    const int pt_max = std::max(1, config.player.integer("pt_max", 1));
    std::vector<int> pool;
    // Type 0 stays out of the pool. With 5 types and pt_max 2 the pool is 1,1,2,2,3,3,4,4 before
    // the shuffle.
    for (int t = 1; t < type_count; ++t) {
        for (int k = 0; k < pt_max; ++k) {
            pool.push_back(t);
        }
    }
    Rng rng(config.seed, OPPONENT_TYPES);
    // Fisher–Yates shuffle: each slot from the back swaps with a uniformly drawn earlier or equal
    // slot.
    for (size_t i = pool.size(); i > 1; --i) {
        std::swap(pool[i - 1], pool[rng.integer(0, static_cast<int>(i) - 1)]);
    }
    const char opponent = otherSide(config.coach_side);
    // Numbers from 2 up take types from the shuffled pool's back; when the pool runs out, the rest
    // keep their initial type.
    for (int unum = 2; unum <= TEAM_SIZE && !pool.empty(); ++unum) {
        find(opponent, unum)->type = pool.back();
        pool.pop_back();
    }
    // Physics values are refreshed after all types are set, since they depend on the type.
    for (SimPlayer& p : M_players) {
        M_physics.refresh(&p);
    }
    placeForKickOff('l');
}

std::string Simulator::teamName(char side) const {
    return side == 'l' ? M_config.left_name : M_config.right_name;
}

void Simulator::coachJoined(char side, const std::string& team_name) {
    (side == 'l' ? M_config.left_name : M_config.right_name) = team_name;
}

SimPlayer* Simulator::find(char side, int unum) {
    for (SimPlayer& p : M_players) {
        if (p.side == side && p.unum == unum) {
            return &p;
        }
    }
    return nullptr;
}

// Shares the lookup of the non-const overload; the const_cast does not modify anything here.
const SimPlayer* Simulator::find(char side, int unum) const {
    return const_cast<Simulator*>(this)->find(side, unum);
}

int Simulator::trueType(char side, int unum) const {
    const SimPlayer* p = find(side, unum);
    return p ? p->type : -1;
}

void Simulator::setType(char side, int unum, int type) {
    SimPlayer* p = find(side, unum);
    // An unknown player or a type outside the generated list is ignored without notice.
    if (p && type >= 0 && type < static_cast<int>(M_types.size())) {
        p->type = type;
        M_physics.refresh(p);
    }
}

void Simulator::placeForKickOff(char kicking_side) {
    for (SimPlayer& p : M_players) {
        const double sign = p.side == 'l' ? 1.0 : -1.0;
        // The number 10 of the kicking side takes the kick-off position; the right side uses the
        // mirrored positions.
        const bool taker = p.side == kicking_side && p.unum == 10;
        p.pos = TeamPlay::kickOffPosition(p.unum, taker) * sign;
        p.vel = Vec2();
        // Left players face angle 0 and right players -180, each toward the other's half.
        p.body = p.side == 'l' ? 0.0 : -180.0;
        p.neck = 0.0;
        p.point_cycles = 0;
    }
    M_ball = Ball();
    M_next_kick_off = kicking_side;
}

void Simulator::setMode(Mode mode, char side, const std::string& text) {
    M_situation.mode = mode;
    M_situation.side = side;
    M_situation.mode_steps = 0;
    M_mode_text = text;
    // Every call adds a call to this step's announcements, so two calls in one step yield two
    // announcements in order.
    M_announcements.push_back(text);
}

// Shows the current players and types at cycle 0 with no calls, whatever the simulation has
// reached.
Frame Simulator::kickOffFrame() const {
    Frame f = makeFrame();
    f.cycle = 0;
    f.play_mode = "before_kick_off";
    f.announcements.clear();
    return f;
}

Frame Simulator::makeFrame() const {
    Frame f;
    f.cycle = M_cycle;
    f.announcements = M_announcements;
    f.early_announcements = M_early_announcements;
    f.play_mode = M_mode_text;
    f.score_l = M_score_l;
    f.score_r = M_score_r;
    f.ball_pos = M_ball.pos;
    f.ball_vel = M_ball.vel;
    for (const SimPlayer& p : M_players) {
        PlayerView v;
        v.side = p.side;
        v.unum = p.unum;
        v.goalie = p.goalie;
        v.type = p.type;
        v.pos = p.pos;
        v.vel = p.vel;
        v.body = p.body;
        v.neck = p.neck;
        v.pointing = p.point_cycles > 0;
        v.kicked = p.kicked;
        v.point_dir = p.point_dir;
        f.players.push_back(v);
    }
    return f;
}

bool Simulator::step(Frame* out) {
    // After the step that handles TIME_OVER, every further step returns false without touching
    // out.
    if (M_over) {
        return false;
    }
    // Announcements and kick flags are per step, so a frame shows only what happened in it.
    M_announcements.clear();
    M_early_announcements = 0;
    for (SimPlayer& p : M_players) {
        p.kicked = false;
    }
    switch (M_situation.mode) {
        // The first kick-off is called without any motion, and the cycle stays at 0.
        case Mode::BEFORE_KICK_OFF:
            // The first kick-off is at cycle 0; the clock starts with the next step.
            setMode(Mode::KICK_OFF, 'l', "kick_off_l");
            break;
        case Mode::AFTER_GOAL:
        case Mode::HALF_TIME:
            stepStopped();
            break;
        case Mode::TIME_OVER:
            M_over = true;
            return false;
        default: {
            const std::vector<Action> actions =
                M_play.decide(M_players, M_ball, M_situation, M_play_rng);
            const std::vector<int> kickers = M_physics.step(
                M_players, actions, M_ball, M_motion_rng, M_situation.mode == Mode::PLAY_ON);
            // The cycle advances only in this branch and at the end of a stop after a goal.
            ++M_cycle;
            ++M_situation.mode_steps;
            refereeAfterStep(kickers);
            break;
        }
    }
    *out = makeFrame();
    return true;
}

void Simulator::stepStopped() {
    const bool half_time = M_situation.mode == Mode::HALF_TIME;
    const int wait = half_time ? M_config.half_time_steps : M_config.after_goal_steps;
    // The first stopped step of half time lines the teams up and calls before_kick_off; the clock
    // then stands for half_time_steps steps.
    if (half_time && M_stopped_steps == 0) {
        // As after a real half time, the teams line up and the clock stands before the second
        // kick-off.
        placeForKickOff(M_next_kick_off);
        for (SimPlayer& p : M_players) {
            M_physics.refresh(&p);
        }
        M_announcements.push_back("before_kick_off");
        M_mode_text = "before_kick_off";
    }
    if (M_stopped_steps < wait) {
        ++M_stopped_steps;
        return;
    }
    placeForKickOff(M_next_kick_off);
    setMode(Mode::KICK_OFF, M_next_kick_off, std::string("kick_off_") + M_next_kick_off);
    // After half time the clock stood in before_kick_off, from which the kick-off is taken at
    // the same cycle. After a goal the kick-off restarts the clock: it is told at the standing
    // cycle, and this frame is the next one.
    if (!half_time) {
        ++M_cycle;
        // After a goal the kick-off call is early. A goal at cycle 500 keeps frames at 500 during
        // the wait; the kick-off frame is 501, with the call heard at 500.
        M_early_announcements = 1;
    }
}

void Simulator::refereeAfterStep(const std::vector<int>& kickers) {
    // The last kicker listed decides which side touched last, and that side is used for kick-ins
    // and corners.
    for (int i : kickers) {
        M_last_touch = M_players[i].side;
    }
    // After a set play, play_on begins on the first step in which any player kicked.
    const bool set_play = M_situation.mode != Mode::PLAY_ON;
    if (set_play && !kickers.empty()) {
        // The kick put the ball in play when it was taken, before this step.
        setMode(Mode::PLAY_ON, 'l', "play_on");
        M_early_announcements = 1;
    } else if (set_play &&
               M_situation.mode_steps > M_config.server.integer("drop_ball_time", 100)) {
        // The referee drops the ball and play goes on at once.
        setMode(Mode::PLAY_ON, 'l', "drop_ball");
        setMode(Mode::PLAY_ON, 'l', "play_on");
    }

    // The ball is out only when its centre is beyond a line by more than its size.
    const double ball_size = M_physics.ballSize();
    const Vec2 b = M_ball.pos;
    if (std::fabs(b.x) > HALF_LENGTH + ball_size) {
        // After a goal, the half-time and time-over checks wait for the next step that reaches
        // them.
        if (ballOverGoalLine()) {
            return;
        }
    } else if (std::fabs(b.y) > HALF_WIDTH + ball_size) {
        // The side that did not touch last takes the kick-in, with the ball stopped on the
        // touchline.
        const char taker = otherSide(M_last_touch);
        M_ball.pos = Vec2(b.x, b.y > 0.0 ? HALF_WIDTH : -HALF_WIDTH);
        M_ball.vel = Vec2();
        setMode(Mode::KICK_IN, taker, std::string("kick_in_") + taker);
    }

    // Half time is called once, when the cycle first reaches half_cycles, and the right side kicks
    // off the second half.
    if (!M_second_half && M_cycle >= M_config.half_cycles) {
        M_second_half = true;
        setMode(Mode::HALF_TIME, 'l', "half_time");
        M_stopped_steps = 0;
        M_next_kick_off = 'r';
    } else if (M_cycle >= 2L * M_config.half_cycles) {
        setMode(Mode::TIME_OVER, 'l', "time_over");
    }
}

bool Simulator::ballOverGoalLine() {
    const Vec2 b = M_ball.pos;
    // The ball past x > 0 has crossed the right goal line, which the left side attacks.
    const char attacker = b.x > 0.0 ? 'l' : 'r';
    const char defender = otherSide(attacker);
    const double sign = b.x > 0.0 ? 1.0 : -1.0;
    const double ysign = b.y >= 0.0 ? 1.0 : -1.0;
    M_ball.vel = Vec2();
    // A goal when |y| is under half the goal width: 7.01 with the default 14.02.
    if (std::fabs(b.y) < M_config.server.real("goal_width", 14.02) * 0.5) {
        int& score = attacker == 'l' ? M_score_l : M_score_r;
        ++score;
        // The call carries the new score, e.g. "goal_l_3" for the left side's third goal.
        setMode(Mode::AFTER_GOAL, attacker,
                std::string("goal_") + attacker + "_" + std::to_string(score));
        M_stopped_steps = 0;
        M_next_kick_off = defender;
        return true;
    }
    if (M_last_touch == defender) {
        const double margin = M_config.server.real("ckick_margin", 1.0);
        // A defender's touch gives a corner near the corner flag; with the default margin of 1 the
        // ball goes to (±51.5, ±33).
        M_ball.pos = Vec2(sign * (HALF_LENGTH - margin), ysign * (HALF_WIDTH - margin));
        setMode(Mode::CORNER_KICK, attacker, std::string("corner_kick_") + attacker);
    } else {
        // Otherwise a goal kick from the goal-area corner at (±47, ±9.16), on the side where the
        // ball left.
        M_ball.pos = Vec2(sign * (HALF_LENGTH - GOAL_AREA_LENGTH), ysign * GOAL_AREA_HALF_WIDTH);
        setMode(Mode::GOAL_KICK, defender, std::string("goal_kick_") + defender);
    }
    // Only a goal returns true; corners and goal kicks let the time checks run in the same step.
    return false;
}

}  // namespace practice
