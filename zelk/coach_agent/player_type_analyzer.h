// Works out the opponents' heterogeneous player types from how they move.
#ifndef ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H
#define ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H

#include <array>
#include <string>
#include <vector>

#include "zelk/common/play_mode.h"
#include "zelk/util/types.h"
#include "zelk/geom/plane_vector.h"

namespace zelk {

class CoachWorldState;
struct PlayerState;

/// What the analyzer remembers about one player between two views.
struct PlayerTrace {
    // Recomputed at every analysis, for opponents under analysis only; all false
    // after an analysis while no opponent is under analysis.
    bool turned = false;          ///< the body turned by more than the view's rounding
    bool referee_moved = false;   ///< the step tells nothing: referee, post or field edge
    bool collided = false;        ///< only a collision explains the step for the types left
    bool kick_candidate = false;  ///< the one player marked kicking a ball that was kicked

    PlaneVector prev_pos = PlaneVector::INVALID_VECTOR;
    PlaneVector prev_vel = PlaneVector(0.0, 0.0);
    double prev_body = UNKNOWN_DIRECTION;  ///< UNKNOWN_DIRECTION before the first view
    /// How far the previous numbers may be from the server's (half a printed digit).
    PlaneVector prev_pos_rounding = PlaneVector(0.0, 0.0);
    PlaneVector prev_vel_rounding = PlaneVector(0.0, 0.0);
    double prev_body_rounding = 0.0;
    /// The view the previous state was taken from.
    MatchTime prev_time;

    /// One flag per type id 0 .. player_types - 1: 1 once the type is ruled out.
    std::vector<int> excluded;
    /// 0: assumed default type; -1: being analysed; otherwise the type found.
    int type = 0;

    /// Clears every flag of the table, sized to `type_count`, and sets type to -1.
    void restart(int type_count);
};

/// Rules out, view by view, the player types whose physics cannot produce an
/// opponent's observed step, and concludes when one type is left. Owned by the
/// world model it reads; the world model must outlive it.
///
/// A type k survives a step when the server's movement of type k explains it:
/// either without a collision (the velocity is decay_k times the last move, and
/// a turn or a dash of type k gives that move) or with one (the velocity is -0.1
/// times decay_k times a move that a turn or a dash of type k gives). A player
/// marked as the only kicker of a ball that was kicked rules out the types that
/// could not reach the ball. Steps the referee, a goal post or the field edge
/// may have changed tell nothing.
class OpponentTypeAnalyzer {
  public:
    explicit OpponentTypeAnalyzer(const CoachWorldState& world);

    OpponentTypeAnalyzer(const OpponentTypeAnalyzer&) = delete;
    OpponentTypeAnalyzer& operator=(const OpponentTypeAnalyzer&) = delete;

    /// Looks at the world model's latest view; called once after every merged view.
    /// Prints "determined" and "restart analysis" conclusions on standard output.
    void update();

    /// Starts the analysis of opponent `unum` (1 to 11) again with a fresh table.
    /// Reports " Illegal unum = " on standard error for any other number.
    void restart(int unum);

    /// The type of opponent `unum`: 0 (default), -1 (open) or the type found.
    /// -1 for a unum outside 1 to 11.
    int type(int unum) const;

    const MatchTime& last_time() const { return M_last_time; }
    int last_mode_code() const { return M_last_mode_code; }
    const PlaneVector& prev_ball_pos() const { return M_prev_ball_pos; }
    const PlaneVector& prev_ball_vel() const { return M_prev_ball_vel; }
    const std::array<PlayerTrace, TEAM_SIZE>& teammates() const { return M_teammates; }
    const std::array<PlayerTrace, TEAM_SIZE>& opponents() const { return M_opponents; }

    /// Largest kickable_area squared over the known player types, shared by all
    /// analyzers; -1.0 until an analysis with an opponent under analysis ran.
    /// Recomputed at every such analysis, so a replaced player type set counts
    /// from the next one on.
    static double max_kickable_area2();

    /// What type k's physics allows in one step, from the server's parameters.
    struct TypeLimits {
        bool exists = false;     ///< the player type set holds the type
        bool known = false;      ///< it exists and its decay is usable
        double decay = 0.0;      ///< player_decay
        double leg_reach = 0.0;  ///< largest push one leg gives in a dash
        double size = 0.0;       ///< player_size: the lever of unequal legs
        double inertia_moment = 0.0;
        double speed_floor = 0.0;  ///< the lowest speed the cap can hold a player to
        double kickable_area = 0.0;
    };

  private:
    void resizeTables();
    void analyse(const MatchTime& prev);
    void computeLimits();
    void checkRefereeMoves(const MatchTime& prev);
    static PlaneVector postCentre();
    /// Whether the referee, a goal post or the field edge may have moved a player at pos.
    bool placedByReferee(const PlaneVector& pos, const PlaneVector& post, PlayModeType mode) const;
    bool inContact(const PlayerState* p) const;
    void checkKick(const MatchTime& prev);
    /// The one player marked kicking, or null when none or several are, or a tackle is new.
    const PlayerState* soleKicker() const;
    /// Whether a push explains the ball's step, as a freely moving ball cannot.
    bool ballWasPushed() const;
    void checkMovement();
    /// Rules out the types whose movement cannot give opponent p's step.
    void checkStep(const PlayerState& p, PlayerTrace& t) const;
    bool anyUnderAnalysis() const;
    /// The analysis of a step when no opponent is under analysis.
    void settledStep();
    void decide();
    void restartRuledOut();
    void concludeSingleTypes();
    /// Appends the head of a report line for the current view to the pending
    /// lines and returns them, for the caller to end the line.
    std::string& startReport();
    /// Writes the pending lines to standard output in one call.
    void writeReports();
    void rememberPresent();

    const std::vector<const PlayerState*>& ourPlayers() const;
    const std::vector<const PlayerState*>& theirPlayers() const;

    const CoachWorldState& M_world;
    MatchTime M_last_time;
    int M_last_mode_code;
    PlaneVector M_prev_ball_pos;
    PlaneVector M_prev_ball_vel;
    PlaneVector M_prev_ball_pos_rounding;
    PlaneVector M_prev_ball_vel_rounding;
    std::array<PlayerTrace, TEAM_SIZE> M_teammates;
    std::array<PlayerTrace, TEAM_SIZE> M_opponents;
    int M_type_count;           // the player_types the tables are sized to
    long M_seen_announcements;  // the world's referee announcements at the last view
    std::vector<TypeLimits> M_limits;
    double M_player_rand;  // the largest movement noise factor of a player
    double M_max_moment;   // the largest turn moment, degrees
    std::vector<char> M_held_types;  // per type id: an opponent is known to use it
    std::string M_report_head;  // "[cycle, stopped] TEAM Coach: "; empty: not built for this view
    std::string M_reports;      // lines not yet written
};

}  // namespace zelk

#endif
