// The whole of the program's entry: signals, client, options, loop, exit status.
#ifndef ZELK_NET_PROGRAM_ENTRY_H
#define ZELK_NET_PROGRAM_ENTRY_H

namespace zelk {

class SoccerAgent;

/// Installs one handler for SIGINT, SIGTERM and SIGHUP, creates the client,
/// calls agent.init and then the client's loop. Returns 0 when the loop ran to
/// its end (whatever the end), 1 when init returned false or a handler could
/// not be installed ("main_coach: <line>: could not set signal handler: ...").
///
/// The handler only records the signal. The request is noticed right after
/// init, by the loop (while it waits, and between datagrams while it drains)
/// and when the loop ends on its own before the session is finished; then
/// "Killed. Exiting..." goes to reportErr(), agent.finishSession() runs and the
/// process exits with status 1 (the client is not destroyed). A signal that
/// arrives once the client has begun finishing the session on its own is taken
/// when the loop returns: "Killed. Exiting..." follows the finished line, which
/// is not written again, and the exit status is 1.
int runProgram(SoccerAgent& agent, int argc, char** argv);

}  // namespace zelk

#endif
