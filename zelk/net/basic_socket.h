// The descriptor and peer address shared by the socket classes.
#ifndef ZELK_NET_BASIC_SOCKET_H
#define ZELK_NET_BASIC_SOCKET_H

#include <memory>
#include <string>

namespace zelk {

/// Owns one IPv4 socket descriptor and the peer's address. Every step reports
/// its own failure on reportErr(); a failed step leaves the socket closed.
class BasicSocket {
  public:
    /// The peer's IPv4 socket address record (network byte order).
    struct AddrImpl;

    /// The step that failed and left the socket closed.
    enum class Failure {
        NONE,               ///< no step failed
        SOCKET,             ///< the system gave no socket
        BIND,               ///< the socket could not be bound
        NAME_NOT_RESOLVED,  ///< the host name resolved to no address
        IPV6_ADDRESS,       ///< the host is an IPv6 address: this socket speaks IPv4 only
        IPV6_ONLY,          ///< the host name has IPv6 addresses only
    };

    BasicSocket();
    virtual ~BasicSocket();  ///< closes the socket

    BasicSocket(const BasicSocket&) = delete;
    BasicSocket& operator=(const BasicSocket&) = delete;

    /// Creates an IPv4 socket of the given type, close-on-exec.
    bool open(int type);

    /// Binds to the port on all local addresses (0: the system chooses).
    /// False without a descriptor (silently) or on failure (reported, closed).
    bool bind(int port);

    /// Resolves host (IPv4) and makes host:port the peer. On failure reports,
    /// closes and returns false; failure() then tells an IPv6 address or a name with
    /// IPv6 addresses only (a second look-up) from a name that did not resolve.
    bool setAddr(const std::string& host, int port);

    /// -1 on failure, otherwise the result of setting the non-blocking flag.
    int setNonBlocking();

    /// 0 when nothing was open, else the result of closing; the descriptor
    /// becomes -1 and the peer address is zeroed.
    int close();

    /// The descriptor, -1 while closed.
    int fd() const { return M_fd; }

    /// Why the last failed step closed the socket (NONE when none failed).
    Failure failure() const { return M_failure; }

    /// The peer's port in host byte order (0 while unset).
    int peerPort() const;

    /// The peer's IPv4 address as dotted text ("0.0.0.0" while unset).
    std::string peerHost() const;

  protected:
    int M_fd;
    Failure M_failure = Failure::NONE;
    std::unique_ptr<AddrImpl> M_peer;  // never null
};

}  // namespace zelk

#endif
