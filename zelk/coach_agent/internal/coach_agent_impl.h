// The state of a CoachAgent's session, kept out of the public header.
#ifndef ZELK_COACH_AGENT_INTERNAL_COACH_AGENT_IMPL_H
#define ZELK_COACH_AGENT_INTERNAL_COACH_AGENT_IMPL_H

#include <chrono>
#include <cstddef>
#include <map>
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
#include "zelk/coach_agent/internal/request_ledger.h"
#include "zelk/coach_agent/internal/start_failure.h"
#include "zelk/common/play_mode.h"
#include "zelk/util/types.h"

namespace zelk {

class ParamMap;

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

    // Every request the server answers, until its answer settles it; the last answer of each
    // kind (CoachAgent::lastAnswer).
    RequestLedger ledger;
    std::map<CoachCommand::Kind, RequestAnswer> last_answers;

    // OVER: no reply is waited for any more: the server refused the init, or the time is up.
    enum class Handshake { NONE, WAITING, OVER, JOINED };
    Handshake handshake = Handshake::NONE;
    bool told_no_such_team = false;
    // Joined, but the reply that names our side was lost: "(team_names)" tells it.
    bool side_unknown = false;
    // What came before the init reply, other than a reply or a refusal, with the port it came
    // from: what the connection that the reply pins sent is read after it, the rest dropped.
    struct Held {
        std::string text;
        int port;
    };
    std::vector<Held> held_before_join;
    long dropped_before_join = 0;

    // Why the coach did not join a match, said once (failStart); NONE while it may still.
    StartFailure start_failure = StartFailure::NONE;
    bool help_printed = false;     // configure printed the help: no start was meant
    bool options_refused = false;  // configure refused a value: no start
    bool second_reply_told = false;
    bool impossible_type_told = false;

    // The head of the agent's reports, "<team> coach: ", and that head with the world's game
    // time after it.
    std::ostream& teamPrefix(std::ostream& os) const;
    std::ostream& prefix(std::ostream& os) const;
    // Hands the text to the client as one datagram and notes it in the ledger when the server
    // answers its kind; `key` tells requests of one kind apart.
    Refusal transmit(CoachCommand::Kind kind, const std::string& key, const std::string& text,
                     SteadyTime now);
    // How a request of this kind goes again while unanswered, when it does.
    RequestLedger::Resend resendPolicy(CoachCommand::Kind kind, const std::string& key,
                                       SteadyTime now) const;
    // Sends again what is due, settles what waited too long, and hands out the answers.
    void keepLedger(SteadyTime now);
    void resendDue(SteadyTime now);
    // Takes in and hands to the agent's hook every answer the ledger settled.
    void deliverAnswers();
    void takeAnswer(const RequestAnswer& answer);
    bool changeIsFree() const;
    // Whether a type change now would be refused: PLAY_ON, PENALTY_SHOOTOUTS, or NONE.
    Refusal changeRefusal() const;
    void joinAs(Side side);
    void joinWithoutReply();
    // One datagram of a drain: before the init reply only a reply or a refusal is read.
    void takeDatagram(const std::string& msg);
    // The client pinned the server's connection: what it sent before is read, the rest dropped.
    void readHeldFromServer();
    void dropBeforeJoin(const std::string& msg);
    // Reads the coach's and its own options from a configuration file; says each line it
    // could not use with the file and the line. Returns how many values it refused.
    int readConfigFile(const std::string& path, ParamMap& coach_options, ParamMap& own_options);
    // Says once why the coach does not join (start_failure.h) and ends the session.
    void failStart(StartFailure failure, const std::string& answer = std::string());
    // The end of a start refused by `msg`: the players' or the trainer's port, or the
    // online coach port's final word.
    void refuseStart(const std::string& msg);
    // True (and the start ended) when an init reply comes from the players' port.
    bool endStartOnPlayersReply(const std::string& msg);
    // A reply to the init after the one taken: told once when it says otherwise.
    void noteSecondInitReply(const std::string& msg);
    // Whether `type` can be an own player's type on this server; the first that cannot
    // is told (from `msg`).
    bool ownTypePossible(int type, const std::string& msg);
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
    // A refusal (or another "(error"/"(warning" text) from a joined server: answers the request
    // it fits, and is echoed.
    void takeRefusal(const std::string& msg);
    // An "(error" while the init waits for its reply: the init port's refusal, or the sign that
    // the server took an earlier init.
    void takeInitRefusal(const std::string& msg);
    void parsePlayerType(const std::string& msg);
    void parsePlayerParam(const std::string& msg);
    void parseServerParam(const std::string& msg);
    void parseInitReply(const std::string& msg);
    void parseOkReply(const std::string& msg);
    void parseOkSay(const std::string& msg);
    void parseOkTeamGraphic(const std::string& msg);
    void noteOkLook(const std::string& msg);
    void noteOkCheckBall(const std::string& msg);
    void noteOkEye(const std::string& msg);
    void parseOkCompression(const std::string& msg);
    void parseOkTeamNames(const std::string& msg);
    void takeTeamNames(const std::string& msg);
    void echoOk(const std::string& msg);
};

}  // namespace zelk

#endif
