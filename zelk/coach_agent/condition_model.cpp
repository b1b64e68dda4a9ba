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
    s.extra_high = t.extra_stamina() + std::fabs(t.extra_stamina()) * TYPE_PRINT_SLACK;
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
        s.extra_high = std::max(s.extra_high, t.extra_high);
    }
    // A type the set lacks may have any extra stamina.
    s.extra_high = INF;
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

// The interval form of one step: any dash cost in [cost_low, cost_high]. The recovery and the
// effort after the step do not fall as the stamina after the dash rises (their thresholds only
// take away below and add above), nor as they or the type's bounds rise; the stamina and the
// capacity are monotone in each input too: the ends of the intervals bound every outcome.
void stepRange(const ServerParam& sp, const TypeStamina& t, double cost_low, double cost_high,
               StaminaState& low, StaminaState& high) {
    const double s_low = std::max(0.0, low.stamina - cost_high);
    const double s_high = std::max(0.0, high.stamina - cost_low);
    StaminaState nl, nh;
    nl.recovery = recoveryAfter(sp, s_low, low.recovery);
    nh.recovery = recoveryAfter(sp, s_high, high.recovery);
    nl.effort = effortAfter(sp, s_low, low.effort, t.effort_min_low, t.effort_max_low);
    nh.effort = effortAfter(sp, s_high, high.effort, t.effort_min_high, t.effort_max_high);
    nl.stamina = staminaAfter(sp, s_low, nl.recovery, t.inc_low, low.capacity);
    nh.stamina = staminaAfter(sp, s_high, nh.recovery, t.inc_high, high.capacity);
    nl.capacity = capacityAfter(sp, s_low, nh.recovery, t.inc_high, low.capacity);
    nh.capacity = capacityAfter(sp, s_high, nl.recovery, t.inc_low, high.capacity);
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

long halfTimeCycles(const ServerParam& sp) {
    return static_cast<long>(sp.cyclesOf(sp.half_time()));
}

long extraHalfTimeCycles(const ServerParam& sp) {
    return static_cast<long>(sp.cyclesOf(sp.extra_half_time()));
}

// The most stamina one cycle's dash can cost: each leg pays half a forward power and the whole
// of a backward one (Player::applyDashEffect), and the legs may push against each other.
double maxDashCost(const ServerParam& sp) {
    const double leg =
        std::max(std::max(0.0, sp.max_dash_power()) * 0.5, std::max(0.0, -sp.min_dash_power()));
    return 2.0 * leg;
}

Seen::Seen(const PlayerState& p)
    : pos(p.pos),
      vel(p.vel),
      pos_rounding(p.pos_rounding),
      vel_rounding(p.vel_rounding),
      body(p.body),
      kicked(p.kicked),
      tackling(p.tackle_count > 0) {}

LikelyDash likelyDash(const ServerParam& sp, double along, double across, double noise,
                      double effort, double dash_power_rate, double slowness) {
    LikelyDash d;
    const double per_ahead = effort * dash_power_rate / slowness;
    if (!(per_ahead > 0.0)) {
        d.cost = maxDashCost(sp);
        d.spread = d.cost;
        return d;
    }
    // The noise moves the push shown by a vector of length uniform up to `noise` in a uniform
    // direction: along any line by noise / sqrt(6) on average (its root mean square).
    const double spread = noise * 0.40824829046386302;  // noise / sqrt(6)
    // Within the noise of nothing: a dash straight ahead, or none. Measured along the body,
    // a step without a dash averages nothing.
    const double push_square = along * along + across * across;
    if (!(push_square > noise * noise)) {
        d.cost = along / per_ahead;
        d.spread = spread / per_ahead;
        return d;
    }
    d.clear = true;
    // Straight ahead first, then sideways and backwards: the one whose line passes nearest.
    struct Candidate {
        double dir, x, y;
    };
    static constexpr Candidate candidates[] = {
        {0.0, 1.0, 0.0}, {90.0, 0.0, 1.0}, {-90.0, 0.0, -1.0}, {180.0, -1.0, 0.0}};
    double shown = std::sqrt(push_square), best = INF;
    for (const Candidate& c : candidates) {
        const double on = along * c.x + across * c.y;
        const double off = std::fabs(across * c.x - along * c.y);
        if (on > 0.0 && off <= noise && off < best) {
            best = off;
            d.dir = c.dir;
            shown = on;
            if (c.dir == 0.0) break;
        }
    }
    if (best == INF) {
        d.dir = std::atan2(across, along) * 180.0 / M_PI;
        if (sp.dash_angle_step() > 0.0) {
            d.dir = sp.dash_angle_step() * std::round(d.dir / sp.dash_angle_step());
        }
    }
    const double per = per_ahead * dirRate(sp, d.dir);
    d.cost = per > 0.0 ? shown / per : maxDashCost(sp);
    d.spread = per > 0.0 ? spread / per : maxDashCost(sp);
    return d;
}

DashEvidence dashEvidence(const Seen& before, const Seen& now, double decay, double speed_max,
                          double accel_max, double rand) {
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
        // A bounce: v1 = -0.1 x decay x u, the position moved apart. A velocity of exactly
        // nothing after a move is the referee's placing, which tells nothing.
        const PlaneVector ub(now.vel.x / (-0.1 * decay), now.vel.y / (-0.1 * decay));
        if ((now.vel.x != 0.0 || now.vel.y != 0.0) &&
            ub.length() <= speed_max * (1.0 + rand) + 0.05) {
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
    const double err = u_err + v0_err + FLOAT_SLACK;
    const double noise = rand * (u_len + u_err) / (1.0 - rand);
    const double b = before.body * M_PI / 180.0;
    ev.along = m.x * std::cos(b) + m.y * std::sin(b);
    ev.across = m.y * std::cos(b) - m.x * std::sin(b);
    ev.noise = noise + err;
    // Capped, the velocity is the sum scaled back to the cap; the push is then still at least
    // the distance from the old velocity to the capped one, as long as the old speed is below
    // the cap (the capped sum lies on the ray beyond it).
    const double cap = speed_max * (1.0 - TYPE_PRINT_SLACK);
    ev.at_cap = (u_len + u_err) / (1.0 - rand) >= cap;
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
using condition::LikelyDash;
using condition::likelyDash;
using condition::maxDashCost;
using condition::Seen;
using condition::StaminaState;
using condition::stepRange;
using condition::stepStamina;
using condition::TypeStamina;
using condition::typeStamina;
using step_physics::PUSH_PRINT_SLACK;

// Room for the printed digits of the effort in the push per stamina.
constexpr double EFFORT_SLACK = 1e-5;
// The views of a player whose type is not known yet kept to be stepped again once it is: a
// little more than the analyzer takes for nearly every player.
constexpr std::size_t MAX_PENDING = 300;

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

// The share of a spread of `spread` (root mean square) around `value` that lies at or below
// `threshold`: as for an even spread of that width, which is cheap and near enough the normal
// one for weighing a threshold.
double shareBelow(double value, double spread, double threshold) {
    const double half_width = 1.7320508075688772 * spread;  // sqrt(3) x the root mean square
    if (!(half_width > 0.0)) return value <= threshold ? 1.0 : 0.0;
    return std::clamp(0.5 + (threshold - value) / (2.0 * half_width), 0.0, 1.0);
}

// One server step of the estimate, which may be `spread` off (root mean square) and now pays
// `cost`, itself `cost_spread` off. Where the stamina is near a threshold of updateStamina the
// recovery and the effort change by the share of the spread beyond it: a sharp threshold
// would put the whole change on the wrong side whenever the estimate is.
void stepEstimate(const ServerParam& sp, const TypeStamina& ts, double cost, double cost_spread,
                  StaminaState& e, double& spread) {
    spread = std::sqrt(spread * spread + cost_spread * cost_spread);
    const double max = sp.stamina_max();
    const double s = std::max(0.0, e.stamina - cost);
    if (e.recovery > sp.recover_min()) {
        e.recovery -= sp.recover_dec() * shareBelow(s, spread, sp.recover_dec_thr() * max);
        e.recovery = std::max(e.recovery, sp.recover_min());
    }
    if (e.effort > ts.effort_min) {
        e.effort -= sp.effort_dec() * shareBelow(s, spread, sp.effort_dec_thr() * max);
        e.effort = std::max(e.effort, ts.effort_min);
    }
    if (e.effort < ts.effort_max) {
        e.effort += sp.effort_inc() * (1.0 - shareBelow(s, spread, sp.effort_inc_thr() * max));
        e.effort = std::min(e.effort, ts.effort_max);
    }
    double inc = std::min(e.recovery * ts.inc, max - s);
    if (sp.stamina_capacity() >= 0.0) {
        inc = std::min(inc, e.capacity);
        e.capacity = std::max(0.0, e.capacity - inc);
    }
    // Regained up to stamina_max: the truth, below it by about the spread, regained as much
    // and is nearer to it by what the cap took.
    const double over = s + e.recovery * ts.inc - max;
    if (over > 0.0) spread = std::max(0.0, spread - over);
    e.stamina = std::min(max, s + inc);
}

}  // namespace

// What one view brings to every player.
struct ConditionModel::ViewInput {
    MatchTime now;
    int steps = 0;
    bool before_kick_off = false;
    bool recover_all = false;  // the kick-off's recovery came before this view or after it
    bool restore_capacity = false;
};

// One view of a player whose type is not known yet.
struct ConditionModel::Pending {
    ViewInput in;
    bool seen = false;
    Seen state;
    bool substituted = false;
};

// What the views told of one player so far; copied whole to step a stretch again.
struct ConditionModel::TrackState {
    bool started = false;
    StaminaState low, high, estimate;
    double spread = 0.0;     // how far the stamina estimate may be off (root mean square)
    double last_cost = 0.0;  // the estimate's cost of the last step the view showed
    bool at_cap = false;
    bool seen_last = false;  // seen in the last view (prev holds it)
    Seen prev;
    // Runs of dashes straight ahead: the powers the estimate's effort gives them, as shares
    // of max_dash_power, and the stamina it took for them.
    bool ahead_before = false;
    int run_count = 0;
    double run_sum = 0.0, run_square = 0.0, run_cost = 0.0;
};

struct ConditionModel::Track {
    TrackState s;
    Side side = LEFT;
    bool substituted = false;  // recovered before the next step
    // While the type is not known: the state before the first such view and every view since.
    TrackState anchor;
    std::vector<Pending> pending;
    bool overflow = false;  // too many to keep: stepped over every type only
    bool below = false;     // a LowStaminaEvent was given and the bound stays below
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

void ConditionModel::setEnabled(bool on) {
    if (on == M_enabled) return;
    M_enabled = on;
    // Whatever was held is stale once views went by unseen.
    for (auto& team : M_published) team.fill(PlayerCondition());
    for (Track& t : M_tracks) t = Track();
    M_last_view = MatchTime();
    M_events.clear();
    M_recover_all = M_restore_capacity = false;
}

void ConditionModel::afterView(const CoachWorldState& world) {
    if (!M_enabled) return;
    const ServerParam& sp = ServerParam::instance();
    ViewInput in;
    in.now = world.last_see_time();
    in.steps = stepsBetween(M_last_view, in.now);
    M_last_view = in.now;
    in.before_kick_off = world.play_mode().type() == BEFORE_KICK_OFF;
    in.recover_all = M_recover_all;
    M_recover_all = false;
    in.restore_capacity = M_restore_capacity;
    M_restore_capacity = false;
    M_physics.sp = &sp;
    M_physics.slowness_left = sp.slowness_on_top_for_left_team();
    M_physics.slowness_right = sp.slowness_on_top_for_right_team();
    M_physics.slowness = std::min({1.0, M_physics.slowness_left, M_physics.slowness_right});
    M_physics.rand = step_physics::playerRand(sp);
    M_physics.accel_max = sp.player_accel_max();
    M_physics.wind = step_physics::windBlows(sp);
    M_physics.cost_max = maxDashCost(sp);
    // Every type's bounds, only while some player's type is not known.
    bool any_made = false;
    TypeStamina any;
    const auto& types = PlayerTypeSet::instance().playerTypeMap();

    for (const Side side : {LEFT, RIGHT}) {
        const auto& seen = side == LEFT ? world.left_players() : world.right_players();
        std::array<const PlayerState*, TEAM_SIZE> by_unum{};
        for (const PlayerState* p : seen) {
            if (isUnum(p->unum)) by_unum[p->unum - 1] = p;
        }
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            Track& t = track(side, unum);
            t.side = side;
            const PlayerState* p = by_unum[unum - 1];
            Seen now;
            if (p) now = Seen(*p);
            const bool substituted = t.substituted;
            t.substituted = false;
            const PlayerType* pt = nullptr;
            if (world.belief(side, unum).kind != TypeBelief::OPEN) {
                const auto it = types.find(world.playerTypeOf(side, unum));
                if (it != types.end()) pt = &it->second;
            }
            if (!pt) {
                // Kept until the type is known, then stepped again with it.
                if (!t.overflow) {
                    if (t.pending.empty()) t.anchor = t.s;
                    if (t.pending.size() < MAX_PENDING) {
                        t.pending.push_back(Pending{in, p != nullptr, now, substituted});
                    } else {
                        t.overflow = true;
                        t.pending.clear();
                        t.pending.shrink_to_fit();
                    }
                }
                if (!any_made) {
                    any = anyType(sp);
                    any_made = true;
                }
                advance(t, in, p ? &now : nullptr, substituted, nullptr, any);
                publish(t, world, side, unum, false);
                if (in.recover_all) recoverAfterKickOff(t, any);
                continue;
            }
            const TypeStamina ts = typeStamina(*pt);
            if (!t.pending.empty()) {
                t.s = t.anchor;
                for (const Pending& v : t.pending) {
                    advance(t, v.in, v.seen ? &v.state : nullptr, v.substituted, &ts, ts);
                    if (v.in.recover_all) recoverAfterKickOff(t, ts);
                }
                t.pending.clear();
                t.pending.shrink_to_fit();
            }
            t.overflow = false;
            advance(t, in, p ? &now : nullptr, substituted, &ts, ts);
            applySaid(t, ts, in.now, maxDashCost(sp));
            publish(t, world, side, unum, true);
            if (in.recover_all) recoverAfterKickOff(t, ts);
        }
    }
}

void ConditionModel::advance(Track& t, const ViewInput& in, const Seen* seen, bool substituted,
                             const TypeStamina* known, const TypeStamina& ts) {
    const ServerParam& sp = *M_physics.sp;
    TrackState& s = t.s;
    if (!s.started || in.steps < 0) {
        s.started = true;
        s.seen_last = false;
        if (in.now.cycle <= 0 && in.steps >= 0) {
            // Not past the first kick-off: as the Player constructor leaves them.
            s.low = s.high = s.estimate = StaminaState{sp.stamina_max(), sp.effort_init(),
                                                       sp.recover_init(), sp.stamina_capacity()};
        } else {
            s.low = StaminaState{0.0, std::min(ts.effort_min_low, sp.effort_init()),
                                 std::min(sp.recover_min(), sp.recover_init()), 0.0};
            s.high = StaminaState{sp.stamina_max(), std::max(ts.effort_max_high, sp.effort_init()),
                                  std::max(1.0, sp.recover_init()),
                                  std::max(0.0, sp.stamina_capacity())};
            s.estimate = StaminaState{sp.stamina_max(), ts.effort_max, 1.0, sp.stamina_capacity()};
        }
    } else if (substituted) {
        // Player::substitute recovers all; the step below comes after it.
        recoverAll(s, ts);
    }

    // The kick-off's recovery comes after the step of the first view that follows its
    // announcement (Stadium::kickOff runs after the step): that view may show either.
    StaminaState rec_low, rec_high;
    if (in.recover_all) {
        TrackState full;
        recoverAll(full, ts);
        rec_low = full.low;
        rec_high = full.high;
        stepRange(sp, ts, 0.0, M_physics.cost_max, rec_low, rec_high);
    }

    stepTrack(t, in, seen, known, ts);

    if (in.recover_all) {
        s.low = hullLow(s.low, rec_low);
        s.high = hullHigh(s.high, rec_high);
    }
    if (in.restore_capacity) {
        s.high.capacity = std::max(s.high.capacity, sp.stamina_capacity());
        s.estimate.capacity = sp.stamina_capacity();
    }
    s.estimate = clampInto(s.estimate, s.low, s.high);
}

// What Player::recoverAll leaves: full stamina, recovery and capacity, the type's effort_max.
void ConditionModel::recoverAll(TrackState& s, const TypeStamina& ts) {
    const ServerParam& sp = ServerParam::instance();
    s.low = StaminaState{sp.stamina_max(), ts.effort_max_low, 1.0, sp.stamina_capacity()};
    s.high = StaminaState{sp.stamina_max(), ts.effort_max_high, 1.0, sp.stamina_capacity()};
    s.estimate = StaminaState{sp.stamina_max(), ts.effort_max, 1.0, sp.stamina_capacity()};
    s.last_cost = 0.0;
    s.spread = 0.0;
}

// After the view that may show the state before the kick-off's recovery or after it: the
// next step starts from the recovered state, or from one step after it.
void ConditionModel::recoverAfterKickOff(Track& t, const TypeStamina& ts) {
    const ServerParam& sp = ServerParam::instance();
    TrackState full;
    recoverAll(full, ts);
    StaminaState rec_low = full.low, rec_high = full.high;
    stepRange(sp, ts, 0.0, maxDashCost(sp), rec_low, rec_high);
    t.s.low = hullLow(full.low, rec_low);
    t.s.high = hullHigh(full.high, rec_high);
    t.s.estimate = full.estimate;
    t.s.last_cost = 0.0;
    t.s.spread = 0.0;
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
    TrackState& s = t.s;
    if (high < s.low.stamina || low > s.high.stamina) return;  // contradicts the views
    s.low.stamina = std::max(s.low.stamina, low);
    s.high.stamina = std::min(s.high.stamina, high);
    s.estimate.stamina = std::clamp(t.said_value, s.low.stamina, s.high.stamina);
}

void ConditionModel::stepTrack(Track& t, const ViewInput& in, const Seen* seen,
                               const TypeStamina* known, const TypeStamina& ts) {
    const Physics& ph = M_physics;
    const ServerParam& sp = *ph.sp;
    TrackState& s = t.s;
    const double cost_max = ph.cost_max;
    // Before the kick-off the server turns the players but does not move them: a dash there
    // costs stamina and shows nothing.
    const bool visible = in.steps == 1 && seen && s.seen_last && known && !in.before_kick_off;
    const int unknown_steps = visible ? 0 : in.steps;
    for (int i = 0; i < unknown_steps; ++i) {
        stepRange(sp, ts, 0.0, cost_max, s.low, s.high);
        const double cost = in.before_kick_off ? 0.0 : s.last_cost;
        stepEstimate(sp, ts, cost, in.before_kick_off ? 0.0 : 0.3 * cost_max, s.estimate, s.spread);
        s.estimate = clampInto(s.estimate, s.low, s.high);
        // Long gaps: the bounds settle long before the loop would end.
        if (i > 400) break;
    }
    if (visible) {
        const double rand = ph.rand;
        const DashEvidence ev =
            dashEvidence(s.prev, *seen, known->decay, known->speed_max * ph.slowness,
                         ph.accel_max * ph.slowness, rand);
        // What the server divides this player's push by (Leg::calcDashAccel: on the top half).
        const double slow_est =
            s.prev.pos.y < 0.0 ? (t.side == LEFT ? ph.slowness_left : ph.slowness_right) : 1.0;
        double cost_low = 0.0;
        double cost_est = s.last_cost;
        double cost_spread = 0.3 * cost_max;
        bool strong_ahead = false;
        if (seen->kicked || seen->tackling) {
            // A kick or a tackle was the step's command: no dash.
            cost_est = 0.0;
            cost_spread = 0.0;
        } else if (ev.free && !ph.wind) {
            // The push per unit of stamina is at most effort x dash_power_rate (a forward leg
            // at direction rate 1), larger on the top half by the slowness.
            const double per_stamina = s.high.effort * (1.0 + EFFORT_SLACK) *
                                       known->dash_power_rate * (1.0 + PUSH_PRINT_SLACK) /
                                       ph.slowness;
            if (per_stamina > 0.0) cost_low = ev.push_low / per_stamina;
            // The push shows the effort from below (both legs at max_dash_power pushing
            // straight ahead give the most) and the stamina: the legs spend at most the
            // stamina and the extra stamina (Player::applyDashEffect).
            if (sp.max_dash_power() > 0.0 && known->dash_power_rate > 0.0) {
                const double effort_low = ev.push_low * ph.slowness /
                                          (known->dash_power_rate * (1.0 + PUSH_PRINT_SLACK) *
                                           sp.max_dash_power() * (1.0 + EFFORT_SLACK));
                if (effort_low <= s.high.effort) {
                    s.low.effort = std::max(s.low.effort, effort_low);
                    s.estimate.effort = std::max(s.estimate.effort, effort_low);
                }
            }
            const double stamina_low = cost_low - known->extra_high;
            if (stamina_low <= s.high.stamina) {
                s.low.stamina = std::max(s.low.stamina, stamina_low);
            }
            const LikelyDash dash = likelyDash(sp, ev.along, ev.across, ev.noise, s.estimate.effort,
                                               known->dash_power_rate, slow_est);
            // Not cut to what a dash can cost: the noise evens out over the steps only if
            // the estimate keeps it.
            cost_est = std::clamp(dash.cost, -cost_max, 2.0 * cost_max);
            cost_spread = dash.spread;
            // A strong push that the speed cap may have cut: a dash at full power, the way
            // players run at the cap, whatever the noise showed.
            if (ev.at_cap && cost_est >= 0.5 * sp.max_dash_power()) {
                cost_est = std::max(0.0, sp.max_dash_power());
                cost_spread = 0.1 * cost_max;
            } else if (dash.clear && dash.dir == 0.0) {
                strong_ahead = true;
                checkEffort(s, ts, cost_est);
            }
        } else if (ev.bounce_push >= 0.0) {
            const double b = ev.bounce_dir * M_PI / 180.0;
            cost_est = std::clamp(
                likelyDash(sp, ev.bounce_push * std::cos(b), ev.bounce_push * std::sin(b), 0.0,
                           s.estimate.effort, known->dash_power_rate, slow_est)
                    .cost,
                0.0, cost_max);
        }
        if (!strong_ahead) s.ahead_before = false;
        s.at_cap = ev.at_cap;
        stepRange(sp, ts, cost_low, cost_max, s.low, s.high);
        stepEstimate(sp, ts, cost_est, cost_spread, s.estimate, s.spread);
        if (ev.free || ev.bounce_push >= 0.0) s.last_cost = cost_est;
    } else if (in.steps > 0) {
        s.at_cap = false;
        s.ahead_before = false;
    }
    s.estimate = clampInto(s.estimate, s.low, s.high);
    s.seen_last = seen != nullptr;
    if (seen) s.prev = *seen;
}

// A run of dashes straight ahead at one power that the estimate's effort makes stronger than
// any dash can be: the effort is higher than the estimate took. Effort and recovery fall in the
// same steps (at the same stamina), so the recovery did not fall as far either, and the run's
// steps cost what the effort found makes them.
void ConditionModel::checkEffort(TrackState& s, const TypeStamina& ts, double cost) {
    const ServerParam& sp = *M_physics.sp;
    const double full = sp.max_dash_power();
    if (!(full > 0.0)) return;
    if (s.ahead_before) {
        const double power = cost / full;
        s.run_sum += power;
        s.run_square += power * power;
        s.run_cost += cost;
        ++s.run_count;
    }
    s.ahead_before = true;
    constexpr int RUN = 8;
    if (s.run_count < RUN) return;
    const double power = s.run_sum / RUN;
    const double variance = std::max(0.0, s.run_square / RUN - power * power);
    const double spent = s.run_cost;
    s.run_count = 0;
    s.run_sum = s.run_square = s.run_cost = 0.0;
    // One power through the run (what the noise of a step spreads it by), beyond what the
    // noise of eight steps explains.
    if (variance > 0.1 * 0.1 || power <= 1.03) return;
    StaminaState& e = s.estimate;
    const double effort = std::min({e.effort * power, ts.effort_max, s.high.effort});
    if (effort <= e.effort) return;
    if (sp.effort_dec() > 0.0) {
        const double steps = (effort - e.effort) / sp.effort_dec();
        e.recovery = std::min({1.0, s.high.recovery, e.recovery + steps * sp.recover_dec()});
    }
    e.stamina = std::min(s.high.stamina, e.stamina + spent * (1.0 - e.effort / effort));
    e.effort = effort;
}

void ConditionModel::publish(Track& t, const CoachWorldState& world, Side side, int unum,
                             bool known) {
    PlayerCondition& c = M_published[side == LEFT ? 0 : 1][unum - 1];
    const TrackState& s = t.s;
    c.known = known;
    c.stamina = {s.low.stamina, s.high.stamina};
    c.effort = {s.low.effort, s.high.effort};
    c.recovery = {s.low.recovery, s.high.recovery};
    c.capacity = {s.low.capacity, s.high.capacity};
    c.stamina_estimate = s.estimate.stamina;
    c.effort_estimate = s.estimate.effort;
    c.recovery_estimate = s.estimate.recovery;
    c.capacity_estimate = s.estimate.capacity;
    c.stamina_spread = s.spread;
    c.at_speed_cap = s.at_cap;
    if (side != world.our_side() || M_threshold < 0.0) return;
    if (c.stamina.high < M_threshold) {
        if (!t.below) M_events.push_back(LowStaminaEvent{unum, c.stamina.high, world.time()});
        t.below = true;
    } else {
        t.below = false;
    }
}

}  // namespace zelk
