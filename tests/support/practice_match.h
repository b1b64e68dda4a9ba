// A whole match for end-to-end tests: the practice server on a free port and the sample
// coach against it, each a child process.
#ifndef ZELK_TESTS_SUPPORT_PRACTICE_MATCH_H
#define ZELK_TESTS_SUPPORT_PRACTICE_MATCH_H

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zelk::test {

/// The sample coach's arguments against a port on 127.0.0.1 with the team name Zelk.
std::vector<std::string> coachArgs(int port, const std::vector<std::string>& extra = {});

/// The practice server with its arguments and the sample coach against it with its own.
struct Match {
    Match(const std::vector<std::string>& server_args,
          const std::vector<std::string>& coach_extra = {});
    /// Waits for both to end (each up to timeout_ms) and keeps what they wrote.
    void finish(int timeout_ms);
    /// The last 3000 characters of a text, for a failure message.
    std::string tail(const std::string& text) const;

    ServerProcess server;
    std::unique_ptr<ChildProcess> coach;  ///< null when the server gave no port
    int coach_status = -1;
    int server_status = -1;
    std::string coach_out;
    std::string coach_err;
    std::string report;  ///< the server's standard output
    std::string server_err;
};

/// args followed by more.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more);

/// The lines of a text that contain `needle`.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle);

}  // namespace zelk::test

#endif
