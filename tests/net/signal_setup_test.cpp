// The program entry's report when a signal handler cannot be installed. The
// system refuses sigaction only for bad arguments, so this test program stands
// in for it: while g_refused_signal is set, installing that signal fails.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <regex>
#include <streambuf>
#include <string>

#include "support/child_process.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/net/program_entry.h"

namespace {

volatile sig_atomic_t g_refused_signal = 0;

}  // namespace

extern "C" int sigaction(int sig, const struct sigaction* action,
                         struct sigaction* old_action) noexcept {
    using Real = int (*)(int, const struct sigaction*, struct sigaction*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sigaction"));
    if (sig == g_refused_signal && action != nullptr) {
        errno = EINVAL;
        return -1;
    }
    return real(sig, action, old_action);
}

namespace zelk {
namespace {

// Passes everything on, but leaves errno changed by every write, as a stream
// on a full disk or a closed pipe would.
class ErrnoChangingBuf : public std::streambuf {
  public:
    explicit ErrnoChangingBuf(std::streambuf* target) : M_target(target) {}

  protected:
    int overflow(int c) override {
        errno = ENOSPC;
        return c == traits_type::eof() ? traits_type::not_eof(c)
                                       : M_target->sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        errno = ENOSPC;
        return M_target->sputn(s, n);
    }
    int sync() override { return M_target->pubsync(); }

  public:
    std::streambuf* target() const { return M_target; }

  private:
    std::streambuf* M_target;
};

class SilentAgent : public SoccerAgent {
  public:
    bool configure(CmdLineParser&) override { return true; }
    bool startSession() override { return false; }
    void handleMessage() override {}
    void handleTimeout(int, int) override {}
    void finishSession() override {}
};

TEST(SignalSetupTest, RefusedHandlerIsReportedWithTheSystemsReasonAndExitsWithOne) {
    test::ChildProcess child([] {
        ErrnoChangingBuf buf(std::cerr.rdbuf());
        std::cerr.rdbuf(&buf);
        g_refused_signal = SIGTERM;
        SilentAgent agent;
        char name[] = "sample_coach";
        char* argv[] = {name, nullptr};
        const int status = runProgram(agent, 1, argv);
        std::cerr.flush();
        std::cerr.rdbuf(buf.target());
        return status;
    });
    EXPECT_EQ(child.wait(), 1);
    const std::string err = child.err();
    EXPECT_TRUE(
        std::regex_match(err, std::regex("main_coach: [0-9]+: could not set signal handler: " +
                                         std::string(std::strerror(EINVAL)) + "\n")))
        << err;
    EXPECT_EQ(child.out(), "");
}

}  // namespace
}  // namespace zelk
