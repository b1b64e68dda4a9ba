/*
 * Plays the server on loopback UDP using two sockets on ports the kernel chooses. Either receive
 * call records the sender of the latest datagram as the coach's address. send() and sendRaw() need
 * that address, so a test must receive something before it sends. deflateMessage() and
 * inflateMessage() make and undo zlib datagrams, and readDataFile() loads fixture text.
 */
#include "test_peer_helpers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelk {
namespace test {

namespace {

// Port 0 lets the kernel pick a free port. getsockname() then reads the chosen port back into
// *port.
int bindLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

TestPeer::TestPeer() : M_coach_addr{}, M_has_coach(false) {
    int talk_port = 0;
    M_listen_fd = bindLoopback(&M_listen_port);
    // Only the listening port is exposed. The talking socket's port is never used after binding.
    M_talk_fd = bindLoopback(&talk_port);
}

TestPeer::~TestPeer() {
    ::close(M_listen_fd);
    ::close(M_talk_fd);
}

// Keeps polling until a wait of wait_msec passes with nothing new, so a steady stream extends the
// call. On each round, every socket that is ready gives one datagram.
std::vector<std::string> TestPeer::receiveAll(int wait_msec) {
    std::vector<std::string> result;
    for (;;) {
        pollfd fds[2] = {{M_listen_fd, POLLIN, 0}, {M_talk_fd, POLLIN, 0}};
        if (::poll(fds, 2, wait_msec) <= 0) {
            return result;
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN)) {
                continue;
            }
            // A datagram longer than 9000 bytes is cut to 9000 by recvfrom.
            char buf[9000];
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            const ssize_t n =
                ::recvfrom(p.fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 0) {
                result.emplace_back(buf, static_cast<std::size_t>(n));
                M_coach_addr = from;
                M_has_coach = true;
            }
        }
    }
}

std::string TestPeer::receiveOne(int wait_msec) {
    pollfd fds[2] = {{M_listen_fd, POLLIN, 0}, {M_talk_fd, POLLIN, 0}};
    if (::poll(fds, 2, wait_msec) <= 0) {
        return "";
    }
    // When both sockets are ready, the listening socket is read first. The other datagram waits
    // for the next call.
    const int fd = (fds[0].revents & POLLIN) ? M_listen_fd : M_talk_fd;
    char buf[9000];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n = ::recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        return "";
    }
    M_coach_addr = from;
    M_has_coach = true;
    return std::string(buf, static_cast<std::size_t>(n));
}

void TestPeer::send(const std::string& text) { sendRaw(wire(text)); }

// Throws if nothing has been received yet, because there is no coach address to send to.
void TestPeer::sendRaw(const std::string& bytes) {
    if (!M_has_coach) {
        throw std::runtime_error("no coach address yet");
    }
    ::sendto(M_talk_fd, bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&M_coach_addr), sizeof(M_coach_addr));
}

std::string deflateMessage(const std::string& text) {
    z_stream s{};
    deflateInit(&s, 6);
    const std::string in = wire(text);
    // Room for the input plus 64 bytes. For example, text of 10 characters becomes 11 wire bytes
    // and a 75-byte buffer. One deflate call with a sync flush fills it, and the string is cut to
    // the bytes written.
    std::string out(in.size() + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_SYNC_FLUSH);
    out.resize(out.size() - s.avail_out);
    deflateEnd(&s);
    return out;
}

std::string inflateMessage(const std::string& bytes) {
    z_stream s{};
    inflateInit(&s);
    // Output is capped at 65536 bytes from a single inflate call.
    std::string out(65536, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    inflate(&s, Z_SYNC_FLUSH);
    out.resize(out.size() - s.avail_out);
    inflateEnd(&s);
    return out;
}

std::string readDataFile(const std::string& name) {
    std::ifstream in(std::string(ZELK_TEST_DATA_DIR) + "/" + name);
    std::ostringstream os;
    os << in.rdbuf();
    std::string text = os.str();
    // Strips every trailing line end, so "abc\r\n\n" becomes "abc".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace test
}  // namespace zelk
