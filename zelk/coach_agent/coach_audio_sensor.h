// What the coach hears: its own players' say messages and a trainer's.
#ifndef ZELK_COACH_AGENT_COACH_AUDIO_SENSOR_H
#define ZELK_COACH_AGENT_COACH_AUDIO_SENSOR_H

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "zelk/coach_agent/say_message_parser.h"
#include "zelk/util/types.h"

namespace zelk {

/// One message heard from a player of the own team.
struct PlayerMessage {
    int unum = -1;     ///< sender's uniform number
    double dir = 0.0;  ///< always 0.0 for the coach
    std::string text;  ///< the message without its quotes
};

/// Keeps the own team's messages heard in the current cycle and hands each
/// to the say-message parsers registered for its sender. Reports go to
/// standard error, one line each; after a report the state is as before the
/// call (except a wrongly quoted trainer text, stored uncut).
class CoachAudioSensor {
  public:
    using ParserMap = std::map<char, std::shared_ptr<SayMessageParser>>;

    /// team_name: the own team's name, unquoted.
    explicit CoachAudioSensor(const std::string& team_name);
    CoachAudioSensor(const CoachAudioSensor&) = delete;
    CoachAudioSensor& operator=(const CoachAudioSensor&) = delete;

    /// Takes a whole "(hear <time> (p \"<team>\" <unum>) <text>)" message
    /// heard at now. Own team's non-empty texts are stored (the list is
    /// emptied first when now changed) and dispatched; the other team's
    /// messages are ignored silently.
    void parsePlayerMessage(const std::string& message, const MatchTime& now);

    /// Takes a whole "(hear <time> <sender> <text>)" message from a trainer.
    void readTrainerMessage(const std::string& message, const MatchTime& now);

    /// Registers parser under its header for unum (1 to 11); the sensor
    /// shares ownership. Returns false, with a report, for a bad unum, a null
    /// parser or a header already registered for unum.
    bool addParser(int unum, std::shared_ptr<SayMessageParser> parser);

    /// Drops the parser registered under header for unum. Returns false, with
    /// a report or a warning, for a bad unum or a header not registered.
    bool removeSayMessageParser(int unum, char header);

    /// The own team name between double quotes.
    const std::string& quoted_team_name() const { return M_quoted_team_name; }
    /// The registry, indexed by unum - 1.
    const std::array<ParserMap, TEAM_SIZE>& say_message_parsers() const { return M_parsers; }
    const MatchTime& player_message_time() const { return M_player_message_time; }
    const std::list<PlayerMessage>& player_messages() const { return M_player_messages; }
    const MatchTime& trainer_message_time() const { return M_trainer_message_time; }
    const std::string& trainer_message() const { return M_trainer_message; }

  private:
    void dispatch(const PlayerMessage& message);

    const std::string M_quoted_team_name;
    std::array<ParserMap, TEAM_SIZE> M_parsers;
    MatchTime M_player_message_time;
    std::list<PlayerMessage> M_player_messages;
    MatchTime M_trainer_message_time;
    std::string M_trainer_message;
};

}  // namespace zelk

#endif
