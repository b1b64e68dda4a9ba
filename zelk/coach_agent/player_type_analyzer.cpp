#include "zelk/coach_agent/player_type_analyzer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <iostream>
#include <string>

#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/angle_deg.h"

namespace zelk {

namespace {

constexpr double FIELD_LENGTH = 105.0;
constexpr double FIELD_WIDTH = 68.0;
// How far beyond the touch and goal lines the server still lets a player go.
constexpr double PITCH_MARGIN = 5.0;
constexpr double PENALTY_BOX_LENGTH = 16.5;
constexpr double PENALTY_BOX_WIDTH = 40.32;
constexpr double POST_RADIUS = 0.06;
// A drop ball moves players from beyond the pitch and its 5 m margin onto that edge
// without touching their velocity: a player on the edge may have been moved.
constexpr double FIELD_EDGE_X = FIELD_LENGTH * 0.5 + PITCH_MARGIN;
constexpr double FIELD_EDGE_Y = FIELD_WIDTH * 0.5 + PITCH_MARGIN;
// Within this of the edge a player counts as on it (the view prints 4 decimals).
constexpr double FIELD_EDGE_MARGIN = 0.01;
// A player this close to a post centre may have bounced off it within the step.
constexpr double POST_CLEARANCE = 2.0;
// In set plays the referee clears the defenders to 9.15 m + player_size around
// the ball and resolves the collisions that causes; beyond this nobody was touched.
constexpr double SET_PLAY_CLEARANCE = 12.0;
// In goal kicks the referee moves the defenders out of the penalty area
// (keeping their velocity); the zone around both areas with a margin of a
// player's reach in one step and its size.
constexpr double GOAL_KICK_ZONE_MARGIN = 2.0;
constexpr double GOAL_KICK_ZONE_X = FIELD_LENGTH * 0.5 - PENALTY_BOX_LENGTH - GOAL_KICK_ZONE_MARGIN;
constexpr double GOAL_KICK_ZONE_Y = PENALTY_BOX_WIDTH * 0.5 + GOAL_KICK_ZONE_MARGIN;
// Players this much further apart than two player sizes do not touch.
constexpr double CONTACT_MARGIN = 0.05;
// What the server multiplies a colliding player's velocity with, once a step.
constexpr double COLLISION_FACTOR = -0.1;
// Floating point error of the comparisons below: the server and this code add and
// multiply numbers under 200 in doubles (errors near 1e-13); any real mismatch is
// at least a printed digit (1e-6 and up).
constexpr double FLOAT_SLACK = 1e-9;
// The server prints type parameters with six significant digits, so each may be
// off by half a unit in the sixth: at most 5e-6 of its value; twice that for safety.
constexpr double TYPE_PRINT_SLACK = 1e-5;
// A dash's push is the product of three printed values (effort, dash power rate,
// and the server's dash power), so its relative error is at most three of them.
constexpr double PUSH_PRINT_SLACK = 3.0 * TYPE_PRINT_SLACK;
// Undoing the decay divides by a printed decay: 1 / (1 - e) stays below 1 + 2e.
constexpr double UNDECAY_PRINT_SLACK = 2.0 * TYPE_PRINT_SLACK;
constexpr double DEG_TO_RAD = M_PI / 180.0;
// The server's weather adds no wind below this wind_rand.
constexpr double WIND_EPS = 1.0e-10;

// The modes in which the server moves players only by their own commands (and
// collisions), apart from what checkRefereeMoves leaves out.
bool analysedMode(PlayModeType type) {
    switch (type) {
        case PLAY_ON:
        case KICK_IN:
        case FREE_KICK:
        case CORNER_KICK:
        case GOAL_KICK:
            return true;
        default:
            return false;
    }
}

// player_types comes from the server; a negative count means no types.
int currentTypeCount() {
    const int n = PlayerParam::instance().player_types();
    return n > 0 ? n : 0;
}

std::ostream& report(int line) { return std::cerr << "player_type_analyzer " << line; }

void appendNumber(std::string& line, long value) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), value);
    line.append(digits, r.ptr);
}

