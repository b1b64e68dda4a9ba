// A scripted coach that talks to the practice server over UDP on loopback.
#ifndef ZELK_TESTS_PRACTICE_FAKE_COACH_H
#define ZELK_TESTS_PRACTICE_FAKE_COACH_H

#include <functional>
#include <string>
#include <vector>

#include "support/udp_peer.h"

namespace practice_test {

class FakeCoach {
  public:
    explicit FakeCoach(int server_port) : M_peer_port(server_port) {}

    // Sends the text (compressed while compression is on). With `terminate`, the datagram
    // ends in a NUL byte as the protocol asks.
    void send(const std::string& text, bool terminate = true);
    // The next message, or false after timeout_ms. The first reply moves the conversation to
    // the port it came from.
    bool receive(std::string* text, int timeout_ms = 2000);
    // Receives until a message starting with prefix arrives; returns it, or "" on time-out.
    std::string waitFor(const std::string& prefix, int timeout_ms = 3000);
    // All messages until one satisfies `last` (included) or the time runs out.
    std::vector<std::string> collectUntil(const std::function<bool(const std::string&)>& last,
                                          int timeout_ms = 5000);
    void setCompression(bool on) { M_compressed = on; }
    int peerPort() const { return M_peer_port; }
    bool lastWasCompressed() const { return M_last_compressed; }

  private:
    zelk::test::UdpPeer M_socket;
    int M_peer_port;
    bool M_compressed = false;
    bool M_last_compressed = false;
};

}  // namespace practice_test

#endif
