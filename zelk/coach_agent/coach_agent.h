// The online coach's side of the protocol: session, clock, dispatch, requests.
#ifndef ZELK_COACH_AGENT_COACH_AGENT_H
#define ZELK_COACH_AGENT_COACH_AGENT_H

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zelk/coach_agent/coach_config.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/util/types.h"

namespace zelk {

class CmdLineParser;
class CoachAudioSensor;
class CoachCommand;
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
    PLAY_ON,                 ///< below protocol 7 the coach cannot speak during play on
    FREEFORM_NOT_ALLOWED,    ///< no free-form message is allowed now (canSendFreeform)
    TOO_MANY_TILES,          ///< over max_team_graphic_per_cycle tiles in this game time
    UNKNOWN_TILE,            ///< the team graphic has no such tile
};

/// The name of a refusal, e.g. "INVALID_PLAYER_TYPE".
const char* toString(Refusal refusal);

/// SoccerAgent speaking the online coach protocol. A strategy derives from
/// it and supplies decideAction, which runs at most once per game time.
/// Reports go to reportErr() / reportOut() (zelk/util/report.h), one line each. Not copyable.
///
/// The requests a session depends on go again while the server has not
/// answered them, about once a second: the init (within server_wait_seconds,
/// also while the server answers "(error no_such_team)"), "(eye on)", and an
/// own type change made before the first kick-off (once).
class CoachAgent : public SoccerAgent {
  public:
    CoachAgent();
    ~CoachAgent() override;

    CoachAgent(const CoachAgent&) = delete;
    CoachAgent& operator=(const CoachAgent&) = delete;

    const CoachConfig& config() const { return M_config; }
    /// The world model, written only by the agent as the server's messages arrive.
    const CoachWorldState& world() const;

    /// Reads "help"/"coach-config", then the file, then the coach options.
    /// False (after printing both listings) when "help" was given.
    bool configure(CmdLineParser& cmd_parser) override;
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
    /// Refuses unums outside 1..11 and unknown type ids (reported). The
    /// requests that take `why` set it, when given, to the reason beside the
    /// result: NONE when it returns true.
    bool doChangePlayerType(int unum, int type, Refusal* why = nullptr);
    bool doChangePlayerTypes(const std::vector<std::pair<int, int>>& types, Refusal* why = nullptr);
    /// Sends a free-form message when its length and the rules allow.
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
    // Notes a request sent that waits for the server's answer.
    void noteSent(const CoachCommand& com);
    // sendCommand with the reason when nothing went out.
    Refusal send(const CoachCommand& com);

    std::unique_ptr<CoachAgentImpl> M_impl;
    CoachConfig M_config;
};

}  // namespace zelk

#endif