double norm(const PlaneVector& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The largest kickable area squared over the types, from the last analysis.
double& largestKickableArea2() {
    static double value = -1.0;
    return value;
}

// One step seen from the server's movement of one type: the velocity before the
// decay (u, off by at most u_err), the previous velocity (v0, off by v0_err) and
// the body's rotation in degrees (off by rotation_err).
// The lengths of u and v0 are worked out once, not for every type and case.
struct Step {
    PlaneVector u;
    double u_len;
    double u_err;
    double v1_err;  // how far the view's velocity may be off
    PlaneVector v0;
    double v0_len;
    double v0_err;
    double v0_len_low;  // the least |v0| can be
    double rotation;
    double rotation_err;
};

// Whether a turn (or no body command at all) or a dash of a player with these
// limits produces the step. Every bound is an upper one on what the server can do,
// so the true type is never refused.
bool turnOrDashExplains(const Step& s, const OpponentTypeAnalyzer::TypeLimits& k, double rand,
                        double max_moment) {
    const double change = norm(PlaneVector(s.u.x - s.v0.x, s.u.y - s.v0.y));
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
        std::max(0.0, s.rotation - s.rotation_err) * DEG_TO_RAD / (1.0 + rand) * k.size;
    return push * push + turn * turn <= k.leg_reach * k.leg_reach * (1.0 + FLOAT_SLACK);
}

// Whether type k moving freely explains p's step from t; fills step.u for it.
bool freeStepExplains(const PlayerState& p, const PlayerTrace& t,
                      const OpponentTypeAnalyzer::TypeLimits& k, Step& step, double rand,
                      double max_moment) {
    const PlaneVector& p0 = t.prev_pos;
    const PlaneVector& e0 = t.prev_pos_rounding;
    const PlaneVector& v1 = p.vel;
    const PlaneVector& e1 = p.pos_rounding;
    const PlaneVector& ev1 = p.vel_rounding;
    // Without a collision the server moves the player by its velocity and then
    // decays it: v1 = decay * (p1 - p0), exactly but for the printed digits.
    const double dx = p.pos.x - p0.x;
    const double dy = p.pos.y - p0.y;
    const double decay_err = k.decay * TYPE_PRINT_SLACK;
    const bool related =
        std::fabs(v1.x - k.decay * dx) <=
            ev1.x + k.decay * (e1.x + e0.x) + std::fabs(dx) * decay_err + FLOAT_SLACK &&
        std::fabs(v1.y - k.decay * dy) <=
            ev1.y + k.decay * (e1.y + e0.y) + std::fabs(dy) * decay_err + FLOAT_SLACK;
    if (!related) return false;
    step.u = PlaneVector(v1.x / k.decay, v1.y / k.decay);
    step.u_len = norm(step.u);
    step.u_err = step.v1_err / k.decay + step.u_len * UNDECAY_PRINT_SLACK;
    return turnOrDashExplains(step, k, rand, max_moment);
}

// Whether type k bouncing off another player explains p's velocity; fills step.u.
bool collisionExplains(const PlayerState& p, const OpponentTypeAnalyzer::TypeLimits& k,
                       Step& step, double rand, double max_moment) {
    // With a collision the decayed velocity was multiplied by -0.1 and the
    // position moved apart: only the velocity tells.
    const PlaneVector& v1 = p.vel;
    const double factor = COLLISION_FACTOR * k.decay;
    step.u = PlaneVector(v1.x / factor, v1.y / factor);
    step.u_len = norm(step.u);
    step.u_err = step.v1_err / std::fabs(factor) + step.u_len * UNDECAY_PRINT_SLACK;
    return turnOrDashExplains(step, k, rand, max_moment);
}

}  // namespace

void PlayerTrace::restart(int type_count) {
    excluded.assign(static_cast<std::size_t>(type_count > 0 ? type_count : 0), 0);
    type = -1;
}

