// Test helpers: the practice server run as a child process on a free loopback port, and a
// scripted coach that talks to it over UDP.
#ifndef ZELK_TESTS_PRACTICE_FAKE_COACH_HELPERS_H
#define ZELK_TESTS_PRACTICE_FAKE_COACH_HELPERS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace practice_test {

// Starts the program with "--port 0" and the given arguments; reads the port from the first
// line of its standard output. The destructor kills a server that is still running.
class ServerProcess {
  public:
    ServerProcess(const std::string& program, const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return M_port; }
    // Waits up to timeout_ms for the exit; returns the exit status, or -1 on time-out.
    int wait(int timeout_ms);
    void signal(int sig);
    // Everything the program wrote on standard output (complete once it has exited).
    const std::string& output();

  private:
    void drain(int timeout_ms);

    pid_t M_pid = -1;
    int M_out = -1;
    int M_port = 0;
    int M_status = -1;
    std::string M_output;
};

class FakeCoach {
  public:
    explicit FakeCoach(int server_port);
    ~FakeCoach();
    FakeCoach(const FakeCoach&) = delete;
    FakeCoach& operator=(const FakeCoach&) = delete;

    // Sends the text with its NUL byte (compressed while compression is on).
    // With `terminate`, the datagram ends in a NUL byte as the protocol asks.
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
    int M_fd = -1;
    int M_server_port;
    int M_peer_port;
    bool M_compressed = false;
    bool M_last_compressed = false;
};

}  // namespace practice_test

#endif
