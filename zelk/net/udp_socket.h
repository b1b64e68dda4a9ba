// The datagram socket the client talks to the server through.
#ifndef ZELK_NET_UDP_SOCKET_H
#define ZELK_NET_UDP_SOCKET_H

#include <memory>
#include <string>

#include "zelk/net/basic_socket.h"

namespace zelk {

/// A non-blocking IPv4 datagram socket. After construction fd() is -1 if any
/// step failed (each step reports itself).
///
/// Only datagrams from the server are taken. Until pinPeer(): from an address
/// the peer's host name resolved to and, when the peer is on loopback
/// (127.0.0.0/8), from the loopback address this host sends from towards it,
/// whatever the port; datagrams go to the configured port. After pinPeer(): from the one address
/// and port pinned, to which datagrams then go. One from elsewhere is dropped unread and changes
/// nothing. The first drop is reported on reportErr(), later ones are only
/// counted (dropped_count()).
class UDPSocket : public BasicSocket {
  public:
    /// Talks to host:port from a port the system chooses.
    UDPSocket(const std::string& host, int port);

    /// Bound to local_port with no peer; takes datagrams from any sender.
    explicit UDPSocket(int local_port);

    ~UDPSocket() override;

    /// How many datagrams receiveBatched takes in one system call.
    static constexpr int BATCH = 4;

    /// size when the whole datagram was handed to the system, else -1.
    int send(const char* data, int size);

    /// Takes one datagram from the server (at most capacity bytes, the
    /// rest of a longer one is lost): its size, 0 when none is waiting, -1 on
    /// an error (reported with the prefix "receive"). Datagrams from other
    /// senders waiting before it are dropped on the way.
    int receive(char* buffer, int capacity);

    /// From now on only the sender of the last datagram taken is heard, and
    /// datagrams go to its port (the configured address stays). False, with
    /// nothing changed, before any datagram was taken or from a port 0.
    bool pinPeer();
    bool pinned() const;
    /// The port of the last datagram taken (host byte order), 0 before the first.
    int lastSenderPort() const;
    /// The port pinned (host byte order), 0 before the pin.
    int pinnedPort() const;

    /// receive for a caller that drains the socket, in fewer system calls:
    /// takes up to BATCH waiting datagrams (of at most capacity bytes each) in
    /// one call into the socket's own storage and hands them out one at a
    /// time, each checked as receive checks it when it is handed out. *data
    /// points to the datagram until the next call. Returns its size, 0 when
    /// none is waiting, -1 on an error (reported with the prefix "receive").
    /// Once the datagrams of a system call that found fewer than BATCH waiting
    /// are handed out, the next call returns 0 without asking the system: all
    /// that was waiting has been taken, and the drain ends there.
    int receiveBatched(int capacity, const char** data);

    /// Datagrams dropped because they did not come from the server.
    long dropped_count() const { return M_dropped_count; }

  private:
    struct Batch;

    long M_dropped_count = 0;
    std::unique_ptr<Batch> M_batch;  // made by the first receiveBatched
};

}  // namespace zelk

#endif
