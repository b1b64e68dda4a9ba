// The referee's play modes: the text table, the score and the questions
// other layers ask about the current mode.
#ifndef ZELK_COMMON_PLAY_MODE_H
#define ZELK_COMMON_PLAY_MODE_H

#include <ostream>
#include <string>
#include <utility>

#include "zelk/util/types.h"

namespace zelk {

/// Kinds of play mode; the numbering is fixed (reserved values keep places).
enum PlayModeType : int {
    BEFORE_KICK_OFF = 0,
    GAME_OVER,
    PLAY_ON,
    KICK_OFF,
    KICK_IN,
    FREE_KICK,
    CORNER_KICK,
    GOAL_KICK,
    AFTER_GOAL,
    OFFSIDE,
    RESERVED_10,
    HALF_TIME,
    RESERVED_12,
    RESERVED_13,
    RESERVED_14,
    RESERVED_15,
    RESERVED_16,
    RESERVED_17,
    BACK_PASS,
    FREE_KICK_FAULT,
    CATCH_FAULT,
    INDIRECT_FREE_KICK,
    PENALTY_SETUP,
    PENALTY_READY,
    PENALTY_TAKEN,
    PENALTY_MISS,
    PENALTY_SCORE,
    PENALTY_ONFIELD,
    PENALTY_FOUL,
    GOALIE_CATCH,
    TIME_EXTEND,
    MODE_UNKNOWN,
    /// A recent server's foul by defending illegally; kept after MODE_UNKNOWN so that the
    /// numbering above stays as it was. The other fouls of recent servers take the places
    /// RESERVED_14 (foul_charge), RESERVED_15 (foul_push), RESERVED_16 (foul_multiple_attack)
    /// and RESERVED_17 (foul_ballout), which their server codes 24 to 31 already match.
    ILLEGAL_DEFENSE,
};

/// The name of a kind of play mode, as in the enumeration: "BEFORE_KICK_OFF", "PLAY_ON",
/// "RESERVED_10", ...; "UNKNOWN" for a value outside it.
const char* toString(PlayModeType type);

/// A play mode as announced by the referee, with the time of the last
/// accepted announcement and the running score. A plain value.
class PlayMode {
  public:
    PlayMode() = default;

    const MatchTime& time() const { return M_time; }
    PlayModeType type() const { return M_type; }
    Side side() const { return M_side; }
    int score_left() const { return M_score_left; }
    int score_right() const { return M_score_right; }

    /// Maps a referee text to (type, side) by the referee table, or a goal text
    /// "goal_l"/"goal_r" + separator + score to (AFTER_GOAL, side), storing the
    /// score in this record. A bare "goal_l"/"goal_r" keeps the score unchanged.
    /// Anything else gives (MODE_UNKNOWN, NEUTRAL).
    std::pair<PlayModeType, Side> parse(const std::string& text);

    /// Parses text and, if it is a play mode, stores it with time now and
    /// returns true. The free kick announced with a goalie catch in the same
    /// time leaves the record at GOALIE_CATCH. Unknown texts change nothing
    /// and return false.
    bool update(const std::string& text, const MatchTime& now);

    bool isGameOver() const { return M_type == GAME_OVER; }
    /// True for the modes in which the server's cycle counter stands still.
    bool stopsClock() const;
    /// True if the set play belongs to side (for fouls: the side that did not offend).
    bool isSetPlayOf(Side side) const;
    bool isPenaltyShootout() const { return PENALTY_SETUP <= M_type && M_type <= PENALTY_FOUL; }
    /// The server's numeric code of the mode; 50 where there is none.
    int serverNumber() const;

    /// Writes "[cycle, stopped]", the type's text and the side's text, then an end of line.
    void print(std::ostream& os) const;

  private:
    MatchTime M_time;
    PlayModeType M_type = BEFORE_KICK_OFF;
    Side M_side = NEUTRAL;
    int M_score_left = 0;
    int M_score_right = 0;
};

}  // namespace zelk

#endif
