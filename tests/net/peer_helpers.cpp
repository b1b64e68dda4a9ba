#include "net/peer_helpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zelk::test {

Peer::Peer(const std::string& ip) {
    M_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    if (M_fd < 0 || ::bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        throw std::runtime_error("peer socket on " + ip + " failed");
    }
    // Binding to port 0 lets the system pick the port, so it is read back here for port().
    M_port = localPort(M_fd);
}

Peer::~Peer() {
    if (M_fd >= 0) {
        ::close(M_fd);
    }
}

void Peer::sendTo(int port, const std::string& bytes) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

std::optional<Datagram> Peer::receive(int timeout_msec) {
    pollfd p{M_fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_msec) <= 0) {
        return std::nullopt;
    }
    // 70000 bytes exceeds any IPv4 UDP payload (at most 65507), so no datagram is cut.
    char buf[70000];
    sockaddr_in from;
    socklen_t len = sizeof(from);
    const ssize_t n =
        ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        return std::nullopt;
    }
    // The sender's port is kept so a test can answer the exact socket that wrote.
    return Datagram{std::string(buf, static_cast<size_t>(n)), ntohs(from.sin_port)};
}

std::string nonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return "";
    }
    std::string found;
    // The loop stops at the first match, because found is then non-empty.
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
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

pid_t forkWithOutput(const std::function<int()>& body, const std::string& out_path,
                     const std::string& err_path) {
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_TRUNC);
        // Equal paths share one descriptor and file offset, so lines from both streams keep their
        // order.
        const int err = err_path == out_path ? out : ::open(err_path.c_str(), O_WRONLY | O_TRUNC);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int status = body();
        // _exit skips stdio flushing and destructors, so buffers are emptied first.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return pid;
}

int waitExitStatus(pid_t pid, int timeout_msec) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // A child ended by a signal also yields -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // After the deadline the child is killed and then reaped, so no zombie is left.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath() {
    char name[] = "/tmp/zelk_net_testXXXXXX";
    // mkstemp replaces the X's and creates the file; only the path is kept.
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
        ::close(fd);
    }
    return name;
}

}  // namespace zelk::test
