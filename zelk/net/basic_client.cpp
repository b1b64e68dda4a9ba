#include "zelk/net/basic_client.h"

#include <stdio_ext.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <streambuf>

#include "zelk/common/soccer_agent.h"
#include "zelk/net/gz_compressor.h"
#include "zelk/net/internal/termination.h"
#include "zelk/net/internal/wait_sum.h"
#include "zelk/net/udp_socket.h"
#include "zelk/util/internal/assert.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// Termination signals stay blocked while the loop runs, so that no handler
// interrupts the agent. The wait watches for them through a signal descriptor
// beside the socket, so a wake-up asks the kernel nothing more than select.
// Where the system gives no such descriptor, pselect lets them in atomically
// during the wait instead, and since it takes none while the socket is
// readable, one held back is asked for before each wait. At the end one held
// back is taken (its handler records it) and the caller's mask comes back.
class TerminationSignalsHeld {
  public:
    TerminationSignalsHeld() {
        terminationSignalSet(&M_signals);
        sigprocmask(SIG_BLOCK, &M_signals, &M_old_mask);
        M_wait_mask = M_old_mask;
        for (const int sig : TERMINATION_SIGNALS) {
            sigdelset(&M_wait_mask, sig);
        }
        M_fd = openTerminationSignalFd();
        if (M_fd >= FD_SETSIZE) {
            ::close(M_fd);
            M_fd = -1;
        }
    }
    ~TerminationSignalsHeld() {
        if (M_fd >= 0) {
            ::close(M_fd);
        }
        sigprocmask(SIG_UNBLOCK, &M_signals, nullptr);
        sigprocmask(SIG_SETMASK, &M_old_mask, nullptr);
    }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

    // The signal descriptor to wait on beside the socket, -1 without one.
    int fd() const { return M_fd; }
    // The mask of a wait: none with the descriptor (the signals stay blocked),
    // else the caller's mask with the termination signals let in.
    const sigset_t* waitMask() const { return M_fd >= 0 ? nullptr : &M_wait_mask; }
    // Whether a termination was requested, or one is held back where no
    // descriptor shows it.
    bool requested() const {
        return terminationSignal() != 0 || (M_fd < 0 && terminationPending());
    }
    // Records the signal the descriptor showed.
    void take() const {
        if (M_fd >= 0) {
            takeTerminationSignal(M_fd);
        }
    }

  private:
    sigset_t M_signals;
    sigset_t M_old_mask;
    sigset_t M_wait_mask;
    int M_fd = -1;
};

// What ended one wait of the loop.
enum class Wake { DATAGRAM, TIMEOUT, SIGNAL, FAILURE };

// Waits up to wait_usec for fd to become readable, or a termination signal to
// be shown (on the held signals' descriptor, or by the wait's mask). A failure
// is reported ("select: " and the reason).
Wake waitForDatagram(int fd, long long wait_usec, const TerminationSignalsHeld& held) {
    if (fd < 0 || fd >= FD_SETSIZE) {
        reportError() << "select: " << std::strerror(EBADF) << std::endl;
        return Wake::FAILURE;
    }
    const int signal_fd = held.fd();
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(fd, &read_set);
    if (signal_fd >= 0) {
        FD_SET(signal_fd, &read_set);
    }

    timespec wait_time;
    wait_time.tv_sec = static_cast<time_t>(wait_usec / 1000000);
    wait_time.tv_nsec = static_cast<long>(wait_usec % 1000000) * 1000L;

    const int ret = ::pselect(std::max(fd, signal_fd) + 1, &read_set, nullptr, nullptr, &wait_time,
                              held.waitMask());
    if (ret < 0) {
        const int err = errno;
        if (err == EINTR) {
            return Wake::SIGNAL;
        }
        reportError() << "select: " << std::strerror(err) << std::endl;
        return Wake::FAILURE;
    }
    if (ret == 0) {
        return Wake::TIMEOUT;
    }
    // A signal first: it stops the session before the next datagram.
    return signal_fd >= 0 && FD_ISSET(signal_fd, &read_set) ? Wake::SIGNAL : Wake::DATAGRAM;
}

