#include "zelk/coach_agent/condition_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zelk/coach_agent/global_world_model.h"
#include "zelk/coach_agent/internal/condition_step.h"
#include "zelk/coach_agent/internal/step_physics.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/angle_deg.h"

namespace zelk {
namespace condition {

namespace {

using step_physics::FLOAT_SLACK;
using step_physics::PUSH_PRINT_SLACK;
using step_physics::TYPE_PRINT_SLACK;

constexpr double INF = std::numeric_limits<double>::infinity();

// Player::updateStamina's recovery step: non-decreasing in the recovery.
double recoveryAfter(const ServerParam& sp, double stamina, double recovery) {
    if (stamina <= sp.recover_dec_thr() * sp.stamina_max()) {
        if (recovery > sp.recover_min()) recovery -= sp.recover_dec();
        if (recovery < sp.recover_min()) recovery = sp.recover_min();
    }
    return recovery;
}

// Player::updateStamina's effort step: non-decreasing in the effort and in both bounds.
double effortAfter(const ServerParam& sp, double stamina, double effort, double effort_min,
                   double effort_max) {
    if (stamina <= sp.effort_dec_thr() * sp.stamina_max()) {
        if (effort > effort_min) effort -= sp.effort_dec();
        if (effort < effort_min) effort = effort_min;
    }
    if (stamina >= sp.effort_inc_thr() * sp.stamina_max()) {
        if (effort < effort_max) {
            effort += sp.effort_inc();
            if (effort > effort_max) effort = effort_max;
        }
    }
    return effort;
}

// What updateStamina adds: non-decreasing in the stamina after the dash (through the cap at
// stamina_max), the recovery, stamina_inc_max and the capacity.
double staminaAfter(const ServerParam& sp, double stamina, double recovery, double inc_max,
                    double capacity) {
    double inc = std::min(recovery * inc_max, sp.stamina_max() - stamina);
    if (sp.stamina_capacity() >= 0.0 && inc > capacity) inc = capacity;
    return std::min(stamina + inc, sp.stamina_max());
}

// The capacity left: non-decreasing in the capacity and the stamina, non-increasing in the
// recovery and stamina_inc_max.
double capacityAfter(const ServerParam& sp, double stamina, double recovery, double inc_max,
                     double capacity) {
    if (sp.stamina_capacity() < 0.0) return capacity;
    double inc = std::min(recovery * inc_max, sp.stamina_max() - stamina);
    if (inc > capacity) inc = capacity;
    return std::max(0.0, capacity - inc);
}

// Stamina values after the dash at which the threshold tests of updateStamina may differ:
// both ends and each side of every threshold that falls inside.
int testPoints(const ServerParam& sp, double low, double high, double* points) {
    int n = 0;
    points[n++] = low;
    points[n++] = high;
    for (const double share : {sp.recover_dec_thr(), sp.effort_dec_thr(), sp.effort_inc_thr()}) {
        const double thr = share * sp.stamina_max();
        for (const double p : {thr, std::nextafter(thr, INF), std::nextafter(thr, -INF)}) {
            if (low <= p && p <= high) points[n++] = p;
        }
    }
    return n;
}

}  // namespace

TypeStamina typeStamina(const PlayerType& t) {
    TypeStamina s;
    s.known = true;
    s.inc = t.stamina_inc_max();
    s.effort_min = t.effort_min();
    s.effort_max = t.effort_max();
    s.decay = t.player_decay();
    s.dash_power_rate = t.dash_power_rate();
    s.speed_max = t.player_speed_max();
    const auto widen = [](double v, double& low, double& high) {
        low = v - std::fabs(v) * TYPE_PRINT_SLACK;
        high = v + std::fabs(v) * TYPE_PRINT_SLACK;
    };
    widen(s.inc, s.inc_low, s.inc_high);
    widen(s.effort_min, s.effort_min_low, s.effort_min_high);
    widen(s.effort_max, s.effort_max_low, s.effort_max_high);
    return s;
}

// Any type of the set: the bounds over all of them, the default type for the rest.
TypeStamina anyType(const ServerParam& sp) {
    const PlayerType fallback(sp);
    const PlayerTypeSet& set = PlayerTypeSet::instance();
    const PlayerType* def = nullptr;
    for (const auto& entry : set) {
        if (entry.first == 0) def = &entry.second;
    }
    TypeStamina s = typeStamina(def ? *def : fallback);
    s.known = false;
    for (const auto& entry : set) {
        const TypeStamina t = typeStamina(entry.second);
        s.inc_low = std::min(s.inc_low, t.inc_low);
        s.inc_high = std::max(s.inc_high, t.inc_high);
        s.effort_min_low = std::min(s.effort_min_low, t.effort_min_low);
        s.effort_min_high = std::max(s.effort_min_high, t.effort_min_high);
        s.effort_max_low = std::min(s.effort_max_low, t.effort_max_low);
        s.effort_max_high = std::max(s.effort_max_high, t.effort_max_high);
    }
    // A type the set lacks may be anything: its effort between the server's bounds.
    s.effort_min_low = std::min(s.effort_min_low, 0.0);
    s.effort_max_high = std::max(s.effort_max_high, std::max(1.0, sp.effort_init()));
    return s;
}

void stepStamina(const ServerParam& sp, double stamina_inc_max, double effort_min,
                 double effort_max, double cost, StaminaState& state) {
    const double s = std::max(0.0, state.stamina - cost);
    state.recovery = recoveryAfter(sp, s, state.recovery);
    state.effort = effortAfter(sp, s, state.effort, effort_min, effort_max);
    const double after = staminaAfter(sp, s, state.recovery, stamina_inc_max, state.capacity);
    state.capacity = capacityAfter(sp, s, state.recovery, stamina_inc_max, state.capacity);
    state.stamina = after;
}

// The interval form of one step: any dash cost in [cost_low, cost_high]. Every function of
// the step is monotone in each input within a region of equal threshold tests, so the ends
// of each region bound it.
void stepRange(const ServerParam& sp, const TypeStamina& t, double cost_low, double cost_high,
               StaminaState& low, StaminaState& high) {
    const double s_low = std::max(0.0, low.stamina - cost_high);
    const double s_high = std::max(0.0, high.stamina - cost_low);
    double points[11];
    const int n = testPoints(sp, s_low, s_high, points);
    double r_low = INF, r_high = -INF, e_low = INF, e_high = -INF;
    for (int i = 0; i < n; ++i) {
        r_low = std::min(r_low, recoveryAfter(sp, points[i], low.recovery));
        r_high = std::max(r_high, recoveryAfter(sp, points[i], high.recovery));
        e_low = std::min(
            e_low, effortAfter(sp, points[i], low.effort, t.effort_min_low, t.effort_max_low));
        e_high = std::max(
            e_high, effortAfter(sp, points[i], high.effort, t.effort_min_high, t.effort_max_high));
    }
    StaminaState nl, nh;
    nl.recovery = r_low;
    nh.recovery = r_high;
    nl.effort = e_low;
    nh.effort = e_high;
    nl.stamina = staminaAfter(sp, s_low, r_low, t.inc_low, low.capacity);
    nh.stamina = staminaAfter(sp, s_high, r_high, t.inc_high, high.capacity);
    nl.capacity = capacityAfter(sp, s_low, r_high, t.inc_high, low.capacity);
    nh.capacity = capacityAfter(sp, s_high, r_low, t.inc_low, high.capacity);
    nl.stamina = std::max(0.0, nl.stamina);
    nh.stamina = std::min(nh.stamina, sp.stamina_max());
    nl.capacity = std::max(0.0, nl.capacity);
    low = nl;
    high = nh;
}

// The server's dash direction rate for a dash at `dir` degrees from the body (leg.cpp).
double dirRate(const ServerParam& sp, double dir) {
    const double a = std::fabs(dir);
    const double rate = a > 90.0
                            ? sp.back_dash_rate() - (sp.back_dash_rate() - sp.side_dash_rate()) *
                                                        (1.0 - (a - 90.0) / 90.0)
                            : sp.side_dash_rate() + (1.0 - sp.side_dash_rate()) * (1.0 - a / 90.0);
    return std::clamp(rate, 0.0, 1.0);
}

// The most stamina one cycle's dash can cost: each leg pays half a forward power and the whole
// of a backward one (Player::applyDashEffect), and the legs may push against each other.
namespace {
long scaledHalf(const ServerParam& sp, double seconds) {
    const double step = sp.slow_down_factor() != 0
                            ? static_cast<double>(sp.simulator_step()) / sp.slow_down_factor()
                            : 0.0;
    const double scaler = step != 0.0 ? 1000.0 / step : 0.0;
    const double cycles = std::floor(seconds * (scaler != 0.0 ? scaler : 1.0) + 0.5);
    return static_cast<long>(std::clamp(cycles, -1e9, 1e9));
}
}  // namespace

long halfTimeCycles(const ServerParam& sp) { return scaledHalf(sp, sp.half_time()); }

long extraHalfTimeCycles(const ServerParam& sp) { return scaledHalf(sp, sp.extra_half_time()); }

double maxDashCost(const ServerParam& sp) {
    const double leg =
        std::max(std::max(0.0, sp.max_dash_power()) * 0.5, std::max(0.0, -sp.min_dash_power()));
    return 2.0 * leg;
}

DashEvidence dashEvidence(const PlayerState& before, const PlayerState& now, double decay,
                          double speed_max, double accel_max, double rand) {
    DashEvidence ev;
    if (!(decay > 0.0) || !before.pos.isValid() || !now.pos.isValid() || rand >= 1.0) return ev;
    // Without a collision or a jump the server moves the player by its velocity and then
    // decays it: v1 = decay * (p1 - p0) but for the printed digits.
    const double dx = now.pos.x - before.pos.x;
    const double dy = now.pos.y - before.pos.y;
    const double decay_err = decay * TYPE_PRINT_SLACK;
    const PlaneVector& e0 = before.pos_rounding;
    const PlaneVector& e1 = now.pos_rounding;
    const PlaneVector& ev1 = now.vel_rounding;
    if (std::fabs(now.vel.x - decay * dx) >
            ev1.x + decay * (e1.x + e0.x) + std::fabs(dx) * decay_err + FLOAT_SLACK ||
        std::fabs(now.vel.y - decay * dy) >
            ev1.y + decay * (e1.y + e0.y) + std::fabs(dy) * decay_err + FLOAT_SLACK) {
        // A bounce: v1 = -0.1 x decay x u, the position moved apart.
        const PlaneVector ub(now.vel.x / (-0.1 * decay), now.vel.y / (-0.1 * decay));
        if (ub.length() <= speed_max * (1.0 + rand) + 0.05) {
            const PlaneVector mb = ub - before.vel;
            ev.bounce_push = mb.length();
            ev.bounce_dir = ev.bounce_push > 0.0
                                ? AngleDeg::wrapTo180(mb.direction().degree() - before.body)
                                : 0.0;
        }
        return ev;
    }
    ev.free = true;
    // u: the velocity before the decay, the capped sum of the old velocity and the push plus
    // the noise (at most rand times its own length).
    const PlaneVector u(now.vel.x / decay, now.vel.y / decay);
    const double u_len = u.length();
    const double u_err = ev1.length() / decay + u_len * 2.0 * TYPE_PRINT_SLACK;
    const PlaneVector& v0 = before.vel;
    const double v0_err = before.vel_rounding.length();
    const PlaneVector m = u - v0;
    ev.push = m.length();
    ev.speed = u_len;
    ev.push_dir = ev.push > 0.0 ? AngleDeg::wrapTo180(m.direction().degree() - before.body) : 0.0;
    const double err = u_err + v0_err + FLOAT_SLACK;
    const double noise = rand * (u_len + u_err) / (1.0 - rand);
    // Capped, the velocity is the sum scaled back to the cap; the push is then still at least
    // the distance from the old velocity to the capped one, as long as the old speed is below
    // the cap (the capped sum lies on the ray beyond it).
    const double cap = speed_max * (1.0 - TYPE_PRINT_SLACK);
    ev.at_cap = (u_len + u_err) / (1.0 - rand) >= cap;
    ev.likely_at_cap = u_len >= speed_max * (1.0 - 0.5 * rand);
    const bool old_below_cap = v0.length() + v0_err <= cap;
    ev.push_low = (!ev.at_cap || old_below_cap) ? std::max(0.0, ev.push - err - noise) : 0.0;
    ev.push_high = ev.push + err + noise;
    if (ev.at_cap || ev.push_high >= accel_max * (1.0 - TYPE_PRINT_SLACK)) ev.push_high = INF;
    return ev;
}

}  // namespace condition

namespace {

using condition::anyType;
using condition::DashEvidence;
using condition::dashEvidence;
using condition::dirRate;
using condition::maxDashCost;
using condition::StaminaState;
using condition::stepRange;
using condition::stepStamina;
using condition::TypeStamina;
using condition::typeStamina;
using step_physics::PUSH_PRINT_SLACK;

// Room for the printed digits of the effort in the push per stamina.
constexpr double EFFORT_SLACK = 1e-5;

StaminaState hullLow(const StaminaState& a, const StaminaState& b) {
    return {std::min(a.stamina, b.stamina), std::min(a.effort, b.effort),
            std::min(a.recovery, b.recovery), std::min(a.capacity, b.capacity)};
}
StaminaState hullHigh(const StaminaState& a, const StaminaState& b) {
    return {std::max(a.stamina, b.stamina), std::max(a.effort, b.effort),
            std::max(a.recovery, b.recovery), std::max(a.capacity, b.capacity)};
}

StaminaState clampInto(const StaminaState& v, const StaminaState& lo, const StaminaState& hi) {
    return {std::clamp(v.stamina, lo.stamina, hi.stamina),
            std::clamp(v.effort, lo.effort, hi.effort),
            std::clamp(v.recovery, lo.recovery, hi.recovery),
            std::clamp(v.capacity, lo.capacity, hi.capacity)};
}

// Steps between two views: one for views that follow each other, otherwise as many as the
// clock shows (every stopped view is one step of the server too).
int stepsBetween(const MatchTime& last, const MatchTime& now) {
    if (last.cycle < 0) return 0;
    if (oneStepAfter(last, now) ||
        (now.cycle == last.cycle && last.stopped > 0 && now.stopped == 0)) {
        return 1;
    }
    if (now.cycle > last.cycle) {
        const long n = (now.cycle - last.cycle) + now.stopped;
        return static_cast<int>(std::min(n, 100000L));
    }
    if (now.cycle == last.cycle && now.stopped > last.stopped) {
        return static_cast<int>(std::min(now.stopped - last.stopped, 100000L));
    }
    return -1;  // back in time: nothing known
}

}  // namespace

struct ConditionModel::Track {
    bool started = false;
    StaminaState low, high, estimate;
    double last_cost = 0.0;  // the estimate's cost of the last step
    bool at_cap = false;
    bool substituted = false;  // recovered before the next step
    bool seen_last = false;    // seen in the last view (prev holds it)
    PlayerState prev;
    bool below = false;  // a LowStaminaEvent was given and the bound stays below
    bool said = false;
    double said_value = 0.0;
    MatchTime said_time;
};

ConditionModel::ConditionModel() : M_tracks(2 * TEAM_SIZE) {}

ConditionModel::~ConditionModel() = default;

const PlayerCondition& ConditionModel::condition(Side side, int unum) const {
    static const PlayerCondition unknown;
    if ((side != LEFT && side != RIGHT) || !isUnum(unum)) return unknown;
    return M_published[side == LEFT ? 0 : 1][unum - 1];
}

ConditionModel::Track& ConditionModel::track(Side side, int unum) {
    return M_tracks[(side == LEFT ? 0 : TEAM_SIZE) + unum - 1];
}

void ConditionModel::substituted(Side side, int unum) {
    if ((side != LEFT && side != RIGHT) || !isUnum(unum)) return;
    track(side, unum).substituted = true;
}

void ConditionModel::playModeChanged(const PlayMode& before, const PlayMode& now,
                                     const MatchTime& time) {
    const ServerParam& sp = ServerParam::instance();
    const long normal_time = condition::halfTimeCycles(sp) * sp.nr_normal_halfs();
    // Stadium::kickOff recovers every player at the kick-off of a normal half.
    if (now.type() == KICK_OFF &&
        (before.type() == BEFORE_KICK_OFF || before.type() == HALF_TIME) &&
        sp.nr_normal_halfs() >= 0 && time.cycle < normal_time) {
        M_recover_all = true;
        M_recover_time = time;
    }
    // Stadium::callHalfTime restores the capacity alone before the first extra half.
    if (now.type() == BEFORE_KICK_OFF && time.cycle > 0 && time.cycle == normal_time) {
        M_restore_capacity = true;
    }
}

void ConditionModel::staminaSaid(Side side, int unum, double stamina, const MatchTime& heard) {
    if ((side != LEFT && side != RIGHT) || !isUnum(unum) || !std::isfinite(stamina)) return;
    Track& t = track(side, unum);
    t.said = true;
    t.said_value = stamina;
    t.said_time = heard;
}

void ConditionModel::afterView(const CoachWorldState& world) {
    const ServerParam& sp = ServerParam::instance();
    const MatchTime now = world.last_see_time();
    const int steps = stepsBetween(M_last_view, now);
    M_last_view = now;
    const TypeStamina any = anyType(sp);
    const bool recover_all = M_recover_all;
    M_recover_all = false;
    const bool restore_capacity = M_restore_capacity;
    M_restore_capacity = false;
    const double cost_max = maxDashCost(sp);

    for (const Side side : {LEFT, RIGHT}) {
        const auto& seen = side == LEFT ? world.left_players() : world.right_players();
        std::array<const PlayerState*, TEAM_SIZE> by_unum{};
        for (const PlayerState* p : seen) {
            if (isUnum(p->unum)) by_unum[p->unum - 1] = p;
        }
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            Track& t = track(side, unum);
            const PlayerState* p = by_unum[unum - 1];
            const bool type_known = world.belief(side, unum).kind != TypeBelief::OPEN;
            const PlayerType* pt = nullptr;
            if (type_known) {
                const auto& types = PlayerTypeSet::instance().playerTypeMap();
                const auto it = types.find(world.playerTypeOf(side, unum));
                if (it != types.end()) pt = &it->second;
            }
            const TypeStamina ts = pt ? typeStamina(*pt) : any;
            const StaminaState full_low{sp.stamina_max(), ts.effort_max_low, 1.0,
                                        sp.stamina_capacity()};
            const StaminaState full_high{sp.stamina_max(), ts.effort_max_high, 1.0,
                                         sp.stamina_capacity()};
            const StaminaState full_est{sp.stamina_max(), ts.effort_max, 1.0,
                                        sp.stamina_capacity()};

            if (!t.started || steps < 0) {
                t.started = true;
                t.seen_last = false;
                if (now.cycle <= 0 && steps >= 0) {
                    // Not past the first kick-off: as the Player constructor leaves them.
                    t.low = t.high = t.estimate =
                        StaminaState{sp.stamina_max(), sp.effort_init(), sp.recover_init(),
                                     sp.stamina_capacity()};
                } else {
                    t.low = StaminaState{0.0, std::min(ts.effort_min_low, sp.effort_init()),
                                         std::min(sp.recover_min(), sp.recover_init()), 0.0};
                    t.high = StaminaState{
                        sp.stamina_max(), std::max(ts.effort_max_high, sp.effort_init()),
                        std::max(1.0, sp.recover_init()), std::max(0.0, sp.stamina_capacity())};
                    t.estimate = full_est;
                }
            } else if (t.substituted) {
                // Player::substitute recovers all; the step below comes after it.
                t.low = full_low;
                t.high = full_high;
                t.estimate = full_est;
                t.last_cost = 0.0;
            }
            t.substituted = false;

            // The kick-off's recovery comes after the step of the first view that follows its
            // announcement (Stadium::kickOff runs after the step): that view may show either.
            StaminaState rec_low = full_low, rec_high = full_high;
            if (recover_all) stepRange(sp, ts, 0.0, cost_max, rec_low, rec_high);

            stepTrack(t, p, world, pt ? &ts : nullptr, ts, steps);

            if (recover_all) {
                t.low = hullLow(t.low, rec_low);
                t.high = hullHigh(t.high, rec_high);
            }
            if (restore_capacity) {
                t.high.capacity = std::max(t.high.capacity, sp.stamina_capacity());
                t.estimate.capacity = sp.stamina_capacity();
            }
            applySaid(t, ts, now, cost_max);
            t.estimate = clampInto(t.estimate, t.low, t.high);
            publish(t, world, side, unum, type_known && pt != nullptr);
            if (recover_all) {
                t.low = hullLow(full_low, rec_low);
                t.high = hullHigh(full_high, rec_high);
                t.estimate = full_est;
                t.last_cost = 0.0;
            }
        }
    }
}

