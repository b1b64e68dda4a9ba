// The address record behind BasicSocket; only the socket classes include it.
#ifndef ZELK_NET_SOCKET_ADDR_H
#define ZELK_NET_SOCKET_ADDR_H

#include <netinet/in.h>

#include <cstring>
#include <vector>

#include "zelk/net/basic_socket.h"

namespace zelk {

struct BasicSocket::AddrImpl {
    sockaddr_in addr;
    /// Every IPv4 address the host name resolved to (network byte order): a
    /// server with several may answer from any of them.
    std::vector<in_addr_t> resolved;
    /// With the server on loopback, the address its replies come from: the one this host
    /// sends from towards it (a name mapped to 127.0.1.1 is answered from 127.0.0.1). 0 when
    /// none, or the server is elsewhere.
    in_addr_t loopback_reply_from = 0;
    /// The sender of the last datagram taken (family 0 before the first).
    sockaddr_in last_sender;
    /// Once pinned, the one sender heard: the server's per-client port.
    bool pinned = false;
    sockaddr_in server;

    AddrImpl() { clear(); }

    void clear() {
        std::memset(&addr, 0, sizeof(addr));
        std::memset(&last_sender, 0, sizeof(last_sender));
        std::memset(&server, 0, sizeof(server));
        resolved.clear();
        loopback_reply_from = 0;
        pinned = false;
    }
};

}  // namespace zelk

#endif
