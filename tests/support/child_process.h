// Programs and functions run in a child process, with what they write kept in files.
#ifndef ZELK_TESTS_SUPPORT_CHILD_PROCESS_H
#define ZELK_TESTS_SUPPORT_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zelk::test {

class ChildProcess {
  public:
    /// Runs the program with the arguments; its standard output and error go to
    /// temporary files of their own, standard output to stdout_fd instead when one is given.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 int stdout_fd = -1);
    /// Where a forked body writes: a file for each stream, or both streams in the
    /// standard output's file, in the order written.
    enum class Files { TWO, ONE };
    /// Runs body in a forked copy of this process; the child exits with body's result.
    explicit ChildProcess(const std::function<int()>& body, Files files = Files::TWO);
    /// Kills a child still running and removes the files.
    virtual ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits up to timeout_ms for the exit: the exit status, 128 + the signal that ended
    /// it, or -1 on time-out (the child then runs on).
    int wait(int timeout_ms = 5000);
    /// Sends the signal while the child runs.
    void signal(int sig);
    /// Everything it wrote so far.
    std::string out() const;
    std::string err() const;

  private:
    void makeFiles(Files files);
    void redirectInChild(int stdout_fd) const;

    pid_t M_pid = -1;
    int M_status = -1;
    std::string M_out_path;
    std::string M_err_path;
};

/// A server program started with "--port 0" and the arguments, which names the port it
/// took at the end of its first line of standard output ("...:PORT"), as the practice
/// server and the UDP tap do.
class ServerProcess : public ChildProcess {
  public:
    ServerProcess(const std::string& program, const std::vector<std::string>& args);
    /// The port, or 0 when the first line did not come within 5 seconds.
    int port() const { return M_port; }

  private:
    int M_port = 0;
};

}  // namespace zelk::test

#endif
