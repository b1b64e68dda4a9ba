// The datagram socket the client talks to the server through.
#ifndef ZELK_NET_UDP_SOCKET_H
#define ZELK_NET_UDP_SOCKET_H

#include <string>

#include "zelk/net/basic_socket.h"

namespace zelk {

/// A non-blocking IPv4 datagram socket. After construction fd() is -1 if any
/// step failed (each step reports itself).
///
/// Only datagrams from the server are taken: from an address the peer's host
/// name resolved to, and from any loopback address when the peer is on loopback
/// (127.0.0.0/8). One from elsewhere is dropped unread and changes nothing. The
/// first drop is reported on std::cerr, later ones are only counted
/// (dropped_count()).
class UDPSocket : public BasicSocket {
  public:
    /// Talks to host:port from a port the system chooses.
    UDPSocket(const std::string& host, int port);

    /// Bound to local_port with no peer; takes datagrams from any sender.
    explicit UDPSocket(int local_port);

    /// size when the whole datagram was handed to the system, else -1.
    int send(const char* data, int size);

    /// Takes one datagram from the server (at most capacity bytes, the
    /// rest of a longer one is lost): its size, 0 when none is waiting, -1 on
    /// an error (reported with the prefix "receive"). Datagrams from other
    /// addresses waiting before it are dropped on the way. A datagram from a
    /// non-zero port moves the peer to that port.
    int receive(char* buffer, int capacity);

    /// Datagrams dropped because they did not come from the server.
    long dropped_count() const { return M_dropped_count; }

  private:
    long M_dropped_count = 0;
};

}  // namespace zelk

#endif
