/*
 * Advances a group of players and a ball by one cycle. step handles each player's body command in
 * index order. A dash changes that player's velocity at once and spends stamina, a turn changes
 * the body direction, and kicks add into one shared ball acceleration that is applied after the
 * loop. move then adds noise that grows with speed, moves every object and slows it down, and
 * resolveCollisions pushes overlapping pairs apart. All per-player quantities come through typeOf,
 * and the server parameters are read once at construction, each with a default.
 */
#include "physics.h"

#include <algorithm>
#include <cmath>

namespace practice {

namespace {

// Shortens v to max_length and keeps its direction: (3,4) with a limit of 2.5 becomes (1.5,2). The
// len > 0 test stops a zero vector from being divided by zero when the limit is negative.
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
}  // namespace

// The dash power range defaults to the general power range. This works because members are
// initialised in declaration order, and M_minpower and M_maxpower are declared before
// M_min_dash_power and M_max_dash_power.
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
      M_min_dash_power(sp.real("min_dash_power", M_minpower)),
      M_max_dash_power(sp.real("max_dash_power", M_maxpower)),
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
    // An empty list gets one default type, so the fallback M_types[0] in typeOf always exists.
    if (M_types.empty()) {
        M_types.push_back(PlayerTypeSpec());
    }
}

// A negative or too-large type index falls back to the first type instead of indexing out of
// range.
const PlayerTypeSpec& Physics::typeOf(const SimPlayer& p) const {
    if (p.type >= 0 && p.type < static_cast<int>(M_types.size())) {
        return M_types[p.type];
    }
    return M_types[0];
}

double Physics::kickableArea(const SimPlayer& p) const {
    return typeOf(p).kickableArea(M_ball_size);
}

// Each of two terms can take up to a quarter off kick_power_rate: the angle of the ball off the
// body, and the gap beyond touching measured in kickable margins. With a rate of 0.027, the ball
// 90° off the body and the gap half the margin, the result is 0.027 × (1 − 0.125 − 0.125) =
// 0.02025.
double Physics::kickRate(const SimPlayer& p, const Ball& ball) const {
    const PlayerTypeSpec& t = typeOf(p);
    const double dist = p.pos.dist(ball.pos);
    if (dist > t.kickableArea(M_ball_size)) {
        return 0.0;
    }
    const double dir_diff = std::fabs(normalizeDeg((ball.pos - p.pos).dir() - p.body));
    const double reach = std::max(0.0, dist - M_ball_size - t.player_size);
    // A non-positive margin is replaced by 1.0 so the division below stays defined.
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 1.0;
    return t.kick_power_rate * (1.0 - 0.25 * dir_diff / 180.0 - 0.25 * reach / margin);
}

// The moment is clamped first and then divided, so a faster player turns less. A moment of 90 with
// inertia 5 at speed 0.2 gives 90 / 2 = 45 degrees.
double Physics::turnAngle(const SimPlayer& p, double moment) const {
    moment = std::clamp(moment, M_minmoment, M_maxmoment);
    return moment / (1.0 + typeOf(p).inertia_moment * p.vel.length());
}

// This inverts turnAngle but clamps after scaling. Asking for 60 degrees with inertia 5 at speed
// 0.4 needs a moment of 180, which is the limit, so any larger angle also gives 180 and turns less
// than asked.
double Physics::momentFor(const SimPlayer& p, double angle) const {
    const double moment = angle * (1.0 + typeOf(p).inertia_moment * p.vel.length());
    return std::clamp(moment, M_minmoment, M_maxmoment);
}

// Uses only the size of the power; dash picks the direction from its sign. A power of −50 with
// rate 0.006 and effort 0.8 gives 0.24.
double Physics::dashAccel(const SimPlayer& p, double power) const {
    return std::fabs(power) * typeOf(p).dash_power_rate * p.effort;
}

void Physics::refresh(SimPlayer* p) const {
    p->stamina = M_stamina_max;
    p->effort = typeOf(*p).effort_max;
    p->recovery = 1.0;
}

