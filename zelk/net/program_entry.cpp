#include "zelk/net/program_entry.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "zelk/common/soccer_agent.h"
#include "zelk/net/basic_client.h"
#include "zelk/net/internal/termination.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

void handleSignal(int sig) { requestTermination(sig); }

[[noreturn]] void exitKilled(SoccerAgent& agent) {
    reportErr() << "Killed. Exiting..." << std::endl;
    agent.finishSession();
    std::exit(1);
}

// Lets any signal held back so far be delivered (its handler records it),
// then holds the termination signals back again.
bool terminationArrived(const sigset_t& termination_set) {
    sigprocmask(SIG_UNBLOCK, &termination_set, nullptr);
    sigprocmask(SIG_BLOCK, &termination_set, nullptr);
    return terminationSignal() != 0;
}

// Has each termination signal recorded by handleSignal; stops at the first
// that cannot be set.
bool setSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int sig : TERMINATION_SIGNALS) {
        if (sigaction(sig, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

// A write to a pipe whose reader went away then fails (and is dropped) instead of ending
// the process: the coach plays on and says bye. A failure here changes nothing else.
void ignoreBrokenPipes() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

int runProgram(SoccerAgent& agent, int argc, char** argv) {
    if (!setSignalHandlers()) {
        const int err = errno;  // writing the line may change errno
        reportError() << "main_coach: " << __LINE__
                      << ": could not set signal handler: " << std::strerror(err) << std::endl;
        return 1;
    }
    ignoreBrokenPipes();

    // From here on a signal is handled only where the flow can act on it: in
    // the loop's wait and at the check after init (see terminationArrived).
    sigset_t termination_set;
    terminationSignalSet(&termination_set);
    sigprocmask(SIG_BLOCK, &termination_set, nullptr);

    BasicClient client;
    const bool configured = agent.init(&client, argc, argv);
    if (terminationArrived(termination_set)) {
        exitKilled(agent);
    }
    if (!configured) {
        return agent.neverTookPart() ? EXIT_NEVER_TOOK_PART : 1;
    }

    client.run(&agent);
    if (terminationSignal() != 0) {
        exitKilled(agent);
    }
    // A signal that came after the client had begun finishing the session
    // still ends the process with status 1; the session is already finished,
    // so the finished line is not repeated.
    if (terminationArrived(termination_set)) {
        reportErr() << "Killed. Exiting..." << std::endl;
        std::exit(1);
    }
    return agent.neverTookPart() ? EXIT_NEVER_TOOK_PART : 0;
}

}  // namespace zelk
