/*
 * Narrows down, view by view, which player types each opponent can have by checking its observed
 * movement against every type's kickable area and speed decay. update runs an analysis only when a
 * new view follows the last by a single step under an unchanged play mode that is play on, kick
 * in, free kick, corner kick or goal kick. Every new view is then stored as the previous state for
 * the next comparison. Turns, flagged moves and collisions are checked first, the kick and inertia
 * tests use those flags to rule out types, and decide concludes only for restarted opponents. The
 * largest kickable area is cached in one static shared by every analyzer.
 */
#include "coach_agent/player_type_analyzer.h"

#include <cmath>
#include <iostream>

#include "coach_agent/global_world_model.h"
#include "common/player_param.h"
#include "common/player_type.h"
#include "common/server_param.h"

namespace zelk {

namespace {

// The field sizes are fixed here, while the goal width and player and ball sizes come from the
// server parameters.
constexpr double FIELD_LENGTH = 105.0;
constexpr double FIELD_WIDTH = 68.0;
constexpr double PENALTY_BOX_LENGTH = 16.5;
constexpr double PENALTY_BOX_WIDTH = 40.32;
constexpr double POST_RADIUS = 0.06;

// Views give positions and velocities rounded to 0.0001, so each number read may
// be off by half a step. The speed test divides by the decay, which magnifies that
// error; without this allowance a true type can be ruled out by rounding alone.
constexpr double VIEW_ROUNDING = 0.00005;

bool validUnum(int unum) { return 1 <= unum && unum <= TEAM_SIZE; }

// player_types comes from the server; a negative count means no types.
int currentTypeCount() {
    const int n = PlayerParam::instance().player_types();
    return n > 0 ? n : 0;
}

std::ostream& report(int line) { return std::cerr << "player_type_analyzer " << line; }

// The shared largest kickable area, with what it was computed from, so that
// types arriving after the first computation are taken into account.
struct KickableAreaCache {
    // value is -1.0 until computed; type_count and stored_types record what it was computed from,
    // and checkKick recomputes it when either differs.
    double value = -1.0;
    int type_count = -1;
    std::size_t stored_types = 0;
};

KickableAreaCache& kickableAreaCache() {
    // A function-local static: one cache for the whole process, shared by every analyzer and reset
    // only through resetMaxKickableArea2.
    static KickableAreaCache cache;
    return cache;
}

}  // namespace

void PlayerTrace::restart(int type_count) {
    // A negative count gives an empty table.
    excluded.assign(static_cast<std::size_t>(type_count > 0 ? type_count : 0), 0);
    type = -1;
}

// The tables start sized to the current type count, and a later change of player_types is picked
// up by resizeTables.
OpponentTypeAnalyzer::OpponentTypeAnalyzer(const CoachWorldState& world)
    : M_world(world),
      M_last_time(-1, 0),
      M_last_mode_code(1),
      M_prev_ball_pos(0.0, 0.0),
      M_prev_ball_vel(0.0, 0.0),
      M_type_count(currentTypeCount()) {
    for (PlayerTrace& t : M_teammates) t.excluded.assign(M_type_count, 0);
    for (PlayerTrace& t : M_opponents) t.excluded.assign(M_type_count, 0);
}

double OpponentTypeAnalyzer::max_kickable_area2() { return kickableAreaCache().value; }

void OpponentTypeAnalyzer::resetMaxKickableArea2() { kickableAreaCache() = KickableAreaCache(); }

// Only opponents are answered; the teammates' traces serve only to count kick candidates.
int OpponentTypeAnalyzer::type(int unum) const {
    if (!validUnum(unum)) return -1;
    return M_opponents[unum - 1].type;
}

void OpponentTypeAnalyzer::resizeTables() {
    // Called at every update and restart, so the tables follow player_types once it changes.
    const int n = currentTypeCount();
    if (n == M_type_count) return;
    // Flags of ids that stay valid are kept; new ids start as possible.
    M_type_count = n;
    for (PlayerTrace& t : M_teammates) t.excluded.resize(n, 0);
    for (PlayerTrace& t : M_opponents) t.excluded.resize(n, 0);
}

void OpponentTypeAnalyzer::restart(int unum) {
    if (!validUnum(unum)) {
        report(__LINE__) << " Illegal unum = " << unum << std::endl;
        return;
    }
    // The table is resized first so the fresh one matches the current type count.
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
    // A repeated view of the same time is ignored entirely, including the previous-state update.
    if (now == M_last_time) return;

    resizeTables();

    // One step forward in either the cycle or the stopped count counts as consecutive, as (100, 0)
    // to (101, 0) or (100, 0) to (100, 1); any other jump only records the time, so no comparison
    // spans more than one step.
    if (now.cycle == M_last_time.cycle + 1 || now.stopped == M_last_time.stopped + 1) {
        M_last_time = now;
        const PlayMode& mode = M_world.play_mode();
        const int code = mode.serverNumber();
        // The view on which the play mode changes only records the new code, and the analysis
        // resumes from the next view under the same mode.
        if (code == M_last_mode_code) {
            switch (mode.type()) {
                case PLAY_ON:
                case KICK_IN:
                case FREE_KICK:
                case CORNER_KICK:
                case GOAL_KICK:
                    analyse();
                    break;
                default:
                    break;
            }
        } else {
            M_last_mode_code = code;
        }
    } else {
        M_last_time = now;
    }

    // Runs after the analysis so the checks compare this view with the previous one before it is
    // overwritten.
    rememberPresent();
}

void OpponentTypeAnalyzer::rememberPresent() {
    M_prev_ball_pos = M_world.ball_pos();
    M_prev_ball_vel = M_world.ball_vel();
    // Players missing from this view keep their older previous values.
    auto remember = [](const std::vector<const PlayerState*>& players,
                       std::array<PlayerTrace, TEAM_SIZE>& traces) {
        for (const PlayerState* p : players) {
            if (!validUnum(p->unum)) continue;
            PlayerTrace& t = traces[p->unum - 1];
            t.prev_pos = p->pos;
            t.prev_vel = p->vel;
            t.prev_body = p->body;
        }
    };
    remember(ourPlayers(), M_teammates);
    remember(theirPlayers(), M_opponents);
}

// checkKick reads turned and collided, checkInertia also reads kick_candidate, and decide reads
// referee_moved, so each check must run before its readers.
void OpponentTypeAnalyzer::analyse() {
    checkTurns();
    checkRefereeMoves();
    checkCollisions();
    checkKick();
    checkInertia();
    decide();
}

void OpponentTypeAnalyzer::checkTurns() {
    for (PlayerTrace& t : M_teammates) t.turned = false;
    for (PlayerTrace& t : M_opponents) t.turned = false;

    auto check = [](const std::vector<const PlayerState*>& players,
                    std::array<PlayerTrace, TEAM_SIZE>& traces) {
        for (const PlayerState* p : players) {
            if (!validUnum(p->unum)) continue;
            PlayerTrace& t = traces[p->unum - 1];
            // The raw difference is used, so a body crossing ±180 also counts as turned, and
            // -360.0 marks a player with no earlier view.
            if (t.prev_body != -360.0 && std::fabs(t.prev_body - p->body) > 0.5) {
                t.turned = true;
            }
        }
    };
    check(ourPlayers(), M_teammates);
    check(theirPlayers(), M_opponents);
}

void OpponentTypeAnalyzer::checkRefereeMoves() {
    for (PlayerTrace& t : M_opponents) t.referee_moved = false;

    const PlayMode& mode = M_world.play_mode();
    const bool our_set_play = mode.isSetPlayOf(M_world.our_side());
    const PlaneVector& ball = M_world.ball_pos();

    for (const PlayerState* p : theirPlayers()) {
        if (!validUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        // During our set play, an opponent is flagged if it is within 12 m of the ball or, in a
        // goal kick, if |x| is above 52.5 - 16.5 - 2 = 34 and |y| below 20.16 + 2 = 22.16 at
        // either end.
        if (our_set_play) {
            if (p->pos.squaredDistanceTo(ball) < 12.0 * 12.0) {
                t.referee_moved = true;
            } else if (mode.type() == GOAL_KICK &&
                       std::fabs(p->pos.x) > FIELD_LENGTH * 0.5 - PENALTY_BOX_LENGTH - 2.0 &&
                       std::fabs(p->pos.y) < PENALTY_BOX_WIDTH * 0.5 + 2.0) {
                t.referee_moved = true;
            }
        }
        // Being more than 3 m outside the lines, |x| over 55.5 or |y| over 37, is flagged in every
        // mode.
        if (std::fabs(p->pos.x) > FIELD_LENGTH * 0.5 + 3.0 ||
            std::fabs(p->pos.y) > FIELD_WIDTH * 0.5 + 3.0) {
            t.referee_moved = true;
        }
    }
}

void OpponentTypeAnalyzer::checkCollisions() {
    for (PlayerTrace& t : M_opponents) t.collided = false;

    const ServerParam& sp = ServerParam::instance();
    // The contact distances carry a 0.02 margin, and the post distance adds a further 2.0 to the
    // post and player radii.
    const double ball_dist = sp.player_size() + sp.ball_size() + 0.02;
    const double player_dist = 2.0 * sp.player_size() + 0.02;
    const double post_dist = POST_RADIUS + sp.player_size() + 2.0;
    // The post in the first quadrant; mirroring each position with fabs below tests all four posts
    // against this one.
    const PlaneVector post(FIELD_LENGTH * 0.5 - POST_RADIUS, sp.goal_width() * 0.5 + POST_RADIUS);
    const PlaneVector& ball = M_world.ball_pos();
    const std::vector<const PlayerState*>& opponents = theirPlayers();

    for (const PlayerState* p : opponents) {
        if (!validUnum(p->unum)) continue;
        if (p->pos.squaredDistanceTo(ball) < ball_dist * ball_dist) {
            M_opponents[p->unum - 1].collided = true;
        }
    }

    for (std::size_t a = 0; a < opponents.size(); ++a) {
        if (!validUnum(opponents[a]->unum)) continue;
        for (std::size_t b = a + 1; b < opponents.size(); ++b) {
            // Entries with the same number are not compared with each other, and an invalid number
            // on the second entry flags only the first.
            if (opponents[b]->unum == opponents[a]->unum) continue;
            if (opponents[a]->pos.squaredDistanceTo(opponents[b]->pos) <
                player_dist * player_dist) {
                M_opponents[opponents[a]->unum - 1].collided = true;
                if (validUnum(opponents[b]->unum)) {
                    M_opponents[opponents[b]->unum - 1].collided = true;
                }
            }
        }
    }

    for (const PlayerState* p : opponents) {
        if (!validUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        if (t.collided) continue;
        for (const PlayerState* q : ourPlayers()) {
            if (!validUnum(q->unum)) continue;
            if (p->pos.squaredDistanceTo(q->pos) < player_dist * player_dist) {
                t.collided = true;
                break;
            }
        }
    }

    for (const PlayerState* p : opponents) {
        if (!validUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        if (t.collided) continue;
        const PlaneVector mirrored(std::fabs(p->pos.x), std::fabs(p->pos.y));
        if (mirrored.squaredDistanceTo(post) < post_dist * post_dist) {
            t.collided = true;
        }
    }
}

void OpponentTypeAnalyzer::checkKick() {
    KickableAreaCache& cache = kickableAreaCache();
    const PlayerTypeSet& types = PlayerTypeSet::instance();
    // Recomputed when never computed or when the type count or the number of stored types has
    // changed; ids without a stored type are skipped, and with none the value stays -1.0.
    if (cache.value < 0.0 || cache.type_count != M_type_count ||
        cache.stored_types != types.size()) {
        double largest = -1.0;
        for (int id = 0; id < M_type_count; ++id) {
            const PlayerType* t = types.get(id);
            if (!t) continue;
            const double ka2 = t->kickable_area() * t->kickable_area();
            if (ka2 > largest) largest = ka2;
        }
        cache.value = largest;
        cache.type_count = M_type_count;
        cache.stored_types = types.size();
    }

    for (PlayerTrace& t : M_teammates) t.kick_candidate = false;
    for (PlayerTrace& t : M_opponents) t.kick_candidate = false;

    const ServerParam& sp = ServerParam::instance();
    const PlaneVector& ball = M_world.ball_pos();
    const PlaneVector& ball_vel = M_world.ball_vel();
    // The ball is expected at its previous position plus velocity, with the previous velocity
    // times ball_decay. It counts as kicked when the x of the position, or either velocity
    // component, strays beyond ball_rand times the previous speed, scaled by ball_decay for
    // velocity.
    const double noise = M_prev_ball_vel.length() * sp.ball_rand();
    const bool kicked =
        std::fabs(ball.x - (M_prev_ball_pos.x + M_prev_ball_vel.x)) > noise ||
        std::fabs(ball_vel.x - M_prev_ball_vel.x * sp.ball_decay()) > noise * sp.ball_decay() ||
        std::fabs(ball_vel.y - M_prev_ball_vel.y * sp.ball_decay()) > noise * sp.ball_decay();
    // A ball at rest before gives a noise of 0, so any change counts as a kick.
    if (!kicked) return;

    int candidates = 0;
    int opponent_index = -1;
    // A candidate did not turn, has a previous position and had the previous ball within the
    // largest kickable area; with the cache at -1.0 no one qualifies.
    auto consider = [&](PlayerTrace& t) {
        if (t.turned || !t.prev_pos.isValid()) return false;
        if (M_prev_ball_pos.squaredDistanceTo(t.prev_pos) >= cache.value) return false;
        t.kick_candidate = true;
        ++candidates;
        return true;
    };
    for (int i = 0; i < TEAM_SIZE; ++i) {
        consider(M_teammates[i]);
        if (consider(M_opponents[i])) opponent_index = i;
    }

    // Types are ruled out only when exactly one player of either team could have kicked and that
    // one is an uncollided opponent.
    if (candidates != 1 || opponent_index < 0) return;
    PlayerTrace& kicker = M_opponents[opponent_index];
    if (kicker.collided) return;

    const double d = M_prev_ball_pos.distanceTo(kicker.prev_pos);
    for (int j = 0; j < M_type_count; ++j) {
        if (kicker.excluded[j]) continue;
        const PlayerType* t = types.get(j);
        // A type whose kickable area plus 0.001 is shorter than the kicker's distance could not
        // have reached the ball: with d = 1.1, a type of 1.0 is excluded and one of 1.1 is kept.
        if (t && t->kickable_area() + 0.001 < d) kicker.excluded[j] = 1;
    }
}

void OpponentTypeAnalyzer::checkInertia() {
    const double player_rand = ServerParam::instance().player_rand();
    const PlayerTypeSet& types = PlayerTypeSet::instance();

    for (const PlayerState* p : theirPlayers()) {
        if (!validUnum(p->unum)) continue;
        PlayerTrace& t = M_opponents[p->unum - 1];
        // Only an opponent that turned and was flagged neither for a collision nor as a kicker is
        // tested, so its velocity is expected to be the previous one times the type's decay plus
        // noise; players moved less than 0.01 m or with nearly no previous speed are skipped.
        if (!t.turned || t.collided || t.kick_candidate || !t.prev_pos.isValid()) continue;
        if (t.prev_pos.squaredDistanceTo(p->pos) < 0.0001) continue;
        const double noise = t.prev_vel.length() * player_rand;
        if (noise < 0.00001) continue;
        // The noise bound is player_rand times the previous speed, 0.05 for speed 0.5 and
        // player_rand 0.1, plus a 1e-7 margin.
        const double tol = noise + 0.0000001;

        for (int j = 0; j < M_type_count; ++j) {
            if (t.excluded[j]) continue;
            const PlayerType* type = types.get(j);
            if (!type) continue;
            const double decay = type->player_decay();
            const double dx = p->vel.x - decay * t.prev_vel.x;
            const double dy = p->vel.y - decay * t.prev_vel.y;
            bool contradicted;
            if (decay != 0.0) {
                const double rounding =
                    VIEW_ROUNDING * ((1.0 + decay) / std::fabs(decay) + M_SQRT2 * player_rand);
                const double limit = tol + rounding;
                contradicted = std::fabs(dx / decay) > limit || std::fabs(dy / decay) > limit;
            } else {
                // A decay of 0 (server data) stops the player: any speed left contradicts it.
                contradicted = dx != 0.0 || dy != 0.0;
            }
            if (contradicted) t.excluded[j] = 1;
        }
    }
}

void OpponentTypeAnalyzer::decide() {
    for (const PlayerState* p : theirPlayers()) {
        if (!validUnum(p->unum)) {
            report(__LINE__) << " Illegal uniform number " << p->unum << std::endl;
            continue;
        }
        PlayerTrace& t = M_opponents[p->unum - 1];
        // A goalie is set to type 0 on every view, even after a restart.
        if (p->goalie) {
            t.type = 0;
            continue;
        }
        // Only opponents restarted to -1 are concluded; one at type 0 keeps collecting exclusions
        // but gets no conclusion here, and a flagged one waits for a later view.
        if (t.type != -1 || t.referee_moved) continue;
        // Without any type there is nothing to conclude (and nothing to restart).
        if (M_type_count <= 0) continue;

        int excluded_count = 0;
        int remaining = -1;
        for (int j = 0; j < M_type_count; ++j) {
            if (t.excluded[j]) {
                ++excluded_count;
            } else {
                remaining = j;
            }
        }

        // With every type ruled out the table is cleared and the type set back to -1; with all but
        // one ruled out, as 17 of 18, the remaining id becomes the type and decide no longer
        // changes it.
        if (excluded_count == M_type_count) {
            std::cout << M_world.time() << ' ' << M_world.our_team_name()
                      << " Coach: no player type for opponent " << p->unum << ". restart analysis."
                      << std::endl;
            t.restart(M_type_count);
        } else if (excluded_count == M_type_count - 1) {
            std::cout << M_world.time() << ' ' << M_world.our_team_name()
                      << " Coach: determined opponent " << p->unum << " type = " << remaining
                      << std::endl;
            t.type = remaining;
        }
    }
}

}  // namespace zelk
