// The whole of the program's entry: signals, client, options, loop, exit status.
#ifndef ZELK_NET_PROGRAM_ENTRY_H
#define ZELK_NET_PROGRAM_ENTRY_H

namespace zelk {

class SoccerAgent;

/// Handles SIGINT, SIGTERM and SIGHUP, creates the client, calls agent.init and
/// runs the client's loop. Returns 0 after the loop, 1 when init returned false or
/// no handler could be set; after a signal writes "Killed. Exiting...", runs
/// finishSession (once) and exits with status 1.
int runProgram(SoccerAgent& agent, int argc, char** argv);

}  // namespace zelk

#endif
