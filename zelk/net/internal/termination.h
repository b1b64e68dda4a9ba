// A termination request recorded by a signal handler and noticed by the loop.
#ifndef ZELK_NET_TERMINATION_H
#define ZELK_NET_TERMINATION_H

#include <signal.h>

namespace zelk {

/// The signals that ask for termination.
inline constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

/// Records sig as the pending termination request. Async-signal-safe: it only
/// writes a volatile sig_atomic_t, so it may serve as a signal handler.
void requestTermination(int sig) noexcept;

/// The recorded signal number, 0 when none was recorded.
int terminationSignal() noexcept;

/// True when a request was recorded or one of the termination signals is
/// waiting, blocked, to be delivered.
bool terminationPending() noexcept;

/// Forgets the request (for tests that run several loops in one process).
void clearTerminationRequest() noexcept;

/// Fills set with TERMINATION_SIGNALS.
void terminationSignalSet(sigset_t* set) noexcept;

/// A non-blocking, close-on-exec descriptor that is readable while one of the
/// termination signals is pending, so that a wait can watch for them beside
/// its socket without a system call of its own. The signals must be blocked
/// for it to see them. -1 when the system gives none; the caller closes it.
int openTerminationSignalFd() noexcept;

/// Takes one pending termination signal from a descriptor of
/// openTerminationSignalFd and records it (requestTermination). False when
/// none was waiting.
bool takeTerminationSignal(int fd) noexcept;

}  // namespace zelk

#endif
