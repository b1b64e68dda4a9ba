// Works out the opponents' heterogeneous player types from how they move.
#ifndef ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H
#define ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H

#include <array>
#include <string>
#include <vector>

#include "zelk/common/play_mode.h"
#include "zelk/geom/plane_vector.h"
#include "zelk/util/types.h"

namespace zelk {

class CoachWorldState;
struct PlayerState;
namespace step_physics {
struct Step;
}

/// What the coach holds about one opponent's player type, and why.
struct TypeBelief {
    enum Kind {
        ASSUMED,     ///< no change announced: taken to be the default type
        OPEN,        ///< under analysis: no type is held
        DETERMINED,  ///< the one type the evidence leaves
        TOLD,        ///< the server named the type (the coach's own players only)
    };
    Kind kind = ASSUMED;
    /// ASSUMED: 0; OPEN: -1; DETERMINED: the type found; TOLD: the type named.
    int type = 0;

    bool operator==(const TypeBelief& o) const { return kind == o.kind && type == o.type; }
    bool operator!=(const TypeBelief& o) const { return !(*this == o); }
};

/// What the analyzer remembers about one player between two views.
struct PlayerTrace {
    // Recomputed at every analysis, for opponents only.
    bool turned = false;          ///< the body turned by more than the view's rounding
    bool referee_moved = false;   ///< the step tells nothing: referee, post or field edge
    bool collided = false;        ///< only a collision explains the step for the types looked at
    bool kick_candidate = false;  ///< the one player who can have pushed a ball that was pushed
    bool reopened = false;        ///< the analysis started again in this step

    PlaneVector prev_pos = PlaneVector::INVALID_VECTOR;
    PlaneVector prev_vel = PlaneVector(0.0, 0.0);
    double prev_body = UNKNOWN_DIRECTION;  ///< UNKNOWN_DIRECTION before the first view
    /// How far the previous numbers may be from the server's (half a printed digit).
    PlaneVector prev_pos_rounding = PlaneVector(0.0, 0.0);
    PlaneVector prev_vel_rounding = PlaneVector(0.0, 0.0);
    double prev_body_rounding = 0.0;
    bool prev_fouled = false;  ///< the previous view marked a foul charge ("f")
    /// The view the previous state was taken from.
    MatchTime prev_time;

    /// One flag per type id 0 .. player_types - 1: 1 once the type is ruled out, by
    /// the steps since the last mode in which types may change.
    std::vector<int> excluded;
    TypeBelief belief;
    long found_in_stretch = -1;  ///< the stretch of play the type was determined in

    /// Clears every flag of the table, sized to `type_count`, and opens the belief.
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
/// marked kicking a ball that was pushed, when nobody else can have pushed it,
/// rules out the types that could not reach the ball. Steps the referee, a goal
/// post or the field edge may have changed tell nothing.
///
/// The type held for an opponent, assumed or determined, is tested against every
/// step as well: when a step rules it out, the opponent is open again. Types are
/// determined only over the server's whole set of types (PlayerTypeSet::gaps);
/// while types are missing, a type is determined only when it is the one id left.
class OpponentTypeAnalyzer {
  public:
    explicit OpponentTypeAnalyzer(const CoachWorldState& world);

    OpponentTypeAnalyzer(const OpponentTypeAnalyzer&) = delete;
    OpponentTypeAnalyzer& operator=(const OpponentTypeAnalyzer&) = delete;

    /// Looks at the world model's latest view; called once after every merged view.
    /// Prints "determined" and "restart analysis" conclusions on standard output,
    /// and once on standard error what the set of player types lacks, if it does.
    void update();

    /// Starts the analysis of opponent `unum` (1 to 11) again with a fresh table:
    /// the server announced that it changed type. Reports " Illegal unum = " on
    /// standard error for any other number.
    void restart(int unum);

    /// The type of opponent `unum`: 0 (assumed or found default), -1 (open) or the
    /// type found. -1 for a unum outside 1 to 11.
    int type(int unum) const;

    /// What is held about opponent `unum` (1 to 11); an open belief for any other.
    const TypeBelief& belief(int unum) const;

    const MatchTime& last_time() const { return M_last_time; }
    int last_mode_code() const { return M_last_mode_code; }
    const PlaneVector& prev_ball_pos() const { return M_prev_ball_pos; }
    const PlaneVector& prev_ball_vel() const { return M_prev_ball_vel; }
    const std::array<PlayerTrace, TEAM_SIZE>& teammates() const { return M_teammates; }
    const std::array<PlayerTrace, TEAM_SIZE>& opponents() const { return M_opponents; }