OpponentTypeAnalyzer::OpponentTypeAnalyzer(const CoachWorldState& world)
    : M_world(world),
      M_last_time(-1, 0),
      M_last_mode_code(1),
      M_prev_ball_pos(0.0, 0.0),
      M_prev_ball_vel(0.0, 0.0),
      M_prev_ball_pos_rounding(0.0, 0.0),
      M_prev_ball_vel_rounding(0.0, 0.0),
      M_type_count(currentTypeCount()),
      M_seen_announcements(0),
      M_player_rand(0.0),
      M_max_moment(0.0) {
    for (PlayerTrace& t : M_teammates) t.excluded.assign(M_type_count, 0);
    for (PlayerTrace& t : M_opponents) t.excluded.assign(M_type_count, 0);
}

double OpponentTypeAnalyzer::max_kickable_area2() { return largestKickableArea2(); }

int OpponentTypeAnalyzer::type(int unum) const {
    if (!isUnum(unum)) return -1;
    return M_opponents[unum - 1].type;
}

void OpponentTypeAnalyzer::resizeTables() {
    const int n = currentTypeCount();
    if (n == M_type_count) return;
    // Flags of ids that stay valid are kept; new ids start as possible.
    M_type_count = n;
    for (PlayerTrace& t : M_teammates) t.excluded.resize(n, 0);
    for (PlayerTrace& t : M_opponents) t.excluded.resize(n, 0);
}

void OpponentTypeAnalyzer::restart(int unum) {
    if (!isUnum(unum)) {
        report(__LINE__) << " Illegal unum = " << unum << std::endl;
        return;
    }
    resizeTables();
    M_opponents[unum - 1].restart(M_type_count);
}

const std::vector<const PlayerState*>& OpponentTypeAnalyzer::ourPlayers() const {
    return M_world.our_side() == LEFT ? M_world.left_players() : M_world.right_players();
}

const std::vector<const PlayerState*>& OpponentTypeAnalyzer::theirPlayers() const {
    return M_world.our_side() == LEFT ? M_world.right_players() : M_world.left_players();
}

void OpponentTypeAnalyzer::update() {
    const MatchTime& now = M_world.time();
    if (now == M_last_time) return;

    resizeTables();

    const MatchTime prev = M_last_time;
    // Compared without computing + 1 on a server number of LONG_MAX.
    const bool next_cycle = prev.cycle < LONG_MAX && now.cycle == prev.cycle + 1;
    const bool next_stop = prev.stopped < LONG_MAX && now.stopped == prev.stopped + 1;
    const long announcements = M_world.mode_announcements();
    M_last_time = now;
    if (next_cycle || next_stop) {
        const PlayMode& mode = M_world.play_mode();
        const int code = mode.serverNumber();
        if (code != M_last_mode_code) {
            M_last_mode_code = code;
        } else if (analysedMode(mode.type()) && next_cycle && now.stopped == 0 &&
                   prev.stopped == 0 && announcements == M_seen_announcements) {
            // The clock runs in the analysed modes: a stopped clock means a mode the
            // referee table does not know (a foul, say), in which players are moved.
            // A drop ball moves players and returns to play on within the cycle, so
            // a step with any announcement in it is not used either.
            analyse(prev);
        }
    }
    M_seen_announcements = announcements;

    rememberPresent();
}

void OpponentTypeAnalyzer::rememberPresent() {
    M_prev_ball_pos = M_world.ball_pos();
    M_prev_ball_vel = M_world.ball_vel();
    M_prev_ball_pos_rounding = M_world.ball_pos_rounding();
    M_prev_ball_vel_rounding = M_world.ball_vel_rounding();
    const MatchTime now = M_world.time();
    auto remember = [&now](const std::vector<const PlayerState*>& players,
                           std::array<PlayerTrace, TEAM_SIZE>& traces) {
        for (const PlayerState* p : players) {
            if (!isUnum(p->unum)) continue;
            PlayerTrace& t = traces[p->unum - 1];
            t.prev_pos = p->pos;
            t.prev_vel = p->vel;
            t.prev_body = p->body;
            t.prev_pos_rounding = p->pos_rounding;
            t.prev_vel_rounding = p->vel_rounding;
            t.prev_body_rounding = p->body_rounding;
            t.prev_time = now;
        }
    };
    remember(ourPlayers(), M_teammates);
    remember(theirPlayers(), M_opponents);
}

