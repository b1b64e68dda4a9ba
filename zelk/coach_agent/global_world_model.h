// The coach's picture of the match, fed by the coach agent.
#ifndef ZELK_COACH_AGENT_GLOBAL_WORLD_MODEL_H
#define ZELK_COACH_AGENT_GLOBAL_WORLD_MODEL_H

#include <array>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "zelk/coach_agent/condition_model.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/player_type_analyzer.h"
#include "zelk/common/play_mode.h"
#include "zelk/util/types.h"
#include "zelk/geom/plane_vector.h"

namespace zelk {

/// A change in what the coach holds about an opponent's type.
struct OpponentTypeEvent {
    enum Kind {
        DETERMINED,         ///< the evidence leaves one type: `type`
        REOPENED,           ///< the evidence ruled out the type held: analysed again
        CHANGED_BY_NOTICE,  ///< the server announced a change of type: analysed again
    };
    Kind kind;
    int unum;        ///< 1 to 11
    int type;        ///< DETERMINED: the type found; -1 otherwise
    MatchTime time;  ///< the world model's time when it happened
};

/// The name of an event kind: "DETERMINED", "REOPENED" or "CHANGED_BY_NOTICE".
const char* toString(OpponentTypeEvent::Kind kind);

/// The name of a belief kind: "ASSUMED", "OPEN", "DETERMINED" or "TOLD".
const char* toString(TypeBelief::Kind kind);

/// Side, names, play mode, ball and players of the last view, each player's
/// type, type change counts and the free-form message allowance. Owns the
/// opponent type analyzer. Reports go to standard error, one line each.
class CoachWorldState {
  public:
    /// Takes freeform_allowed from say_coach_cnt_max as the server parameters hold it now.
    CoachWorldState();

    CoachWorldState(const CoachWorldState&) = delete;
    CoachWorldState& operator=(const CoachWorldState&) = delete;

    const MatchTime& time() const { return M_time; }
    const MatchTime& last_see_time() const { return M_last_see_time; }
    Side our_side() const { return M_our_side; }
    const std::string& left_team_name() const { return M_left_team_name; }
    const std::string& right_team_name() const { return M_right_team_name; }
    /// The name of `our_side`; empty while the side is not known.
    const std::string& our_team_name() const;
    const PlayMode& play_mode() const { return M_play_mode; }
    const PlaneVector& ball_pos() const { return M_ball_pos; }
    const PlaneVector& ball_vel() const { return M_ball_vel; }
    /// Half a unit of the last printed digit of the ball's numbers in the last view.
    const PlaneVector& ball_pos_rounding() const { return M_ball_pos_rounding; }
    const PlaneVector& ball_vel_rounding() const { return M_ball_vel_rounding; }
    /// Whether the last view could carry the players' kick marks (protocol 13 and up).
    bool view_has_kick_marks() const { return M_view_has_kick_marks; }
    /// Whether the last view could carry the foul and card marks (protocol 14 and up).
    bool view_has_action_flags() const { return M_view_has_action_flags; }
    /// Whether the last view showed every player on the field (it was not cut short).
    bool view_complete() const { return M_view_complete; }
    /// Referee announcements taken so far. A drop ball puts play back to play on
    /// within one cycle, so the mode alone does not show that players were moved.
    long mode_announcements() const { return M_mode_announcements; }
    /// Players of the last view in its order; an entry stays at the same address
    /// for as long as its player keeps being seen.
    const std::list<PlayerState>& players() const { return M_players; }
    const std::vector<const PlayerState*>& left_players() const { return M_left_players; }
    /// Players not on the left side.
    const std::vector<const PlayerState*>& right_players() const { return M_right_players; }
    const OpponentTypeAnalyzer& analyzer() const { return M_analyzer; }
    /// What is held about the type of opponent `unum` (1 to 11): assumed default,
    /// open, or determined; an open belief for any other unum.
    const TypeBelief& opponentBelief(int unum) const { return M_analyzer.belief(unum); }
    /// What is held about the type of player `unum` of `side`: for our own players
    /// the type the server told (TOLD), or the default type assumed until it does;
    /// for the opponents opponentBelief. An open belief for a bad side or unum.
    TypeBelief belief(Side side, int unum) const;
    /// The changes in what is held about the opponents' types, in the order they
    /// happened, since the last clearOpponentTypeEvents(). The coach agent clears
    /// them after each decideAction().
    const std::vector<OpponentTypeEvent>& opponentTypeEvents() const {
        return M_opponent_type_events;
    }
    void clearOpponentTypeEvents() { M_opponent_type_events.clear(); }
    /// The condition of player `unum` of `side` at the last view: intervals for stamina,
    /// effort, recovery and capacity and an estimate inside each (condition_model.h). Not
    /// `known` while the player's type is not (an opponent under analysis).
    const PlayerCondition& condition(Side side, int unum) const {
        return M_condition.condition(side, unum);
    }
    const ConditionModel& conditionModel() const { return M_condition; }
    /// Turns the condition model on (the default) or off (ConditionModel::setEnabled).
    void setConditionModel(bool on) { M_condition.setEnabled(on); }
    /// Own players whose stamina surely fell below the threshold the coach set, since the
    /// last clearLowStaminaEvents(); the coach agent clears them after each decideAction().
    const std::vector<LowStaminaEvent>& lowStaminaEvents() const {
        return M_condition.lowStaminaEvents();
    }
    void clearLowStaminaEvents() { M_condition.clearLowStaminaEvents(); }
    /// The threshold of the low stamina events; negative for none (the default).
    void setLowStaminaThreshold(double stamina) { M_condition.setLowStaminaThreshold(stamina); }
    /// An own player said its stamina, heard at `heard`: the interval narrows to it.
    void noteStaminaSaid(int unum, double stamina, const MatchTime& heard) {
        M_condition.staminaSaid(M_our_side, unum, stamina, heard);
    }
    int change_count_left() const { return M_change_count_left; }
    int change_count_right() const { return M_change_count_right; }
    long play_on_start_cycle() const { return M_play_on_start_cycle; }
    int freeform_allowed() const { return M_freeform_allowed; }
    /// Free-form messages the server confirmed ("(ok say)").
    int freeform_sent() const { return M_freeform_sent; }
    /// Free-form messages sent whose answer has not come: on their way, or lost with their
    /// answer. They count against the allowance, since the server may have taken them.
    int freeform_unanswered() const { return M_freeform_unanswered; }
    /// The free-form messages the allowance still leaves: freeform_allowed less those
    /// confirmed and those unanswered, 0 at least; NO_FREEFORM_LIMIT when the server sets
    /// none (say_coach_cnt_max below 0).
    int freeformLeft() const;
    /// The first cycle, from the world model's time on, at which the server's rule lets
    /// the coach say a free-form message if play goes on as it is: the current cycle
    /// outside play on; during play on, windows of freeform_send_period cycles every
    /// freeform_wait_period cycles of play, counted from its start, the first after a
    /// whole wait. -1 when none will come: the allowance is used up, or the server's
    /// periods open no window during play.
    long nextFreeformCycle() const;
    /// freeformLeft() when the server sets no limit.
    static constexpr int NO_FREEFORM_LIMIT = 2147483647;

