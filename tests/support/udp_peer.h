// A UDP endpoint for socket tests on loopback (or another address of this machine): the
// stand-in for the server, which takes what the coach sends and answers the latest sender;
// a stranger that sends from an unexpected address; or a client of the practice server.
#ifndef ZELK_TESTS_SUPPORT_UDP_PEER_H
#define ZELK_TESTS_SUPPORT_UDP_PEER_H

#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

namespace zelk::test {

struct Datagram {
    std::string bytes;
    int from_port = 0;
};

class UdpPeer {
  public:
    /// Where answers come from: the port the coach sent to, or a second port, as the
    /// real server answers an init from the port of the new connection.
    enum class AnswerFrom { SAME_PORT, OTHER_PORT };

    /// Binds on ip, port 0 (and a second socket for OTHER_PORT); throws when it cannot.
    explicit UdpPeer(AnswerFrom answer_from = AnswerFrom::SAME_PORT,
                     const std::string& ip = "127.0.0.1");
    explicit UdpPeer(const std::string& ip) : UdpPeer(AnswerFrom::SAME_PORT, ip) {}
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    /// The port the coach must send to.
    int port() const { return M_port; }

    /// The next datagram on either socket, or nothing after wait_msec. Its sender
    /// becomes the address send() answers.
    std::optional<Datagram> receive(int wait_msec = 2000);
    /// The next datagram's bytes, or "" after wait_msec.
    std::string receiveOne(int wait_msec = 1000);
    /// Every datagram that arrives within wait_msec of the last, as bytes, in order.
    std::vector<std::string> receiveAll(int wait_msec = 50);
    /// The next datagram's text (up to its NUL), or "" after wait_msec.
    std::string receiveText(int wait_msec);
    /// The texts of every datagram that arrives within wait_msec of the last.
    std::vector<std::string> receiveTexts(int wait_msec = 100);

    /// Sends text and its NUL to the latest sender; throws before anyone has sent.
    void send(const std::string& text);
    /// Sends the bytes as they are to the latest sender.
    void sendRaw(const std::string& bytes);
    /// Sends the bytes as they are to 127.0.0.1:port.
    void sendTo(int port, const std::string& bytes);
    /// From now on send() answers the latest sender of other, as a server that hands a
    /// client over to a fresh port.
    void answerSenderOf(const UdpPeer& other);

  private:
    void sendBytes(const sockaddr_in& to, const std::string& bytes);

    int M_fd = -1;
    int M_talk_fd = -1;  // M_fd unless answers come from another port
    int M_port = 0;
    sockaddr_in M_latest{};
    bool M_has_latest = false;
};

/// An IPv4 address of this machine outside loopback (dotted), "" when it has none.
std::string nonLoopbackAddress();

/// Waits up to timeout_msec until fd is readable.
bool waitReadable(int fd, int timeout_msec = 2000);

/// The local port a descriptor is bound to.
int localPort(int fd);

}  // namespace zelk::test

#endif
