#include "physics.h"

#include <algorithm>
#include <cmath>

namespace practice {

namespace {

Vec2 limitLength(const Vec2& v, double max_length) {
    const double len = v.length();
    if (len > max_length && len > 0.0) {
        return v * (max_length / len);
    }
    return v;
}

void addNoise(Vec2* vel, double rand, NoiseModel model, Rng& rng) {
    const double r = rand * vel->length();
    if (model == NoiseModel::POLAR) {
        *vel += Vec2::polar(rng.uniform(0.0, r), rng.uniform(-180.0, 180.0));
    } else {
        vel->x += rng.uniform(-r, r);
        vel->y += rng.uniform(-r, r);
    }
}

// Moves two overlapping circles apart along the line between their centres so that they touch.
// `share_a` is the part of the correction that moves a.
void separate(Vec2* a, Vec2* b, double min_dist, double share_a) {
    const Vec2 d = *b - *a;
    const double len = d.length();
    const Vec2 unit = len < 1.0e-9 ? Vec2(1.0, 0.0) : d * (1.0 / len);
    // A small surplus keeps the pair from touching again through rounding.
    const double overlap = min_dist + 1.0e-4 - len;
    *a += unit * (-overlap * share_a);
    *b += unit * (overlap * (1.0 - share_a));
}

}  // namespace

Physics::Physics(const ParamSet& sp, const std::vector<PlayerTypeSpec>& types, NoiseModel noise)
    : M_types(types),
      M_noise(noise),
      M_ball_size(sp.real("ball_size", 0.085)),
      M_ball_decay(sp.real("ball_decay", 0.94)),
      M_ball_rand(sp.real("ball_rand", 0.05)),
      M_ball_speed_max(sp.real("ball_speed_max", 3.0)),
      M_ball_accel_max(sp.real("ball_accel_max", 2.7)),
      M_player_rand(sp.real("player_rand", 0.1)),
      M_player_accel_max(sp.real("player_accel_max", 1.0)),
      M_maxpower(sp.real("maxpower", 100.0)),
      M_minpower(sp.real("minpower", -100.0)),
      M_maxmoment(sp.real("maxmoment", 180.0)),
      M_minmoment(sp.real("minmoment", -180.0)),
      M_stamina_max(sp.real("stamina_max", 8000.0)),
      M_recover_dec_thr(sp.real("recover_dec_thr", 0.3)),
      M_recover_dec(sp.real("recover_dec", 0.002)),
      M_recover_min(sp.real("recover_min", 0.5)),
      M_effort_dec_thr(sp.real("effort_dec_thr", 0.3)),
      M_effort_dec(sp.real("effort_dec", 0.005)),
      M_effort_inc_thr(sp.real("effort_inc_thr", 0.6)),
      M_effort_inc(sp.real("effort_inc", 0.01)) {
    if (M_types.empty()) {
        M_types.push_back(PlayerTypeSpec());
    }
}

const PlayerTypeSpec& Physics::typeOf(const SimPlayer& p) const {
    if (p.type >= 0 && p.type < static_cast<int>(M_types.size())) {
        return M_types[p.type];
    }
    return M_types[0];
}

double Physics::kickableArea(const SimPlayer& p) const {
    return typeOf(p).kickableArea(M_ball_size);
}

double Physics::kickRate(const SimPlayer& p, const Ball& ball) const {
    const PlayerTypeSpec& t = typeOf(p);
    const double dist = p.pos.dist(ball.pos);
    if (dist > t.kickableArea(M_ball_size)) {
        return 0.0;
    }
    const double dir_diff = std::fabs(normalizeDeg((ball.pos - p.pos).dir() - p.body));
    const double reach = std::max(0.0, dist - M_ball_size - t.player_size);
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 1.0;
    return t.kick_power_rate * (1.0 - 0.25 * dir_diff / 180.0 - 0.25 * reach / margin);
}

double Physics::turnAngle(const SimPlayer& p, double moment) const {
    moment = std::clamp(moment, M_minmoment, M_maxmoment);
    return moment / (1.0 + typeOf(p).inertia_moment * p.vel.length());
}

double Physics::momentFor(const SimPlayer& p, double angle) const {
    const double moment = angle * (1.0 + typeOf(p).inertia_moment * p.vel.length());
    return std::clamp(moment, M_minmoment, M_maxmoment);
}

double Physics::dashAccel(const SimPlayer& p, double power) const {
    return std::fabs(power) * typeOf(p).dash_power_rate * p.effort;
}

void Physics::refresh(SimPlayer* p) const {
    p->stamina = M_stamina_max;
    p->effort = typeOf(*p).effort_max;
    p->recovery = 1.0;
}

void Physics::updateStamina(SimPlayer* p, double used) const {
    const PlayerTypeSpec& t = typeOf(*p);
    p->stamina = std::max(0.0, p->stamina - used);
    if (p->stamina <= M_recover_dec_thr * M_stamina_max && p->recovery > M_recover_min) {
        p->recovery = std::max(M_recover_min, p->recovery - M_recover_dec);
    }
    if (p->stamina <= M_effort_dec_thr * M_stamina_max) {
        if (p->effort > t.effort_min) {
            p->effort = std::max(t.effort_min, p->effort - M_effort_dec);
        }
    } else if (p->stamina >= M_effort_inc_thr * M_stamina_max && p->effort < t.effort_max) {
        p->effort = std::min(t.effort_max, p->effort + M_effort_inc);
    }
    p->stamina = std::min(M_stamina_max, p->stamina + t.stamina_inc_max * p->recovery);
}

std::vector<int> Physics::step(std::vector<SimPlayer>& players, const std::vector<Action>& actions,
                               Ball& ball, Rng& rng) const {
    std::vector<int> kickers;
    Vec2 ball_accel;
    for (size_t i = 0; i < players.size(); ++i) {
        SimPlayer& p = players[i];
        const PlayerTypeSpec& t = typeOf(p);
        const Action a = i < actions.size() ? actions[i] : Action();
        double used = 0.0;
        switch (a.kind) {
            case Action::DASH: {
                double power = std::clamp(a.power, M_minpower, M_maxpower);
                used = power > 0.0 ? power : -2.0 * power;
                const double available = p.stamina + t.extra_stamina;
                if (used > available && used > 0.0) {
                    power *= available / used;
                    used = available;
                }
                const double dir = power >= 0.0 ? p.body : p.body + 180.0;
                const Vec2 accel =
                    limitLength(Vec2::polar(dashAccel(p, power), dir), M_player_accel_max);
                p.vel = limitLength(p.vel + accel, t.player_speed_max);
                break;
            }
            case Action::TURN:
                p.body = normalizeDeg(p.body + turnAngle(p, a.angle));
                break;
            case Action::KICK: {
                const double rate = kickRate(p, ball);
                if (rate <= 0.0) {
                    break;
                }
                const double power = std::clamp(a.power, 0.0, M_maxpower);
                Vec2 accel = Vec2::polar(power * rate, p.body + a.angle);
                const double max_rand = t.kick_rand * power / M_maxpower;
                accel.x += rng.uniform(-max_rand, max_rand);
                accel.y += rng.uniform(-max_rand, max_rand);
                ball_accel += limitLength(accel, M_ball_accel_max);
                kickers.push_back(static_cast<int>(i));
                break;
            }
            case Action::NONE:
                break;
        }
        updateStamina(&p, used);
        if (p.point_cycles > 0) {
            --p.point_cycles;
        }
    }
    if (!kickers.empty()) {
        ball.vel =
            limitLength(ball.vel + limitLength(ball_accel, M_ball_accel_max), M_ball_speed_max);
    }

    for (SimPlayer& p : players) {
        addNoise(&p.vel, M_player_rand, M_noise, rng);
        p.pos += p.vel;
    }
    addNoise(&ball.vel, M_ball_rand, M_noise, rng);
    const Vec2 ball_before = ball.pos;
    ball.pos += ball.vel;

    resolveCollisions(players, ball, ball_before);

    for (SimPlayer& p : players) {
        p.vel *= typeOf(p).player_decay;
    }
    ball.vel *= M_ball_decay;
    return kickers;
}

void Physics::resolveCollisions(std::vector<SimPlayer>& players, Ball& ball,
                                const Vec2& ball_before) const {
    std::vector<bool> hit(players.size(), false);
    bool ball_hit = false;
    // A second pass settles overlaps that the first pass's corrections created.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < players.size(); ++i) {
            const double size_i = typeOf(players[i]).player_size;
            const double reach = size_i + M_ball_size;
            if (players[i].pos.dist2(ball.pos) < reach * reach) {
                // The ball stops at the player's edge on the side it came from.
                Vec2 back = ball_before - players[i].pos;
                if (back.length() < 1.0e-9) {
                    back = ball.pos - players[i].pos;
                }
                const double len = back.length();
                ball.pos = players[i].pos + (len < 1.0e-9 ? Vec2(reach + 1.0e-4, 0.0)
                                                          : back * ((reach + 1.0e-4) / len));
                hit[i] = true;
                ball_hit = true;
            }
            for (size_t j = i + 1; j < players.size(); ++j) {
                const double min_dist = size_i + typeOf(players[j]).player_size;
                if (players[i].pos.dist2(players[j].pos) < min_dist * min_dist) {
                    separate(&players[i].pos, &players[j].pos, min_dist, 0.5);
                    hit[i] = true;
                    hit[j] = true;
                }
            }
        }
    }
    for (size_t i = 0; i < players.size(); ++i) {
        if (hit[i]) {
            players[i].vel *= -0.1;
        }
    }
    if (ball_hit) {
        ball.vel *= -0.1;
    }
}

}  // namespace practice
