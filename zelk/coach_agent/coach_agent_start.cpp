// The coach agent's start: the configuration file's mistakes, and what ends a start
// that cannot become a match, said in one line.
#include <iostream>
#include <string>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/internal/coach_agent_impl.h"
#include "zelk/coach_agent/internal/start_failure.h"
#include "zelk/common/player_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/param/conf_file_parser.h"
#include "zelk/param/param_map.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

// Both option maps are merged into one so that a single parse of the file is matched against the
// names of either. The result counts only mistakes other than unknown names. For example, a file
// with one unknown name and two refused values returns 2, and a file whose only mistakes are
// unknown names returns 0.
int CoachAgentImpl::readConfigFile(const std::string& path, ParamMap& coach_options,
                                   ParamMap& own_options) {
    ParamMap options;
    options.add(coach_options);
    options.add(own_options);
    ConfFileParser parser(path, ":=", "");
    parser.tellMistakesWithPlace();
    parser.parse(options);
    int refused = 0;
    for (const ConfFileParser::Mistake& m : parser.mistakes()) {
        if (!m.unknown_name) ++refused;
    }
    return refused;
}

// Only the first failure of a start is kept and reported, because every later call returns here.
// So a refusal followed by a players reply still prints a single line.
void CoachAgentImpl::failStart(StartFailure failure, const std::string& answer) {
    if (start_failure != StartFailure::NONE) {
        return;
    }
    start_failure = failure;
    // The attempt gathers the configured team, host, port and wait together with the server's
    // answer, so that startFailureText can say everything in one line.
    const CoachConfig& config = agent.config();
    StartAttempt attempt;
    attempt.team = config.team_name();
    attempt.host = config.host();
    attempt.port = config.port();
    attempt.wait_seconds = config.server_wait_seconds();
    attempt.answer = answer;
    // Without a client, socket_failure keeps its default and no server is marked dead.
    if (BasicClient* client = agent.client()) {
        attempt.socket_failure = client->connectFailure();
        client->setServerAlive(false);
    }
    teamPrefix(reportError()) << "***ERROR*** " << startFailureText(failure, attempt) << std::endl;
}

void CoachAgentImpl::refuseStart(const std::string& msg) {
    // Each of the three listed answerers maps to its own failure kind. The raw reply is passed on
    // as the answer shown in the report.
    switch (answererOf(msg)) {
        case InitAnswerer::PLAYERS:
            failStart(StartFailure::PLAYERS_PORT, msg);
            break;
        case InitAnswerer::TRAINER:
            failStart(StartFailure::TRAINER_PORT, msg);
            break;
        case InitAnswerer::ONLINE_COACH:
            failStart(StartFailure::REFUSED, msg);
            break;
    }
}

// Returns true only when the players' side answered, after sending the farewell and recording the
// failure. Any other reply returns false and touches nothing. The bye is sent before failStart, so
// the farewell still goes out before the failure is reported.
bool CoachAgentImpl::endStartOnPlayersReply(const std::string& msg) {
    if (answererOf(msg) != InitAnswerer::PLAYERS) {
        return false;
    }
    // The server took the init for a player's and put one of the team on the field: its
    // farewell, on the connection the reply came from, takes that player off again.
    if (BasicClient* client = agent.client()) {
        client->pinServer();
    }
    agent.doBye();
    failStart(StartFailure::PLAYERS_PORT, msg);
    return true;
}

// Only "(init l ok)" or "(init r ok)" naming the side already held counts as the same reply. For
// example, when our side is LEFT, "(init r ok)" warns. Any differing reply warns at most once in
// all, and the side is never changed.
void CoachAgentImpl::noteSecondInitReply(const std::string& msg) {
    scan::Scanner scan(msg);
    char side = '\0';
    const bool same =
        scan.literal("(init") && scan.skipBlank().character(&side) &&
        ((side == 'l' && world.our_side() == LEFT) || (side == 'r' && world.our_side() == RIGHT)) &&
        scan.words({"ok)"});
    // The same reply twice is a datagram duplicated on the way: nothing to tell.
    if (same || second_reply_told) {
        return;
    }
    second_reply_told = true;
    prefix(reportErr()) << " ***WARNING*** ignored a second init reply: " << Printable{msg}
                        << " (the side stays " << toString(world.our_side()) << ")" << std::endl;
}

bool CoachAgentImpl::ownTypePossible(int type, const std::string& msg) {
    const PlayerParam& pp = PlayerParam::instance();
    // Before the server's player parameters arrive, the built-in maximum bounds the types.
    const int limit =
        pp.player_types_received() ? pp.player_types() : PlayerParam::MAX_PLAYER_TYPES;
    // For example, with a limit of 18, types 0 to 17 pass. Type 18 returns false on every call,
    // but only the first such call warns "types 0 to 17".
    if (type >= 0 && type < limit) {
        return true;
    }
    if (!impossible_type_told) {
        impossible_type_told = true;
        prefix(reportErr()) << " ***WARNING*** ignored a type no player of this server can have: "
                            << Printable{msg} << " (types 0 to " << limit - 1 << ")" << std::endl;
    }
    return false;
}

}  // namespace zelk
