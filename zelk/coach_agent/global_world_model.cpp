#include "zelk/coach_agent/global_world_model.h"

#include <climits>
#include <iostream>

#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// Starts a report line with this module's source location.
std::ostream& report(int line) { return reportErr() << "global_world_model " << line; }

// The allowance is outside input added up over a match: keep it inside int.
int saturatedSum(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// The per-player types of side: the left ones for LEFT, the right ones for any other side.
template <typename Types>
Types& typesOf(Side side, Types& left, Types& right) {
    return side == LEFT ? left : right;
}

// Whether a view at now follows the last one without a gap: the next cycle or
// stopped step, or the clock running again within the cycle it stood in.
bool continuesViews(const MatchTime& last, const MatchTime& now) {
    return oneStepAfter(last, now) ||
           (now.cycle == last.cycle && last.stopped > 0 && now.stopped == 0);
}

// Takes a player seen again into its entry: a point or a tackle that goes on
// counts one more view, one that ended starts over; the last pointing
// direction stays until the next point.
void mergeSeenAgain(PlayerState& entry, const PlayerState& seen) {
    const int point_count = entry.point_count;
    const double point_dir = entry.point_dir;
    const int tackle_count = entry.tackle_count;
    entry = seen;
    entry.point_count = seen.point_count > 0 ? point_count + 1 : 0;
    entry.point_dir = seen.point_count > 0 ? seen.point_dir : point_dir;
    entry.tackle_count = seen.tackle_count > 0 ? tackle_count + 1 : 0;
}

// Makes players the view's players in its order. Entries are spliced, not
// copied, so references to a player seen again stay valid.
void mergePlayers(const std::vector<PlayerState>& view, std::list<PlayerState>& players) {
    std::list<PlayerState> seen;
    for (const PlayerState& p : view) {
        auto it = players.begin();
        while (it != players.end() && !(it->side == p.side && it->unum == p.unum)) ++it;
        if (it == players.end()) {
            seen.push_back(p);
            continue;
        }
        mergeSeenAgain(*it, p);
        seen.splice(seen.end(), players, it);
    }
    players.swap(seen);
}

// Every player that is not on the left counts as right.
void splitBySide(const std::list<PlayerState>& players, std::vector<const PlayerState*>& left,
                 std::vector<const PlayerState*>& right) {
    left.clear();
    right.clear();
    for (const PlayerState& p : players) {
        if (p.side == LEFT) {
            left.push_back(&p);
        } else {
            right.push_back(&p);
        }
    }
}

// The analyzer's conclusions of this view replace the stored types: a type found,
// or -1 for a type the view ruled out.
void takeAnalyzedTypes(const OpponentTypeAnalyzer& analyzer,
                       const std::array<int, TEAM_SIZE>& before,
                       std::array<int, TEAM_SIZE>& their_types) {
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        const int t = analyzer.type(unum);
        if (t != before[unum - 1]) their_types[unum - 1] = t;
    }
}

// One more use of a type id in `used`; ids no server has (beyond the most player types
// the coach takes) are not counted, so that no table grows with them.
void countOwnUse(std::vector<int>& used, int type) {
    if (type < 0 || type >= PlayerParam::MAX_PLAYER_TYPES) return;
    if (static_cast<std::size_t>(type) >= used.size()) {
        used.resize(static_cast<std::size_t>(type) + 1, 0);
    }
    ++used[static_cast<std::size_t>(type)];
}

}  // namespace

const char* toString(OpponentTypeEvent::Kind kind) {
    switch (kind) {
        case OpponentTypeEvent::DETERMINED:
            return "DETERMINED";
        case OpponentTypeEvent::REOPENED:
            return "REOPENED";
        case OpponentTypeEvent::CHANGED_BY_NOTICE:
            return "CHANGED_BY_NOTICE";
    }
    return "UNKNOWN";
}