// Stamina is spent first. Recovery and effort are then judged on the drained value, and only after
// that is stamina regained at stamina_inc_max × recovery, capped at the maximum. With a maximum of
// 8000, a level at or below 2400 lowers recovery by 0.002, but never below recover_min. Effort
// does not change between the two effort thresholds. Recovery only falls here, and refresh
// restores it.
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

// An actions list shorter than players leaves the remaining players with a NONE action. Kicks are
// summed into ball_accel and applied once after the loop. The sum is limited to ball_accel_max and
// the new velocity to ball_speed_max, so two kicks of 2.7 in the same direction still add only
// 2.7.
std::vector<int> Physics::step(std::vector<SimPlayer>& players, const std::vector<Action>& actions,
                               Ball& ball, Rng& rng, bool play_on) const {
    std::vector<int> kickers;
    Vec2 ball_accel;
    for (size_t i = 0; i < players.size(); ++i) {
        SimPlayer& p = players[i];
        const Action a = i < actions.size() ? actions[i] : Action();
        double used = 0.0;
        // A kick shows in the next view whether it reached the ball or not.
        p.kicked = a.kind == Action::KICK;
        switch (a.kind) {
            case Action::DASH:
                used = dash(&p, a.power);
                break;
            case Action::TURN:
                // The turn has noise of its own: a factor within 1 ± player_rand.
                p.body = normalizeDeg(p.body + (1.0 + rng.uniform(-M_player_rand, M_player_rand)) *
                                                   turnAngle(p, a.angle));
                break;
            case Action::KICK:
                // Every kick reads the same ball position and velocity, because ball.vel changes
                // only after the loop, so the order of the kickers does not change their rates.
                if (kick(p, a, ball, rng, &ball_accel)) {
                    kickers.push_back(static_cast<int>(i));
                }
                break;
            case Action::NONE:
                break;
        }
        // Runs for every player, including one that did not dash, so with nothing used stamina
        // only recovers.
        updateStamina(&p, used);
        // The pointing countdown stops at zero.
        if (p.point_cycles > 0) {
            --p.point_cycles;
        }
    }
    if (!kickers.empty()) {
        ball.vel =
            limitLength(ball.vel + limitLength(ball_accel, M_ball_accel_max), M_ball_speed_max);
    }
    move(players, ball, rng);
    // As in the server, collisions come after every object moved and slowed down.
    resolveCollisions(players, ball, play_on);
    return kickers;
}

// The power is clamped to the dash range, and a backward dash costs double: a power of −40 uses
// 80. When stamina plus extra_stamina cannot cover the cost, power is scaled down so the cost
// equals what is available. Power 100 with 60 available becomes power 60, and power −40 with 40
// available becomes −20. A negative power accelerates along body + 180.
double Physics::dash(SimPlayer* p, double power) const {
    const PlayerTypeSpec& t = typeOf(*p);
    power = std::clamp(power, M_min_dash_power, M_max_dash_power);
    double used = power > 0.0 ? power : -2.0 * power;
    const double available = p->stamina + t.extra_stamina;
    if (used > available && used > 0.0) {
        power *= available / used;
        used = available;
    }
    const double dir = power >= 0.0 ? p->body : p->body + 180.0;
    const Vec2 accel = limitLength(Vec2::polar(dashAccel(*p, power), dir), M_player_accel_max);
    p->vel = limitLength(p->vel + accel, t.player_speed_max);
    return used;
}