void ConditionModel::applySaid(Track& t, const TypeStamina& ts, const MatchTime& now,
                               double cost_max) {
    if (!t.said || t.said_time.cycle > now.cycle) return;
    t.said = false;
    // Said in the cycle before it was heard or in it: as many steps may separate the value
    // from this view, each costing at most cost_max or giving at most stamina_inc_max.
    const double k = static_cast<double>(now.cycle - t.said_time.cycle) + 1.0;
    const double low = std::max(0.0, t.said_value - 0.5 - k * cost_max);
    const double high = t.said_value + 0.5 + k * ts.inc_high;
    if (high < t.low.stamina || low > t.high.stamina) return;  // contradicts the views: not taken
    t.low.stamina = std::max(t.low.stamina, low);
    t.high.stamina = std::min(t.high.stamina, high);
    t.estimate.stamina = std::clamp(t.said_value, t.low.stamina, t.high.stamina);
}

void ConditionModel::stepTrack(Track& t, const PlayerState* seen, const CoachWorldState& world,
                               const TypeStamina* known, const TypeStamina& ts, int steps) {
    const ServerParam& sp = ServerParam::instance();
    const double cost_max = maxDashCost(sp);
    const bool before_kick_off = world.play_mode().type() == BEFORE_KICK_OFF;
    // Before the kick-off the server turns the players but does not move them: a dash there
    // costs stamina and shows nothing.
    const bool visible = steps == 1 && seen && t.seen_last && known && !before_kick_off;
    int unknown_steps = visible ? 0 : steps;
    for (int i = 0; i < unknown_steps; ++i) {
        stepRange(sp, ts, 0.0, cost_max, t.low, t.high);
        const double cost = before_kick_off ? 0.0 : t.last_cost;
        stepStamina(sp, ts.inc, ts.effort_min, ts.effort_max, cost, t.estimate);
        t.estimate = clampInto(t.estimate, t.low, t.high);
        // Long gaps: the bounds settle long before the loop would end.
        if (i > 400) break;
    }
    if (visible) {
        const double slowness = std::min(
            {1.0, sp.slowness_on_top_for_left_team(), sp.slowness_on_top_for_right_team()});
        const double rand = step_physics::playerRand(sp);
        const DashEvidence ev =
            dashEvidence(t.prev, *seen, known->decay, known->speed_max * slowness,
                         sp.player_accel_max() * slowness, rand);
        double cost_low = 0.0;
        double cost_est = t.last_cost;
        if (ev.free) {
            // The push per unit of stamina is at most effort x dash_power_rate (a forward leg
            // at direction rate 1), larger on the top half by the slowness.
            const double per_stamina = t.high.effort * (1.0 + EFFORT_SLACK) *
                                       known->dash_power_rate * (1.0 + PUSH_PRINT_SLACK) / slowness;
            if (per_stamina > 0.0) cost_low = ev.push_low / per_stamina;
            if (ev.likely_at_cap) {
                cost_est = std::max(0.0, sp.max_dash_power());
            } else if (ev.push <= 0.5 * rand * ev.speed) {
                cost_est = 0.0;  // the noise alone: a turn or nothing
            } else {
                const double per =
                    t.estimate.effort * known->dash_power_rate * dirRate(sp, ev.push_dir);
                cost_est = per > 0.0 ? ev.push / per : cost_max;
            }
            cost_est = std::clamp(cost_est, cost_low, cost_max);
        } else if (ev.bounce_push >= 0.0) {
            const double per =
                t.estimate.effort * known->dash_power_rate * dirRate(sp, ev.bounce_dir);
            cost_est = std::clamp(per > 0.0 ? ev.bounce_push / per : cost_max, 0.0, cost_max);
        }
        t.at_cap = ev.at_cap;
        stepRange(sp, ts, cost_low, cost_max, t.low, t.high);
        stepStamina(sp, ts.inc, ts.effort_min, ts.effort_max, cost_est, t.estimate);
        t.last_cost = cost_est;
    } else if (steps > 0) {
        t.at_cap = false;
    }
    t.estimate = clampInto(t.estimate, t.low, t.high);
    t.seen_last = seen != nullptr;
    if (seen) t.prev = *seen;
}

void ConditionModel::publish(Track& t, const CoachWorldState& world, Side side, int unum,
                             bool known) {
    PlayerCondition& c = M_published[side == LEFT ? 0 : 1][unum - 1];
    c.known = known;
    c.stamina = {t.low.stamina, t.high.stamina};
    c.effort = {t.low.effort, t.high.effort};
    c.recovery = {t.low.recovery, t.high.recovery};
    c.capacity = {t.low.capacity, t.high.capacity};
    c.stamina_estimate = t.estimate.stamina;
    c.effort_estimate = t.estimate.effort;
    c.recovery_estimate = t.estimate.recovery;
    c.capacity_estimate = t.estimate.capacity;
    c.at_speed_cap = t.at_cap;
    if (side != world.our_side() || M_threshold < 0.0) return;
    if (c.stamina.high < M_threshold) {
        if (!t.below) M_events.push_back(LowStaminaEvent{unum, c.stamina.high, world.time()});
        t.below = true;
    } else {
        t.below = false;
    }
}

}  // namespace zelk
