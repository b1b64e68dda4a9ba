#include "zelk/net/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "zelk/net/socket_addr.h"

namespace zelk {

namespace {

bool isLoopback(in_addr_t address) { return (ntohl(address) >> 24) == 127; }

// Before the pin, the server answers from one of the addresses its name
// resolved to or, when reached on loopback, from whichever loopback address the
// system picks (a host name mapped to 127.0.1.1 is answered from 127.0.0.1); its
// refusals of an init come from the configured port and its reply from the port
// of the new connection, so any port is taken. After it, only that connection.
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
    return isLoopback(peer.addr.sin_addr.s_addr) && isLoopback(sender);
}

// Only the first datagram from elsewhere is named; the rest are counted.
void reportFirstForeign(const sockaddr_in& from) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    std::cerr << "***WARNING*** dropped a datagram from " << text << ':' << ntohs(from.sin_port)
              << ", which is not the server's address; further ones are counted." << std::endl;
}

}  // namespace

UDPSocket::UDPSocket(const std::string& host, int port) {
    if (!open(SOCK_DGRAM) || !bind(0) || !setAddr(host, port) || setNonBlocking() == -1) {
        close();
    }
}

UDPSocket::UDPSocket(int local_port) {
    if (!open(SOCK_DGRAM) || !bind(local_port) || setNonBlocking() == -1) {
        close();
    }
}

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
    // Without a peer address (the bound-only form) there is no server to check.
    const bool check_sender = M_peer->pinned || M_peer->addr.sin_addr.s_addr != htonl(INADDR_ANY);

    // Loop over foreign datagrams so that a caller draining "while > 0" still
    // gets every server datagram waiting behind them.
    for (;;) {
        sockaddr_in from;
        std::memset(&from, 0, sizeof(from));
        socklen_t from_len = sizeof(from);
        const ssize_t n = ::recvfrom(M_fd, buffer, static_cast<size_t>(capacity), 0,
                                     reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                return 0;
            }
            if (err == EINTR) {
                continue;
            }
            std::cerr << "receive: " << std::strerror(err) << std::endl;
            return -1;
        }

        if (check_sender && !fromServer(*M_peer, from)) {
            ++M_dropped_count;
            if (M_dropped_count == 1) {
                reportFirstForeign(from);
            }
            continue;
        }

        M_peer->last_sender = from;
        return static_cast<int>(n);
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

}  // namespace zelk