// Power is clamped to [0, maxpower], so a negative power kicks with nothing, and the kick
// direction is relative to the body.
bool Physics::kick(const SimPlayer& p, const Action& a, const Ball& ball, Rng& rng,
                   Vec2* ball_accel) const {
    const double rate = kickRate(p, ball);
    if (rate <= 0.0) {
        return false;
    }
    const PlayerTypeSpec& t = typeOf(p);
    const double power = std::clamp(a.power, 0.0, M_maxpower);
    Vec2 accel = Vec2::polar(power * rate, p.body + a.angle);
    // The kick's noise grows with the power, with how badly the ball lies, and with the ball's
    // own speed; its direction is any.
    const Vec2 rel = ball.pos - p.pos;
    const double dir_diff = std::fabs(normalizeDeg(rel.dir() - p.body));
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 1.0;
    const double reach = rel.length() - t.player_size - M_ball_size;
    const double pos_rate = 0.5 + 0.25 * (dir_diff / 180.0 + reach / margin);
    const double speed_rate = 0.5 + 0.5 * (ball.vel.length() / (M_ball_speed_max * M_ball_decay));
    // With kick_rand 0.1, full power, the ball touching straight ahead (pos_rate 0.5) and the ball
    // at rest (speed_rate 0.5), the noise is at most 0.1.
    const double max_rand = t.kick_rand * (power / M_maxpower) * (pos_rate + speed_rate);
    accel += Vec2::polar(rng.uniform(0.0, max_rand), rng.uniform(-180.0, 180.0));
    *ball_accel += limitLength(accel, M_ball_accel_max);
    return true;
}

// Noise is drawn from the velocity before moving, for players in index order and then the ball.
// All objects move before any of them decays, so the velocity left afterwards has already decayed.
void Physics::move(std::vector<SimPlayer>& players, Ball& ball, Rng& rng) const {
    for (SimPlayer& p : players) {
        addNoise(&p.vel, M_player_rand, M_noise, rng);
        p.pos += p.vel;
    }
    addNoise(&ball.vel, M_ball_rand, M_noise, rng);
    ball.pos += ball.vel;
    for (SimPlayer& p : players) {
        p.vel *= typeOf(p).player_decay;
    }
    ball.vel *= M_ball_decay;
}

namespace {

// Where a pair that overlaps is put: both moved apart along the line through their centres,
// each half the way from the middle, until they no longer overlap.
void collisionPositions(const Vec2& a, double size_a, const Vec2& b, double size_b, Vec2* a_out,
                        Vec2* b_out) {
    // Both objects are set half the summed sizes plus EPS from the midpoint, so each moves the
    // same distance whatever its size. For a at (0,0) and b at (0.4,0), each of size 0.3, the
    // midpoint is (0.2,0), a goes to (−0.1,0) and b to (0.5,0), which leaves them 0.6 apart.
    constexpr double EPS = 1.0e-10;
    const Vec2 mid = (a + b) * 0.5;
    Vec2 mid2a = a - mid;
    Vec2 mid2b = b - mid;
    const double half = (size_a + size_b) / 2.0 + EPS;
    if (mid2a.length() < EPS && mid2b.length() < EPS) {
        // On the same spot: a fixed line apart (the server draws one at random).
        mid2a = Vec2(-half, 0.0);
        mid2b = Vec2(half, 0.0);
    } else {
        mid2a = mid2a * (half / mid2a.length());
        mid2b = mid2b * (half / mid2b.length());
    }
    const double min_dist2 = (size_a + size_b) * (size_a + size_b);
    // If rounding still leaves them too close, both offsets grow by 0.01%, at most ten times.
    for (int count = 0; (mid + mid2a).dist2(mid + mid2b) < min_dist2 && count < 10; ++count) {
        mid2a = mid2a * 1.0001;
        mid2b = mid2b * 1.0001;
    }
    *a_out = mid + mid2a;
    *b_out = mid + mid2b;
}

}  // namespace

// New places proposed for the objects in one pass over the overlaps: the players by index, the
// ball after them.
class Physics::Proposals {
  public:
    // Holds one extra slot, at index players, for the ball.
    explicit Proposals(size_t players) : M_sum(players + 1), M_count(players + 1, 0) {}

    void add(size_t index, const Vec2& pos) {
        M_sum[index] += pos;
        ++M_count[index];
    }
    // An object with proposals goes to their mean.
    void apply(size_t index, Vec2* pos) const {
        if (M_count[index] > 0) {
            *pos = M_sum[index] * (1.0 / M_count[index]);
        }
    }

