// The server's movement of one player or the ball over one step, as bounds that the
// opponent type analyzer tests a type against. Every bound is an upper one on what
// the server can do, so a true type is never refused.
#ifndef ZELK_COACH_AGENT_STEP_PHYSICS_H
#define ZELK_COACH_AGENT_STEP_PHYSICS_H

#include "zelk/coach_agent/player_type_analyzer.h"
#include "zelk/geom/plane_vector.h"

namespace zelk {

class PlayerParam;
class PlayerType;
class ServerParam;

namespace step_physics {

// Floating point error of the comparisons: the server and this code add and multiply
// numbers under 200 in doubles (errors near 1e-13); any real mismatch is at least a
// printed digit (1e-6 and up).
constexpr double FLOAT_SLACK = 1e-9;
// The server prints type parameters with six significant digits, so each may be off
// by half a unit in the sixth: at most 5e-6 of its value; twice that for safety.
constexpr double TYPE_PRINT_SLACK = 1e-5;
// A dash's push is the product of three printed values (effort, dash power rate,
// and the server's dash power), so its relative error is at most three of them.
constexpr double PUSH_PRINT_SLACK = 3.0 * TYPE_PRINT_SLACK;

/// The largest movement noise factor of a player: player_rand, times the larger team
/// factor when actuator noise is on.
double playerRand(const ServerParam& sp);

/// The largest turn moment, in degrees.
double maxMoment(const ServerParam& sp);

/// What a type whose parameters were all read allows in one step (exists is true;
/// known is false when its decay or the pitch's slowness leaves it unusable).
OpponentTypeAnalyzer::TypeLimits typeLimits(const PlayerType& t, const ServerParam& sp);

/// Whether wind pushes every moving object by a random amount the view does not show.
bool windBlows(const ServerParam& sp);

/// One player's step between two views as seen against one type: the velocity before
/// the decay (u, off by at most u_err), the previous velocity (v0, off by v0_err) and
/// the body's rotation in degrees (off by rotation_err). The lengths are worked out
/// once per player, not for every type.
struct Step {
    PlaneVector u;
    double u_len = 0.0;
    double u_err = 0.0;
    double v1_err = 0.0;  ///< how far the view's velocity may be off
    PlaneVector v0;
    double v0_len = 0.0;
    double v0_err = 0.0;
    double v0_len_low = 0.0;  ///< the least |v0| can be
    double rotation = 0.0;
    double rotation_err = 0.0;
};

/// The parts of Step that do not depend on the type, from the player's previous state
/// and its state now.
Step makeStep(const PlayerState& now, const PlayerTrace& before);

/// Whether type k moving freely (no collision) explains the step from `before` to
/// `now`: its velocity is decay times its move, and a turn or a dash of type k gives
/// the move. Fills step.u for type k.
bool freeStepExplains(const PlayerState& now, const PlayerTrace& before,
                      const OpponentTypeAnalyzer::TypeLimits& k, Step& step, double rand,
                      double max_moment);

/// Whether type k bouncing off another player explains the velocity shown: the server
/// multiplies the decayed velocity by -0.1 and moves the players apart. Fills step.u.
bool collisionExplains(const PlayerState& now, const OpponentTypeAnalyzer::TypeLimits& k,
                       Step& step, double rand, double max_moment);

/// The ball in two consecutive views, each number with how far its print may be off.
struct BallStep {
    PlaneVector p0, v0, p0_err, v0_err;
    PlaneVector p1, v1, p1_err, v1_err;
};

/// Whether something pushed the ball in the step: it moved freely (its velocity is
/// ball_decay times its move, so no player or post touched it) and that move is not
/// its previous velocity up to the noise (ball_rand times the previous speed).
bool ballPushed(const BallStep& b, double decay, double rand);

/// Whether a bounce off a player without any push explains the ball's velocity: the
/// server multiplies the decayed velocity by -0.1 (and moves the ball), which now and
/// then looks like a free move that a push made.
bool ballBouncedUnpushed(const BallStep& b, double decay, double rand);

/// How far from the ball a player can be and still have moved it without the kick mark
/// of the view: a tackle or a foul tackle (the foul shows no mark) and a goalie's failed
/// catch, the punch. Infinite when the server's parameters leave it unbounded.
double unmarkedPushReach(const ServerParam& sp, const PlayerParam& pp);

}  // namespace step_physics
}  // namespace zelk

#endif
