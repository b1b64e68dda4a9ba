// Why a coach never took part in a match, told from what the server answered, and the
// one line that says what was tried and what to do.
#ifndef ZELK_COACH_AGENT_INTERNAL_START_FAILURE_H
#define ZELK_COACH_AGENT_INTERNAL_START_FAILURE_H

#include <string>
#include <string_view>

#include "zelk/net/basic_socket.h"

namespace zelk {

// Which of the server's ports answered the coach's init, told by the answer alone.
enum class InitAnswerer {
    ONLINE_COACH,  // "(init l ok)", or any answer no other port gives
    PLAYERS,       // a player's reply "(init l 7 before_kick_off)", or a refusal only
                   // the players' port gives ("(error no_more_team)", ...)
    TRAINER,       // "(init ok)", or a refusal only the trainer's port gives
};

InitAnswerer answererOf(std::string_view msg);

// Why the coach did not join a match.
enum class StartFailure {
    NONE,
    EMPTY_HOST,        // no host name given
    HOST,              // no socket towards the host (BasicSocket::Failure says why)
    NO_ANSWER,         // nothing answered the init within server_wait_seconds
    TEAM_ABSENT,       // the team had no player on the server in time
    REFUSED,           // the online coach port refused the init
    UNEXPECTED_REPLY,  // an init reply that names no side
    PLAYERS_PORT,      // the port is the players'
    TRAINER_PORT,      // the port is the trainer's
};

// What the coach tried: the options it started with, and what it heard.
struct StartAttempt {
    std::string team;
    std::string host;
    int port = 0;
    int wait_seconds = 0;
    BasicSocket::Failure socket_failure = BasicSocket::Failure::NONE;
    std::string answer;  // the server's refusal or reply, as it came
};

// The line's text after "<team> coach: ***ERROR*** ", without a line end: "did not join a
// match: " what was tried, then what to do. The server's words are escaped.
std::string startFailureText(StartFailure failure, const StartAttempt& attempt);

}  // namespace zelk

#endif
