/*
 * Plays the far end of a UDP exchange for tests. One socket bound to a kernel-chosen port
 * receives, and either the same socket or a second one sends. receive records each datagram's
 * sender, and send and sendRaw answer that latest sender, so a test must receive before it can
 * reply; answerSenderOf copies the latest sender from another peer. The text forms add a NUL when
 * sending and cut at the first NUL when receiving.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace zelk::test {

namespace {

int bindUdp(const std::string& ip) {
    // Close-on-exec: a program the test starts must not hold the stand-in's sockets.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, read back later with localPort.
    addr.sin_port = 0;
    if (fd < 0 || ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // If any step fails, the socket is closed and an exception is thrown.
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("udp peer socket on " + ip + " failed");
    }
    return fd;
}

}  // namespace

UdpPeer::UdpPeer(AnswerFrom answer_from, const std::string& ip) {
    M_fd = bindUdp(ip);
    M_port = localPort(M_fd);
    // Room for the bursts of views a practice server sends a slow reader.
    const int size = 1 << 20;
    ::setsockopt(M_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    // With OTHER_PORT, replies go out from a second port, and receive watches both sockets because
    // answers may come to either.
    M_talk_fd = answer_from == AnswerFrom::OTHER_PORT ? bindUdp(ip) : M_fd;
}

UdpPeer::~UdpPeer() {
    if (M_talk_fd != M_fd) ::close(M_talk_fd);
    ::close(M_fd);
}

std::optional<Datagram> UdpPeer::receive(int wait_msec) {
    pollfd fds[2] = {{M_fd, POLLIN, 0}, {M_talk_fd, POLLIN, 0}};
    // With one socket only the first entry is polled.
    const nfds_t count = M_talk_fd == M_fd ? 1 : 2;
    if (::poll(fds, count, wait_msec) <= 0) {
        return std::nullopt;
    }
    // When both are ready, the receiving socket is read first and the other waits for the next
    // call.
    const int fd = (fds[0].revents & POLLIN) ? M_fd : M_talk_fd;
    // Larger than the largest UDP payload of 65507 bytes, so no datagram is cut short.
    char buf[70000];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n = ::recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        return std::nullopt;
    }
    // Kept so that send and sendRaw answer whoever sent last.
    M_latest = from;
    M_has_latest = true;
    return Datagram{std::string(buf, static_cast<std::size_t>(n)), ntohs(from.sin_port)};
}

std::string UdpPeer::receiveOne(int wait_msec) {
    const std::optional<Datagram> d = receive(wait_msec);
    return d ? d->bytes : "";
}

std::vector<std::string> UdpPeer::receiveAll(int wait_msec) {
    std::vector<std::string> all;
    // Stops at the first wait that passes with nothing, so it takes at least wait_msec after the
    // last datagram.
    while (const std::optional<Datagram> d = receive(wait_msec)) {
        all.push_back(d->bytes);
    }
    return all;
}

std::string UdpPeer::receiveText(int wait_msec) {
    const std::string bytes = receiveOne(wait_msec);
    // Bytes up to the first NUL, or all of them when there is none.
    return bytes.substr(0, bytes.find('\0'));
}

std::vector<std::string> UdpPeer::receiveTexts(int wait_msec) {
    std::vector<std::string> texts = receiveAll(wait_msec);
    for (std::string& t : texts) t = t.substr(0, t.find('\0'));
    return texts;
}

// A NUL ends the text, which is what receiveText cuts at.
void UdpPeer::send(const std::string& text) { sendRaw(text + std::string(1, '\0')); }

void UdpPeer::sendRaw(const std::string& bytes) {
    if (!M_has_latest) {
        throw std::runtime_error("udp peer: no one has sent yet");
    }
    // Goes out from M_talk_fd, which is the second socket under OTHER_PORT.
    sendBytes(M_latest, bytes);
}

void UdpPeer::sendTo(int port, const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // The destination is always 127.0.0.1.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendBytes(to, bytes);
}

void UdpPeer::answerSenderOf(const UdpPeer& other) {
    M_latest = other.M_latest;
    M_has_latest = other.M_has_latest;
}

void UdpPeer::sendBytes(const sockaddr_in& to, const std::string& bytes) {
    ::sendto(M_talk_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof(to));
}

std::string nonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return "";
    }
    std::string found;
    for (const ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
            found = text;
        }
    }
    ::freeifaddrs(list);
    return found;
}

bool waitReadable(int fd, int timeout_msec) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_msec) > 0;
}

int localPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // getsockname gives the port in network order, so it is converted to host order.
    return ntohs(addr.sin_port);
}

}  // namespace zelk::test