void OpponentTypeAnalyzer::analyse(const MatchTime& prev) {
    if (!anyUnderAnalysis()) {
        settledStep();
        return;
    }
    computeLimits();
    checkRefereeMoves(prev);
    checkKick(prev);
    checkMovement();
    decide();
}

bool OpponentTypeAnalyzer::anyUnderAnalysis() const {
    for (const PlayerTrace& t : M_opponents) {
        if (t.type == -1) return true;
    }
    return false;
}

void OpponentTypeAnalyzer::settledStep() {
    // With every opponent settled no step can change a table or a conclusion:
    // only the flags are cleared and bad uniform numbers reported, as the full
    // analysis would.
    for (PlayerTrace& t : M_teammates) t.kick_candidate = false;
    for (PlayerTrace& t : M_opponents) {
        t.kick_candidate = false;
        t.referee_moved = false;
        t.turned = false;
        t.collided = false;
    }
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) {
            report(__LINE__) << " Illegal uniform number " << p->unum << std::endl;
        }
    }
}

void OpponentTypeAnalyzer::computeLimits() {
    const ServerParam& sp = ServerParam::instance();
    const PlayerTypeSet& types = PlayerTypeSet::instance();

    // The server multiplies player_rand by the team's factor when actuator noise is on.
    double rand = sp.player_rand();
    if (sp.team_actuator_noise()) {
        rand *= std::max({1.0, sp.prand_factor_l(), sp.prand_factor_r()});
    }
    M_player_rand = std::fabs(rand);
    M_max_moment = std::max(std::fabs(sp.maxmoment()), std::fabs(sp.minmoment()));

    // On the top half the server divides the dash push by the slowness factor and
    // multiplies the speed cap by it.
    const double slowness =
        std::min({1.0, sp.slowness_on_top_for_left_team(), sp.slowness_on_top_for_right_team()});
    const double dash_power =
        std::max(std::fabs(sp.max_dash_power()), std::fabs(sp.min_dash_power()));

    M_limits.assign(static_cast<std::size_t>(M_type_count), TypeLimits());
    double largest_kickable2 = -1.0;
    // Walked rather than asked by id: the set reports every unknown id it is asked for.
    for (const auto& entry : types) {
        const int id = entry.first;
        if (id < 0 || id >= M_type_count) continue;
        const PlayerType& t = entry.second;
        TypeLimits& k = M_limits[static_cast<std::size_t>(id)];
        k.exists = true;
        k.kickable_area = t.kickable_area();
        largest_kickable2 = std::max(largest_kickable2, k.kickable_area * k.kickable_area);
        if (!(t.player_decay() > 0.0) || slowness <= 0.0) continue;
        k.known = true;
        k.decay = t.player_decay();
        // Effort starts at effort_init and is kept at most effort_max afterwards.
        const double effort = std::max(t.effort_max(), sp.effort_init());
        k.leg_reach = std::fabs(effort * dash_power * t.dash_power_rate()) / slowness *
                      (1.0 + PUSH_PRINT_SLACK);
        k.size = std::fabs(t.player_size()) * (1.0 - TYPE_PRINT_SLACK);
        k.inertia_moment = std::max(0.0, t.inertia_moment()) * (1.0 - TYPE_PRINT_SLACK);
        k.speed_floor = t.player_speed_max() * slowness * (1.0 - TYPE_PRINT_SLACK);
    }

    largestKickableArea2() = largest_kickable2;
}

