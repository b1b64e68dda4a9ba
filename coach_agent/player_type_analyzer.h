// Works out the opponents' heterogeneous player types from how they move.
#ifndef ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H
#define ZELK_COACH_AGENT_PLAYER_TYPE_ANALYZER_H

#include <array>
#include <vector>

#include "common/types.h"
#include "geom/plane_vector.h"

namespace zelk {

class CoachWorldState;
struct PlayerState;

/// What the analyzer remembers about one player between two views.
struct PlayerTrace {
    // Recomputed at every analysis (only turned and kick_candidate for our players).
    bool turned = false;
    bool referee_moved = false;
    bool collided = false;
    bool kick_candidate = false;

    PlaneVector prev_pos = PlaneVector::INVALID_VECTOR;
    PlaneVector prev_vel = PlaneVector(0.0, 0.0);
    double prev_body = -360.0;  // -360.0: no previous view

    /// One flag per type id 0 .. player_types - 1: 1 once the type is ruled out.
    std::vector<int> excluded;
    /// 0: assumed default type; -1: being analysed; otherwise the type found.
    int type = 0;

    /// Clears every flag of the table, sized to `type_count`, and sets type to -1.
    void restart(int type_count);
};

/// Rules out, view by view, the player types whose kickable area or speed decay
/// contradict an opponent's observed movement. Owned by the world model it reads;
/// the world model must outlive it.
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
    /// analyzers; -1.0 until computed. Recomputed whenever player_types or the
    /// number of stored types differs from when it was computed.
    static double max_kickable_area2();
    /// Forgets the shared value (for tests that replace the player type set).
    static void resetMaxKickableArea2();

  private:
    void resizeTables();
    void analyse();
    void checkTurns();
    void checkRefereeMoves();
    void checkCollisions();
    void checkKick();
    void checkInertia();
    void decide();
    void rememberPresent();

    const std::vector<const PlayerState*>& ourPlayers() const;
    const std::vector<const PlayerState*>& theirPlayers() const;

    const CoachWorldState& M_world;
    MatchTime M_last_time;
    int M_last_mode_code;
    PlaneVector M_prev_ball_pos;
    PlaneVector M_prev_ball_vel;
    std::array<PlayerTrace, TEAM_SIZE> M_teammates;
    std::array<PlayerTrace, TEAM_SIZE> M_opponents;
    int M_type_count;  // the player_types the tables are sized to
};

}  // namespace zelk

#endif
