#include "zelk/coach_agent/player_type_analyzer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <iostream>
#include <string>

#include "zelk/coach_agent/global_world_model.h"
#include "zelk/coach_agent/internal/step_physics.h"
#include "zelk/common/internal/pitch.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

using step_physics::FLOAT_SLACK;
using step_physics::TYPE_PRINT_SLACK;

// A drop ball moves players from beyond the pitch and its margin onto that edge
// without touching their velocity: a player on the edge may have been moved.
constexpr double FIELD_EDGE_X = pitch::LENGTH * 0.5 + pitch::MARGIN;
constexpr double FIELD_EDGE_Y = pitch::WIDTH * 0.5 + pitch::MARGIN;
// Within this of the edge a player counts as on it (the view prints 4 decimals).
constexpr double FIELD_EDGE_MARGIN = 0.01;
// A player or the ball this close to a post centre may have bounced off it within
// the step.
constexpr double POST_CLEARANCE = 2.0;
// In set plays the referee clears the defenders to 9.15 m + player_size around
// the ball and resolves the collisions that causes; beyond this nobody was touched.
constexpr double SET_PLAY_CLEARANCE = 12.0;
// In goal kicks the referee moves the defenders out of the penalty area
// (keeping their velocity); the zone around both areas with a margin of a
// player's reach in one step and its size.
constexpr double GOAL_KICK_ZONE_MARGIN = 2.0;
constexpr double GOAL_KICK_ZONE_X =
    pitch::LENGTH * 0.5 - pitch::PENALTY_AREA_LENGTH - GOAL_KICK_ZONE_MARGIN;
constexpr double GOAL_KICK_ZONE_Y = pitch::PENALTY_AREA_WIDTH * 0.5 + GOAL_KICK_ZONE_MARGIN;
// Players this much further apart than two player sizes do not touch.
constexpr double CONTACT_MARGIN = 0.05;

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

std::ostream& report(int line) { return reportErr() << "player_type_analyzer " << line; }

void appendNumber(std::string& line, long value) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), value);
    line.append(digits, r.ptr);
}

// The largest kickable area squared over the types, from the last analysis.
double& largestKickableArea2() {
    static double value = -1.0;
    return value;
}

// "3, 7 and 12"
std::string idList(const std::vector<int>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += i + 1 == ids.size() ? " and " : ", ";
        appendNumber(text, ids[i]);
    }
    return text;
}

const TypeBelief OPEN_BELIEF{TypeBelief::OPEN, -1};

}  // namespace

void PlayerTrace::restart(int type_count) {
    excluded.assign(static_cast<std::size_t>(type_count > 0 ? type_count : 0), 0);
    belief = OPEN_BELIEF;
}

OpponentTypeAnalyzer::OpponentTypeAnalyzer(const CoachWorldState& world)
    : M_world(world),
      M_last_time(-1, 0),
      M_last_mode_code(1),
      M_prev_ball_pos(0.0, 0.0),
      M_prev_ball_vel(0.0, 0.0),
      M_prev_ball_pos_rounding(0.0, 0.0),
      M_prev_ball_vel_rounding(0.0, 0.0),
      M_prev_view_complete(false),
      M_type_count(currentTypeCount()),
      M_seen_announcements(0),
      M_player_rand(0.0),
      M_max_moment(0.0),
      M_max_kickable_area(0.0),
      M_substitution_window(true),
      M_stretch(0),
      M_ids_complete(false),
      M_set_complete(false),
      M_gaps_reported(false),
      M_server_params_reported(false) {
    for (PlayerTrace& t : M_teammates) t.excluded.assign(M_type_count, 0);
    for (PlayerTrace& t : M_opponents) t.excluded.assign(M_type_count, 0);
}

double OpponentTypeAnalyzer::max_kickable_area2() { return largestKickableArea2(); }

int OpponentTypeAnalyzer::type(int unum) const { return belief(unum).type; }

