#include "zelk/net/program_entry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/udp_peer.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/net/basic_client.h"

namespace {

volatile sig_atomic_t g_refuse_signalfd = 0;

}  // namespace

// While g_refuse_signalfd is set the system gives no signal descriptor, as one
// without them would: the loop then lets the signals in during its wait.
extern "C" int signalfd(int fd, const sigset_t* mask, int flags) noexcept {
    using Real = int (*)(int, const sigset_t*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "signalfd"));
    if (g_refuse_signalfd != 0) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, mask, flags);
}

namespace zelk {
namespace {

using test::UdpPeer;

// A small coach: introduces itself, answers "(stop)" by ending the session,
// sleeps on "(slow)" and before ending on "(slowstop)", spends a millisecond
// on each "(flood)" without a word, gives up after give_up silent waits, says
// "(bye)" when finishing while the server counts as alive. On "(lines)" and
// "(linesstop)" it writes three lines ended by '\n' alone (as the coach's
// handlers do), with a line on std::cerr between the second and the third,
// and answers "(done)"; "(linesstop)" then ends the session.
class EntryAgent : public SoccerAgent {
  public:
    bool configure_result = true;
    bool signal_in_configure = false;
    bool never_took_part = false;  // what neverTookPart answers
    bool lines_to_closed_pipe = false;  // startSession writes to a pipe nobody reads
    std::string host = "127.0.0.1";
    int port = 0;
    int interval = 20000;
    int give_up = 1000000;

    bool configure(CmdLineParser&) override {
        if (signal_in_configure) {
            ::raise(SIGINT);
        }
        return configure_result;
    }
    bool startSession() override {
        if (lines_to_closed_pipe) {
            int fds[2];
            if (::pipe(fds) == 0) {
                ::close(fds[0]);
                for (int i = 0; i < 3; ++i) {
                    if (::write(fds[1], "line\n", 5) != -1) std::cerr << "written?" << std::endl;
                }
                ::close(fds[1]);
            }
        }
        return client()->connectTo(host, port, interval) && client()->sendMessage("(init)") > 0;
    }
    bool neverTookPart() const override { return never_took_part; }
    void handleMessage() override {
        while (client()->recvMessage() > 0) {
            const std::string& m = client()->message();
            if (m == "(flood)") {
                ::usleep(1000);
                continue;
            }
            if (m == "(lines)" || m == "(linesstop)") {
                std::cout << "line 1\n";
                std::cout << "line 2\n";
                std::cerr << "error between" << std::endl;
                std::cout << "line 3\n";
                client()->sendMessage("(done)");
                if (m == "(linesstop)") {
                    client()->setServerAlive(false);
                }
                continue;
            }
            std::cout << "got " << m << std::endl;
            if (m == "(slowstop)") {
                ::usleep(300000);
                client()->setServerAlive(false);
            }
            if (m == "(stop)") {
                client()->setServerAlive(false);
            } else if (m == "(slow)") {
                ::usleep(300000);
                std::cout << "handled (slow)" << std::endl;
            }
        }
    }
    void handleTimeout(int count, int) override {
        if (count >= give_up) {
            client()->setServerAlive(false);
        }
    }
    void finishSession() override {
        if (client() != nullptr && client()->isServerAlive()) {
            client()->sendMessage("(bye)");
            client()->setServerAlive(false);
        }
        std::cout << "t coach: finished." << std::endl;
    }
};

const std::string kFinished = "t coach: finished.\n";
const std::string kBye("(bye)\0", 6);

// Runs runProgram with an EntryAgent in a child process against a loopback peer,
// with the loop's signal descriptor (true) and without it (false).
class ProgramEntryTest : public ::testing::TestWithParam<bool> {
  protected:
    UdpPeer server;
    EntryAgent agent;
    test::ChildProcess::Files files = test::ChildProcess::Files::TWO;
    std::unique_ptr<test::ChildProcess> child;
    int coach_port = 0;
    bool own_cout_buffer = false;  // std::cout not synchronised with stdio

    void TearDown() override { g_refuse_signalfd = 0; }

