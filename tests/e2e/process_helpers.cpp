/*
 * Runs programs as forked children whose standard output and error go to temporary files named
 * after a test name and the test process's id, and reads those files back whenever asked. Process
 * owns its child: wait polls and caches the exit status, and the destructor kills a child that has
 * not been reaped and deletes both files. PracticeServer starts the practice server with --port 0
 * and learns its port from the first output line. Match starts the sample coach only when that
 * port came, and finish must then be called to wait for both and copy what they wrote.
 */
#include "process_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e_test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Process::Process(const std::string& name, const std::string& program,
                 const std::vector<std::string>& args) {
    // Files are keyed by name and pid only, so two live Processes with the same name in one test
    // would share files; hence the "_server" and "_coach" suffixes.
    const std::string base =
        ::testing::TempDir() + "/zelk_e2e_" + name + "_" + std::to_string(::getpid());
    M_out_path = base + ".out";
    M_err_path = base + ".err";
    M_pid = ::fork();
    // In the child, argv points into `all`, which stays alive until execv replaces the process.
    // execv does not search PATH, so program must be a path; if it fails, _exit(127) leaves
    // without running the parent's destructors.
    if (M_pid == 0) {
        const int out = ::open(M_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(M_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

Process::~Process() {
    // Kills only a child that was started and not yet reaped; waitpid then reaps it so no zombie
    // is left.
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, SIGKILL);
        ::waitpid(M_pid, nullptr, 0);
    }
    ::unlink(M_out_path.c_str());
    ::unlink(M_err_path.c_str());
}

int Process::wait(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (M_status < 0) {
        int status = 0;
        if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
            // Status is the exit code, or 128 plus the signal, so a child killed by SIGKILL (9)
            // gives 137. It is cached, and later calls return it without calling waitpid.
            M_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // With a timeout of 0, the child is checked exactly once before -1 is returned.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return M_status;
}

void Process::signal(int sig) {
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, sig);
    }
}

std::string Process::out() const { return slurp(M_out_path); }
std::string Process::err() const { return slurp(M_err_path); }

PracticeServer::PracticeServer(const std::string& name, const std::vector<std::string>& args)
    : Process(name + "_server", ZELK_PRACTICE_SERVER_BIN, [&args] {
          std::vector<std::string> all{"--port", "0"};
          all.insert(all.end(), args.begin(), args.end());
          return all;
      }()) {
    // Polls up to 500 times, 10 ms apart, for about 5 seconds. The port is the number after the
    // last colon on the first line, so a first line ending ":6002" gives 6002; a first line with
    // no colon gives 0 and stops the polling.
    for (int i = 0; i < 500 && M_port == 0; ++i) {
        const std::string text = out();
        const size_t eol = text.find('\n');
        if (eol != std::string::npos) {
            const size_t colon = text.rfind(':', eol);
            M_port = colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> coachArgs(int port, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--host",      "127.0.0.1", "--port", std::to_string(port),
                                  "--team_name", "Zelk"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

Match::Match(const std::string& name, const std::vector<std::string>& server_args,
             const std::vector<std::string>& coach_extra)
    : server(name, server_args) {
    // With no port the coach stays null; finish's ASSERT_GT returns before coach is used.
    if (server.port() > 0) {
        coach = std::make_unique<Process>(name + "_coach", ZELK_SAMPLE_COACH_BIN,
                                          coachArgs(server.port(), coach_extra));
    }
}

void Match::finish(int timeout_ms) {
    ASSERT_GT(server.port(), 0) << server.err();
    // The coach is awaited first and then the server, so finish can take up to twice timeout_ms.
    coach_status = coach->wait(timeout_ms);
    server_status = server.wait(timeout_ms);
    coach_out = coach->out();
    coach_err = coach->err();
    report = server.out();
    server_err = server.err();
}

std::string Match::tail(const std::string& text) const {
    // For a 5000-character text this keeps characters 2000 onward; shorter texts come back whole.
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(needle) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace e2e_test
