// The state of a CoachAgent's session, kept out of the public header.
#ifndef ZELK_COACH_AGENT_INTERNAL_COACH_AGENT_IMPL_H
#define ZELK_COACH_AGENT_INTERNAL_COACH_AGENT_IMPL_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/play_mode.h"
#include "zelk/util/types.h"

namespace zelk {

// The session's private state and the handlers of the server's messages.
class CoachAgentImpl {
  public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    explicit CoachAgentImpl(CoachAgent& owner) : agent(owner) {}

    CoachAgent& agent;
    CoachWorldState world;
    // Tiles whose reception the server confirmed (CoachAgent::team_graphic_ok_tiles).
    std::set<std::pair<int, int>> team_graphic_ok_tiles;
    bool think_received = false;
    bool server_cycle_stopped = true;
    MatchTime last_decision_time = MatchTime(-1, 0);
    // The opponent type events already handed to onOpponentTypeEvent.
    std::size_t events_delivered = 0;
    std::size_t low_stamina_delivered = 0;
    MatchTime current_time = MatchTime(0, 0);
    PlayMode play_mode;
    FieldViewSensor visual_sensor;
    std::shared_ptr<CoachAudioSensor> audio_sensor;
    // Kept per agent rather than per process: the program has one agent, so
    // the limit is the same, and a second agent (as in tests) starts afresh.
    MatchTime team_graphic_send_time = MatchTime(-1, 0);
    int team_graphic_send_count = 0;

    // The requests the session depends on, sent again while unanswered (resendDue).
    // OVER: no reply is waited for any more: the server refused the init, or the time is up.
    enum class Handshake { NONE, WAITING, OVER, JOINED };
    Handshake handshake = Handshake::NONE;
    SteadyTime first_init_sent;
    SteadyTime init_sent;
    bool told_no_such_team = false;
    // Joined, but the reply that names our side was lost: "(team_names)" tells it.
    bool side_unknown = false;
    SteadyTime team_names_sent;
    bool eye_unconfirmed = false;
    SteadyTime eye_sent;
    int compression_asked = -1;  // the level of a "(compression N)" not yet confirmed
    struct PendingChange {
        int unum;
        int type;
        SteadyTime sent;
        bool resent;
        bool passed;  // a change asked later was answered first: no answer is coming
    };
    std::vector<PendingChange> pending_changes;  // in the order sent

    // The head of the agent's reports, "<team> coach: ", and that head with the world's game
    // time after it.
    std::ostream& teamPrefix(std::ostream& os) const;
    std::ostream& prefix(std::ostream& os) const;
    bool awaitsAnswers() const {
        return handshake == Handshake::WAITING || side_unknown || eye_unconfirmed ||
               !pending_changes.empty();
    }
    void resendDue(SteadyTime now);
    void resendChanges(SteadyTime now);
    bool changeIsFree() const;
    void noteChangeSent(int unum, int type, SteadyTime now);
    void changeAnswered(int unum, int type);
    void takeChangeRefusal(const std::string& msg);
    void joinAs(Side side);
    void joinWithoutReply();
    bool shouldAct() const;
    void executeDecision();
    // Hands the opponent type events not handed yet to the agent's hook.
    void deliverEvents();
    bool parseTime(const std::string& msg, bool counts_stopped);
    void updateCurrentTime(long new_cycle, bool counts_stopped);
    void parseSeeGlobal(const std::string& msg);
    void parseHear(const std::string& msg);
    void parseRefereeHear(const std::string& msg);
    void parseChangePlayerType(const std::string& msg);
    void takeThink(const std::string& msg);
    void ignore(const std::string& msg);
    void echoReceived(const std::string& msg);
    void parseError(const std::string& msg);
    void parseWarning(const std::string& msg);
    void parsePlayerType(const std::string& msg);
    void parsePlayerParam(const std::string& msg);
    void parseServerParam(const std::string& msg);
    void parseInitReply(const std::string& msg);
    void parseOkReply(const std::string& msg);
    void parseOkTeamGraphic(const std::string& msg);
    void noteOkLook(const std::string& msg);
    void noteOkCheckBall(const std::string& msg);
    void noteOkEye(const std::string& msg);
    void parseOkCompression(const std::string& msg);
    void parseOkTeamNames(const std::string& msg);
    void echoOk(const std::string& msg);
};

}  // namespace zelk

#endif
