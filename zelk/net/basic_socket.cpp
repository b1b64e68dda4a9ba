/*
 * Wraps one IPv4 socket descriptor and the peer address it sends to, kept in an AddrImpl record
 * behind M_peer. The constructors set it up in the order open, bind, setAddr, then setNonBlocking.
 * When open, bind or setAddr fails, M_failure records which step failed; bind and setAddr also
 * close the descriptor. Host resolution asks for IPv4 addresses only, and a failed look-up is
 * classified by hostFailure, which may run a second, IPv6-only query. close resets both the
 * descriptor and the whole peer record.
 */
#include "zelk/net/basic_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "zelk/net/internal/socket_addr.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// Every IPv4 address of a resolver's answer, in its order.
void takeIPv4Addresses(const addrinfo* res, std::vector<in_addr_t>& addresses) {
    // Cleared first so a repeated setAddr replaces the previous list; entries shorter than a
    // sockaddr_in are skipped rather than read past their end.
    addresses.clear();
    for (const addrinfo* r = res; r != nullptr; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addr != nullptr &&
            r->ai_addrlen >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
            sockaddr_in one;
            std::memcpy(&one, r->ai_addr, sizeof(one));
            addresses.push_back(one.sin_addr.s_addr);
        }
    }
}

// Why a host gave no IPv4 address: an IPv6 address, a name with IPv6 addresses only,
// or a name that does not resolve at all (or whose look-up failed).
BasicSocket::Failure hostFailure(const std::string& host, int code) {
    in6_addr six;
    // A literal IPv6 address is classified by its text alone, whatever code the IPv4 look-up
    // returned.
    if (::inet_pton(AF_INET6, host.c_str(), &six) == 1) {
        return BasicSocket::Failure::IPV6_ADDRESS;
    }
    // Only the no-such-name and no-address-of-this-family codes lead to a second look-up; any
    // other code, including 0 with an unusable answer, reads as not resolved.
    if (code != EAI_NONAME && code != EAI_NODATA && code != EAI_ADDRFAMILY) {
        return BasicSocket::Failure::NAME_NOT_RESOLVED;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    // The name counts as IPv6-only when the AF_INET6 query succeeds with at least one entry; res
    // is freed whenever the call filled it.
    const bool six_only = ::getaddrinfo(host.c_str(), nullptr, &hints, &res) == 0 && res;
    if (res != nullptr) {
        ::freeaddrinfo(res);
    }
    return six_only ? BasicSocket::Failure::IPV6_ONLY : BasicSocket::Failure::NAME_NOT_RESOLVED;
}

}  // namespace

BasicSocket::BasicSocket() : M_fd(-1), M_peer(std::make_unique<AddrImpl>()) {}

BasicSocket::~BasicSocket() { close(); }

bool BasicSocket::open(int type) {
    M_fd = ::socket(AF_INET, type, 0);
    if (M_fd == -1) {
        // Saved before reporting, since writing the message may change errno.
        const int err = errno;
        reportError() << "BasicSocket::open() failed to open a socket." << std::endl;
        reportError() << "socket: " << std::strerror(err) << std::endl;
        reportError() << err << std::endl;
        M_failure = Failure::SOCKET;
        return false;
    }
    // The descriptor must not leak into programs this process may start.
    ::fcntl(M_fd, F_SETFD, FD_CLOEXEC);
    return true;
}

bool BasicSocket::bind(int port) {
    if (M_fd == -1) {
        return false;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    // Narrowed to 16 bits before conversion, so a larger value wraps: 65536 binds as 0.
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(M_fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) < 0) {
        reportError() << "BasicSocket::bind(): failed to bind" << std::endl;
        close();
        M_failure = Failure::BIND;
        return false;
    }
    return true;
}

bool BasicSocket::setAddr(const std::string& host, int port) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = 0;
    hints.ai_flags = 0;

    addrinfo* res = nullptr;
    const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
    // The first entry must hold a full sockaddr_in, since the memcpy below reads that many bytes.
    if (code != 0 || res == nullptr || res->ai_addr == nullptr ||
        res->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in))) {
        reportError() << "BasicSocket::setAddr() failed to find host [" << Printable{host} << "]"
                      << std::endl;
        reportError() << "BasicSocket. error " << code << ::gai_strerror(code) << std::endl;
        if (res != nullptr) {
            ::freeaddrinfo(res);
        }
        close();
        // The socket is already closed when this second, classifying query runs.
        M_failure = hostFailure(host, code);
        return false;
    }

    sockaddr_in found;
    // The first answer becomes the peer, yet every IPv4 answer is kept in resolved so replies from
    // the others can be recognised.
    std::memcpy(&found, res->ai_addr, sizeof(found));
    takeIPv4Addresses(res, M_peer->resolved);
    ::freeaddrinfo(res);

    std::memset(&M_peer->addr, 0, sizeof(M_peer->addr));
    M_peer->addr.sin_family = AF_INET;
    M_peer->addr.sin_addr = found.sin_addr;
    // Keeps the low 16 bits: 70000 becomes 4464.
    M_peer->addr.sin_port = htons(static_cast<std::uint16_t>(port & 0xffff));
    return true;
}

int BasicSocket::setNonBlocking() {
    const int flags = ::fcntl(M_fd, F_GETFL, 0);
    if (flags == -1) {
        return -1;
    }
    return ::fcntl(M_fd, F_SETFL, flags | O_NONBLOCK);
}

int BasicSocket::close() {
    if (M_fd == -1) {
        return 0;
    }
    const int result = ::close(M_fd);
    // Set to -1 even when ::close fails, so a later close or the destructor does not close the
    // number again.
    M_fd = -1;
    // The peer record is cleared only when a descriptor was open; the early return above leaves it
    // as it was.
    M_peer->clear();
    return result;
}

int BasicSocket::peerPort() const { return ntohs(M_peer->addr.sin_port); }

std::string BasicSocket::peerHost() const {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &M_peer->addr.sin_addr, text, sizeof(text));
    return text;
}

}  // namespace zelk
