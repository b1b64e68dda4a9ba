// The whole of the program's entry: signals, client, options, loop, exit status.
#ifndef ZELK_NET_PROGRAM_ENTRY_H
#define ZELK_NET_PROGRAM_ENTRY_H

namespace zelk {

class SoccerAgent;

// Installs one handler for SIGINT, SIGTERM and SIGHUP, creates the client,
// calls agent.init and then the client's loop. Returns 0 when the loop ran to
// its end (whatever the end), 1 when init returned false or a handler could
// not be installed ("main_coach: <line>: could not set signal handler: ...").
//
// The handler only records the signal. The request is noticed right after
// init and at once by the loop (also while it waits); then "Killed.
// Exiting..." goes to std::cerr, agent.finishSession() runs and the process
// exits with status 1 (the client is not destroyed). The signals are kept
// blocked outside the loop's wait and the check after init, so a signal that
// arrives after the loop has ended is never handled: the session is already
// finished and the finished line is written once.
int runProgram(SoccerAgent& agent, int argc, char** argv);

}  // namespace zelk

#endif