// The goal post nearest to the first quadrant's corner, centre.
PlaneVector OpponentTypeAnalyzer::postCentre() {
    return PlaneVector(FIELD_LENGTH * 0.5 - POST_RADIUS,
                       ServerParam::instance().goal_width() * 0.5 + POST_RADIUS);
}

bool OpponentTypeAnalyzer::placedByReferee(const PlaneVector& pos, const PlaneVector& post,
                                           PlayModeType mode) const {
    const double post_reach = POST_RADIUS + POST_CLEARANCE;
    const PlaneVector mirrored(std::fabs(pos.x), std::fabs(pos.y));
    if (mirrored.squaredDistanceTo(post) < post_reach * post_reach) return true;
    if (mirrored.x >= FIELD_EDGE_X - FIELD_EDGE_MARGIN ||
        mirrored.y >= FIELD_EDGE_Y - FIELD_EDGE_MARGIN) {
        return true;
    }
    if (mode == PLAY_ON) return false;
    const double clearance2 = SET_PLAY_CLEARANCE * SET_PLAY_CLEARANCE;
    if (pos.squaredDistanceTo(M_world.ball_pos()) < clearance2 ||
        pos.squaredDistanceTo(M_prev_ball_pos) < clearance2) {
        return true;
    }
    return mode == GOAL_KICK && mirrored.x > GOAL_KICK_ZONE_X && mirrored.y < GOAL_KICK_ZONE_Y;
}

// When the referee clears players in a set play, the server resolves collisions
// once more: players still in contact may have been hit twice in the cycle.
bool OpponentTypeAnalyzer::inContact(const PlayerState* p) const {
    const double contact = 2.0 * ServerParam::instance().player_size() + CONTACT_MARGIN;
    for (const std::vector<const PlayerState*>* team : {&ourPlayers(), &theirPlayers()}) {
        for (const PlayerState* q : *team) {
            if (q != p && p->pos.squaredDistanceTo(q->pos) < contact * contact) return true;
        }
    }
    return false;
}

void OpponentTypeAnalyzer::checkRefereeMoves(const MatchTime& prev) {
    const PlayModeType mode = M_world.play_mode().type();
    const bool set_play = mode != PLAY_ON;
    const PlaneVector post = postCentre();

    for (PlayerTrace& t : M_opponents) t.referee_moved = false;
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        t.referee_moved = t.prev_time != prev || !t.prev_pos.isValid() ||
                          placedByReferee(p->pos, post, mode) ||
                          placedByReferee(t.prev_pos, post, mode) ||
                          // A goalie that caught the ball is moved by its own commands.
                          (p->goalie && set_play) || (set_play && inContact(p));
    }
}

const PlayerState* OpponentTypeAnalyzer::soleKicker() const {
    // The mark shows an attempt, failed ones too: the kicker reached the ball only if
    // the ball was pushed, by nobody else. A new tackle may have pushed it instead.
    const PlayerState* kicker = nullptr;
    for (const std::vector<const PlayerState*>* team : {&ourPlayers(), &theirPlayers()}) {
        for (const PlayerState* p : *team) {
            if (p->tackle_count == 1) return nullptr;
            if (!p->kicked) continue;
            if (kicker) return nullptr;
            kicker = p;
        }
    }
    return kicker;
}

