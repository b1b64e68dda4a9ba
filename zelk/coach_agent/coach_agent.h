// The online coach's side of the protocol: session, clock, dispatch, requests.
#ifndef ZELK_COACH_AGENT_COACH_AGENT_H
#define ZELK_COACH_AGENT_COACH_AGENT_H

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zelk/coach_agent/coach_command.h"
#include "zelk/coach_agent/coach_config.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/util/types.h"

namespace zelk {

class CmdLineParser;
class ParamMap;
class CoachAudioSensor;
class CoachAgentImpl;
class FieldViewSensor;
class PlayMode;
class SayMessageParser;
class TeamGraphic;

/// Why a request sent nothing, or what became of its datagram.
enum class Refusal {
    NONE,                    ///< the datagram went out
    SEND_FAILED,             ///< no client, or the system did not take the datagram
    NOTHING_TO_SEND,         ///< the command wrote no text (no valid pair, say)
    INVALID_PLAYER_NUMBER,   ///< a uniform number outside 1 to 11
    INVALID_PLAYER_TYPE,     ///< a type id outside 0 to player_types - 1
    INVALID_MESSAGE_LENGTH,  ///< an empty message, or one longer than say_coach_msg_size
    PLAY_ON,                 ///< not during play on: a type change, and below protocol 7 a message
    FREEFORM_NOT_ALLOWED,    ///< no free-form message is allowed now (canSendFreeform)
    TOO_MANY_TILES,          ///< over max_team_graphic_per_cycle tiles in this game time
    UNKNOWN_TILE,            ///< the team graphic has no such tile
    PENALTY_SHOOTOUTS,       ///< the halves are over: no type change from then on
};

/// The name of a refusal, e.g. "INVALID_PLAYER_TYPE".
const char* toString(Refusal refusal);

/// What became of a request the server answers: every command but "(done)" and "(bye)".
struct RequestAnswer {
    enum Outcome {
        CONFIRMED,   ///< the server took it: its "(ok ...", the init reply, or a sign as good
        REFUSED,     ///< the server refused it: `reply` holds its words
        UNANSWERED,  ///< no answer came within two seconds of the last try: the request or
                     ///< its answer was lost, and the server may have taken it
    };
    CoachCommand::Kind kind;
    std::string request;  ///< the text sent, e.g. "(change_player_type 3 5)"
    Outcome outcome;
    std::string reply;  ///< the server's words, e.g. "(warning cannot_sub_while_playon)"; empty
                        ///< when UNANSWERED
    int tries;          ///< how many times the request was sent
    MatchTime time;     ///< the agent's clock when the answer came
};

/// The name of an outcome, e.g. "REFUSED".
const char* toString(RequestAnswer::Outcome outcome);

/// SoccerAgent speaking the online coach protocol. A strategy derives from
/// it and supplies decideAction, which runs at most once per game time.
/// Reports go to reportErr() / reportOut() (zelk/util/report.h), one line each. Not copyable.
///
/// Every request the server answers waits in a ledger until its answer comes, which
/// onRequestAnswer() and lastAnswer() tell. The requests a session depends on go again
/// while the server has not answered them, about once a second: the init (within
/// server_wait_seconds, also while the server answers "(error no_such_team)"), "(eye on)",
/// and an own type change made before the first kick-off (once).
///
/// Until the server's init reply the agent reads only an init reply or an "(error ...)";
/// anything else that came before it is dropped (the first one reported, all counted),
/// but for what came from the connection the reply then pins, which is read after it.
class CoachAgent : public SoccerAgent {
  public:
    CoachAgent();
    ~CoachAgent() override;

    CoachAgent(const CoachAgent&) = delete;
    CoachAgent& operator=(const CoachAgent&) = delete;

    const CoachConfig& config() const { return M_config; }
    /// The world model, written only by the agent as the server's messages arrive.
    const CoachWorldState& world() const;

    /// Reads "help"/"coach-config", then the file, then the coach options and the
    /// coach's own (registerOwnOptions) from the command line. False after printing the
    /// listings, with the values in force, when "help" was given; false after a usage
    /// line when a value was refused or cannot be used (a port outside 1 to 65535, a
    /// version below CoachConfig::MIN_VERSION). Each line of the file it could not use is
    /// reported with the file and the line ("coach.conf:3: ...").
    bool configure(CmdLineParser& cmd_parser) override;

    /// Registers the coach's own options in `options` (named after the program:
    /// "my_coach options"). configure lists them in the help after the coach options
    /// and reads them from the configuration file and the command line with them.
    /// Does nothing unless overridden.
    virtual void registerOwnOptions(ParamMap& options);

    /// True when the coach never joined a match: configure refused its options, or the
    /// session ended before the server's init reply (the reason was said in one line:
    /// "<team> coach: ***ERROR*** did not join a match: ..."). False after "help".
    bool neverTookPart() const override;
    /// Connects and sends the init command; false only without a client or host.
    bool startSession() override;
    /// Takes every waiting datagram, then decides at most once.
    void handleMessage() override;
    /// Probes a silent server or gives up on it.
    void handleTimeout(int timeout_count, int waited_msec) override;
    /// Says bye if the server is still taken to be alive; writes the finished line.
    void finishSession() override;

