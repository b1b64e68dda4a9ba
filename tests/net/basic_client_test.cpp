/*
 * Checks the UDP client's run loop and wire format against loopback peers standing in for the
 * server. RecordingAgent logs each callback as text, so a test compares the whole sequence of
 * start, timeout, message and finish calls, and tests install its handler functions to steer the
 * loop, for instance answering the init or clearing the alive flag to end the run. ClientWireTest
 * connects and learns the client's port from its first datagram, then sends raw or compressed
 * datagrams back and reads what the client sent. Other tests cover the interval limits, the
 * saturating wait sum, a termination request, datagrams from strangers and the compression switch.
 */
#include "zelk/net/basic_client.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/output_capture.h"
#include "support/udp_peer.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/net/gz_compressor.h"
#include "zelk/net/internal/termination.h"
#include "zelk/net/internal/wait_sum.h"
#include "zelk/param/cmd_line_parser.h"

namespace zelk {
namespace {

using test::UdpPeer;

// Records every call as a short text; the test installs what the handlers do.
class RecordingAgent : public SoccerAgent {
  public:
    // Calls in order, with timeout count and milliseconds waited, and for a message the texts
    // drained in that call.
    std::vector<std::string> calls;
    std::function<bool()> on_start = [] { return true; };
    std::function<void(int, int)> on_timeout = [](int, int) {};
    std::function<void()> on_message = [] {};

    bool configure(CmdLineParser&) override { return true; }
    bool startSession() override {
        calls.push_back("start");
        return on_start();
    }
    // Drains every datagram waiting, so one entry can hold several texts, each followed by ';'.
    void handleMessage() override {
        std::string texts;
        while (client()->recvMessage() > 0) {
            texts += client()->message() + ";";
        }
        calls.push_back("message " + texts);
        on_message();
    }
    // As the expected logs show, count is the number of timeouts in a row and waited their total
    // milliseconds: 1 50, 2 100, 3 150 with a 50 ms interval.
    void handleTimeout(int count, int waited) override {
        calls.push_back("timeout " + std::to_string(count) + " " + std::to_string(waited));
        on_timeout(count, waited);
    }
    void finishSession() override { calls.push_back("finish"); }
};

// A client attached to a recording agent and a loopback "server".
class BasicClientTest : public ::testing::Test {
  protected:
    UdpPeer server;
    BasicClient client;
    RecordingAgent agent;