    /// Largest kickable_area squared over the known player types, shared by all
    /// analyzers; -1.0 until an analysis ran. Recomputed at every analysis, so a
    /// replaced player type set counts from the next one on.
    static double max_kickable_area2();

    /// What type k's physics allows in one step, from the server's parameters.
    struct TypeLimits {
        bool exists = false;     ///< the player type set holds all the type's parameters
        bool known = false;      ///< it exists and its decay is usable
        double decay = 0.0;      ///< player_decay
        double leg_reach = 0.0;  ///< largest push one leg gives in a dash
        double size = 0.0;       ///< player_size: the lever of unequal legs
        double inertia_moment = 0.0;
        double speed_floor = 0.0;  ///< the lowest speed the cap can hold a player to
        double kickable_area = 0.0;
    };

  private:
    /// The one opponent a step shows reaching the ball, and from how far.
    struct KickEvidence {
        int unum = 0;  ///< 0: no evidence in this step
        double distance = 0.0;
        double distance_err = 0.0;
    };

    void resizeTables();
    void analyse(const MatchTime& prev);
    /// Starts a stretch of play after a mode in which types may change.
    void startStretch();
    void computeLimits();
    void reportGaps();
    void checkRefereeMoves(const MatchTime& prev);
    static PlaneVector postCentre();
    /// Whether the referee, a goal post or the field edge may have moved a player at pos.
    bool placedByReferee(const PlaneVector& pos, const PlaneVector& post, PlayModeType mode) const;
    bool inContact(const PlayerState* p) const;
    KickEvidence findKickEvidence(const MatchTime& prev) const;
    /// The one player marked kicking, or null when none or several are.
    const PlayerState* soleKicker() const;
    /// Whether a player other than `kicker` may have moved the ball without a kick mark.
    bool unmarkedPusherNear(const PlayerState* kicker, const MatchTime& prev) const;
    bool ballWasPushed() const;
    void clearStepFlags();
    void checkMovement(const KickEvidence& kick);
    /// Whether the kick evidence of the step rules out type j for the opponent of t.
    bool kickRulesOut(const PlayerTrace& t, int j, const KickEvidence& kick) const;
    /// Whether type j's movement gives opponent p's step (made by step_physics::makeStep);
    /// sets *free_step when j moved freely. True for a type whose parameters are unknown.
    bool movementExplains(const PlayerState& p, const PlayerTrace& t, int j,
                          step_physics::Step& step, bool* free_step) const;
    /// Whether a type with known parameters other than `except` gives the step.
    bool anotherTypeMoves(const PlayerState& p, const PlayerTrace& t, step_physics::Step& step,
                          int except) const;
    /// Tests the type held for opponent p; opens p when the step rules it out.
    void checkBelief(const PlayerState& p, PlayerTrace& t, const KickEvidence& kick);
    /// Rules out the types whose movement cannot give opponent p's step.
    void checkStep(const PlayerState& p, PlayerTrace& t, const KickEvidence& kick);
    void decide();
    void reopenAssumedBeyondDefaultLimit();
    void concludeSingleTypes();
    void reportRestart(int unum);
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
    bool M_prev_view_complete;  // the previous view showed every player on the field
    std::array<PlayerTrace, TEAM_SIZE> M_teammates;
    std::array<PlayerTrace, TEAM_SIZE> M_opponents;
    int M_type_count;           // the player_types the tables are sized to
    long M_seen_announcements;  // the world's referee announcements at the last view
    std::vector<TypeLimits> M_limits;
    double M_player_rand;  // the largest movement noise factor of a player
    double M_max_moment;   // the largest turn moment, degrees
    double M_max_kickable_area;
    // Whether the ids 0 .. player_types - 1 are all the server's types, so that one
    // id left is the type.
    bool M_substitution_window;  // types may have changed since the last analysis
    long M_stretch;              // stretches of play without such a mode so far
    bool M_ids_complete;
    bool M_set_complete;                 // and every one of them has its parameters
    bool M_gaps_reported;                // what the set lacks was said
    bool M_server_params_reported;       // that the server's parameters are missing was said
    std::vector<char> M_held_types;      // per type id: an opponent is known to use it
    std::vector<int> M_step_exclusions;  // the types one step rules out, before they count
    std::string M_report_head;  // "[cycle, stopped] TEAM Coach: "; empty: not built for this view
    std::string M_reports;      // lines not yet written
};

}  // namespace zelk

#endif
