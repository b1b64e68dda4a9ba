// The server's side of the online coach's protocol: the handshake, the clock (paced, or
// synchronous with "(think)"/"(done)"), the views and referee announcements, and the dispatch of
// the coach's commands to their handlers. What the referee allows is in referee_rules.h.
#ifndef ZELK_PRACTICE_SESSION_H
#define ZELK_PRACTICE_SESSION_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "match_source.h"
#include "referee_rules.h"
#include "transport.h"

namespace practice {

struct SessionConfig {
    std::string host = "127.0.0.1";
    int port = 6002;
    char coach_side = 'l';
    int ms_per_cycle = 100;
    bool synch = false;
    int synch_timeout_ms = 2000;     // how long to wait for "(done)"
    int before_kick_off_views = 30;  // views while the clock stands at cycle 0
    int opponent_notice_view = 3;    // the view before which opponents' changes are told
    long silent_from = -1;           // cycle from which nothing is sent; -1: never
    int linger_seconds = 30;         // how long a silent server waits before it ends
    FaultConfig faults;
    std::uint64_t seed = 1;
    bool verbose = false;
    std::string dump;  // file for every message sent, one a line; empty: none
};

struct FreeformMessage {
    long cycle = 0;
    std::string text;
};

// What happened, for the report.
struct SessionRecord {
    bool connected = false;
    std::string coach_team;
    double version = 0.0;
    char coach_side = 'l';
    std::map<int, int> own_types;     // confirmed changes: unum -> type
    std::map<int, int> server_types;  // types the server chose at the kick-off: unum -> type
    std::vector<FreeformMessage> freeforms;
    int refused_says = 0;
    long last_cycle = 0;
    int score_l = 0;
    int score_r = 0;
    std::string end_reason;
    long junk_sent = 0;              // junk datagrams of the flood fault
    std::set<int> lost_notices;      // opponents whose last change notice the drop fault took
    std::set<int> withheld_notices;  // opponents with a change notice withheld on purpose
    std::vector<std::string> lost_parameters;  // heads of the parameter messages it took
};

class Session {
  public:
    // REQUIRES: source outlives the session; stop_flag (set by a signal handler) too.
    Session(const SessionConfig& config, MatchSource* source, const std::atomic<bool>* stop_flag);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Binds the welcome port and prints "practice_server: listening on 127.0.0.1:PORT".
    bool open();
    // Runs until the match ends, the coach says bye, silence has lingered, or a stop is asked.
    // Returns false when it was stopped from outside.
    bool run();

    const SessionRecord& record() const { return M_record; }

  private:
    using Clock = std::chrono::steady_clock;

    void finishLink();
    void waitForDatagrams();
    void receiveDatagrams();
    void advanceClock(Clock::time_point now);
    void advancePlay(Clock::time_point now);
    void endAtDeadline(Clock::time_point now, const char* reason);

    void handleWelcome(const std::string& datagram, const sockaddr_in& from);
    // The strangers fault: what others on this host send a coach waiting for its reply.
    void sendStrangers(const sockaddr_in& to);
    void connectCoach(const std::string& team, double version, const sockaddr_in& from);
    void sendParameters(double version);

    void handleCommand(const std::string& text);
    // The handlers of the coach's commands; `args` is where the text goes on after the word.
    void handleCheckBall(const std::string& text, size_t args);
    void handleLook(const std::string& text, size_t args);
    void handleTeamNames(const std::string& text, size_t args);
    void handleSay(const std::string& text, size_t args);
    void handleBye(const std::string& text, size_t args);
    void handleEye(const std::string& text, size_t args);
    void handleChangePlayerType(const std::string& text, size_t args);
    void handleDone(const std::string& text, size_t args);
    void handleCompression(const std::string& text, size_t args);
    void handleTeamGraphic(const std::string& text, size_t args);

    void tick();
    void tickBeforeKickOff();
    void tickPlaying();
    // The match is over: the session ends after a grace period.
    void endSoon();
    void noticeKickOff(Frame* frame);
    void announce(const Frame& frame);
    void sendFrame(const Frame& frame);
    // Change notices for types that differ from what the coach was told: with the type for its
    // own players, without it for the opponents.
    void tellChanges(const Frame& frame);
    void tellChange(char side, int unum, int type);
    // Whether this change notice of opponent unum is one the options withhold.
    bool withholdsNotice(int unum);
    bool isPlayOn() const { return M_frame.play_mode == "play_on"; }
    // False when the text did not go out (silence or the drop fault).
    bool send(const std::string& text);
    std::string teamName(char side) const;

    enum class Phase { WAITING, BEFORE_KICK_OFF, PLAYING, ENDING, SILENT, DONE };

    SessionConfig M_config;
    MatchSource* M_source;
    const std::atomic<bool>* M_stop;
    UdpEndpoint M_welcome;
    std::unique_ptr<UdpEndpoint> M_endpoint;
    std::unique_ptr<CoachLink> M_link;
    std::ofstream M_dump;
    SessionRecord M_record;
    RefereeRules M_rules;
    Phase M_phase = Phase::WAITING;
    bool M_eye = false;
    bool M_waiting_done = false;
    int M_stopped_views = 0;
    Frame M_frame;
    std::map<std::pair<char, int>, int> M_told_types;  // types as the coach was told of them
    std::map<int, int> M_opponent_notices;             // per opponent: change notices due so far
    bool M_kicked_off = false;
    bool M_strangers_sent = false;
    Clock::time_point M_next_tick;
    Clock::time_point M_deadline;
};

}  // namespace practice

#endif