// The length of the text in data[0, size): up to its first NUL, if any.
std::size_t textLength(const char* data, std::size_t size) {
    const void* nul = std::memchr(data, '\0', size);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
}

void reportDroppedDatagrams(long dropped) {
    if (dropped > 0) {
        reportErr()
            << "***WARNING*** datagrams dropped because they did not come from the server's "
               "address: "
            << dropped << std::endl;
    }
}

}  // namespace

BasicClient::BasicClient() : M_server_alive(false), M_interval_msec(10), M_compression_level(0) {
    // Room for the longest text up front, so steady traffic never allocates.
    M_message.reserve(MAX_MESG);
}

BasicClient::~BasicClient() = default;

bool BasicClient::connectTo(const std::string& host, int port, int interval_msec) {
    if (M_socket) {
        M_dropped_before += M_socket->dropped_count();
    }
    M_socket = std::make_shared<UDPSocket>(host, port);
    if (M_socket->fd() != -1) {
        M_server_alive = true;
        setIntervalMSec(interval_msec);
        return true;
    }
    reportError() << "BasicClinet::connectTo() Failed to create connection." << std::endl;
    M_server_alive = false;
    return false;
}

BasicSocket::Failure BasicClient::connectFailure() const {
    return M_socket ? M_socket->failure() : BasicSocket::Failure::NONE;
}

void BasicClient::setIntervalMSec(int interval_msec) {
    if (interval_msec <= 0) {
        reportErr() << "***ERROR*** interval msec must be positive value. [" << interval_msec << "]"
                    << std::endl;
        return;
    }
    if (interval_msec < 10) {
        reportErr() << "***ERROR*** interval msec should be more than or equal 10. ["
                    << interval_msec << "]" << std::endl;
        return;
    }
    M_interval_msec = interval_msec;
}

int BasicClient::sendMessage(const char* msg) {
    if (!M_socket || msg == nullptr) {
        return 0;
    }
    const std::size_t len = std::strlen(msg);
    if (len >= static_cast<std::size_t>(INT_MAX)) {
        return -1;
    }
    const int size = static_cast<int>(len) + 1;  // the NUL travels too

    if (M_compression_level > 0 && M_compressor) {
        M_compressor->compress(msg, size, M_compressed_buf);
        if (M_compressed_buf.empty()) {
            return 0;
        }
        return M_socket->send(M_compressed_buf.data(), static_cast<int>(M_compressed_buf.size()));
    }
    return M_socket->send(msg, size);
}

int BasicClient::recvMessage() {
    if (!M_socket) {
        return 0;
    }
    // The signals are blocked while the agent drains, so a steady stream would
    // keep one from ever being taken: stop draining and let the wait take it.
    // Asking the kernel costs a system call, so a drain asks only once it has
    // run to a few datagrams, which a match's wake-up never does; a recorded
    // request is seen at once.
    if (terminationSignal() != 0) {
        return 0;
    }
    if (++M_recv_since_signal_check >= SIGNAL_CHECK_EVERY) {
        M_recv_since_signal_check = 0;
        if (terminationPending()) {
            return 0;
        }
    }
    // A drain takes what is waiting in as few system calls as the socket
    // allows, and learns that nothing more waits without one more of them.
    const char* data = nullptr;
    const int n = M_socket->receiveBatched(MAX_MESG, &data);
    if (n <= 0) {
        return n;
    }
    ++M_received_count;

    // The compressed text carries its NUL; the message is the text alone, as
    // in the uncompressed form.
    if (M_compression_level > 0 && M_decompressor) {
        M_decompressor->decompress(data, n, M_message);
        M_message.resize(textLength(M_message.data(), M_message.size()));
    } else {
        M_message.assign(data, textLength(data, static_cast<std::size_t>(n)));
    }
    return n;
}

bool BasicClient::pinServer() { return M_socket && M_socket->pinPeer(); }

int BasicClient::senderPort() const { return M_socket ? M_socket->lastSenderPort() : 0; }

int BasicClient::serverPort() const { return M_socket ? M_socket->pinnedPort() : 0; }