const TypeBelief& OpponentTypeAnalyzer::belief(int unum) const {
    if (!isUnum(unum)) return OPEN_BELIEF;
    return M_opponents[unum - 1].belief;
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
    // Said of the step of this view only, whether or not it is analysed.
    for (PlayerTrace& t : M_opponents) t.reopened = false;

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
    // The server takes a team's type changes in every mode but play on: from here to
    // the next view an opponent may change without the coach hearing of it, when the
    // announcement is lost. Views that did not come may have shown such a mode.
    if (M_world.play_mode().type() != PLAY_ON || announcements != M_seen_announcements ||
        !(next_cycle || next_stop)) {
        M_substitution_window = true;
    }
    M_seen_announcements = announcements;

    rememberPresent();
}

void OpponentTypeAnalyzer::rememberPresent() {
    M_prev_ball_pos = M_world.ball_pos();
    M_prev_ball_vel = M_world.ball_vel();
    M_prev_ball_pos_rounding = M_world.ball_pos_rounding();
    M_prev_ball_vel_rounding = M_world.ball_vel_rounding();
    M_prev_view_complete = M_world.view_complete();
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
            t.prev_fouled = p->fouled;
            t.prev_time = now;
        }
    };
    remember(ourPlayers(), M_teammates);
    remember(theirPlayers(), M_opponents);
}

void OpponentTypeAnalyzer::analyse(const MatchTime& prev) {
    M_report_head.clear();
    // Every bound comes from the server's parameters: the built-in defaults need not be
    // its own.
    if (!ServerParam::instance().received()) {
        if (!M_server_params_reported) {
            M_server_params_reported = true;
            reportErr() << M_world.our_team_name()
                        << " coach: no server_param received: opponent types are not analysed."
                        << std::endl;
        }
        clearStepFlags();
        return;
    }
    if (M_substitution_window) startStretch();
    computeLimits();
    reportGaps();
    checkRefereeMoves(prev);
    const KickEvidence kick = findKickEvidence(prev);
    checkMovement(kick);
    decide();
}

void OpponentTypeAnalyzer::startStretch() {
    // Steps on either side of a window may show two types of one player: evidence is
    // joined only within a stretch without one. A type held is tested step by step.
    M_substitution_window = false;
    ++M_stretch;
    for (PlayerTrace& t : M_opponents) {
        if (t.belief.kind == TypeBelief::OPEN) t.excluded.assign(t.excluded.size(), 0);
    }
}

void OpponentTypeAnalyzer::computeLimits() {
    const ServerParam& sp = ServerParam::instance();
    const PlayerTypeSet& types = PlayerTypeSet::instance();
    M_player_rand = step_physics::playerRand(sp);
    M_max_moment = step_physics::maxMoment(sp);

    M_limits.assign(static_cast<std::size_t>(M_type_count), TypeLimits());
    double largest_kickable = -1.0;
    int present = 0;
    // Walked rather than asked by id: the set reports every unknown id it is asked for.
    for (const auto& entry : types) {
        const int id = entry.first;
        const PlayerType& t = entry.second;
        // The kickable area of any type the server sent bounds who may reach the ball.
        largest_kickable = std::max(largest_kickable, t.kickable_area());
        if (id < 0 || id >= M_type_count || !t.fully_read()) continue;
        ++present;
        M_limits[static_cast<std::size_t>(id)] = step_physics::typeLimits(t, sp);
    }
    // One id left is the type only when no id beyond the count can be one.
    M_ids_complete = PlayerParam::instance().player_types_received() && !types.sentBeyondCount();
    M_max_kickable_area = largest_kickable;
    largestKickableArea2() = largest_kickable < 0.0 ? -1.0 : largest_kickable * largest_kickable;
    M_set_complete = present == M_type_count && M_ids_complete;
}