    /// The strategy's decision for the current game time.
    virtual void decideAction() = 0;

    /// Called once for each change in what is held about an opponent's type, after
    /// the datagrams of a wake-up are taken and before decideAction. The same events
    /// stay readable in world().opponentTypeEvents() until decideAction has run.
    /// Does nothing unless overridden.
    virtual void onOpponentTypeEvent(const OpponentTypeEvent& event);

    /// Called once for each request the server answered, refused or left unanswered, as
    /// soon as that is known (while the datagrams of a wake-up are taken, or when the wait
    /// for an answer ran out), after the agent took the answer in: a confirmed free-form
    /// message counts in world().freeform_sent(), a confirmed type change is in the world
    /// model. Does nothing unless overridden.
    virtual void onRequestAnswer(const RequestAnswer& answer);
    /// The last answer to a request of this kind, or null before the first.
    const RequestAnswer* lastAnswer(CoachCommand::Kind kind) const;
    /// Called once for each own player whose stamina surely fell below the threshold set
    /// with setLowStaminaThreshold (again only after it rose above it), like the type events:
    /// before decideAction, and readable in world().lowStaminaEvents() until it has run.
    /// Does nothing unless overridden.
    virtual void onLowStamina(const LowStaminaEvent& event);
    /// The stamina below which an own player gives a LowStaminaEvent; negative (the
    /// default) for none.
    void setLowStaminaThreshold(double stamina);
    /// The condition model follows every view (on by default); a coach that reads no
    /// condition may turn it off and save its cost. Off, every condition is unknown.
    void useConditionModel(bool on);

    /// A say-message parser for own players that say their stamina: the part `header`
    /// followed by the stamina as a whole number ("s4523"). Register it for each player with
    /// audioSensor()->addParser once the sensor exists; what a player says narrows its
    /// stamina interval (to the value and the most two cycles can change it).
    std::shared_ptr<SayMessageParser> staminaSayParser(char header = 's');

    /// Routes one server message by its leading keyword.
    void parseMessage(const std::string& msg);

    /// Writes the command and sends it; false when it wrote nothing or the
    /// send failed. The requests that go again until answered (see above) are
    /// noted here, also when the system refused the datagram.
    bool sendCommand(const CoachCommand& com);
    void doInit();
    /// Sends "(bye)" and clears the server-alive flag whatever the result.
    void doBye();
    bool doEye(bool on);
    bool doCheckBall();
    bool doLook();
    bool doTeamNames();
    /// Refuses unums outside 1..11 and unknown type ids (reported), and what the
    /// server refuses: a change during play on (PLAY_ON) or once the halves are over
    /// (PENALTY_SHOOTOUTS). The requests that take `why` set it, when given, to the
    /// reason beside the result: NONE when it returns true. True means sent: the
    /// server's answer comes later (onRequestAnswer). A caller that gives `why` reports
    /// a refusal itself: the request then writes no line for it.
    bool doChangePlayerType(int unum, int type, Refusal* why = nullptr);
    /// One "(change_player_type U T)" per valid pair (the server's online coach knows
    /// no command for several); bad pairs are reported and left out. True when every
    /// valid pair went out; `why` is the first reason one did not.
    bool doChangePlayerTypes(const std::vector<std::pair<int, int>>& types, Refusal* why = nullptr);
    /// Sends a free-form message when its length and the rules allow: the allowance
    /// (messages confirmed and those whose answer has not come count) and, during play
    /// on, the server's windows. It counts in world().freeform_sent() once the server
    /// confirms it.
    bool sayFreeform(const std::string& msg, Refusal* why = nullptr);
    /// Sends tile (x, y) of `graphic`, at most max_team_graphic_per_cycle
    /// calls per game time (refused calls count too).
    bool doSendTeamGraphic(int x, int y, const TeamGraphic& graphic, Refusal* why = nullptr);

    /// Reports the command-line arguments that no option took, as the sample
    /// coach does ("coach: ***WARNING*** detected invalid options: " and each
    /// argument followed by a blank); true when there were none. Call it at the
    /// end of an own configure(), once every option group has read the parser.
    static bool reportUnknownOptions(const CmdLineParser& cmd_parser);

    /// Tiles whose reception the server confirmed, ordered by x, then y.
    const std::set<std::pair<int, int>>& team_graphic_ok_tiles() const;
    /// The agent's clock, moved by every timed message (views and what is heard);
    /// world().time() is the time of the last view or play mode merged into the world.
    const MatchTime& currentTime() const;
    const PlayMode& playMode() const;
    const FieldViewSensor& visualSensor() const;
    /// Null until the init reply created it (only with hear_say on).
    std::shared_ptr<CoachAudioSensor> audioSensor() const;

  protected:
    /// The steady time that paces the requests sent again; a test may run it
    /// by hand.
    virtual std::chrono::steady_clock::time_point steadyTime() const;

  private:
    // sendCommand with the reason when nothing went out.
    Refusal send(const CoachCommand& com);

    std::unique_ptr<CoachAgentImpl> M_impl;
    CoachConfig M_config;
};

}  // namespace zelk

#endif
