/*
 * Classifies the server's answer to the coach's init by the port that could have sent it, and
 * builds the one-line text that explains why the coach did not join a match. answererOf tests the
 * message against the shape of a player's or trainer's reply and against refusals that only those
 * ports send; anything else counts as the online coach port's. startFailureText starts every line
 * with the same prefix and then adds a case-specific cause and remedy, taken from the StartFailure
 * value and the StartAttempt's fields.
 */
#include "zelk/coach_agent/internal/start_failure.h"

#include <sstream>

#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/internal/text.h"

namespace zelk {

namespace {

// Refusals of an init that only one of the other ports sends (rcssserver 19).
constexpr std::string_view PLAYERS_PORT_REFUSALS[] = {
    "(error no_more_team)",
    "(error no_more_player_or_goalie_or_illegal_client_version)",
    "(error illegal_teamname)",
    "(error illegal_teamname_or_too_long_teamname)",
    "(error conflict_with_fixed_teamname)",
};
// Tested only after the players' list has failed to match; a message that matches neither list is
// taken as the online coach port's.
constexpr std::string_view TRAINER_PORT_REFUSALS[] = {
    "(error connected_offline_coach_without_coach_mode)",
    "(error already_have_offline_coach)",
};

// What to do about a refusal of the online coach port.
struct Advice {
    std::string_view refusal;
    std::string_view what_to_do;
};
// Matched by prefix in the REFUSED case; an answer that matches no entry gets the generic advice
// to read the server's output.
constexpr Advice REFUSAL_ADVICE[] = {
    {"(error already_have_coach)", "another coach of the team is connected; only one may be"},
    {"(error illegal_client_version)",
     "the server does not speak the protocol asked; give its own with --version (19 for "
     "rcssserver 19)"},
    {"(error illegal_command_form)",
     "a team name is at most 15 letters, digits, '+', '-' and '_'; give one with -t"},
    {"(error illegal_coachname_or_too_long_coachname)",
     "a coach name is letters, digits, '+', '-' and '_'; give one with --coach_name"},
};

// Taking the array by reference keeps N, so the constexpr tables pass without decaying to a
// pointer; the first prefix that matches ends the search.
template <std::size_t N>
bool startsWithAny(std::string_view msg, const std::string_view (&prefixes)[N]) {
    for (const std::string_view prefix : prefixes) {
        if (startsWith(msg, prefix)) return true;
    }
    return false;
}

// "(init l 7 before_kick_off)": a side, then a uniform number where a coach's reply has "ok".
bool isPlayerReply(std::string_view msg) {
    scan::Scanner scan(msg);
    char side = '\0';
    int unum = 0;
    // "(init l ok)" fails here because "ok" is not an integer, and a side other than 'l' or 'r'
    // fails before the number is read.
    return scan.literal("(init") && scan.skipBlank().character(&side) &&
           (side == 'l' || side == 'r') && scan.integer(&unum);
}

bool isTrainerReply(std::string_view msg) {
    scan::Scanner scan(msg);
    // A coach's "(init l ok)" does not match, since its second word is the side and not "ok)".
    return scan.words({"(init", "ok)"});
}

// Appended by every case that suggests the wrong port was given: NO_ANSWER, UNEXPECTED_REPLY,
// PLAYERS_PORT and TRAINER_PORT.
const char* const ONLINE_PORT_HINT =
    "a coach connects to the server's online coach port, olcoach_port (6002 unless the server "
    "was started with another); give it with --port";

}  // namespace

InitAnswerer answererOf(std::string_view msg) {
    // The players' port is tested first, so a message that fits both tests counts as PLAYERS; an
    // empty or unknown message falls through to ONLINE_COACH.
    if (isPlayerReply(msg) || startsWithAny(msg, PLAYERS_PORT_REFUSALS)) {
        return InitAnswerer::PLAYERS;
    }
    if (isTrainerReply(msg) || startsWithAny(msg, TRAINER_PORT_REFUSALS)) {
        return InitAnswerer::TRAINER;
    }
    return InitAnswerer::ONLINE_COACH;
}

std::string startFailureText(StartFailure failure, const StartAttempt& a) {
    std::ostringstream os;
    os << "did not join a match: ";
    // Built once and shared by the cases that name the server, e.g. host "localhost" and port 6002
    // give "localhost:6002".
    const std::string where = a.host + ":" + std::to_string(a.port);
    switch (failure) {
        // With NONE, only the prefix "did not join a match: " is returned.
        case StartFailure::NONE:
            break;
        case StartFailure::EMPTY_HOST:
            os << "the host name is empty; give the server's host with --host (localhost by "
                  "default)";
            break;
        case StartFailure::HOST:
            // Any socket failure other than the three address cases, NONE included, gives the
            // generic no-socket text.
            switch (a.socket_failure) {
                case BasicSocket::Failure::IPV6_ADDRESS:
                    os << Printable{a.host}
                       << " is an IPv6 address, and the coach speaks IPv4 only; give an IPv4 "
                          "address with --host (127.0.0.1 for this machine)";
                    break;
                case BasicSocket::Failure::IPV6_ONLY:
                    os << "the host name " << Printable{a.host}
                       << " has IPv6 addresses only, and the coach speaks IPv4 only; give the "
                          "server's IPv4 address with --host";
                    break;
                case BasicSocket::Failure::NAME_NOT_RESOLVED:
                    os << "the host name " << Printable{a.host}
                       << " did not resolve to an IPv4 address; check the name, or give the "
                          "server's IPv4 address with --host";
                    break;
                default:
                    os << "the system gave no UDP socket towards " << Printable{where}
                       << " (see the lines above); try again when it has one to spare";
                    break;
            }
            break;
        case StartFailure::NO_ANSWER:
            os << "no answer from " << Printable{where} << " within " << a.wait_seconds
               << " seconds; is rcssserver running? " << ONLINE_PORT_HINT;
            break;
        case StartFailure::TEAM_ABSENT:
            os << "team " << Printable{a.team} << " had no player on the server at "
               << Printable{where} << " within " << a.wait_seconds
               << " seconds; start the team's players before its coach, or let the coach wait "
                  "longer with --server_wait_seconds";
            break;
        // The braces scope what_to_do, which a case label could not otherwise jump past.
        case StartFailure::REFUSED: {
            os << "the server at " << Printable{where} << " refused the coach with "
               << Printable{a.answer};
            std::string_view what_to_do = "see the server's output for why";
            for (const Advice& known : REFUSAL_ADVICE) {
                // The loop does not stop at a match, so if two entries matched, the later one
                // would win.
                if (startsWith(a.answer, known.refusal)) what_to_do = known.what_to_do;
            }
            os << "; " << what_to_do;
            break;
        }
        case StartFailure::UNEXPECTED_REPLY:
            os << Printable{where} << " answered the init with " << Printable{a.answer}
               << ", which is no online coach's reply; " << ONLINE_PORT_HINT;
            break;
        case StartFailure::PLAYERS_PORT:
            os << Printable{where} << " is the server's players' port (it answered as to a player: "
               << Printable{a.answer} << "); " << ONLINE_PORT_HINT;
            break;
        case StartFailure::TRAINER_PORT:
            os << Printable{where}
               << " is the server's trainer port, coach_port (it answered as to the trainer: "
               << Printable{a.answer} << "); " << ONLINE_PORT_HINT;
            break;
    }
    return os.str();
}

}  // namespace zelk
