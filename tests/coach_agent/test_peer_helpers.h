// A stand-in for the server on loopback: it takes the coach's init on one
// socket and talks from another, as the real server does.
#ifndef ZELK_TESTS_COACH_AGENT_TEST_PEER_HELPERS_H
#define ZELK_TESTS_COACH_AGENT_TEST_PEER_HELPERS_H

#include <netinet/in.h>

#include <string>
#include <vector>

namespace zelk {
namespace test {

class TestPeer {
  public:
    TestPeer();  // binds both sockets on 127.0.0.1, port 0
    ~TestPeer();

    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    /// The port the coach must connect to.
    int port() const { return M_listen_port; }

    /// Every datagram that arrives within wait_msec of the last one (first
    /// waited for at most wait_msec), as raw bytes, in arrival order. The
    /// sender of the latest one becomes the address send() answers.
    std::vector<std::string> receiveAll(int wait_msec = 50);

    /// One raw datagram, or "" when none came within wait_msec.
    std::string receiveOne(int wait_msec = 1000);

    /// Sends text and its NUL from the talking socket to the coach.
    void send(const std::string& text);
    /// Sends the bytes as they are.
    void sendRaw(const std::string& bytes);

  private:
    int M_listen_fd;
    int M_talk_fd;
    int M_listen_port;
    sockaddr_in M_coach_addr;
    bool M_has_coach;
};

/// text + NUL, the wire form of an uncompressed message.
inline std::string wire(const std::string& text) { return text + std::string(1, '\0'); }

/// zlib form (level 6, sync flush) of text + NUL, as a compressing peer sends it.
std::string deflateMessage(const std::string& text);
/// The inflated bytes of a zlib datagram.
std::string inflateMessage(const std::string& bytes);

/// The contents of a file of tests/data, without its trailing line end.
std::string readDataFile(const std::string& name);

}  // namespace test
}  // namespace zelk

#endif
