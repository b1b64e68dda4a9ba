// A UDP socket on loopback standing in for the server: it takes the coach's
// datagrams and answers from the same address.
#ifndef ZELK_TESTS_COACH_LOOPBACK_PEER_HELPERS_H
#define ZELK_TESTS_COACH_LOOPBACK_PEER_HELPERS_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace zelk {
namespace test {

class LoopbackPeer {
  public:
    LoopbackPeer() {
        M_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        M_port = ntohs(addr.sin_port);
    }
    ~LoopbackPeer() { close(M_fd); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int port() const { return M_port; }

    /// The next datagram's text (up to its NUL), or "" after wait_msec without
    /// one. Its sender becomes the address reply() answers.
    std::string receive(int wait_msec) {
        std::string text;
        return next(wait_msec, &text) ? text : "";
    }

    /// The texts of every datagram that arrives within wait_msec of the last.
    std::vector<std::string> received(int wait_msec = 100) {
        std::vector<std::string> out;
        std::string text;
        while (next(wait_msec, &text)) {
            out.push_back(text);
        }
        return out;
    }

    /// Sends text and its NUL to the sender of the latest datagram.
    void reply(const std::string& text) {
        sendto(M_fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&M_from),
               M_from_len);
    }

  private:
    bool next(int wait_msec, std::string* text) {
        pollfd p{M_fd, POLLIN, 0};
        if (poll(&p, 1, wait_msec) <= 0) return false;
        char buf[8192];
        M_from_len = sizeof(M_from);
        const ssize_t n =
            recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&M_from), &M_from_len);
        if (n <= 0) return false;
        text->assign(buf, strnlen(buf, static_cast<std::size_t>(n)));
        return true;
    }

    int M_fd;
    int M_port;
    sockaddr_in M_from{};
    socklen_t M_from_len = sizeof(sockaddr_in);
};

}  // namespace test
}  // namespace zelk

#endif