  private:
    std::vector<Vec2> M_sum;
    std::vector<int> M_count;
};

// Every pass builds new proposals from the positions at its start, both ball and player overlaps,
// and applies them only afterwards. Afterwards each object that overlapped in any pass has its
// velocity reversed and cut to a tenth: (1,0) becomes (−0.1,0). Overlaps can remain after the
// tenth pass.
void Physics::resolveCollisions(std::vector<SimPlayer>& players, Ball& ball, bool play_on) const {
    const size_t n = players.size();
    std::vector<bool> hit(n, false);
    bool ball_hit = false;
    // Each overlap proposes new places for its pair; an object in several overlaps goes to the
    // mean of its proposals; repeated until nothing overlaps, at most ten times.
    for (int loop = 0; loop < 10; ++loop) {
        Proposals proposals(n);
        const bool ball_collided = proposeBallMoves(players, ball, play_on, &hit, &proposals);
        const bool players_collided = proposePlayerMoves(players, &hit, &proposals);
        ball_hit = ball_hit || ball_collided;
        for (size_t i = 0; i < n; ++i) {
            proposals.apply(i, &players[i].pos);
        }
        proposals.apply(n, &ball.pos);
        // The break comes after applying, which does nothing when there are no proposals.
        if (!ball_collided && !players_collided) {
            break;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (hit[i]) {
            players[i].vel *= -0.1;
        }
    }
    if (ball_hit) {
        ball.vel *= -0.1;
    }
}

// During play on the ball and the player are separated symmetrically. Otherwise the ball proposes
// its own position, so the mean of its proposals keeps it in place. The player is set reach + EPS
// from the ball along the line from the ball; a player on the same spot goes to the +x side.
bool Physics::proposeBallMoves(const std::vector<SimPlayer>& players, const Ball& ball,
                               bool play_on, std::vector<bool>* hit, Proposals* proposals) const {
    constexpr double EPS = 1.0e-10;
    const size_t n = players.size();
    bool collided = false;
    for (size_t i = 0; i < n; ++i) {
        const double size_i = typeOf(players[i]).player_size;
        const double reach = size_i + M_ball_size;
        if (players[i].pos.dist2(ball.pos) < reach * reach) {
            collided = true;
            (*hit)[i] = true;
            if (play_on) {
                Vec2 ball_pos;
                Vec2 player_pos;
                collisionPositions(ball.pos, M_ball_size, players[i].pos, size_i, &ball_pos,
                                   &player_pos);
                // A ball touching several players gets one proposal from each and ends at their
                // mean.
                proposals->add(n, ball_pos);
                proposals->add(i, player_pos);
            } else {
                // A ball placed for a set play stays; the player makes room.
                Vec2 b2p = players[i].pos - ball.pos;
                const double len = b2p.length();
                b2p = len < EPS ? Vec2(reach + EPS, 0.0) : b2p * ((reach + EPS) / len);
                proposals->add(n, ball.pos);
                proposals->add(i, ball.pos + b2p);
            }
        }
    }
    return collided;
}

bool Physics::proposePlayerMoves(const std::vector<SimPlayer>& players, std::vector<bool>* hit,
                                 Proposals* proposals) const {
    const size_t n = players.size();
    bool collided = false;
    // Visits each unordered pair once; writing i + 1 < n avoids the unsigned underflow of n − 1
    // when there are no players.
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const double size_i = typeOf(players[i]).player_size;
            const double size_j = typeOf(players[j]).player_size;
            const double min_dist = size_i + size_j;
            if (players[i].pos.dist2(players[j].pos) < min_dist * min_dist) {
                collided = true;
                (*hit)[i] = true;
                (*hit)[j] = true;
                Vec2 pi;
                Vec2 pj;
                collisionPositions(players[i].pos, size_i, players[j].pos, size_j, &pi, &pj);
                proposals->add(i, pi);
                proposals->add(j, pj);
            }
        }
    }
    return collided;
}

}  // namespace practice
