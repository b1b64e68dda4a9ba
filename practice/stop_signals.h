// SIGINT and SIGTERM as stop requests for the practice programs (POSIX only, header-only so that
// the standalone ones can use it too).
#ifndef ZELK_PRACTICE_STOP_SIGNALS_H
#define ZELK_PRACTICE_STOP_SIGNALS_H

#include <csignal>

namespace practice {

// The handler should only set a flag. Without SA_RESTART a waiting poll returns at once.
inline void catchStopSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace practice

#endif