    void start() {
        g_refuse_signalfd = GetParam() ? 0 : 1;  // the child inherits it
        agent.port = server.port();
        child = std::make_unique<test::ChildProcess>(
            [this] {
                if (own_cout_buffer) {
                    std::ios_base::sync_with_stdio(false);
                }
                char name[] = "sample_coach";
                char* argv[] = {name, nullptr};
                return runProgram(agent, 1, argv);
            },
            files);
    }

    // Starts the child and waits for its introduction.
    void startConnected() {
        start();
        auto init = server.receive(3000);
        ASSERT_TRUE(init);
        ASSERT_EQ(init->bytes, std::string("(init)\0", 7));
        coach_port = init->from_port;
    }

    int exitStatus(int timeout_msec = 5000) { return child->wait(timeout_msec); }
    std::string out() { return child->out(); }
    std::string err() { return child->err(); }
    std::string nextDatagram(int timeout_msec = 2000) {
        auto got = server.receive(timeout_msec);
        return got ? got->bytes : "<nothing>";
    }
    // The standard output once it reads `expected`, or as it is after 2 s.
    std::string outWhenItReads(const std::string& expected) {
        std::string seen = out();
        for (int i = 0; i < 200 && seen != expected; ++i) {
            ::usleep(10000);
            seen = out();
        }
        return seen;
    }
};

TEST_P(ProgramEntryTest, SignalWhileWaitingSaysByeAndExitsWithOne) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        startConnected();
        ::usleep(50000);  // well inside the 20 s wait
        child->signal(sig);
        EXPECT_EQ(exitStatus(), 1) << "signal " << sig << " must be noticed during the wait";
        EXPECT_EQ(nextDatagram(), kBye) << "signal " << sig;
        EXPECT_EQ(err(), "Killed. Exiting...\n") << "signal " << sig;
        EXPECT_EQ(out(), kFinished) << "signal " << sig;
    }
}

TEST_P(ProgramEntryTest, SignalDuringAHandlerIsNoticedWhenItReturns) {
    startConnected();
    server.sendTo(coach_port, std::string("(slow)\0", 7));
    ::usleep(100000);  // the handler sleeps 300 ms
    child->signal(SIGINT);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(out(), "got (slow)\nhandled (slow)\n" + kFinished);
    EXPECT_EQ(err(), "Killed. Exiting...\n");
    EXPECT_EQ(nextDatagram(), kBye);
}