void OpponentTypeAnalyzer::reportGaps() {
    if (M_gaps_reported || M_set_complete) return;
    // Below protocol 7 the server tells no types at all: nothing is missing then, the
    // coach has no types to reason with.
    if (!PlayerParam::instance().player_types_received() && PlayerTypeSet::instance().size() == 0) {
        return;
    }
    const PlayerTypeSet::Gaps gaps = PlayerTypeSet::instance().gaps();
    if (gaps.none()) return;
    M_gaps_reported = true;
    writeReports();
    std::string line = M_world.our_team_name() + " coach: player types incomplete:";
    if (gaps.count_unknown) line += " no player_param told how many there are;";
    if (!gaps.missing.empty()) {
        line += gaps.missing.size() == 1 ? " no parameters for type " : " no parameters for types ";
        line += idList(gaps.missing) + ";";
    }
    if (!gaps.beyond.empty()) {
        line += gaps.beyond.size() == 1 ? " type " : " types ";
        line += idList(gaps.beyond) + " beyond player_types " +
                std::to_string(PlayerParam::instance().player_types()) + ";";
    }
    const bool by_elimination =
        !gaps.count_unknown && gaps.beyond.empty() && gaps.missing.size() == 1;
    line += by_elimination ? " an opponent is determined only as the one type left."
                           : " no opponent type is determined.";
    reportErr() << line << std::endl;
}

// The goal post nearest to the first quadrant's corner, centre.
PlaneVector OpponentTypeAnalyzer::postCentre() {
    return PlaneVector(pitch::LENGTH * 0.5 - pitch::GOAL_POST_RADIUS,
                       ServerParam::instance().goal_width() * 0.5 + pitch::GOAL_POST_RADIUS);
}

bool OpponentTypeAnalyzer::placedByReferee(const PlaneVector& pos, const PlaneVector& post,
                                           PlayModeType mode) const {
    const double post_reach = pitch::GOAL_POST_RADIUS + POST_CLEARANCE;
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
    const PlayerState* kicker = nullptr;
    for (const std::vector<const PlayerState*>* team : {&ourPlayers(), &theirPlayers()}) {
        for (const PlayerState* p : *team) {
            if (!p->kicked) continue;
            if (kicker) return nullptr;
            kicker = p;
        }
    }
    return kicker;
}

bool OpponentTypeAnalyzer::ballWasPushed() const {
    const ServerParam& sp = ServerParam::instance();
    const PlaneVector post = postCentre();
    for (const PlaneVector* b : {&M_world.ball_pos(), &M_prev_ball_pos}) {
        const PlaneVector mirrored(std::fabs(b->x), std::fabs(b->y));
        if (mirrored.squaredDistanceTo(post) < POST_CLEARANCE * POST_CLEARANCE) return false;
    }
    step_physics::BallStep b;
    b.p0 = M_prev_ball_pos;
    b.v0 = M_prev_ball_vel;
    b.p0_err = M_prev_ball_pos_rounding;
    b.v0_err = M_prev_ball_vel_rounding;
    b.p1 = M_world.ball_pos();
    b.v1 = M_world.ball_vel();
    b.p1_err = M_world.ball_pos_rounding();
    b.v1_err = M_world.ball_vel_rounding();
    return step_physics::ballPushed(b, sp.ball_decay(), sp.ball_rand()) &&
           !step_physics::ballBouncedUnpushed(b, sp.ball_decay(), sp.ball_rand());
}