const char* toString(TypeBelief::Kind kind) {
    switch (kind) {
        case TypeBelief::ASSUMED:
            return "ASSUMED";
        case TypeBelief::OPEN:
            return "OPEN";
        case TypeBelief::DETERMINED:
            return "DETERMINED";
        case TypeBelief::TOLD:
            return "TOLD";
    }
    return "UNKNOWN";
}

CoachWorldState::CoachWorldState()
    : M_time(),
      M_last_see_time(),
      M_our_side(NEUTRAL),
      M_play_mode(),
      M_ball_pos(0.0, 0.0),
      M_ball_vel(0.0, 0.0),
      M_ball_pos_rounding(0.0, 0.0),
      M_ball_vel_rounding(0.0, 0.0),
      M_view_has_kick_marks(false),
      M_view_has_action_flags(false),
      M_view_complete(false),
      M_mode_announcements(0),
      M_analyzer(*this),
      M_condition(),
      M_change_count_left(0),
      M_change_count_right(0),
      M_play_on_start_cycle(0),
      M_freeform_allowed(ServerParam::instance().say_coach_cnt_max()),
      M_freeform_sent(0),
      M_freeform_unanswered(0) {
    M_left_types.fill(0);
    M_right_types.fill(0);
    M_left_told.fill(false);
    M_right_told.fill(false);
}

const std::string& CoachWorldState::our_team_name() const {
    static const std::string empty;
    if (M_our_side == LEFT) return M_left_team_name;
    if (M_our_side == RIGHT) return M_right_team_name;
    return empty;
}

void CoachWorldState::setTeamName(Side side, const std::string& name) {
    if (name.empty()) {
        report(__LINE__) << " *** ERROR *** Empty team name " << std::endl;
    }
    if (side == LEFT) {
        M_left_team_name = name;
    } else if (side == RIGHT) {
        M_right_team_name = name;
    } else {
        report(__LINE__) << " *** ERROR *** Invalid side = " << static_cast<int>(side) << std::endl;
    }
}

void CoachWorldState::updatePlayMode(const PlayMode& mode, const MatchTime& now) {
    M_condition.playModeChanged(M_play_mode, mode, now);
    M_time = now;
    M_play_mode = mode;
    if (M_mode_announcements < LONG_MAX) ++M_mode_announcements;

    if (mode.type() == BEFORE_KICK_OFF) {
        M_change_count_left = 0;
        M_change_count_right = 0;
        // half_time comes in seconds; the server awards the allowance when its cycle count
        // completes the normal halves. Without normal halves (0 or less) no cycle does.
        const ServerParam& sp = ServerParam::instance();
        const long long normal_time = sp.nr_normal_halfs() * sp.cyclesOf(sp.half_time());
        if (now.cycle > 0 && normal_time > 0 && now.cycle % normal_time == 0) {
            reportErr() << "coach: " << now << " add new freeform allowed" << std::endl;
            M_freeform_allowed =
                saturatedSum(M_freeform_allowed, ServerParam::instance().say_coach_cnt_max());
        }
    } else if (mode.type() == PLAY_ON) {
        M_play_on_start_cycle = now.cycle;
    }
    if (mode.type() != BEFORE_KICK_OFF) {
        takeKickOffTypes();
    }
}

void CoachWorldState::resetFreeformAllowance() {
    M_freeform_allowed = ServerParam::instance().say_coach_cnt_max();
}

void CoachWorldState::noteFreeformSent() {
    if (M_freeform_unanswered < INT_MAX) ++M_freeform_unanswered;
}

void CoachWorldState::noteFreeformAnswered(bool accepted) {
    if (M_freeform_unanswered > 0) --M_freeform_unanswered;
    if (accepted && M_freeform_sent < INT_MAX) ++M_freeform_sent;
}

int CoachWorldState::freeformLeft() const {
    if (M_freeform_allowed < 0) return NO_FREEFORM_LIMIT;
    const long long counted = static_cast<long long>(M_freeform_sent) + M_freeform_unanswered;
    return counted >= M_freeform_allowed ? 0 : M_freeform_allowed - static_cast<int>(counted);
}

