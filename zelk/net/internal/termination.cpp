/*
 * Keeps the latest termination request in one volatile sig_atomic_t that a handler may write and
 * the loop reads. Blocked signals are seen in two ways: terminationPending polls sigpending, and
 * takeTerminationSignal drains a signalfd into the same record.
 */
#include "zelk/net/internal/termination.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

namespace zelk {

namespace {
// 0 means no request; otherwise the signal number, or -1.
volatile std::sig_atomic_t g_termination_signal = 0;
}  // namespace

void requestTermination(int sig) noexcept {
    // A zero signal number would read as "no request".
    g_termination_signal = sig != 0 ? sig : -1;
}

int terminationSignal() noexcept { return g_termination_signal; }

bool terminationPending() noexcept {
    if (g_termination_signal != 0) {
        return true;
    }
    sigset_t pending;
    // A blocked signal is not yet recorded, so it is looked for in the pending set; a failing
    // sigpending counts as none pending.
    if (sigpending(&pending) != 0) {
        return false;
    }
    for (const int sig : TERMINATION_SIGNALS) {
        if (sigismember(&pending, sig) == 1) {
            return true;
        }
    }
    return false;
}

void clearTerminationRequest() noexcept { g_termination_signal = 0; }

void terminationSignalSet(sigset_t* set) noexcept {
    sigemptyset(set);
    for (const int sig : TERMINATION_SIGNALS) {
        sigaddset(set, sig);
    }
}

int openTerminationSignalFd() noexcept {
    sigset_t set;
    terminationSignalSet(&set);
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool takeTerminationSignal(int fd) noexcept {
    signalfd_siginfo info;
    // The descriptor is non-blocking, so with nothing pending the read fails at once; a short read
    // also counts as nothing taken.
    if (read(fd, &info, sizeof(info)) != static_cast<ssize_t>(sizeof(info))) {
        return false;
    }
    requestTermination(static_cast<int>(info.ssi_signo));
    return true;
}

}  // namespace zelk