bool OpponentTypeAnalyzer::ballWasPushed() const {
    // The ball moved freely (no collision, no post): its velocity is ball_decay times
    // its move. Then it was pushed when its move differs from the previous velocity by
    // more than its noise, ball_rand times the previous speed.
    const ServerParam& sp = ServerParam::instance();
    const double decay = sp.ball_decay();
    if (!(decay > 0.0)) return false;
    const PlaneVector& b1 = M_world.ball_pos();
    const PlaneVector& bv1 = M_world.ball_vel();
    const PlaneVector& e1 = M_world.ball_pos_rounding();
    const PlaneVector& ev1 = M_world.ball_vel_rounding();
    const PlaneVector& e0 = M_prev_ball_pos_rounding;
    const PlaneVector& ev0 = M_prev_ball_vel_rounding;
    const PlaneVector post = postCentre();
    for (const PlaneVector* b : {&b1, static_cast<const PlaneVector*>(&M_prev_ball_pos)}) {
        const PlaneVector mirrored(std::fabs(b->x), std::fabs(b->y));
        if (mirrored.squaredDistanceTo(post) < POST_CLEARANCE * POST_CLEARANCE) return false;
    }
    const double dx = b1.x - M_prev_ball_pos.x;
    const double dy = b1.y - M_prev_ball_pos.y;
    if (std::fabs(bv1.x - decay * dx) > ev1.x + decay * (e1.x + e0.x) + FLOAT_SLACK ||
        std::fabs(bv1.y - decay * dy) > ev1.y + decay * (e1.y + e0.y) + FLOAT_SLACK) {
        return false;
    }
    const PlaneVector u(bv1.x / decay, bv1.y / decay);
    const double u_err = norm(ev1) / decay;
    const double change = norm(PlaneVector(u.x - M_prev_ball_vel.x, u.y - M_prev_ball_vel.y));
    const double noise = std::fabs(sp.ball_rand()) * (norm(M_prev_ball_vel) + norm(ev0));
    return change > noise + u_err + norm(ev0) + FLOAT_SLACK;
}

void OpponentTypeAnalyzer::checkKick(const MatchTime& prev) {
    for (PlayerTrace& t : M_teammates) t.kick_candidate = false;
    for (PlayerTrace& t : M_opponents) t.kick_candidate = false;
    // Without the marks of protocol 14 nothing tells who kicked.
    if (!M_world.view_has_action_flags()) return;

    const PlayerState* kicker = soleKicker();
    if (!kicker || kicker->side == M_world.our_side() || !isUnum(kicker->unum)) return;
    PlayerTrace& t = M_opponents[kicker->unum - 1];
    if (t.type != -1 || t.referee_moved || t.prev_time != prev) return;
    if (!ballWasPushed()) return;

    t.kick_candidate = true;
    // The kick needs the ball within the kickable area at the previous view.
    const double d = M_prev_ball_pos.distanceTo(t.prev_pos);
    const double d_err = norm(M_prev_ball_pos_rounding) + norm(t.prev_pos_rounding) + FLOAT_SLACK;
    for (int j = 0; j < M_type_count; ++j) {
        if (t.excluded[j]) continue;
        const TypeLimits& k = M_limits[static_cast<std::size_t>(j)];
        if (k.exists && k.kickable_area * (1.0 + TYPE_PRINT_SLACK) < d - d_err) {
            t.excluded[j] = 1;
        }
    }
}

void OpponentTypeAnalyzer::checkMovement() {
    const ServerParam& sp = ServerParam::instance();
    // Wind pushes every player by a random amount the view does not show.
    const bool wind =
        !sp.wind_none() && (sp.wind_random() || std::fabs(sp.wind_rand()) >= WIND_EPS);

    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        t.turned = false;
        t.collided = false;
        if (t.type != -1 || t.referee_moved || wind) continue;
        checkStep(*p, t);
    }
}

void OpponentTypeAnalyzer::checkStep(const PlayerState& p, PlayerTrace& t) const {
    Step step;
    step.v0 = t.prev_vel;
    step.v0_len = norm(step.v0);
    step.v0_err = norm(t.prev_vel_rounding);
    step.v0_len_low = std::max(0.0, step.v0_len - step.v0_err);
    step.v1_err = norm(p.vel_rounding);
    step.rotation = std::fabs(AngleDeg::wrapTo180(p.body - t.prev_body));
    step.rotation_err = t.prev_body_rounding + p.body_rounding;
    t.turned = step.rotation > step.rotation_err;

    bool free_step_left = false;
    for (int j = 0; j < M_type_count; ++j) {
        if (t.excluded[j]) continue;
        const TypeLimits& k = M_limits[static_cast<std::size_t>(j)];
        if (!k.known) continue;
        if (freeStepExplains(p, t, k, step, M_player_rand, M_max_moment)) {
            free_step_left = true;
        } else if (!collisionExplains(p, k, step, M_player_rand, M_max_moment)) {
            t.excluded[j] = 1;
        }
    }
    t.collided = !free_step_left;
}

