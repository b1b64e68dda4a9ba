// Each player's condition (stamina, effort, recovery and stamina capacity) worked out from the
// views alone: the server's stamina model stepped over every dash the movement allows.
#ifndef ZELK_COACH_AGENT_CONDITION_MODEL_H
#define ZELK_COACH_AGENT_CONDITION_MODEL_H

#include <array>
#include <vector>

#include "zelk/util/types.h"

namespace zelk {

class CoachWorldState;
class PlayMode;
class ServerParam;
struct PlayerState;

namespace condition {
struct Seen;
struct TypeStamina;
}  // namespace condition

/// A closed interval [low, high].
struct ConditionRange {
    double low = 0.0;
    double high = 0.0;

    bool contains(double v) const { return low <= v && v <= high; }
    double width() const { return high - low; }
};

/// What the coach holds about one player's condition at the last view.
///
/// The intervals hold the server's values (sound): every dash the view can hide is allowed
/// for. The upper stamina bound follows the dashes the movement shows; the lower one falls by
/// the most a cycle's dash can cost, since two legs that push against each other spend stamina
/// without any movement, and rises only where a push shows the stamina it took. The estimates
/// are the likeliest values inside the intervals: each step taken as one dash straight ahead,
/// sideways or backwards where one explains the push (measured along it, so that the movement
/// noise evens out), max_dash_power where the speed cap may have cut a strong push, and the
/// thresholds of the effort and the recovery weighed by how far off the estimate may be. An
/// opponent's steps before its type is known are stepped again with the type once it is.
/// The effort is known only as well as the stamina before it: where a player dashes below
/// max_dash_power no view tells a lower effort from a lower power.
struct PlayerCondition {
    /// False while the player's type is not known (an opponent under analysis) or before the
    /// first view: the rest means nothing then.
    bool known = false;
    ConditionRange stamina;
    ConditionRange effort;
    ConditionRange recovery;
    /// stamina_capacity: what the player may still regain; only meaningful when the server
    /// parameter stamina_capacity is not negative.
    ConditionRange capacity;
    double stamina_estimate = 0.0;
    double effort_estimate = 0.0;
    double recovery_estimate = 0.0;
    double capacity_estimate = 0.0;
    /// How far the stamina estimate may be off by the movement noise alone (a root mean
    /// square, grown by every step's noise and shrunk where rest brings the stamina back to
    /// stamina_max); a wrong effort or recovery adds to it.
    double stamina_spread = 0.0;
    /// The last step may have been held at the type's speed cap: its dash power is then only
    /// bounded below.
    bool at_speed_cap = false;
};

/// An own player whose stamina is now surely below the threshold the coach set.
struct LowStaminaEvent {
    int unum;             ///< 1 to 11
    double stamina_high;  ///< the upper bound of the player's stamina
    MatchTime time;       ///< the view it happened at
};

/// The condition of every player of both teams. Owned by the world model, which feeds it
/// after every view, on every type change announced and on every play mode.
class ConditionModel {
  public:
    ConditionModel();
    ~ConditionModel();
    ConditionModel(const ConditionModel&) = delete;
    ConditionModel& operator=(const ConditionModel&) = delete;

    /// Player `unum` (1 to 11) of LEFT or RIGHT; an unknown condition for anything else.
    const PlayerCondition& condition(Side side, int unum) const;

    /// Whether the model follows the views (the default). Off, it does nothing and every
    /// condition is unknown: a coach that does not need it saves its cost.
    void setEnabled(bool on);
    bool enabled() const { return M_enabled; }

    /// The coach's threshold for LowStaminaEvent; negative (the default): none.
    void setLowStaminaThreshold(double stamina) { M_threshold = stamina; }
    double lowStaminaThreshold() const { return M_threshold; }
    const std::vector<LowStaminaEvent>& lowStaminaEvents() const { return M_events; }
    void clearLowStaminaEvents() { M_events.clear(); }

    /// Steps every player seen over the view just merged into `world`.
    void afterView(const CoachWorldState& world);
    /// The server substituted the player (a type change announced): it recovered all.
    void substituted(Side side, int unum);
    /// A play mode taken over at `now`, `before` the one it replaces: the kick-off of a
    /// normal half recovers everybody; the first extra half restores the capacity.
    void playModeChanged(const PlayMode& before, const PlayMode& now, const MatchTime& time);
    /// An own player said its stamina (rounded) in the cycle before `heard` or in it.
    void staminaSaid(Side side, int unum, double stamina, const MatchTime& heard);

  private:
    struct Track;
    struct TrackState;
    // The server's parameters of the movement, as they stood at the last view.
    struct Physics {
        const ServerParam* sp = nullptr;
        double slowness = 1.0;  // the least factor the server divides a push by
        double slowness_left = 1.0, slowness_right = 1.0;
        double rand = 0.0;
        double accel_max = 0.0;
        double cost_max = 0.0;
        bool wind = false;  // unseen pushes move everybody
    };
    struct ViewInput;
    struct Pending;
    Track& track(Side side, int unum);
    // One view of one player (`seen` null when the view did not show it): `known` is its
    // type's parameters, null while unknown (then `ts` bounds every type).
    void advance(Track& t, const ViewInput& in, const condition::Seen* seen, bool substituted,
                 const condition::TypeStamina* known, const condition::TypeStamina& ts);
    void stepTrack(Track& t, const ViewInput& in, const condition::Seen* seen,
                   const condition::TypeStamina* known, const condition::TypeStamina& ts);
    static void recoverAll(TrackState& s, const condition::TypeStamina& ts);
    static void recoverAfterKickOff(Track& t, const condition::TypeStamina& ts);
    void checkEffort(TrackState& s, const condition::TypeStamina& ts, double cost);
    void applySaid(Track& t, const condition::TypeStamina& ts, const MatchTime& now,
                   double cost_max);
    void publish(Track& t, const CoachWorldState& world, Side side, int unum, bool known);

    std::array<std::array<PlayerCondition, TEAM_SIZE>, 2> M_published;
    std::vector<Track> M_tracks;  // left 0..10, right 11..21
    MatchTime M_last_view;
    double M_threshold = -1.0;
    bool M_enabled = true;
    Physics M_physics;
    std::vector<LowStaminaEvent> M_events;
    // Pending resets: every player at the next view (-1 none), and the time it was heard at.
    bool M_recover_all = false;
    MatchTime M_recover_time;
    bool M_restore_capacity = false;
};

}  // namespace zelk

#endif