void BasicClient::run(SoccerAgent* agent) {
    ZELK_ASSERT(agent);
    {
        const TerminationSignalsHeld held;
        const bool started = agent->startSession();
        flushOutput();

        using Clock = std::chrono::steady_clock;
        int timeout_count = 0;
        int waited_msec = 0;
        // Only the server's datagrams start a new wait: datagrams the socket
        // drops wake the loop too, and a stranger sending often enough would
        // otherwise keep the silence limit from ever being reached.
        Clock::time_point wait_start = Clock::now();
        while (started && M_server_alive && !held.requested()) {
            const int interval = M_interval_msec;
            const long long left_usec =
                interval * 1000LL -
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - wait_start)
                    .count();
            // The socket is taken afresh: the agent may have reconnected in a handler.
            const Wake wake =
                left_usec <= 0 ? Wake::TIMEOUT
                               : waitForDatagram(M_socket ? M_socket->fd() : -1, left_usec, held);
            if (wake == Wake::FAILURE) {
                break;
            }
            if (wake == Wake::SIGNAL) {
                held.take();
                continue;  // not a failure: the loop condition decides
            }
            if (wake == Wake::TIMEOUT) {
                timeout_count = timeout_count < INT_MAX ? timeout_count + 1 : INT_MAX;
                waited_msec = sumWaitMSec(waited_msec, interval);
                wait_start = Clock::now();
                agent->handleTimeout(timeout_count, waited_msec);
            } else {
                M_recv_since_signal_check = 0;
                const unsigned long received_before = M_received_count;
                agent->handleMessage();
                if (M_received_count != received_before) {
                    timeout_count = 0;
                    waited_msec = 0;
                    wait_start = Clock::now();
                }
            }
            // After the handler, so its replies left before the lines are written.
            flushOutput();
        }
        flushOutput();
    }
    // A signal held back while the session ended on its own has been taken
    // now, so that the program entry writes "Killed. Exiting..." before the
    // finished line.
    reportDroppedDatagrams(droppedDatagramCount());
    if (terminationSignal() == 0) {
        agent->finishSession();
    }
}

namespace {

// Whether standard output holds text not yet written: in the C stream's
// buffer, which reportOut() writes through while it is synchronised with stdio,
// or in the put area of a buffer of its own.
bool outputPending() {
    struct PutArea : std::streambuf {
        static bool holdsText(std::streambuf* buf) {
            return (buf->*&PutArea::pptr)() != (buf->*&PutArea::pbase)();
        }
    };
    std::streambuf* const buf = std::cout.rdbuf();
    return __fpending(stdout) > 0 || (buf != nullptr && PutArea::holdsText(buf));
}

}  // namespace

void BasicClient::flushOutput() {
    // One write for all the lines of a wake-up; a line-buffered terminal has
    // had each of them already. Most wake-ups write nothing, and then the
    // flush is skipped, as it is once a write has failed (a reader that went
    // away): the session goes on without its output.
    if (!std::cout.bad() && outputPending()) {
        std::cout.flush();
    }
    // A sink of the coach's own gets its reports at the same moments.
    std::ostream& reports = reportOut();
    if (&reports != &std::cout) {
        reports.flush();
    }
}

int sumWaitMSec(int waited_msec, int interval_msec) {
    return waited_msec > INT_MAX - interval_msec ? INT_MAX : waited_msec + interval_msec;
}

int BasicClient::setCompressionLevel(int level) {
    if (level < 0 || MAX_COMPRESSION_LEVEL < level) {
        reportErr() << "***ERROR*** unsupported compression level " << level << std::endl;
        return M_compression_level;
    }
    const int old_level = M_compression_level;
    M_compression_level = level;
    if (level == 0) {
        M_compressor.reset();
        M_decompressor.reset();
    } else {
        M_compressor = std::make_shared<GZCompressor>(level);
        M_decompressor = std::make_shared<GZDecompressor>();
    }
    return old_level;
}

long BasicClient::droppedDatagramCount() const {
    return M_dropped_before + (M_socket ? M_socket->dropped_count() : 0);
}

}  // namespace zelk
