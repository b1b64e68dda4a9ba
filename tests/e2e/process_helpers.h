// Test helpers: programs run as child processes with their output captured in files.
#ifndef ZELK_TESTS_E2E_PROCESS_HELPERS_H
#define ZELK_TESTS_E2E_PROCESS_HELPERS_H

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e_test {

class Process {
  public:
    // Starts the program; standard output and error go to files named after `name`.
    Process(const std::string& name, const std::string& program,
            const std::vector<std::string>& args);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits up to timeout_ms for the exit; the exit status, 128 + signal, or -1 on time-out.
    int wait(int timeout_ms);
    void signal(int sig);
    std::string out() const;
    std::string err() const;

  private:
    pid_t M_pid = -1;
    int M_status = -1;
    std::string M_out_path;
    std::string M_err_path;
};

// A practice server on a free port, as the end-to-end tests run it.
class PracticeServer : public Process {
  public:
    explicit PracticeServer(const std::string& name, const std::vector<std::string>& args);
    // The port from the first line of standard output; 0 when it did not come in time.
    int port() const { return M_port; }

  private:
    int M_port = 0;
};

// The sample coach against a port on 127.0.0.1 with the team name Zelk.
std::vector<std::string> coachArgs(int port, const std::vector<std::string>& extra = {});

// A practice server with its arguments and the sample coach against it with its own.
struct Match {
    Match(const std::string& name, const std::vector<std::string>& server_args,
          const std::vector<std::string>& coach_extra = {});
    // Waits for both to end (each up to timeout_ms) and keeps what they wrote.
    void finish(int timeout_ms);
    // The last 3000 characters of a text, for a failure message.
    std::string tail(const std::string& text) const;

    PracticeServer server;
    std::unique_ptr<Process> coach;
    int coach_status = -1;
    int server_status = -1;
    std::string coach_out;
    std::string coach_err;
    std::string report;  // the server's standard output
    std::string server_err;
};

// args followed by more.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more);

// The lines of a text that contain `needle`.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle);

}  // namespace e2e_test

#endif
