#include "zelk/net/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "zelk/net/internal/socket_addr.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

bool isLoopback(in_addr_t address) { return (ntohl(address) >> 24) == 127; }

// The address this host sends from towards `to` (no datagram goes out); 0 when the system
// names none.
in_addr_t sourceAddressTowards(const sockaddr_in& to) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return 0;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    socklen_t length = sizeof(local);
    in_addr_t source = 0;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_family == AF_INET) {
        source = local.sin_addr.s_addr;
    }
    ::close(probe);
    return source;
}

// Before the pin, the server answers from one of the addresses its name resolved
// to or, when reached on loopback, from the loopback address this host sends
// from towards it (a host name mapped to 127.0.1.1 is answered from 127.0.0.1),
// and no other: any other loopback address is a stranger's. Its refusals of an
// init come from the configured port and its reply from the port of the new
// connection, so any port is taken. After it, only that connection.
bool fromServer(const BasicSocket::AddrImpl& peer, const sockaddr_in& from) {
    if (from.sin_family != AF_INET) {
        return false;
    }
    const in_addr_t sender = from.sin_addr.s_addr;
    if (peer.pinned) {
        return sender == peer.server.sin_addr.s_addr && from.sin_port == peer.server.sin_port;
    }
    if (sender == peer.addr.sin_addr.s_addr) {
        return true;
    }
    for (const in_addr_t address : peer.resolved) {
        if (sender == address) {
            return true;
        }
    }
    return peer.loopback_reply_from != 0 && sender == peer.loopback_reply_from;
}

// Only the first datagram from elsewhere is named; the rest are counted.
void reportFirstForeign(const sockaddr_in& from) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    reportErr() << "***WARNING*** dropped a datagram from " << text << ':' << ntohs(from.sin_port)
                << ", which is not the server's address; further ones are counted." << std::endl;
}

// Whether to take a datagram from `from`: any sender without a peer address
// (the bound-only form), else only the server, remembered as the last sender
// for pinPeer. A datagram from elsewhere is counted (the first reported) and
// dropped.
bool takeFrom(BasicSocket::AddrImpl* peer, long* dropped_count, const sockaddr_in& from) {
    const bool check_sender = peer->pinned || peer->addr.sin_addr.s_addr != htonl(INADDR_ANY);
    if (check_sender && !fromServer(*peer, from)) {
        ++*dropped_count;
        if (*dropped_count == 1) {
            reportFirstForeign(from);
        }
        return false;
    }
    peer->last_sender = from;
    return true;
}

// What the errno of a failed receive means; an error is reported ("receive: " and
// the reason).
enum class ReceiveFailure { NOTHING_WAITING, INTERRUPTED, ERROR };

ReceiveFailure receiveFailure() {
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        return ReceiveFailure::NOTHING_WAITING;
    }
    if (err == EINTR) {
        return ReceiveFailure::INTERRUPTED;
    }
    reportErr() << "receive: " << std::strerror(err) << std::endl;
    return ReceiveFailure::ERROR;
}

}  // namespace