long CoachWorldState::nextFreeformCycle() const {
    if (freeformLeft() == 0) return -1;
    const long now = M_time.cycle;
    if (M_play_mode.type() != PLAY_ON) return now;

    const ServerParam& sp = ServerParam::instance();
    const long wait = sp.freeform_wait_period();
    const long send = sp.freeform_send_period();
    if (wait <= 0 || send <= 0) return -1;
    const long start = M_play_on_start_cycle;
    // Cycles come from the server: keep every difference and sum inside long.
    if (start < 0 ? now > LONG_MAX + start : now < LONG_MIN + start) return -1;
    const long played = now - start;
    // The server opens a window at `played` cycles of play when played > wait and
    // played % wait < send.
    long at = played > wait ? played : (wait < LONG_MAX ? wait + 1 : wait);
    if (at <= wait) return -1;
    const long into = at % wait;
    if (into >= send) {
        if (at > LONG_MAX - (wait - into)) return -1;
        at += wait - into;
    }
    if (start > 0 && at > LONG_MAX - start) return -1;
    return start + at;
}

bool CoachWorldState::canSendFreeform() const {
    const long long counted = static_cast<long long>(M_freeform_sent) + M_freeform_unanswered;
    if (M_freeform_allowed >= 0 && counted >= M_freeform_allowed) return false;
    if (M_play_mode.type() != PLAY_ON) return true;

    const ServerParam& sp = ServerParam::instance();
    const long wait = sp.freeform_wait_period();
    const long d = M_time.cycle - M_play_on_start_cycle;
    if (d <= wait) return false;
    // A wait period of 0 or less opens no window during play (no division by it).
    if (wait <= 0) return false;
    return d % wait < sp.freeform_send_period();
}

void CoachWorldState::setPlayerType(Side side, int unum, int type) {
    if (side == NEUTRAL) {
        report(__LINE__) << " ***ERROR*** Invalid side = " << static_cast<int>(side) << std::endl;
        return;
    }
    if (!isUnum(unum)) {
        report(__LINE__) << " ***ERROR*** Invalid unum " << unum << std::endl;
        return;
    }

    if (side == M_our_side && type >= 0) {
        countOwnChange(typesOf(side, M_left_types, M_right_types)[unum - 1], type);
    }
    if (side == LEFT) {
        M_left_types[unum - 1] = type;
        M_left_told[unum - 1] = type >= 0;
        if (M_play_mode.type() != BEFORE_KICK_OFF) ++M_change_count_left;
    } else {
        M_right_types[unum - 1] = type;
        M_right_told[unum - 1] = type >= 0;
        if (M_play_mode.type() != BEFORE_KICK_OFF) ++M_change_count_right;
    }

    // Player::substitute recovers the player's stamina, effort and recovery.
    M_condition.substituted(side, unum);

    if (side != M_our_side && type == -1) {
        M_analyzer.restart(unum);
        M_opponent_type_events.push_back(
            OpponentTypeEvent{OpponentTypeEvent::CHANGED_BY_NOTICE, unum, -1, M_time});
    }
}

TypeBelief CoachWorldState::belief(Side side, int unum) const {
    if (side == NEUTRAL || !isUnum(unum)) return TypeBelief{TypeBelief::OPEN, -1};
    if (side != M_our_side) return M_analyzer.belief(unum);
    const bool told = (side == LEFT ? M_left_told : M_right_told)[unum - 1];
    if (!told) return TypeBelief{};
    return TypeBelief{TypeBelief::TOLD, typesOf(side, M_left_types, M_right_types)[unum - 1]};
}

int CoachWorldState::playerTypeOf(Side side, int unum) const {
    if (side == NEUTRAL) {
        report(__LINE__) << " ***ERROR*** Invalid side = " << static_cast<int>(side) << std::endl;
        return -1;
    }
    if (!isUnum(unum)) {
        report(__LINE__) << " ***ERROR*** Invalid unum = " << unum << std::endl;
        return -1;
    }
    return typesOf(side, M_left_types, M_right_types)[unum - 1];
}

