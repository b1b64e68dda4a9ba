// The coach's full-field view: "(see_global ...)" parsed into a snapshot.
#ifndef ZELK_COACH_AGENT_GLOBAL_VISUAL_SENSOR_H
#define ZELK_COACH_AGENT_GLOBAL_VISUAL_SENSOR_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/util/types.h"
#include "zelk/geom/plane_vector.h"

namespace zelk {

/// One player as seen in one view (shared with the world model).
struct PlayerState {
    Side side = NEUTRAL;
    int unum = -1;  ///< as read; not range-checked by the sensor
    bool goalie = false;
    PlaneVector pos = PlaneVector::INVALID_VECTOR;  ///< global position
    PlaneVector vel;                                ///< per cycle
    double body = 0.0;       ///< global body direction, degrees in [-180, 180]
    double face = 0.0;       ///< global head direction (body + neck), normalised
    int point_count = 0;     ///< views in a row showing the player pointing
    double point_dir = 0.0;  ///< global pointing direction, normalised
    int tackle_count = 0;    ///< views in a row showing a tackle
    /// Protocol 13 and up: the player tried a kick in the cycle that led to this
    /// view (the server shows it for failed kicks too).
    bool kicked = false;
    bool fouled = false;  ///< protocol 14 and up
    int card = 0;         ///< protocol 14 and up: 0 none, 1 yellow, 2 red
    /// How far each number read may be from the server's value: half a unit of
    /// the last digit it was printed with (per component).
    PlaneVector pos_rounding = PlaneVector(0.0, 0.0);
    PlaneVector vel_rounding = PlaneVector(0.0, 0.0);
    double body_rounding = 0.0;

    /// Writes "Player (l 3 g) (x, y) (vx, vy) body face[ arm:cycle=Ndir=D][ tackle=N]"
    /// without an end of line.
    std::ostream& print(std::ostream& os) const;
};

/// Half a unit of the last digit of a number as printed ("12.3457" gives 0.00005,
/// "1.5e-05" gives 5e-07): the most the printed value can be off. A whole number
/// without a point or exponent gives `whole_rounding`: its last digit may be a
/// dropped trailing zero or a real rounding, which only the printer knows.
double printedRounding(std::string_view text, double whole_rounding);

/// Parses full-field views. Each parse replaces the snapshot; only the team
/// names persist between messages. Not copyable (one per agent).
class FieldViewSensor {
  public:
    FieldViewSensor();
    FieldViewSensor(const FieldViewSensor&) = delete;
    FieldViewSensor& operator=(const FieldViewSensor&) = delete;

    /// Parses a whole "(see_global ...)" message (or a look reply with the same
    /// body) in the current format when version >= 7.0, the old one otherwise,
    /// taking now as its time. Failures are reported on reportErr(), one line
    /// each; what was read before the failure is kept. Never reads past the
    /// end of text.
    void parse(const std::string& text, double version, const MatchTime& now);

    const MatchTime& time() const { return M_time; }
    const std::string& left_team_name() const { return M_left_team_name; }
    const std::string& right_team_name() const { return M_right_team_name; }
    const PlaneVector& ball_pos() const { return M_ball_pos; }
    const PlaneVector& ball_vel() const { return M_ball_vel; }
    /// Half a unit of the last printed digit of each ball number.
    const PlaneVector& ball_pos_rounding() const { return M_ball_pos_rounding; }
    const PlaneVector& ball_vel_rounding() const { return M_ball_vel_rounding; }
    /// Whether the last view could carry the kick mark (protocol 13 and up);
    /// without it a missing mark says nothing.
    bool has_kick_marks() const { return M_has_kick_marks; }
    /// Whether the last view could carry the foul and card marks (protocol 14 and up).
    bool has_action_flags() const { return M_has_action_flags; }
    /// Whether the last message ended after its last player: no player was cut off.
    bool complete() const { return M_complete; }
    /// Players in message order; valid until the next parse.
    const std::vector<PlayerState>& players() const { return M_players; }

    /// Debug dump: the time and ball line, then one line per player; flushes.
    void print(std::ostream& os) const;

  private:
    void parseView(const std::string& text, bool current_format);
    /// "((b) x y vx vy)" into the ball members; the position after it, or nullptr (reported).
    const char* readBall(const char* p, const char* end, bool current_format);
    void learnTeamNames(std::string_view first, std::string_view second, bool current_format);

    MatchTime M_time;
    std::string M_left_team_name;
    std::string M_right_team_name;
    PlaneVector M_ball_pos;
    PlaneVector M_ball_vel;
    PlaneVector M_ball_pos_rounding;
    PlaneVector M_ball_vel_rounding;
    bool M_has_kick_marks = false;
    bool M_has_action_flags = false;
    bool M_complete = false;
    std::vector<PlayerState> M_players;
};

}  // namespace zelk

#endif