// The datagrams of receiveBatched's last system call.
struct UDPSocket::Batch {
    explicit Batch(int capacity)
        : capacity(capacity), storage(static_cast<std::size_t>(capacity) * BATCH) {
        std::memset(messages, 0, sizeof(messages));
        for (int i = 0; i < BATCH; ++i) {
            slots[i].iov_base = slot(i);
            slots[i].iov_len = static_cast<std::size_t>(capacity);
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_iov = &slots[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
    }
    char* slot(int i) { return storage.data() + static_cast<std::size_t>(i) * capacity; }

    int capacity;
    std::vector<char> storage;  // BATCH slots of capacity bytes, one after the other
    mmsghdr messages[BATCH];
    iovec slots[BATCH];
    sockaddr_in senders[BATCH];
    int taken = 0;           // by the last system call
    int next = 0;            // the next of them to hand out
    bool all_taken = false;  // the last system call found fewer than BATCH waiting
};

UDPSocket::UDPSocket(const std::string& host, int port) {
    if (!open(SOCK_DGRAM) || !bind(0) || !setAddr(host, port) || setNonBlocking() == -1) {
        close();
        return;
    }
    if (isLoopback(M_peer->addr.sin_addr.s_addr)) {
        M_peer->loopback_reply_from = sourceAddressTowards(M_peer->addr);
    }
}

UDPSocket::UDPSocket(int local_port) {
    if (!open(SOCK_DGRAM) || !bind(local_port) || setNonBlocking() == -1) {
        close();
    }
}

UDPSocket::~UDPSocket() = default;

int UDPSocket::send(const char* data, int size) {
    if (M_fd == -1 || data == nullptr || size < 0) {
        return -1;
    }
    const ssize_t n =
        ::sendto(M_fd, data, static_cast<size_t>(size), 0,
                 reinterpret_cast<const sockaddr*>(&M_peer->addr), sizeof(M_peer->addr));
    return n == static_cast<ssize_t>(size) ? size : -1;
}

int UDPSocket::receive(char* buffer, int capacity) {
    if (M_fd == -1 || buffer == nullptr || capacity < 0) {
        return -1;
    }
    // Loop over foreign datagrams so that a caller draining "while > 0" still
    // gets every server datagram waiting behind them.
    for (;;) {
        sockaddr_in from;
        std::memset(&from, 0, sizeof(from));
        socklen_t from_len = sizeof(from);
        const ssize_t n = ::recvfrom(M_fd, buffer, static_cast<size_t>(capacity), 0,
                                     reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            const ReceiveFailure failure = receiveFailure();
            if (failure == ReceiveFailure::INTERRUPTED) {
                continue;
            }
            return failure == ReceiveFailure::NOTHING_WAITING ? 0 : -1;
        }

        if (takeFrom(M_peer.get(), &M_dropped_count, from)) {
            return static_cast<int>(n);
        }
    }
}

int UDPSocket::receiveBatched(int capacity, const char** data) {
    if (M_fd == -1 || data == nullptr || capacity < 0) {
        return -1;
    }
    if (!M_batch || M_batch->capacity != capacity) {
        M_batch = std::make_unique<Batch>(capacity);
    }
    Batch& b = *M_batch;
    for (;;) {
        // Checked as they are handed out, so the peer follows the server's
        // port and a drop is reported where receive would have met them.
        while (b.next < b.taken) {
            const int i = b.next++;
            if (takeFrom(M_peer.get(), &M_dropped_count, b.senders[i])) {
                *data = b.slot(i);
                return static_cast<int>(b.messages[i].msg_len);
            }
        }
        if (b.all_taken) {
            b.all_taken = false;
            return 0;
        }
        for (int i = 0; i < BATCH; ++i) {
            std::memset(&b.senders[i], 0, sizeof(b.senders[i]));
            b.messages[i].msg_hdr.msg_namelen = sizeof(b.senders[i]);  // the call shortens it
        }
        const int n = ::recvmmsg(M_fd, b.messages, BATCH, MSG_DONTWAIT, nullptr);
        if (n < 0) {
            const ReceiveFailure failure = receiveFailure();
            if (failure == ReceiveFailure::INTERRUPTED) {
                continue;
            }
            return failure == ReceiveFailure::NOTHING_WAITING ? 0 : -1;
        }
        b.taken = n;
        b.next = 0;
        b.all_taken = n < BATCH;
    }
}

bool UDPSocket::pinPeer() {
    const sockaddr_in& sender = M_peer->last_sender;
    if (M_fd == -1 || sender.sin_family != AF_INET || sender.sin_port == 0) {
        return false;
    }
    M_peer->server = sender;
    M_peer->pinned = true;
    M_peer->addr.sin_port = sender.sin_port;
    return true;
}

bool UDPSocket::pinned() const { return M_peer->pinned; }

int UDPSocket::lastSenderPort() const {
    return M_peer->last_sender.sin_family == AF_INET ? ntohs(M_peer->last_sender.sin_port) : 0;
}

int UDPSocket::pinnedPort() const { return M_peer->pinned ? ntohs(M_peer->server.sin_port) : 0; }

}  // namespace zelk
