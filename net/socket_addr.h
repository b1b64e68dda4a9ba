// The address record behind BasicSocket; only the socket classes include it.
#ifndef ZELK_NET_SOCKET_ADDR_H
#define ZELK_NET_SOCKET_ADDR_H

#include <netinet/in.h>

#include <cstring>

#include "net/basic_socket.h"

namespace zelk {

struct BasicSocket::AddrImpl {
    sockaddr_in addr;

    AddrImpl() { std::memset(&addr, 0, sizeof(addr)); }
};

}  // namespace zelk

#endif
