// The sample_coach program as a user runs it, against a scripted peer on loopback.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "coach/loopback_peer_helpers.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using zelk::test::LoopbackPeer;

// One run of the program with its standard streams in files.
class CoachProcess {
  public:
    /// stdout_fd: where the program's standard output goes instead of a file.
    explicit CoachProcess(const std::vector<std::string>& args, int stdout_fd = -1) {
        static int serial = 0;
        const std::string base = ::testing::TempDir() + "main_coach_test_" +
                                 std::to_string(getpid()) + "_" + std::to_string(++serial);
        M_out_path = base + ".out";
        M_err_path = base + ".err";
        M_pid = fork();
        if (M_pid == 0) {
            const int out = open(M_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(M_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(stdout_fd >= 0 ? stdout_fd : out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            static std::string bin = ZELK_SAMPLE_COACH_BIN;
            argv.push_back(&bin[0]);
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
    }
    ~CoachProcess() {
        if (M_pid > 0 && !M_reaped) {
            kill(M_pid, SIGKILL);
            waitpid(M_pid, nullptr, 0);
        }
        std::remove(M_out_path.c_str());
        std::remove(M_err_path.c_str());
    }

    void signal(int sig) { kill(M_pid, sig); }

    /// The exit status, or -1 when the program has not ended within wait_msec.
    int waitExit(int wait_msec) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_msec);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(M_pid, &status, WNOHANG) == M_pid) {
                M_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string out() const { return read(M_out_path); }
    std::string err() const { return read(M_err_path); }

    /// Waits until standard output holds `text`.
    bool waitForOutput(const std::string& text, int wait_msec) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_msec);
        while (std::chrono::steady_clock::now() < until) {
            if (out().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    pid_t M_pid = -1;
    bool M_reaped = false;
    std::string M_out_path;
    std::string M_err_path;
};

std::vector<std::string> withPort(const LoopbackPeer& peer, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port", std::to_string(peer.port())};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(MainCoachTest, HelpPrintsBothOptionGroupsSendsNothingAndExitsOne) {
    LoopbackPeer peer;
    CoachProcess coach(withPort(peer, {"--help"}));
    EXPECT_EQ(coach.waitExit(10000), 1);
    EXPECT_EQ(peer.receive(200), "");
    const std::string out = coach.out();
    EXPECT_THAT(out, HasSubstr("System options"));
    EXPECT_THAT(out, HasSubstr("Coach options"));
    EXPECT_LT(out.find("System options"), out.find("Coach options"));
    EXPECT_THAT(out, HasSubstr("max_team_graphic_per_cycle"));
}

TEST(MainCoachTest, InterruptWhileConnectedSaysByeAndExitsOne) {
    LoopbackPeer peer;
    CoachProcess coach(withPort(peer, {"-t", "Hawks"}));
    EXPECT_THAT(peer.receive(10000), StartsWith("(init Hawks"));
    peer.reply("(init l ok)");
    EXPECT_EQ(peer.receive(5000), "(eye on)");

    coach.signal(SIGINT);
    EXPECT_EQ(peer.receive(5000), "(bye)");
    EXPECT_EQ(coach.waitExit(10000), 1);
    EXPECT_THAT(coach.err(), HasSubstr("Killed. Exiting...\n"));
    EXPECT_THAT(coach.out(), EndsWith("Hawks coach: finished.\n"));
    EXPECT_EQ(peer.receive(200), "") << "bye is sent once";
}

TEST(MainCoachTest, UnknownArgumentsAreWarnedAboutAndTheCoachRunsOn) {
    LoopbackPeer peer;
    CoachProcess coach(withPort(peer, {"--no_such_option", "3"}));
    EXPECT_THAT(peer.receive(10000), StartsWith("(init TALVEN_base (version 9.4))"));
    coach.signal(SIGTERM);
    EXPECT_EQ(coach.waitExit(10000), 1);
    EXPECT_THAT(coach.err(), HasSubstr("coach: ***WARNING*** detected invalid options: "));
    EXPECT_THAT(coach.err(), HasSubstr("no_such_option"));
}

// A pipe whose buffer is full: the first line the program writes to it blocks
// until the test reads, which holds the program inside the end of its session.
struct FullPipe {
    int read_end = -1;
    int write_end = -1;
    FullPipe() {
        int fds[2];
        if (pipe(fds) != 0) return;
        read_end = fds[0];
        write_end = fds[1];
        fcntl(write_end, F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (write(write_end, filler.data(), filler.size()) > 0) {
        }
        fcntl(write_end, F_SETFL, 0);
    }
    ~FullPipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    /// Everything written after the filler, once every writer has closed.
    std::string drainAfterFiller() {
        close(write_end);
        write_end = -1;
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = read(read_end, buf, sizeof(buf))) > 0) all.append(buf, static_cast<size_t>(n));
        const std::size_t end = all.find_first_not_of('x');
        return end == std::string::npos ? "" : all.substr(end);
    }
};

TEST(MainCoachTest, SignalAfterTheServerWasDeclaredDownSendsNothingAndExitsOne) {
    LoopbackPeer peer;
    FullPipe out;
    ASSERT_GE(out.read_end, 0);
    CoachProcess coach(
        withPort(peer, {"-t", "Hawks", "--server_wait_seconds", "1", "--interval_msec", "20"}),
        out.write_end);
    EXPECT_THAT(peer.receive(10000), StartsWith("(init Hawks"));
    peer.reply("(init l ok)");
    EXPECT_EQ(peer.receive(5000), "(eye on)");

    // After a second of silence the coach writes its "server down??" line and
    // blocks on the full pipe; the signal then waits until the session ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    coach.signal(SIGTERM);
    const std::string text = out.drainAfterFiller();
    EXPECT_EQ(coach.waitExit(10000), 1);
    EXPECT_EQ(peer.receive(300), "") << "no bye to a server taken to be down";
    EXPECT_EQ(text, "Hawks coach: waited 1 seconds. server down??\nHawks coach: finished.\n");
    EXPECT_THAT(coach.err(), EndsWith("Killed. Exiting...\n"));
}

TEST(MainCoachTest, UnresolvableHostEndsTheRunWithStatusZero) {
    CoachProcess coach({"--host", "no.such.host.invalid", "-t", "Hawks"});
    EXPECT_EQ(coach.waitExit(30000), 0);
    EXPECT_THAT(coach.err(), HasSubstr("Hawks coach: ***ERROR*** Failed to connect.\n"));
    EXPECT_THAT(coach.err(), HasSubstr("Hawks coach: server is not alive\n"));
    EXPECT_THAT(coach.out(), EndsWith("Hawks coach: finished.\n"));
}

TEST(MainCoachTest, RunsWithNoArgumentsAgainstTheDefaultPort) {
    // Whatever listens on localhost:6002 (normally nothing), the coach starts
    // with its defaults and ends on a signal with the finished line.
    CoachProcess coach({});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    coach.signal(SIGINT);
    EXPECT_EQ(coach.waitExit(10000), 1);
    EXPECT_THAT(coach.out(), EndsWith("TALVEN_base coach: finished.\n"));
}

}  // namespace