bool OpponentTypeAnalyzer::unmarkedPusherNear(const PlayerState* kicker,
                                              const MatchTime& prev) const {
    // Commands act on the positions of the previous view: the server runs them as they
    // come in, between two steps. Who was there then, and how close to the ball.
    const double reach =
        std::max(M_max_kickable_area * (1.0 + TYPE_PRINT_SLACK),
                 step_physics::unmarkedPushReach(ServerParam::instance(), PlayerParam::instance()));
    if (!std::isfinite(reach)) return true;
    const double reach_err = M_prev_ball_pos_rounding.length() + FLOAT_SLACK;
    const bool ours = kicker->side == M_world.our_side();
    for (const std::array<PlayerTrace, TEAM_SIZE>* team : {&M_teammates, &M_opponents}) {
        for (std::size_t i = 0; i < team->size(); ++i) {
            const PlayerTrace& t = (*team)[i];
            const bool is_kicker =
                static_cast<int>(i) + 1 == kicker->unum && ours == (team == &M_teammates);
            if (is_kicker || t.prev_time != prev || !t.prev_pos.isValid()) continue;
            const double d = t.prev_pos.distanceTo(M_prev_ball_pos) - t.prev_pos_rounding.length();
            if (d <= reach + reach_err) return true;
        }
    }
    // A foul charge marks the player who held the ball when an opponent foul-tackled.
    for (const std::vector<const PlayerState*>* team : {&ourPlayers(), &theirPlayers()}) {
        const std::array<PlayerTrace, TEAM_SIZE>& traces =
            team == &ourPlayers() ? M_teammates : M_opponents;
        for (const PlayerState* p : *team) {
            if (p->fouled && (!isUnum(p->unum) || !traces[p->unum - 1].prev_fouled)) return true;
        }
    }
    return false;
}

OpponentTypeAnalyzer::KickEvidence OpponentTypeAnalyzer::findKickEvidence(
    const MatchTime& prev) const {
    KickEvidence none;
    // The server marks a kick from protocol 13 on: the kicker tried, and may have
    // missed (Player::kick marks it before it looks whether the ball is in reach).
    // The mark shows a reach only when the ball was pushed and nobody else can have
    // pushed it; every player must have been seen in both views to tell.
    if (!M_world.view_has_kick_marks() || !M_world.view_complete() || !M_prev_view_complete ||
        step_physics::windBlows(ServerParam::instance())) {
        return none;
    }
    const PlayerState* kicker = soleKicker();
    if (!kicker || kicker->side == M_world.our_side() || !isUnum(kicker->unum)) return none;
    const PlayerTrace& t = M_opponents[kicker->unum - 1];
    if (t.referee_moved || t.prev_time != prev) return none;
    if (!ballWasPushed() || unmarkedPusherNear(kicker, prev)) return none;

    KickEvidence kick;
    kick.unum = kicker->unum;
    // The kick needs the ball within the kickable area at the previous view.
    kick.distance = M_prev_ball_pos.distanceTo(t.prev_pos);
    kick.distance_err =
        M_prev_ball_pos_rounding.length() + t.prev_pos_rounding.length() + FLOAT_SLACK;
    return kick;
}

void OpponentTypeAnalyzer::clearStepFlags() {
    for (PlayerTrace& t : M_teammates) t.kick_candidate = false;
    for (PlayerTrace& t : M_opponents) {
        t.turned = false;
        t.collided = false;
        t.kick_candidate = false;
        t.reopened = false;
    }
}

void OpponentTypeAnalyzer::checkMovement(const KickEvidence& kick) {
    const bool wind = step_physics::windBlows(ServerParam::instance());
    clearStepFlags();
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        if (t.referee_moved || wind) continue;
        t.kick_candidate = kick.unum == p->unum;
        if (t.belief.kind != TypeBelief::OPEN) {
            checkBelief(*p, t, kick);
        } else {
            checkStep(*p, t, kick);
        }
    }
}

bool OpponentTypeAnalyzer::kickRulesOut(const PlayerTrace& t, int j,
                                        const KickEvidence& kick) const {
    // A kicker reached the ball: a type whose kickable area falls short is out.
    const TypeLimits& k = M_limits[static_cast<std::size_t>(j)];
    return t.kick_candidate && k.exists &&
           k.kickable_area * (1.0 + TYPE_PRINT_SLACK) < kick.distance - kick.distance_err;
}