    void SetUp() override {
        // Clears a request left by the termination test below, so it cannot carry over into this
        // test's loop.
        clearTerminationRequest();
        const char* argv[] = {"test"};
        ASSERT_TRUE(agent.init(&client, 1, argv));
        // The third argument is the wait interval in milliseconds, as the 50 ms steps in the
        // timeout logs show; nothing is sent, so the loop only times out until a handler ends it.
        agent.on_start = [this] { return client.connectTo("127.0.0.1", server.port(), 50); };
    }
    void TearDown() override { clearTerminationRequest(); }
};

// Three timeouts pass; at the third the peer reads the init and answers from another port, which
// is accepted as the server because on loopback any loopback sender counts. The message resets the
// count, so the next timeout is again 1 50, and the handler installed by on_message then ends the
// run.
TEST_F(BasicClientTest, TimeOutsCountUpAndADatagramResetsThem) {
    UdpPeer per_client;
    agent.on_timeout = [&](int count, int) {
        if (count == 3) {
            auto init = server.receive();
            ASSERT_TRUE(init);
            // The 14 bytes include the NUL, and the message text stops before it.
            per_client.sendTo(init->from_port, std::string("(init l 1 ok)\0", 14));
        }
    };
    // Swapped in on the first message, so only the timeout after it ends the loop.
    agent.on_message = [&] { agent.on_timeout = [&](int, int) { client.setServerAlive(false); }; };
    agent.on_start = [&] {
        return client.connectTo("127.0.0.1", server.port(), 50) && client.sendMessage("(init)") > 0;
    };

    client.run(&agent);

    EXPECT_EQ(agent.calls,
              (std::vector<std::string>{"start", "timeout 1 50", "timeout 2 100", "timeout 3 150",
                                        "message (init l 1 ok);", "timeout 1 50", "finish"}));
}

// The sum saturates instead of wrapping: INT_MAX - 9 + 10 is one past INT_MAX and yields INT_MAX,
// as does INT_MAX + INT_MAX.
TEST(BasicClientWaitTest, SummedWaitStopsAtTheLargestIntInsteadOfWrapping) {
    struct Case {
        int waited, interval, sum;
    };
    const Case cases[] = {{0, 10, 10},
                          {INT_MAX - 10, 10, INT_MAX},
                          {INT_MAX - 9, 10, INT_MAX},
                          {INT_MAX, 50, INT_MAX},
                          {INT_MAX, INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(sumWaitMSec(c.waited, c.interval), c.sum) << c.waited << " + " << c.interval;
    }
}

// Zero and negatives get the positive-value error, 1 to 9 the at-least-10 error, and 10 is
// accepted silently; a refused value leaves the 30 set first in force.
TEST_F(BasicClientTest, IntervalsBelowTenAreRefusedWithTheirMessage) {
    struct Case {
        int ms;
        const char* report;
    };
    const Case cases[] = {
        {0, "***ERROR*** interval msec must be positive value. [0]\n"},
        {-5, "***ERROR*** interval msec must be positive value. [-5]\n"},
        {1, "***ERROR*** interval msec should be more than or equal 10. [1]\n"},
        {9, "***ERROR*** interval msec should be more than or equal 10. [9]\n"},
        {10, ""},
    };
    client.setIntervalMSec(30);
    for (const Case& c : cases) {
        test::OutputCapture capture(test::Captured::STDERR);
        client.setIntervalMSec(c.ms);
        EXPECT_EQ(capture.stderrText(), c.report) << "ms " << c.ms;
        // An empty expected report marks an accepted value.
        EXPECT_EQ(client.intervalMSec(), c.report[0] == '\0' ? c.ms : 30) << "ms " << c.ms;
    }
}

// finishSession still follows a failed start, with no wait in between.
TEST_F(BasicClientTest, FailedStartSessionGetsFinishSessionAtOnce) {
    agent.on_start = [] { return false; };
    client.run(&agent);
    EXPECT_EQ(agent.calls, (std::vector<std::string>{"start", "finish"}));
}

// Names under .invalid never resolve; stderr must hold the resolver error and end with the
// connection failure, the alive flag stays false, and the agent still gets finish.
TEST_F(BasicClientTest, UnknownHostFailsTheConnection) {
    agent.on_start = [&] { return client.connectTo("no-such-host.invalid", 6002, 50); };
    test::OutputCapture capture(test::Captured::STDERR);
    client.run(&agent);
    const std::string err = capture.stderrText();

    EXPECT_NE(err.find("BasicSocket::setAddr() failed to find host [no-such-host.invalid]\n"),
              std::string::npos);
    const std::string last = "BasicClinet::connectTo() Failed to create connection.\n";
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last);
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(agent.calls, (std::vector<std::string>{"start", "finish"}));
}

TEST_F(BasicClientTest, HandlerThatClearsTheAliveFlagEndsTheLoopBeforeTheNextWait) {
    // From handleTimeout.
    agent.on_timeout = [&](int, int) { client.setServerAlive(false); };
    client.run(&agent);
    EXPECT_EQ(agent.calls, (std::vector<std::string>{"start", "timeout 1 50", "finish"}));

    // From handleMessage.
    RecordingAgent second;
    // A second pair with a 1000 ms interval, leaving the replier thread time to answer before the
    // first wait ends; a timeout here counts as a failure.
    BasicClient other;
    const char* argv[] = {"test"};
    ASSERT_TRUE(second.init(&other, 1, argv));
    second.on_start = [&] {
        return other.connectTo("127.0.0.1", server.port(), 1000) && other.sendMessage("(a)") > 0;
    };
    second.on_message = [&] { other.setServerAlive(false); };
    second.on_timeout = [&](int, int) { ADD_FAILURE() << "no wait after the handler"; };
    UdpPeer replier;
    // Reads the client's datagram and answers from another loopback socket to the client's port.
    std::thread reply([&] {
        auto got = server.receive();
        if (got) replier.sendTo(got->from_port, std::string("(ok)\0", 5));
    });
    other.run(&second);
    reply.join();
    EXPECT_EQ(second.calls, (std::vector<std::string>{"start", "message (ok);", "finish"}));
}

// The handler's request makes run return after that timeout without calling finishSession, and the
// signal number is kept for terminationSignal.
TEST_F(BasicClientTest, TerminationRequestLeavesTheLoopWithoutFinishSession) {
    agent.on_timeout = [&](int, int) { requestTermination(SIGTERM); };
    client.run(&agent);
    EXPECT_EQ(agent.calls, (std::vector<std::string>{"start", "timeout 1 50"}));
    EXPECT_EQ(terminationSignal(), SIGTERM);
}

TEST_F(BasicClientTest, DropsFromOtherAddressesAreCountedAtTheEndOfTheSession) {
    // On loopback every loopback sender counts as the server, so the server
    // sits on an address outside it.
    const std::string own = test::nonLoopbackAddress();
    if (own.empty()) {
        GTEST_SKIP() << "needs an address outside loopback";
    }
    UdpPeer own_server(own);
    UdpPeer stranger("127.0.0.2");
    agent.on_start = [&] {
        if (!client.connectTo(own, own_server.port(), 50) || client.sendMessage("(init)") <= 0) {
            return false;
        }
        // Reading the init here gives the stranger the client's port to send to.
        auto init = own_server.receive();
        if (!init) return false;
        stranger.sendTo(init->from_port, "(a)");
        stranger.sendTo(init->from_port, "(b)");
        return true;
    };
    agent.on_timeout = [&](int, int) { client.setServerAlive(false); };
    test::OutputCapture capture(test::Captured::STDERR);
    client.run(&agent);
    const std::string err = capture.stderrText();

    const std::string first =
        "***WARNING*** dropped a datagram from 127.0.0.2:" + std::to_string(stranger.port()) +
        ", which is not the server's address; further ones are counted.\n";
    // Comparing the whole stderr also proves that nothing else was printed.
    EXPECT_EQ(err, first +
                       "***WARNING*** datagrams dropped because they did not come from the "
                       "server's address: 2\n");
    EXPECT_EQ(client.droppedDatagramCount(), 2);
}

// A stranger's datagrams wake the loop but are not the server's: the silence
// goes on counting while they come, so the coach still gives up on a server
// that went quiet.
TEST_F(BasicClientTest, DatagramsFromAStrangerDoNotHoldOffTheTimeOuts) {
    const std::string own = test::nonLoopbackAddress();
    if (own.empty()) {
        GTEST_SKIP() << "needs an address outside loopback";
    }
    UdpPeer own_server(own);
    UdpPeer stranger("127.0.0.2");
    // Written by the loop's thread in on_start and read by the flood thread; 0 means the port is
    // not known yet, so nothing is sent until then.
    std::atomic<int> coach_port{0};
    agent.on_start = [&] {
        if (!client.connectTo(own, own_server.port(), 50) || client.sendMessage("(init)") <= 0) {
            return false;
        }
        auto init = own_server.receive();
        if (!init) return false;
        coach_port = init->from_port;
        return true;
    };
    std::atomic<bool> stop{false};
    std::atomic<bool> still_sending_at_the_end{false};
    agent.on_timeout = [&](int count, int) {
        if (count == 3) {
            // Recorded before the alive flag is cleared, to show the flood was still going when
            // the third timeout came.
            still_sending_at_the_end = !stop;
            client.setServerAlive(false);
        }
    };
    test::OutputCapture capture(test::Captured::STDERR);
    std::thread flood([&] {
        // Every 5 ms, ten times as often as the interval, for at most 3 s.
        for (int i = 0; i < 600 && !stop && !still_sending_at_the_end; ++i) {
            if (coach_port != 0) stranger.sendTo(coach_port, "(hear 5 referee play_on)");
            usleep(5000);
        }
        stop = true;
    });
    client.run(&agent);
    // Stops the flood when run returns before its rounds are used up.
    stop = true;
    flood.join();

    EXPECT_TRUE(still_sending_at_the_end) << "the time-outs waited for the stranger to stop";
    std::vector<std::string> timeouts;
    for (const std::string& call : agent.calls) {
        if (call.rfind("timeout", 0) == 0) timeouts.push_back(call);
    }
    EXPECT_EQ(timeouts,
              (std::vector<std::string>{"timeout 1 50", "timeout 2 100", "timeout 3 150"}));
    // Shows the stranger's datagrams did reach the client and were dropped.
    EXPECT_GT(client.droppedDatagramCount(), 0);
}

// A connected client and the server-side peer that saw its first datagram.
class ClientWireTest : public ::testing::Test {
  protected:
    UdpPeer server;
    BasicClient client;
    // The client's source port taken from its init datagram; every reply is sent there.
    int coach_port = 0;

