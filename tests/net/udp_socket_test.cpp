#include "zelk/net/udp_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/output_capture.h"
#include "support/udp_peer.h"
#include "zelk/net/basic_client.h"

namespace zelk {
namespace {

using test::UdpPeer;

// A coach socket towards a loopback "server" peer.
class UDPSocketTest : public ::testing::Test {
  protected:
    UdpPeer server;
    UDPSocket socket{"localhost", server.port()};

    int coachPort() const { return test::localPort(socket.fd()); }

    // Sends text from the coach and returns where the server-side peer saw it.
    std::string sendAndReceive(UdpPeer& at, const std::string& text) {
        EXPECT_EQ(socket.send(text.data(), static_cast<int>(text.size())),
                  static_cast<int>(text.size()));
        auto got = at.receive();
        return got ? got->bytes : std::string("<nothing>");
    }
};

// The init and whatever goes before the server's reply go to the configured port; the
// reply's port is the conversation's from the pin on.
TEST_F(UDPSocketTest, DatagramsGoToTheConfiguredPortUntilThePinThenToTheReplyPort) {
    ASSERT_NE(socket.fd(), -1);
    EXPECT_EQ(socket.peerHost(), "127.0.0.1");
    char buf[64];
    EXPECT_FALSE(socket.pinPeer()) << "nothing taken yet";
    EXPECT_EQ(sendAndReceive(server, "(init)"), "(init)");

    UdpPeer per_client;  // the server answers from another port
    per_client.sendTo(coachPort(), "(error x)");
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    EXPECT_EQ(socket.receive(buf, sizeof(buf)), 9);
    EXPECT_EQ(sendAndReceive(server, "(init)"), "(init)") << "not moved before the pin";

    per_client.sendTo(coachPort(), "(init l 1 ok)");
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    EXPECT_EQ(socket.receive(buf, sizeof(buf)), 13);
    ASSERT_TRUE(socket.pinPeer());
    EXPECT_TRUE(socket.pinned());
    EXPECT_EQ(socket.peerPort(), per_client.port());
    EXPECT_EQ(sendAndReceive(per_client, "(eye on)"), "(eye on)");
    EXPECT_FALSE(server.receive(50)) << "nothing more goes to the configured port";
}

// Before the pin: a server on loopback answers from its own address or from the loopback
// address this host sends from towards it, on any port, and no other loopback address is the
// server's; elsewhere only the addresses of its host name are.
TEST(UDPSocketSenderTest, BeforeThePinTheSenderIsTakenOrDroppedByWhereTheServerIs) {
    const std::string own = test::nonLoopbackAddress();  // "" on a machine without one
    struct Case {
        std::string host;
        std::string sender;
        bool taken;
    };
    const Case cases[] = {
        {"127.0.1.1", "127.0.0.1", true},  // a host name mapped to 127.0.1.1, answered from .0.1
        {"127.0.1.1", "127.0.1.1", true},
        {"localhost", "127.0.0.2", false},
        {"127.0.1.1", "127.0.0.2", false},
        {"127.0.1.1", own, false},
        {own, own, true},
        {own, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        if (c.host.empty() || c.sender.empty()) {
            continue;  // needs an address outside loopback
        }
        SCOPED_TRACE("host " + c.host + ", sender " + c.sender);
        UdpPeer server(c.host == "localhost" ? "127.0.0.1" : c.host);
        UDPSocket socket(c.host, server.port());
        ASSERT_NE(socket.fd(), -1);
        UdpPeer sender(c.sender);
        sender.sendTo(test::localPort(socket.fd()), "(init l 1 ok)");
        ASSERT_TRUE(test::waitReadable(socket.fd()));

        char buf[64] = {};
        test::OutputCapture capture(test::Captured::STDERR);
        const int got = socket.receive(buf, sizeof(buf));
        const std::string err = capture.stderrText();
        EXPECT_EQ(socket.peerPort(), server.port()) << "nothing moves before the pin";
        if (c.taken) {
            EXPECT_EQ(got, 13);
            EXPECT_EQ(err, "");
            EXPECT_EQ(socket.dropped_count(), 0);
            EXPECT_TRUE(socket.pinPeer());
            EXPECT_EQ(socket.peerPort(), sender.port()) << "the reply's port is pinned";
        } else {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(err, "***WARNING*** dropped a datagram from " + c.sender + ":" +
                               std::to_string(sender.port()) +
                               ", which is not the server's address; further ones are counted.\n");
            EXPECT_EQ(socket.dropped_count(), 1);
            EXPECT_FALSE(socket.pinPeer()) << "a stranger cannot be pinned";
        }
        EXPECT_EQ(socket.peerHost(), c.host == "localhost" ? "127.0.0.1" : c.host)
            << "the address datagrams go to never changes";
    }
}

// After the pin only the server's connection is heard: "(hear 5 referee time_over)" from
// anyone else would end the session.
TEST(UDPSocketSenderTest, AfterThePinOnlyTheServersConnectionIsHeard) {
    const std::string own = test::nonLoopbackAddress();
    struct Case {
        const char* name;
        std::string ip;  // the sender's address
        bool same_port;  // from the pinned port itself
        bool taken;
    };
    const Case cases[] = {
        {"the server's connection", "127.0.0.1", true, true},
        {"another port on the server's address", "127.0.0.1", false, false},
        {"another loopback address", "127.0.0.2", false, false},
        {"another host", own, false, false},
    };
    for (const Case& c : cases) {
        if (c.ip.empty()) {
            continue;  // needs an address outside loopback
        }
        SCOPED_TRACE(c.name);
        UdpPeer server;
        UDPSocket socket("localhost", server.port());
        ASSERT_NE(socket.fd(), -1);
        const int coach_port = test::localPort(socket.fd());
        UdpPeer connection;
        connection.sendTo(coach_port, "(init l ok)");
        ASSERT_TRUE(test::waitReadable(socket.fd()));
        char buf[64] = {};
        ASSERT_EQ(socket.receive(buf, sizeof(buf)), 11);
        ASSERT_TRUE(socket.pinPeer());

        const std::string text = "(hear 5 referee time_over)";
        std::unique_ptr<UdpPeer> stranger;
        if (c.same_port) {
            connection.sendTo(coach_port, text);
        } else {
            stranger = std::make_unique<UdpPeer>(c.ip);
            stranger->sendTo(coach_port, text);
        }
        ASSERT_TRUE(test::waitReadable(socket.fd()));
        test::OutputCapture capture(test::Captured::STDERR);
        const int got = socket.receive(buf, sizeof(buf));
        if (c.taken) {
            EXPECT_EQ(got, static_cast<int>(text.size()));
            EXPECT_EQ(capture.stderrText(), "");
            EXPECT_EQ(socket.dropped_count(), 0);
        } else {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(capture.stderrText(),
                      "***WARNING*** dropped a datagram from " + c.ip + ":" +
                          std::to_string(stranger->port()) +
                          ", which is not the server's address; further ones are counted.\n");
            EXPECT_EQ(socket.dropped_count(), 1);
        }
        EXPECT_EQ(socket.peerPort(), connection.port()) << "the pin holds";
    }
}

// The same for one datagram a call and for a drain several a system call.
TEST(UDPSocketSenderTest, LaterDropsAreCountedSilentlyAndTheServerBehindThemIsTaken) {
    const std::string own = test::nonLoopbackAddress();
    if (own.empty()) {
        GTEST_SKIP() << "needs an address outside loopback";
    }
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "receiveBatched" : "receive");
        UdpPeer server(own);
        UDPSocket socket(own, server.port());
        ASSERT_NE(socket.fd(), -1);
        // The next datagram taken, "" when none.
        const auto take = [&socket, batched]() -> std::string {
            char buf[64] = {};
            const char* data = nullptr;
            const int n = batched ? socket.receiveBatched(64, &data) : socket.receive(buf, 64);
            return n <= 0 ? "" : std::string(batched ? data : buf, static_cast<std::size_t>(n));
        };
        const int coach_port = test::localPort(socket.fd());
        UdpPeer stranger("127.0.0.2");
        stranger.sendTo(coach_port, "(w)");
        ASSERT_TRUE(test::waitReadable(socket.fd()));
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_EQ(take(), "");
        EXPECT_NE(capture.stderrText(), "");

        stranger.sendTo(coach_port, "(x)");
        stranger.sendTo(coach_port, "(y)");
        UdpPeer per_client(own);
        per_client.sendTo(coach_port, "(ok)");
        ASSERT_TRUE(test::waitReadable(socket.fd()));
        capture.clear();
        EXPECT_EQ(take(), "(ok)");
        EXPECT_EQ(capture.stderrText(), "");
        EXPECT_EQ(socket.dropped_count(), 3);
        EXPECT_TRUE(socket.pinPeer());
        EXPECT_EQ(socket.peerPort(), per_client.port());
        EXPECT_EQ(take(), "");
    }
}

// A drain takes what waits several datagrams a system call: every one in the
// order sent, the longest cut to the capacity. The pin takes the sender of the
// datagram last handed out. A drain ends with what waited when it last asked
// the system; a datagram that came after is the next drain's.
TEST_F(UDPSocketTest, BatchedDrainTakesWhatWaitsInOrderThenEnds) {
    UdpPeer per_client;
    const std::vector<std::string> sent = {"(a)", "(bb)", "(c)", std::string(40, 'd'),
                                           "(e)", "(f)"};  // more than one batch
    for (const std::string& text : sent) per_client.sendTo(coachPort(), text);
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    const auto take = [this]() -> std::string {
        const char* data = nullptr;
        const int n = socket.receiveBatched(32, &data);
        return n < 0 ? "<error>" : std::string(data ? data : "", static_cast<std::size_t>(n));
    };
    for (const std::string& text : sent) {
        EXPECT_EQ(take(), text.substr(0, 32));
    }
    EXPECT_EQ(take(), "") << "all that waited is taken";
    ASSERT_TRUE(socket.pinPeer());
    EXPECT_EQ(socket.peerPort(), per_client.port());

    per_client.sendTo(coachPort(), "(g)");
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    EXPECT_EQ(take(), "(g)");
    per_client.sendTo(coachPort(), "(h)");
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    EXPECT_EQ(take(), "") << "(h) came after the system was last asked";
    EXPECT_EQ(take(), "(h)");
    EXPECT_EQ(take(), "");
}

TEST_F(UDPSocketTest, SocketIsCloseOnExecAndNonBlocking) {
    EXPECT_NE(fcntl(socket.fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(socket.fd(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(UDPSocketTest, ReceiveOnEmptySocketReturnsZeroAtOnceAndSilently) {
    char buf[16];
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_EQ(socket.receive(buf, sizeof(buf)), 0);
    EXPECT_EQ(capture.stderrText(), "");
}

TEST_F(UDPSocketTest, CloseTwiceSecondCallDoesNothing) {
    EXPECT_EQ(socket.close(), 0);
    EXPECT_EQ(socket.fd(), -1);
    EXPECT_EQ(socket.peerPort(), 0) << "the peer address is zeroed";
    EXPECT_EQ(socket.close(), 0);
    char buf[4];
    EXPECT_EQ(socket.send("x", 1), -1);
    EXPECT_EQ(socket.receive(buf, sizeof(buf)), -1);
}

TEST(UDPSocketHostTest, UnknownHostReportsTheResolverErrorAndLeavesNoDescriptor) {
    test::OutputCapture capture(test::Captured::STDERR);
    UDPSocket socket("no-such-host.invalid", 6002);
    const std::string err = capture.stderrText();

    EXPECT_EQ(socket.fd(), -1);
    const std::string first = "BasicSocket::setAddr() failed to find host [no-such-host.invalid]\n";
    ASSERT_EQ(err.substr(0, first.size()), first) << err;
    std::smatch m;
    const std::string second = err.substr(first.size());
    ASSERT_TRUE(std::regex_match(second, m, std::regex("BasicSocket\\. error (-?[0-9]+)(.*)\n")))
        << second;
    EXPECT_EQ(m[2].str(), gai_strerror(std::stoi(m[1].str())));
}

// The step that failed, for a caller that says what the user can do about it.
TEST(UDPSocketHostTest, FailureTellsAnIPv6HostFromANameThatDidNotResolve) {
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_EQ(UDPSocket("no-such-host.invalid", 6002).failure(),
              BasicSocket::Failure::NAME_NOT_RESOLVED);
    EXPECT_EQ(UDPSocket("::1", 6002).failure(), BasicSocket::Failure::IPV6_ADDRESS);
    EXPECT_EQ(UDPSocket("fe80::1", 6002).failure(), BasicSocket::Failure::IPV6_ADDRESS);
    EXPECT_EQ(UDPSocket("127.0.0.1", 6002).failure(), BasicSocket::Failure::NONE);
    BasicClient client;
    EXPECT_FALSE(client.connectTo("::1", 6002, 50));
    EXPECT_EQ(client.connectFailure(), BasicSocket::Failure::IPV6_ADDRESS);
    EXPECT_TRUE(client.connectTo("127.0.0.1", 6002, 50));
    EXPECT_EQ(client.connectFailure(), BasicSocket::Failure::NONE);
}

TEST(UDPSocketLocalTest, BoundFormTakesDatagramsFromAnySender) {
    UDPSocket socket(0);
    ASSERT_NE(socket.fd(), -1);
    UdpPeer stranger("127.0.0.2");
    stranger.sendTo(test::localPort(socket.fd()), "hi");
    ASSERT_TRUE(test::waitReadable(socket.fd()));
    char buf[8];
    EXPECT_EQ(socket.receive(buf, sizeof(buf)), 2);
    EXPECT_EQ(socket.dropped_count(), 0);
}

}  // namespace
}  // namespace zelk
