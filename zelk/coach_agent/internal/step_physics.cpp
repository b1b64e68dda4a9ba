#include "zelk/coach_agent/internal/step_physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/angle_deg.h"

namespace zelk::step_physics {

namespace {

// What the server multiplies a colliding object's velocity with, once a step.
constexpr double COLLISION_FACTOR = -0.1;
// The server's weather adds no wind below this wind_rand.
constexpr double WIND_EPS = 1.0e-10;
// Undoing the decay divides by a printed decay: 1 / (1 - e) stays below 1 + 2e.
constexpr double UNDECAY_PRINT_SLACK = 2.0 * TYPE_PRINT_SLACK;

// Whether a turn (or no body command at all) or a dash of a player with these limits
// produces the step.
bool turnOrDashExplains(const Step& s, const OpponentTypeAnalyzer::TypeLimits& k, double rand,
                        double max_moment) {
    const double change = (s.u - s.v0).length();
    const double change_slack = s.u_err + s.v0_err + FLOAT_SLACK;
    const double speed0 = s.v0_len;

    // Turn: the body turns by moment * (1 + noise) / (1 + inertia * speed), and the
    // velocity only takes the noise, at most rand times the previous speed.
    const double turn_limit = max_moment * (1.0 + rand) / (1.0 + k.inertia_moment * s.v0_len_low);
    if (s.rotation - s.rotation_err <= turn_limit + FLOAT_SLACK &&
        change <= rand * (speed0 + s.v0_err) + change_slack) {
        return true;
    }

    // Dash: legs L and R push with at most leg_reach each; the player gets (L + R) / 2
    // (the accel and speed caps only shorten that change, as long as the previous
    // speed is within the cap) and turns by body . (L - R) / (2 size) * (1 + noise)
    // radians. So |(L + R) / 2|^2 + (size * turn)^2 <= leg_reach^2. The noise is at
    // most rand times the speed before it, which is at most |u| / (1 - rand).
    if (rand >= 1.0) return true;
    const double noise = rand * (s.u_len + s.u_err) / (1.0 - rand);
    const double over_cap = std::max(0.0, speed0 + s.v0_err - k.speed_floor);
    const double push = std::max(0.0, change - change_slack - noise - over_cap);
    const double turn =
        std::max(0.0, s.rotation - s.rotation_err) * AngleDeg::DEG_TO_RAD / (1.0 + rand) * k.size;
    return push * push + turn * turn <= k.leg_reach * k.leg_reach * (1.0 + FLOAT_SLACK);
}

}  // namespace

double playerRand(const ServerParam& sp) {
    double rand = sp.player_rand();
    if (sp.team_actuator_noise()) {
        rand *= std::max({1.0, sp.prand_factor_l(), sp.prand_factor_r()});
    }
    return std::fabs(rand);
}

double maxMoment(const ServerParam& sp) {
    return std::max(std::fabs(sp.maxmoment()), std::fabs(sp.minmoment()));
}

OpponentTypeAnalyzer::TypeLimits typeLimits(const PlayerType& t, const ServerParam& sp) {
    // On the top half the server divides the dash push by the slowness factor and
    // multiplies the speed cap by it.
    const double slowness =
        std::min({1.0, sp.slowness_on_top_for_left_team(), sp.slowness_on_top_for_right_team()});
    const double dash_power =
        std::max(std::fabs(sp.max_dash_power()), std::fabs(sp.min_dash_power()));
    OpponentTypeAnalyzer::TypeLimits k;
    k.exists = true;
    k.kickable_area = t.kickable_area();
    if (!(t.player_decay() > 0.0) || slowness <= 0.0) return k;
    k.known = true;
    k.decay = t.player_decay();
    // Effort starts at effort_init and is kept at most effort_max afterwards.
    const double effort = std::max(t.effort_max(), sp.effort_init());
    k.leg_reach =
        std::fabs(effort * dash_power * t.dash_power_rate()) / slowness * (1.0 + PUSH_PRINT_SLACK);
    k.size = std::fabs(t.player_size()) * (1.0 - TYPE_PRINT_SLACK);
    k.inertia_moment = std::max(0.0, t.inertia_moment()) * (1.0 - TYPE_PRINT_SLACK);
    k.speed_floor = t.player_speed_max() * slowness * (1.0 - TYPE_PRINT_SLACK);
    return k;
}

bool windBlows(const ServerParam& sp) {
    return !sp.wind_none() && (sp.wind_random() || std::fabs(sp.wind_rand()) >= WIND_EPS);
}

Step makeStep(const PlayerState& now, const PlayerTrace& before) {
    Step step;
    step.v0 = before.prev_vel;
    step.v0_len = step.v0.length();
    step.v0_err = before.prev_vel_rounding.length();
    step.v0_len_low = std::max(0.0, step.v0_len - step.v0_err);
    step.v1_err = now.vel_rounding.length();
    step.rotation = std::fabs(AngleDeg::wrapTo180(now.body - before.prev_body));
    step.rotation_err = before.prev_body_rounding + now.body_rounding;
    return step;
}

bool freeStepExplains(const PlayerState& now, const PlayerTrace& before,
                      const OpponentTypeAnalyzer::TypeLimits& k, Step& step, double rand,
                      double max_moment) {
    const PlaneVector& p0 = before.prev_pos;
    const PlaneVector& e0 = before.prev_pos_rounding;
    const PlaneVector& v1 = now.vel;
    const PlaneVector& e1 = now.pos_rounding;
    const PlaneVector& ev1 = now.vel_rounding;
    // Without a collision the server moves the player by its velocity and then
    // decays it: v1 = decay * (p1 - p0), exactly but for the printed digits.
    const double dx = now.pos.x - p0.x;
    const double dy = now.pos.y - p0.y;
    const double decay_err = k.decay * TYPE_PRINT_SLACK;
    const bool related =
        std::fabs(v1.x - k.decay * dx) <=
            ev1.x + k.decay * (e1.x + e0.x) + std::fabs(dx) * decay_err + FLOAT_SLACK &&
        std::fabs(v1.y - k.decay * dy) <=
            ev1.y + k.decay * (e1.y + e0.y) + std::fabs(dy) * decay_err + FLOAT_SLACK;
    if (!related) return false;
    step.u = PlaneVector(v1.x / k.decay, v1.y / k.decay);
    step.u_len = step.u.length();
    step.u_err = step.v1_err / k.decay + step.u_len * UNDECAY_PRINT_SLACK;
    return turnOrDashExplains(step, k, rand, max_moment);
}

bool collisionExplains(const PlayerState& now, const OpponentTypeAnalyzer::TypeLimits& k,
                       Step& step, double rand, double max_moment) {
    // With a collision the decayed velocity was multiplied by -0.1 and the position
    // moved apart: only the velocity tells.
    const PlaneVector& v1 = now.vel;
    const double factor = COLLISION_FACTOR * k.decay;
    step.u = PlaneVector(v1.x / factor, v1.y / factor);
    step.u_len = step.u.length();
    step.u_err = step.v1_err / std::fabs(factor) + step.u_len * UNDECAY_PRINT_SLACK;
    return turnOrDashExplains(step, k, rand, max_moment);
}

bool ballPushed(const BallStep& b, double decay, double rand) {
    if (!(decay > 0.0)) return false;
    const double dx = b.p1.x - b.p0.x;
    const double dy = b.p1.y - b.p0.y;
    if (std::fabs(b.v1.x - decay * dx) >
            b.v1_err.x + decay * (b.p1_err.x + b.p0_err.x) + FLOAT_SLACK ||
        std::fabs(b.v1.y - decay * dy) >
            b.v1_err.y + decay * (b.p1_err.y + b.p0_err.y) + FLOAT_SLACK) {
        return false;
    }
    const PlaneVector u(b.v1.x / decay, b.v1.y / decay);
    const double u_err = b.v1_err.length() / decay;
    const double v0_err = b.v0_err.length();
    const double noise = std::fabs(rand) * (b.v0.length() + v0_err);
    return (u - b.v0).length() > noise + u_err + v0_err + FLOAT_SLACK;
}

bool ballBouncedUnpushed(const BallStep& b, double decay, double rand) {
    const double factor = COLLISION_FACTOR * decay;
    if (factor == 0.0) return true;
    // Unpushed, the velocity before the bounce was the previous one and its noise.
    const PlaneVector u(b.v1.x / factor, b.v1.y / factor);
    const double u_err = b.v1_err.length() / std::fabs(factor);
    const double v0_err = b.v0_err.length();
    const double noise = std::fabs(rand) * (b.v0.length() + v0_err);
    return (u - b.v0).length() <= noise + u_err + v0_err + FLOAT_SLACK;
}

double unmarkedPushReach(const ServerParam& sp, const PlayerParam& pp) {
    constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
    // Player::tackle pushes the ball when (|x| / dist)^e + (|y| / tackle_width)^e < 1,
    // with x and y the ball relative to the body and dist tackle_dist ahead of the body,
    // tackle_back_dist behind it; e is tackle_exponent, or foul_exponent for a foul
    // tackle, which leaves no "t" (the tackler's cycles are set to 0). For a positive e
    // that area lies within |x| < dist, |y| < tackle_width: with the body unknown, within
    // the circle through the box's corners. Other exponents reach without bound.
    if (!(sp.tackle_exponent() > 0.0) || !(sp.foul_exponent() > 0.0)) return UNBOUNDED;
    const double dist = std::max(std::fabs(sp.tackle_dist()), std::fabs(sp.tackle_back_dist()));
    const double tackle = std::hypot(dist, sp.tackle_width());

    // Player::goalieCatch fails within its largest catchable area (when the dice say
    // so, or always in the band the stretch adds) and then punches the ball
    // (Stadium::ballPunched), without a mark. That area is a rectangle
    // catchable_area_l * stretch long and catchable_area_w wide in front of the goalie,
    // turned any way; stretch is the type's catchable_area_l_stretch, 1 for the default
    // type and at most the player parameters' bound for the others.
    const double stretch = std::max(1.0, pp.catchable_area_l_stretch_max());
    const double catch_reach =
        std::hypot(std::fabs(sp.catchable_area_l()) * stretch, sp.catchable_area_w() * 0.5);
    return std::max(tackle, catch_reach) * (1.0 + TYPE_PRINT_SLACK);
}

}  // namespace zelk::step_physics
