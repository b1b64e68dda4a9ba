/*
 * Runs a program or a function in a forked child whose standard output and error go to temporary
 * files, then lets the parent poll for its exit, signal it and read what it wrote. makeFiles picks
 * the paths before the fork so both processes know them. The child reopens them in
 * redirectInChild, and out() and err() read them back in the parent at any time. M_status stays -1
 * until wait reaps the child, and the destructor and signal act only while it is -1.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "support/files.h"

namespace zelk::test {

namespace {

// Puts "--port 0" ahead of the caller's arguments, e.g. {"-v"} becomes {"--port", "0", "-v"}.
std::vector<std::string> withFreePort(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           int stdout_fd) {
    makeFiles(Files::TWO);
    M_pid = ::fork();
    if (M_pid == 0) {
        redirectInChild(stdout_fd);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            // execv wants mutable char pointers, so they point into the copied strings in all,
            // which live until exec replaces the process.
            argv.push_back(&a[0]);
        }
        // execv needs this terminating nullptr and does not search PATH, so program must be a
        // path; if exec returns, the child ends with 127 through _exit, skipping the copied
        // buffers and destructors.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

ChildProcess::ChildProcess(const std::function<int()>& body, Files files) {
    makeFiles(files);
    // Buffered text would otherwise be written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    M_pid = ::fork();
    if (M_pid == 0) {
        redirectInChild(-1);
        const int status = body();
        // _exit below does not flush streams or stdio, so what body wrote is flushed here or lost.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
}

ChildProcess::~ChildProcess() {
    // Only a child that wait has not reaped is killed and reaped, so no zombie is left and a pid
    // reused by another process is never hit.
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, SIGKILL);
        ::waitpid(M_pid, nullptr, 0);
    }
    ::unlink(M_out_path.c_str());
    // With Files::ONE both paths name one file, which is removed only once.
    if (M_err_path != M_out_path) ::unlink(M_err_path.c_str());
}

void ChildProcess::makeFiles(Files files) {
    M_out_path = tempPath();
    M_err_path = files == Files::ONE ? M_out_path : tempPath();
}

void ChildProcess::redirectInChild(int stdout_fd) const {
    // There is no O_CREAT because tempPath has already created the file; O_TRUNC drops anything
    // left in it.
    const int out = ::open(M_out_path.c_str(), O_WRONLY | O_TRUNC);
    // With one file the same descriptor serves both streams, so they share one offset and keep the
    // order written.
    const int err = M_err_path == M_out_path ? out : ::open(M_err_path.c_str(), O_WRONLY | O_TRUNC);
    ::dup2(stdout_fd >= 0 ? stdout_fd : out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(out);
    if (err != out) ::close(err);
}

int ChildProcess::wait(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (M_status < 0) {
        int status = 0;
        // WNOHANG keeps the call from blocking, so the deadline is checked every 5 ms.
        if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
            // e.g. a normal exit(3) gives 3, and a child killed by SIGKILL (9) gives 137.
            M_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // M_status stays -1, so a later wait, signal or the destructor still treats the child
            // as running.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return M_status;
}

void ChildProcess::signal(int sig) {
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, sig);
    }
}

std::string ChildProcess::out() const { return readFile(M_out_path); }

std::string ChildProcess::err() const { return readFile(M_err_path); }

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args)
    : ChildProcess(program, withFreePort(args)) {
    // Polls the growing output up to 500 times, 10 ms apart, about 5 seconds, until a first full
    // line appears.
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

}  // namespace zelk::test