void OpponentTypeAnalyzer::decide() {
    if (M_type_count <= 0) {
        for (const PlayerState* p : theirPlayers()) {
            if (!isUnum(p->unum)) {
                report(__LINE__) << " Illegal uniform number " << p->unum << std::endl;
            }
        }
        return;
    }
    M_report_head.clear();
    restartRuledOut();
    concludeSingleTypes();
}

std::string& OpponentTypeAnalyzer::startReport() {
    // The analyzer may report every opponent every cycle, so its lines are put
    // together here and handed to the stream in one piece; the head
    // "[cycle, stopped] TEAM Coach: " is the same for all lines of one view.
    if (M_report_head.empty()) {
        M_report_head += '[';
        appendNumber(M_report_head, M_world.time().cycle);
        M_report_head += ", ";
        appendNumber(M_report_head, M_world.time().stopped);
        M_report_head += "] ";
        M_report_head += M_world.our_team_name();
        M_report_head += " Coach: ";
    }
    M_reports += M_report_head;
    return M_reports;
}

void OpponentTypeAnalyzer::writeReports() {
    if (M_reports.empty()) return;
    std::cout.write(M_reports.data(), static_cast<std::streamsize>(M_reports.size()));
    M_reports.clear();
}

void OpponentTypeAnalyzer::restartRuledOut() {
    // Evidence that rules out every type restarts the analysis.
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) {
            writeReports();  // the lines before it come first on a shared terminal
            report(__LINE__) << " Illegal uniform number " << p->unum << std::endl;
            continue;
        }
        PlayerTrace& t = M_opponents[p->unum - 1];
        if (t.type != -1 || t.referee_moved) continue;
        if (std::count(t.excluded.begin(), t.excluded.end(), 0) == 0) {
            std::string& line = startReport();
            line += "no player type for opponent ";
            appendNumber(line, p->unum);
            line += ". restart analysis.\n";
            t.restart(M_type_count);
        }
    }
    writeReports();
}

void OpponentTypeAnalyzer::concludeSingleTypes() {
    // With pt_max 1 a heterogeneous type is on the field at most once per team, so a
    // type another opponent is known to use is not this one's. The default type may be
    // allowed several times (allow_mult_default_type), so it is never taken this way.
    // Only opponents still open are looked at, so every type held is another's.
    const bool unique_types = PlayerParam::instance().pt_max() == 1;
    std::vector<char>& held = M_held_types;
    held.assign(static_cast<std::size_t>(M_type_count), 0);
    for (const PlayerTrace& t : M_opponents) {
        if (t.type > 0 && t.type < M_type_count) held[static_cast<std::size_t>(t.type)] = 1;
    }
    auto taken = [&](int type) { return unique_types && type != 0 && held[type]; };

    // Each conclusion can leave a single type to another opponent: go on until none does.
    bool concluded = true;
    while (concluded) {
        concluded = false;
        for (const PlayerState* p : theirPlayers()) {
            if (!isUnum(p->unum)) continue;
            PlayerTrace& t = M_opponents[p->unum - 1];
            if (t.type != -1 || t.referee_moved) continue;
            int remaining = -1;
            int count = 0;
            for (int j = 0; j < M_type_count && count < 2; ++j) {
                if (t.excluded[j] || taken(j)) continue;
                ++count;
                remaining = j;
            }
            if (count != 1) continue;
            std::string& line = startReport();
            line += "determined opponent ";
            appendNumber(line, p->unum);
            line += " type = ";
            appendNumber(line, remaining);
            line += '\n';
            t.type = remaining;
            held[static_cast<std::size_t>(remaining)] = 1;
            concluded = true;
        }
    }
    writeReports();
}

}  // namespace zelk
