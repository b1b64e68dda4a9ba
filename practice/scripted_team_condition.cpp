#include "scripted_team_condition.h"

#include <cmath>

namespace scripted {

namespace {

// Rest below this share of stamina_max (8000 at the server's defaults): the effort falls
// below 2400, the recovery below 2400 too.
constexpr double EXHAUSTED = 700.0;
constexpr double RESTED = 7600.0;
constexpr double FIELD_X = 42.0;
constexpr double FIELD_Y = 26.0;

std::string num(double v) { return formatNumber(v, 2); }

Command dash(double power, double dir) {
    return makeCommand(CommandKind::DASH, "(dash " + num(power) + " " + num(dir) + ")");
}

Command turn(double moment) { return makeCommand(CommandKind::TURN, "(turn " + num(moment) + ")"); }

// Whether `me` is one of the two players of its team nearest to the ball.
bool nearBall(const FullState& w, const FieldPlayer& me) {
    const double mine = dist(me.pos, w.ball);
    int nearer = 0;
    for (const FieldPlayer& p : w.players) {
        if (p.side == me.side && p.unum != me.unum && !p.goalie && dist(p.pos, w.ball) < mine) {
            ++nearer;
        }
    }
    return nearer < 2;
}

}  // namespace

bool parseStaminaStyle(const std::string& name, std::string* out) {
    if (name != "sprint" && name != "paced" && name != "legs" && name != "stamina") {
        return false;
    }
    *out = name;
    return true;
}

StaminaRole staminaRoleOf(const std::string& style, int unum) {
    if (unum == 1) return StaminaRole::NONE;
    if (style == "sprint") return StaminaRole::SPRINT;
    if (style == "paced") return StaminaRole::PACED;
    if (style == "legs") return StaminaRole::LEGS;
    if (style == "stamina") {
        static const StaminaRole roles[] = {StaminaRole::SPRINT, StaminaRole::PACED,
                                            StaminaRole::LEGS, StaminaRole::SPRINT,
                                            StaminaRole::REST};
        return roles[(unum - 2) % 5];
    }
    return StaminaRole::NONE;
}

StaminaScript::StaminaScript(const std::string& style, std::uint64_t seed, int unum)
    : M_role(staminaRoleOf(style, unum)), M_unum(unum), M_rng(seed * 7919 + unum * 104729) {
    nextWaypoint();
}

void StaminaScript::nextWaypoint() {
    M_waypoint = {M_rng.uniform(-FIELD_X, FIELD_X), M_rng.uniform(-FIELD_Y, FIELD_Y)};
}

bool StaminaScript::decide(const FullState* world, const std::string& play_mode, Command* out) {
    if (M_role == StaminaRole::NONE || world == nullptr || play_mode != "play_on") {
        return false;
    }
    const FieldPlayer* me = world->find(M_side, M_unum);
    if (me == nullptr || nearBall(*world, *me)) {
        return false;
    }
    if (dist(me->pos, M_waypoint) < 3.0) {
        nextWaypoint();
    }
    switch (M_role) {
        case StaminaRole::SPRINT:
            if (me->stamina < EXHAUSTED) M_resting = true;
            if (me->stamina > RESTED) M_resting = false;
            *out = M_resting ? Command() : run(*me, 100.0, false);
            return true;
        case StaminaRole::PACED:
            if (--M_segment_left <= 0) {
                static const double powers[] = {45.0, 55.0, 65.0, 75.0, 85.0};
                M_power = powers[M_rng.below(5)];
                static const double dirs[] = {0.0, 0.0, 0.0, 90.0, -90.0, 180.0};
                M_dir = dirs[M_rng.below(6)];
                M_segment_left = 30 + M_rng.below(40);
            }
            if (me->stamina < EXHAUSTED) M_resting = true;
            if (me->stamina > RESTED) M_resting = false;
            *out = M_resting ? Command() : run(*me, M_power, true);
            return true;
        case StaminaRole::LEGS:
            *out = legs(*me);
            return true;
        case StaminaRole::REST:
            // Mostly still; a short jog now and then.
            *out = M_rng.chance(0.05) ? run(*me, 60.0, false) : Command();
            return true;
        case StaminaRole::NONE:
            break;
    }
    return false;
}

// Towards the waypoint: a turn when the body points more than 15 degrees off, else a dash
// (with `allow_side`, in the segment's direction from the body, the body turned to match).
Command StaminaScript::run(const FieldPlayer& me, double power, bool allow_side) {
    const double dir = allow_side ? M_dir : 0.0;
    const double want = normDeg(degOf(sub(M_waypoint, me.pos)) - dir);
    const double off = normDeg(want - me.body);
    if (std::fabs(off) > 15.0) {
        return turn(std::round(off * (1.0 + 5.0 * length(me.vel))));
    }
    return dash(power, dir);
}

// Unequal legs: the stronger leg on the side away from the waypoint turns the body towards
// it; a quarter of the time the legs point different ways.
Command StaminaScript::legs(const FieldPlayer& me) {
    const double off = normDeg(degOf(sub(M_waypoint, me.pos)) - me.body);
    double strong = std::round(M_rng.uniform(70.0, 100.0));
    double weak = std::round(M_rng.uniform(10.0, 60.0));
    double dl = 0.0;
    double dr = 0.0;
    if (M_rng.chance(0.25)) {
        dl = std::round(M_rng.uniform(-60.0, 60.0));
        dr = std::round(M_rng.uniform(-60.0, 60.0));
    }
    if (std::fabs(off) > 100.0) {
        return turn(std::round(off * (1.0 + 5.0 * length(me.vel))));
    }
    // The left leg pushing harder turns the body towards larger angles (Player::applyDashEffect:
    // omega = (left - right) / (2 size)).
    const bool left_strong = off > 0.0;
    const double pl = left_strong ? strong : weak;
    const double pr = left_strong ? weak : strong;
    return makeCommand(CommandKind::LEG_DASH, "(dash (l " + num(pl) + " " + num(dl) + ") (r " +
                                                  num(pr) + " " + num(dr) + "))");
}

}  // namespace scripted