void CoachWorldState::takeKickOffTypes() {
    if (M_kick_off_types_assigned || M_our_side == NEUTRAL) return;
    M_kick_off_types_assigned = true;
    M_own_types_used.clear();
    for (const int type : typesOf(M_our_side, M_left_types, M_right_types)) {
        countOwnUse(M_own_types_used, type);
    }
}

// The server tells our own requests twice (the notice and the confirmation): a change is
// counted when the type differs from the one held.
void CoachWorldState::countOwnChange(int held, int type) {
    if (!M_kick_off_types_assigned || M_time.cycle <= 0 || type == held) return;
    if (type < 0 || type >= PlayerParam::MAX_PLAYER_TYPES) return;
    countOwnUse(M_own_types_used, type);
    if (M_own_substitutions < INT_MAX) ++M_own_substitutions;
}

void CoachWorldState::updateAfterView(const FieldViewSensor& sensor, const MatchTime& now) {
    if (now.cycle > 0) {
        takeKickOffTypes();
    }
    if (!continuesViews(M_last_see_time, now)) {
        report(__LINE__) << " missed cycles? last updated time = " << M_last_see_time
                         << " current = " << now << std::endl;
    }

    M_time = now;
    if (now == M_last_see_time) return;
    M_last_see_time = now;

    if (!sensor.left_team_name().empty()) M_left_team_name = sensor.left_team_name();
    if (!sensor.right_team_name().empty()) M_right_team_name = sensor.right_team_name();

    M_ball_pos = sensor.ball_pos();
    M_ball_vel = sensor.ball_vel();
    M_ball_pos_rounding = sensor.ball_pos_rounding();
    M_ball_vel_rounding = sensor.ball_vel_rounding();
    M_view_has_kick_marks = sensor.has_kick_marks();
    M_view_has_action_flags = sensor.has_action_flags();
    M_view_complete = sensor.complete();

    mergePlayers(sensor.players(), M_players);
    splitBySide(M_players, M_left_players, M_right_players);

    std::array<int, TEAM_SIZE> before;
    std::array<TypeBelief, TEAM_SIZE> held;
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        before[unum - 1] = M_analyzer.type(unum);
        held[unum - 1] = M_analyzer.belief(unum);
    }
    M_analyzer.update();
    takeAnalyzedTypes(M_analyzer, before,
                      typesOf(opposite(M_our_side), M_left_types, M_right_types));
    noteBeliefChanges(held);
    M_condition.afterView(*this);
}

void CoachWorldState::noteBeliefChanges(const std::array<TypeBelief, TEAM_SIZE>& held) {
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        const TypeBelief& was = held[unum - 1];
        const TypeBelief& now = M_analyzer.belief(unum);
        // A step may rule out the type held and leave a new one: both are told.
        const bool reopened = M_analyzer.opponents()[unum - 1].reopened;
        if (reopened && was.kind != TypeBelief::OPEN) {
            M_opponent_type_events.push_back(
                OpponentTypeEvent{OpponentTypeEvent::REOPENED, unum, -1, M_time});
        }
        if (now.kind == TypeBelief::DETERMINED && (now != was || reopened)) {
            M_opponent_type_events.push_back(
                OpponentTypeEvent{OpponentTypeEvent::DETERMINED, unum, now.type, M_time});
        }
    }
}

std::ostream& CoachWorldState::print(std::ostream& os) const {
    os << "coach world " << M_time << '\n';
    os << "Ball: (" << M_ball_pos.x << ", " << M_ball_pos.y << ") (" << M_ball_vel.x << ", "
       << M_ball_vel.y << ")\n";
    for (const PlayerState& p : M_players) {
        p.print(os);
        os << '\n';
    }
    return os << std::flush;
}

}  // namespace zelk
