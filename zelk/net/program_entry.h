// The whole of the program's entry: signals, client, options, loop, exit status.
#ifndef ZELK_NET_PROGRAM_ENTRY_H
#define ZELK_NET_PROGRAM_ENTRY_H

namespace zelk {

class SoccerAgent;

/// The exit status of a program whose agent never took part in a session
/// (SoccerAgent::neverTookPart): its options were malformed, or it could not join
/// the server. Distinct from 1 (help, a signal) and 0 (a session ran).
constexpr int EXIT_NEVER_TOOK_PART = 2;

/// Handles SIGINT, SIGTERM and SIGHUP and ignores SIGPIPE (a reader of the output that
/// goes away does not end the session), creates the client, calls agent.init and runs
/// the client's loop. Returns 0 after the loop, 1 when init returned false (help) or no
/// handler could be set, EXIT_NEVER_TOOK_PART when the agent never took part; after a
/// signal writes "Killed. Exiting...", runs finishSession (once) and exits with status 1.
int runProgram(SoccerAgent& agent, int argc, char** argv);

}  // namespace zelk

#endif
