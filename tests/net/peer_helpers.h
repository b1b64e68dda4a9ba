// A raw loopback UDP peer standing in for the server, and small process helpers.
#ifndef ZELK_TESTS_NET_PEER_HELPERS_H
#define ZELK_TESTS_NET_PEER_HELPERS_H

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace zelk::test {

struct Datagram {
    std::string bytes;
    int from_port = 0;
};

// A plain POSIX datagram socket bound to ip:0.
class Peer {
  public:
    explicit Peer(const std::string& ip = "127.0.0.1");
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port() const { return M_port; }

    // Sends bytes to 127.0.0.1:port.
    void sendTo(int port, const std::string& bytes);

    // Waits up to timeout_msec for one datagram.
    std::optional<Datagram> receive(int timeout_msec = 2000);

  private:
    int M_fd = -1;
    int M_port = 0;
};

// An IPv4 address of this machine outside loopback (dotted), "" when it has none.
std::string nonLoopbackAddress();

// Waits up to timeout_msec until fd is readable.
bool waitReadable(int fd, int timeout_msec = 2000);

// The local port a descriptor is bound to.
int localPort(int fd);

// Forks a child that runs body with stdout and stderr redirected to the given
// files (one file in the order written when the paths are equal); the child
// exits with body's result.
pid_t forkWithOutput(const std::function<int()>& body, const std::string& out_path,
                     const std::string& err_path);

// Waits up to timeout_msec for the child; its exit status, or -1 when it did not
// exit normally in time (it is then killed).
int waitExitStatus(pid_t pid, int timeout_msec = 5000);

std::string readFile(const std::string& path);

// A fresh temporary file path (the file exists, empty).
std::string tempPath();

}  // namespace zelk::test

#endif