    /// Whether the server has handed out the types of the first kick-off: from then on
    /// every own player has a type (the default one where no change was told), and
    /// changes from a cycle past 0 count as substitutions.
    bool kickOffTypesAssigned() const { return M_kick_off_types_assigned; }
    /// How many times each type id (index) was used by our team since the first
    /// kick-off, as the server counts against pt_max: the types the players had then,
    /// and every change to a type after cycle 0. Empty before that kick-off.
    const std::vector<int>& ownTypesUsed() const { return M_own_types_used; }
    /// Changes of our players' types told by the server after cycle 0 (the
    /// substitutions the server counts against subs_max); each change once, though the
    /// server tells our own requests twice.
    int ownSubstitutions() const { return M_own_substitutions; }

    void setOurSide(Side side) { M_our_side = side; }
    /// Stores the name for LEFT or RIGHT; reports an empty name (still stored) and
    /// any other side (nothing stored).
    void setTeamName(Side side, const std::string& name);
    /// Takes over the agent's play mode after an accepted referee announcement.
    void updatePlayMode(const PlayMode& mode, const MatchTime& now);
    /// Records a type change announced by the server (-1: new type not named).
    void setPlayerType(Side side, int unum, int type);
    /// The stored type id; -1 (and a report) for a bad side or unum.
    int playerTypeOf(Side side, int unum) const;
    /// Merges a snapshot parsed for `now` and runs the analyzer.
    void updateAfterView(const FieldViewSensor& sensor, const MatchTime& now);
    /// freeform_allowed = say_coach_cnt_max (called when the server parameters arrive).
    void resetFreeformAllowance();
    /// Whether the rules let the coach send a free-form message now: the allowance
    /// (messages confirmed and unanswered) and, during play on, the server's windows.
    bool canSendFreeform() const;
    /// Counts one free-form message as sent.
    void incFreeformSent() { ++M_freeform_sent; }
    /// One free-form message went to the server: unanswered until noteFreeformAnswered.
    void noteFreeformSent();
    /// The server answered one: accepted, it counts as sent; refused, no more.
    void noteFreeformAnswered(bool accepted);
    /// Debug dump: time, ball, one line per player.
    std::ostream& print(std::ostream& os) const;

  private:
    // Records the events of one view: `held` is what was held before it.
    void noteBeliefChanges(const std::array<TypeBelief, TEAM_SIZE>& held);
    // Takes our players' types as the server's kick-off assignment left them, once.
    void takeKickOffTypes();
    // Counts a change of our player `unum` from `held` to `type` after the kick-off.
    void countOwnChange(int held, int type);

    MatchTime M_time;
    MatchTime M_last_see_time;
    Side M_our_side;
    std::string M_left_team_name;
    std::string M_right_team_name;
    PlayMode M_play_mode;
    PlaneVector M_ball_pos;
    PlaneVector M_ball_vel;
    PlaneVector M_ball_pos_rounding;
    PlaneVector M_ball_vel_rounding;
    bool M_view_has_kick_marks;
    bool M_view_has_action_flags;
    bool M_view_complete;
    long M_mode_announcements;
    std::list<PlayerState> M_players;
    std::vector<const PlayerState*> M_left_players;
    std::vector<const PlayerState*> M_right_players;
    OpponentTypeAnalyzer M_analyzer;
    ConditionModel M_condition;
    int M_change_count_left;
    int M_change_count_right;
    std::array<int, TEAM_SIZE> M_left_types;
    std::array<int, TEAM_SIZE> M_right_types;
    std::array<bool, TEAM_SIZE> M_left_told;   ///< the server named the type
    std::array<bool, TEAM_SIZE> M_right_told;
    std::vector<OpponentTypeEvent> M_opponent_type_events;
    long M_play_on_start_cycle;
    int M_freeform_allowed;
    int M_freeform_sent;
    int M_freeform_unanswered;
    bool M_kick_off_types_assigned = false;
    std::vector<int> M_own_types_used;
    int M_own_substitutions = 0;
};

}  // namespace zelk

#endif