// The signals are blocked while the coach drains its socket; a peer that keeps
// it full must not keep a signal out.
TEST_P(ProgramEntryTest, SignalDuringAFloodEndsTheSessionWithinASecond) {
    startConnected();
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (flooding) {
            server.sendTo(coach_port, std::string("(flood)\0", 8));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    ::usleep(200000);
    child->signal(SIGTERM);
    const int status = exitStatus(1000);
    flooding = false;
    flood.join();
    EXPECT_EQ(status, 1) << "the coach must end within a second of the signal";
    EXPECT_EQ(nextDatagram(), kBye);
    EXPECT_EQ(err(), "Killed. Exiting...\n");
    EXPECT_EQ(out(), kFinished);
}

// A signal that lands while the session is ending on its own (here the server
// ends it, so there is no farewell) is reported before the finished line.
TEST_P(ProgramEntryTest, SignalWhileTheSessionEndsOnItsOwnComesBeforeTheFinishedLine) {
    files = test::ChildProcess::Files::ONE;  // one file keeps the order of the two streams
    startConnected();
    server.sendTo(coach_port, std::string("(slowstop)\0", 11));
    ::usleep(100000);  // the handler sleeps 300 ms, then ends the session
    child->signal(SIGTERM);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(out(), "got (slowstop)\nKilled. Exiting...\n" + kFinished);
    EXPECT_EQ(nextDatagram(50), "<nothing>");
}

TEST_P(ProgramEntryTest, SignalDuringInitIsNoticedBeforeConnecting) {
    agent.signal_in_configure = true;
    start();
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(err(), "Killed. Exiting...\n");
    EXPECT_EQ(out(), kFinished);
    EXPECT_EQ(nextDatagram(50), "<nothing>");
}

// Handlers end their lines with '\n' only; the loop writes them out once the
// handler is done, before it waits. Nothing is lost, nothing moves: not on
// each stream, nor between the two streams in one file.
TEST_P(ProgramEntryTest, LinesOfAWakeUpAreOutBeforeTheNextWaitAndInOrder) {
    const std::string lines = "line 1\nline 2\nerror between\nline 3\n";
    files = test::ChildProcess::Files::ONE;
    startConnected();
    server.sendTo(coach_port, std::string("(lines)\0", 8));
    EXPECT_EQ(nextDatagram(), std::string("(done)\0", 7));
    // The coach now waits 20 s: the lines must reach the file meanwhile.
    EXPECT_EQ(outWhenItReads(lines), lines)
        << "the lines of a wake-up must be written before the next wait";

    // Every way out keeps them: here a signal.
    server.sendTo(coach_port, std::string("(lines)\0", 8));
    EXPECT_EQ(nextDatagram(), std::string("(done)\0", 7));
    child->signal(SIGTERM);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(out(), lines + lines + "Killed. Exiting...\n" + kFinished);
}

// A coach may give std::cout a buffer of its own, which the C stream does not
// see: its lines leave before the next wait all the same.
TEST_P(ProgramEntryTest, LinesInStdCoutsOwnBufferAreOutBeforeTheNextWait) {
    own_cout_buffer = true;
    startConnected();
    server.sendTo(coach_port, std::string("(lines)\0", 8));
    EXPECT_EQ(nextDatagram(), std::string("(done)\0", 7));
    EXPECT_EQ(outWhenItReads("line 1\nline 2\nline 3\n"), "line 1\nline 2\nline 3\n");
}

TEST_P(ProgramEntryTest, LinesOfTheLastWakeUpSurviveTheEndOfTheSession) {
    startConnected();
    server.sendTo(coach_port, std::string("(linesstop)\0", 12));
    EXPECT_EQ(nextDatagram(), std::string("(done)\0", 7));
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(out(), "line 1\nline 2\nline 3\n" + kFinished);
    EXPECT_EQ(err(), "error between\n");
}

TEST_P(ProgramEntryTest, FailedInitExitsWithOneWithoutConnecting) {
    agent.configure_result = false;
    start();
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), "");
    EXPECT_EQ(nextDatagram(50), "<nothing>");
}

// The status tells a script whether the agent ever took part: 1 stays the help's.
TEST_P(ProgramEntryTest, AnAgentThatNeverTookPartExitsWithItsOwnStatus) {
    agent.configure_result = false;
    agent.never_took_part = true;  // its options were refused
    start();
    EXPECT_EQ(exitStatus(), EXIT_NEVER_TOOK_PART);
    EXPECT_EQ(nextDatagram(50), "<nothing>");

    agent.configure_result = true;  // it could not join
    agent.interval = 20;
    agent.give_up = 3;
    startConnected();
    EXPECT_EQ(exitStatus(), EXIT_NEVER_TOOK_PART);
    EXPECT_EQ(out(), kFinished);
    EXPECT_EQ(EXIT_NEVER_TOOK_PART, 2);
}

// A reader of the output that went away (`coach | head -c 1`) fails the writes and
// nothing else: the session runs to its end.
TEST_P(ProgramEntryTest, ABrokenPipeEndsNeitherTheProcessNorTheSession) {
    agent.lines_to_closed_pipe = true;
    startConnected();
    server.sendTo(coach_port, std::string("(stop)\0", 7));
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(out(), "got (stop)\n" + kFinished);
    EXPECT_EQ(err(), "");
}

TEST_P(ProgramEntryTest, EveryEndOfTheLoopExitsWithZeroAndFinishesOnce) {
    // The server ends the session.
    startConnected();
    server.sendTo(coach_port, std::string("(stop)\0", 7));
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(out(), "got (stop)\n" + kFinished);
    EXPECT_EQ(err(), "");

    // The server falls silent.
    agent.interval = 20;
    agent.give_up = 3;
    startConnected();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(nextDatagram(50), "<nothing>") << "a server taken for gone gets no farewell";
    EXPECT_EQ(out(), kFinished);

    // The server's host cannot be resolved.
    agent.host = "no-such-host.invalid";
    start();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(out(), kFinished);
    EXPECT_NE(err().find("BasicClinet::connectTo() Failed to create connection.\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SignalDescriptor, ProgramEntryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Given" : "Refused";
                         });

}  // namespace
}  // namespace zelk
