// One step of the server's stamina model, exact and as intervals, and what one step of a
// player's movement tells about the dash it made. The condition model is built on these.
#ifndef ZELK_COACH_AGENT_CONDITION_STEP_H
#define ZELK_COACH_AGENT_CONDITION_STEP_H

#include "zelk/geom/plane_vector.h"

namespace zelk {

class PlayerType;
class ServerParam;
struct PlayerState;

namespace condition {

/// A player's stamina, effort, recovery and stamina capacity.
struct StaminaState {
    double stamina = 0.0;
    double effort = 0.0;
    double recovery = 0.0;
    double capacity = 0.0;
};

/// The stamina model's parameters of one type, each as an interval: exact but for the six
/// printed digits when the type is known, over every type of the set while it is not.
struct TypeStamina {
    bool known = false;
    double inc_low = 0.0, inc_high = 0.0;
    double extra_high = 0.0;  ///< the most extra_stamina
    double effort_min_low = 0.0, effort_min_high = 0.0;
    double effort_max_low = 0.0, effort_max_high = 0.0;
    // The type's own values (the default type's while unknown), for the estimate and the
    // movement.
    double inc = 0.0, effort_min = 0.0, effort_max = 0.0;
    double decay = 0.0, dash_power_rate = 0.0, speed_max = 0.0;
};

TypeStamina typeStamina(const PlayerType& t);
/// Any type of the set (the default type's values for the estimate).
TypeStamina anyType(const ServerParam& sp);

/// One server step of a player: a dash costing `cost` stamina (what its legs paid), then
/// Player::updateStamina (recovery, effort, the stamina regained within the capacity).
void stepStamina(const ServerParam& sp, double stamina_inc_max, double effort_min,
                 double effort_max, double cost, StaminaState& state);

/// The same over intervals: every state in [low, high], every type in `t` and every dash cost
/// in [cost_low, cost_high]. The result holds every outcome (a little wider for the printed
/// digits of the parameters and the game log).
void stepRange(const ServerParam& sp, const TypeStamina& t, double cost_low, double cost_high,
               StaminaState& low, StaminaState& high);

/// The most stamina one cycle's dash can cost: each leg pays half a forward power and the
/// whole of a backward one (Player::applyDashEffect), and the legs may push against each other.
double maxDashCost(const ServerParam& sp);

/// The server's direction rate of a dash at `dir` degrees from the body (Leg::calcDashAccel).
double dirRate(const ServerParam& sp, double dir);

/// The cycles of a normal half and of an extra half (ServerParam::cyclesOf); -1 for a
/// negative length.
long halfTimeCycles(const ServerParam& sp);
long extraHalfTimeCycles(const ServerParam& sp);

/// What the condition model keeps of one view of a player.
struct Seen {
    PlaneVector pos = PlaneVector::INVALID_VECTOR;
    PlaneVector vel;
    PlaneVector pos_rounding;  ///< how far each number may be from the server's
    PlaneVector vel_rounding;
    double body = 0.0;
    bool kicked = false;    ///< the view marks a kick: no dash in the step that led to it
    bool tackling = false;  ///< the view marks a tackle

    Seen() = default;
    explicit Seen(const PlayerState& p);
};

/// What one step of a player's movement shows of its dash, from two consecutive views.
struct DashEvidence {
    bool free = false;       ///< the velocity is the decay times the move: no collision, no jump
    double push_low = 0.0;   ///< the least length of the push the legs gave together
    double push_high = 0.0;  ///< the most; infinite where a speed or acceleration cap may cut it
    double push = 0.0;       ///< the push shown: the velocity change before the decay
    double along = 0.0;      ///< the push shown along the body before the step
    double across = 0.0;     ///< and across it (to the left)
    double noise = 0.0;      ///< the most the movement noise may add to the push shown
    double speed = 0.0;      ///< the speed before the decay
    bool at_cap = false;     ///< the speed cap may have cut the step
    /// Not free: the push if the player bounced off another player or the ball (the server
    /// multiplies the decayed velocity by -0.1), -1 when that explains nothing either.
    double bounce_push = -1.0;
    double bounce_dir = 0.0;
};

/// `before` and `now` are the player's two views; `decay` and `speed_max` its type's (the
/// speed cap with the slowness on top), `accel_max` the acceleration cap, `rand` the movement
/// noise factor. The roundings of the printed numbers are allowed for.
DashEvidence dashEvidence(const Seen& before, const Seen& now, double decay, double speed_max,
                          double accel_max, double rand);
inline DashEvidence dashEvidence(const PlayerState& before, const PlayerState& now, double decay,
                                 double speed_max, double accel_max, double rand) {
    return dashEvidence(Seen(before), Seen(now), decay, speed_max, accel_max, rand);
}

/// The likeliest dash behind a push: `along` and `across` the body (the push shown, which the
/// noise moves by at most `noise` either way), `effort` and `dash_power_rate` the player's,
/// `slowness` what the server divides the push by where the player stood. Players dash mostly
/// straight ahead, sideways or backwards: a push that one of these directions explains within
/// the noise is taken as that dash, measured along it (the noise adds nothing on average
/// there); any other as a dash in its own direction. A push within the noise of nothing is
/// measured along the body: a dash straight ahead or none.
struct LikelyDash {
    double cost = 0.0;    ///< the stamina it cost
    double dir = 0.0;     ///< its direction from the body, degrees
    bool clear = false;   ///< the push stands out of the noise
    double spread = 0.0;  ///< how far the noise may have moved the cost (root mean square)
};
LikelyDash likelyDash(const ServerParam& sp, double along, double across, double noise,
                      double effort, double dash_power_rate, double slowness);

}  // namespace condition
}  // namespace zelk

#endif