bool OpponentTypeAnalyzer::movementExplains(const PlayerState& p, const PlayerTrace& t, int j,
                                            step_physics::Step& step, bool* free_step) const {
    const TypeLimits& k = M_limits[static_cast<std::size_t>(j)];
    if (!k.known) return true;
    if (step_physics::freeStepExplains(p, t, k, step, M_player_rand, M_max_moment)) {
        *free_step = true;
        return true;
    }
    return step_physics::collisionExplains(p, k, step, M_player_rand, M_max_moment);
}

bool OpponentTypeAnalyzer::anotherTypeMoves(const PlayerState& p, const PlayerTrace& t,
                                            step_physics::Step& step, int except) const {
    bool free_step = false;
    for (int j = 0; j < M_type_count; ++j) {
        if (j != except && M_limits[static_cast<std::size_t>(j)].known &&
            movementExplains(p, t, j, step, &free_step)) {
            return true;
        }
    }
    return false;
}

void OpponentTypeAnalyzer::checkBelief(const PlayerState& p, PlayerTrace& t,
                                       const KickEvidence& kick) {
    // One type per settled opponent: the one held. A missed change announcement
    // leaves a type held that the opponent no longer has; its steps show it.
    const int held = t.belief.type;
    if (held < 0 || held >= M_type_count) return;
    step_physics::Step step = step_physics::makeStep(p, t);
    t.turned = step.rotation > step.rotation_err;
    bool free_step = false;
    bool out = kickRulesOut(t, held, kick);
    if (!out && !movementExplains(p, t, held, step, &free_step)) {
        // A move no type makes is none of the player's own: the referee moved it, and
        // the coach did not hear of it (the announcement was lost).
        out = anotherTypeMoves(p, t, step, held);
    }
    t.collided = !free_step;
    if (!out) return;
    reportRestart(p.unum);
    t.restart(M_type_count);
    t.reopened = true;
    // The step that ruled it out tells about the other types too.
    checkStep(p, t, kick);
}

void OpponentTypeAnalyzer::checkStep(const PlayerState& p, PlayerTrace& t,
                                     const KickEvidence& kick) {
    step_physics::Step step = step_physics::makeStep(p, t);
    t.turned = step.rotation > step.rotation_err;
    bool free_step = false;
    bool moved_as_one_left = false;
    std::vector<int>& unmoved = M_step_exclusions;  // types whose movement cannot give it
    unmoved.clear();
    for (int j = 0; j < M_type_count; ++j) {
        if (t.excluded[j]) continue;
        if (kickRulesOut(t, j, kick)) {
            t.excluded[j] = 1;
        } else if (movementExplains(p, t, j, step, &free_step)) {
            moved_as_one_left = true;
        } else {
            unmoved.push_back(j);
        }
    }
    t.collided = !free_step;
    // A move that no type makes, not even one ruled out before, is the referee's (its
    // announcement lost): it says nothing about the player's type.
    if (!moved_as_one_left && !unmoved.empty() && !anotherTypeMoves(p, t, step, -1)) return;
    for (int j : unmoved) t.excluded[j] = 1;
}

void OpponentTypeAnalyzer::decide() {
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) {
            writeReports();  // the lines before it come first on a shared terminal
            report(__LINE__) << " Illegal uniform number " << p->unum << std::endl;
        }
    }
    reopenAssumedBeyondDefaultLimit();
    if (M_type_count > 0) concludeSingleTypes();
    writeReports();
}