    void SetUp() override {
        ASSERT_TRUE(client.connectTo("localhost", server.port(), 50));
        // "(init)" is six characters, and the returned 7 includes the NUL sent after them.
        ASSERT_EQ(client.sendMessage("(init)"), 7);
        auto init = server.receive();
        ASSERT_TRUE(init);
        coach_port = init->from_port;
    }

    // The server sends bytes; returns recvMessage's result once it arrived.
    int reply(const std::string& bytes) {
        server.sendTo(coach_port, bytes);
        for (int i = 0; i < 400; ++i) {
            const int n = client.recvMessage();
            if (n != 0) return n;
            usleep(5000);
        }
        return 0;
    }

    std::string nextSent() {
        auto got = server.receive();
        return got ? got->bytes : "<nothing>";
    }
};

TEST_F(ClientWireTest, SentTextCarriesItsNul) {
    EXPECT_EQ(client.sendMessage("(done)"), 7);
    EXPECT_EQ(nextSent(), std::string("(done)\0", 7));
}

// recvMessage returns the whole datagram size while message() stops at the first NUL: no NUL keeps
// all the text, a leading NUL leaves it empty.
TEST_F(ClientWireTest, MessageIsTheTextUpToTheFirstNul) {
    struct Case {
        std::string datagram;
        std::string message;
    };
    const Case cases[] = {
        {std::string("(init l 1 ok)\0(junk)", 20), "(init l 1 ok)"},
        {"(no terminator)", "(no terminator)"},
        {std::string("\0rest", 5), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reply(c.datagram), static_cast<int>(c.datagram.size())) << c.message;
        EXPECT_EQ(client.message(), c.message);
    }
}

// Both 8192 and 9000 bytes give 8192, so a longer datagram is cut to the buffer size.
TEST_F(ClientWireTest, LongDatagramYieldsAtMostTheBufferSize) {
    for (int size : {8192, 9000}) {
        EXPECT_EQ(reply(std::string(size, 'a')), 8192) << size;
        EXPECT_EQ(client.message(), std::string(8192, 'a')) << size;
    }
}

TEST_F(ClientWireTest, NothingWaitingLeavesTheMessageUnchanged) {
    // The 4-byte reply sets the message to "(a)"; the next poll finds nothing and must not change
    // it.
    reply(std::string("(a)\0", 4));
    EXPECT_EQ(client.recvMessage(), 0);
    EXPECT_EQ(client.message(), "(a)");
}

// Never connected: both calls return 0, the alive flag is false and the interval is at its default
// of 10.
TEST(ClientWithoutSocketTest, SendAndReceiveReturnZero) {
    BasicClient client;
    EXPECT_EQ(client.sendMessage("(bye)"), 0);
    EXPECT_EQ(client.recvMessage(), 0);
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(client.intervalMSec(), 10);
}

TEST_F(ClientWireTest, CompressionLevelSwitchRefusesOutOfRangeLevels) {
    struct Case {
        int level;
        int returned;
        int in_force;
        const char* report;
    };
    // setCompressionLevel returns the level in force before the call: 9 from 0 returns 0, the
    // refused 10 and -1 return 9 and keep 9, 5 returns 9, and 0 returns 5 and turns compression
    // off.
    const Case cases[] = {
        {9, 0, 9, ""},
        {10, 9, 9, "***ERROR*** unsupported compression level 10\n"},
        {-1, 9, 9, "***ERROR*** unsupported compression level -1\n"},
        {5, 9, 5, ""},
        {0, 5, 0, ""},
    };
    for (const Case& c : cases) {
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_EQ(client.setCompressionLevel(c.level), c.returned) << "level " << c.level;
        EXPECT_EQ(capture.stderrText(), c.report) << "level " << c.level;
        EXPECT_EQ(client.compressionLevel(), c.in_force) << "level " << c.level;
    }
    // Off again: plain text on the wire.
    client.sendMessage("(done)");
    EXPECT_EQ(nextSent(), std::string("(done)\0", 7));
}

// At level 6 the sent datagram starts with the zlib header byte 0x78 and inflates to "(done)" with
// its NUL; compressed replies carrying a NUL decode into message() without it.
TEST_F(ClientWireTest, CompressedBothWays) {
    client.setCompressionLevel(6);

    ASSERT_GT(client.sendMessage("(done)"), 0);
    const std::string wire = nextSent();
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x78);
    GZDecompressor inflater;
    std::string text;
    inflater.decompress(wire.data(), static_cast<int>(wire.size()), text);
    EXPECT_EQ(text, std::string("(done)\0", 7));

    GZCompressor deflater(6);
    for (const std::string message : {"(ok compression 6)", "(see_global 0)"}) {
        std::string packed;
        // The size plus one takes in the NUL that c_str ends with.
        deflater.compress(message.c_str(), static_cast<int>(message.size()) + 1, packed);
        EXPECT_EQ(reply(packed), static_cast<int>(packed.size()));
        EXPECT_EQ(client.message(), message);
    }
}

// These two assertions hold in every build type, Release included.
TEST(BasicClientDeathTest, NullAgentOrClientIsStoppedByTheAssertion) {
    BasicClient client;
    EXPECT_DEATH(client.run(nullptr), "Assertion `agent' failed");
    RecordingAgent agent;
    const char* argv[] = {"test"};
    EXPECT_DEATH(agent.init(nullptr, 1, argv), "Assertion `client' failed");
}

}  // namespace
}  // namespace zelk
