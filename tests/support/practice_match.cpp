/*
 * Starts the practice server and, once it reports a port, the sample coach against it, then
 * collects their exit statuses and output for assertions. Match::finish must run before the result
 * fields are read, since they stay empty until then.
 */
#include "support/practice_match.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelk::test {

std::vector<std::string> coachArgs(int port, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--host",      "127.0.0.1", "--port", std::to_string(port),
                                  "--team_name", "Zelk"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

Match::Match(const std::vector<std::string>& server_args,
             const std::vector<std::string>& coach_extra)
    : server(ZELK_PRACTICE_SERVER_BIN, server_args) {
    // Without a port the coach is not started and coach stays null.
    if (server.port() > 0) {
        coach = std::make_unique<ChildProcess>(ZELK_SAMPLE_COACH_BIN,
                                               coachArgs(server.port(), coach_extra));
    }
}

void Match::finish(int timeout_ms) {
    // ASSERT_GT returns here when there is no port, so the null coach is never used.
    ASSERT_GT(server.port(), 0) << server.err();
    // The coach is awaited first, then the server, each with the full timeout.
    coach_status = coach->wait(timeout_ms);
    server_status = server.wait(timeout_ms);
    coach_out = coach->out();
    coach_err = coach->err();
    report = server.out();
    server_err = server.err();
}

std::string Match::tail(const std::string& text) const {
    // e.g. a 5000-character text gives its last 3000, from index 2000; a shorter one comes back
    // whole.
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
    // An empty needle matches every line.
    while (std::getline(in, line)) {
        if (line.find(needle) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace zelk::test