void OpponentTypeAnalyzer::reopenAssumedBeyondDefaultLimit() {
    // At the first kick-off the server gives every player its coach left unchanged a
    // type of its own, the default one to at most pt_max of them, unless the default
    // type is exempt (allow_mult_default_type) or the match has no halves. More
    // opponents held at the default type than that means a change announcement was
    // lost, and no assumed one can be told from the others: all are analysed afresh.
    const PlayerParam& pp = PlayerParam::instance();
    const ServerParam& sp = ServerParam::instance();
    if (pp.allow_mult_default_type() || (sp.nr_normal_halfs() == 0 && sp.nr_extra_halfs() == 0)) {
        return;
    }
    const MatchTime& now = M_world.time();
    if (now.cycle < 1 && M_world.play_mode().type() == BEFORE_KICK_OFF) return;
    int at_default = 0;
    bool any_assumed = false;
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) continue;
        const TypeBelief& b = M_opponents[p->unum - 1].belief;
        if (b.kind == TypeBelief::ASSUMED || (b.kind == TypeBelief::DETERMINED && b.type == 0)) {
            ++at_default;
        }
        any_assumed = any_assumed || b.kind == TypeBelief::ASSUMED;
    }
    if (!any_assumed || at_default <= pp.pt_max()) return;
    for (const PlayerState* p : theirPlayers()) {
        if (!isUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        if (t.belief.kind != TypeBelief::ASSUMED) continue;
        reportRestart(p->unum);
        t.restart(M_type_count);
        t.reopened = true;
    }
}

void OpponentTypeAnalyzer::reportRestart(int unum) {
    std::string& line = startReport();
    line += "no player type for opponent ";
    appendNumber(line, unum);
    line += ". restart analysis.\n";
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
    reportOut().write(M_reports.data(), static_cast<std::streamsize>(M_reports.size()));
    M_reports.clear();
}

void OpponentTypeAnalyzer::concludeSingleTypes() {
    // With pt_max 1 a heterogeneous type is on the field at most once per team, so a
    // type another opponent is known to use is not this one's. The default type may be
    // allowed several times (allow_mult_default_type), so it is never taken this way.
    const bool unique_types = PlayerParam::instance().pt_max() == 1;
    std::vector<char>& held = M_held_types;
    held.assign(static_cast<std::size_t>(M_type_count), 0);
    // Only types found in this stretch: an earlier one may have changed unannounced.
    for (const PlayerTrace& t : M_opponents) {
        const int type = t.belief.type;
        if (t.belief.kind == TypeBelief::DETERMINED && t.found_in_stretch == M_stretch &&
            type > 0 && type < M_type_count) {
            held[static_cast<std::size_t>(type)] = 1;
        }
    }
    auto taken = [&](int type) { return unique_types && type != 0 && held[type]; };

    // Each conclusion can leave a single type to another opponent: go on until none
    // does. An opponent left with no type at all, by its steps or by the types the
    // others hold, is analysed again from scratch.
    bool concluded = true;
    while (concluded) {
        concluded = false;
        for (const PlayerState* p : theirPlayers()) {
            if (!isUnum(p->unum)) continue;
            PlayerTrace& t = M_opponents[p->unum - 1];
            if (t.belief.kind != TypeBelief::OPEN || t.referee_moved) continue;
            int remaining = -1;
            int count = 0;
            for (int j = 0; j < M_type_count && count < 2; ++j) {
                if (t.excluded[j] || taken(j)) continue;
                ++count;
                remaining = j;
            }
            // Without the whole set, ruling out every id told says nothing: the
            // type may be one the coach never heard of.
            if (!M_ids_complete || count == 2) continue;
            if (count == 0) {
                // Said once a step: an opponent opened by this step may have every
                // type ruled out by it as well.
                if (!t.reopened) reportRestart(p->unum);
                t.restart(M_type_count);
                t.reopened = true;
                continue;
            }
            std::string& line = startReport();
            line += "determined opponent ";
            appendNumber(line, p->unum);
            line += " type = ";
            appendNumber(line, remaining);
            line += '\n';
            t.belief = TypeBelief{TypeBelief::DETERMINED, remaining};
            t.found_in_stretch = M_stretch;
            held[static_cast<std::size_t>(remaining)] = 1;
            concluded = true;
        }
    }
}

}  // namespace zelk


