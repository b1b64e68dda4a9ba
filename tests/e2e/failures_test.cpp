// Every way the sample coach can fail to play, as a user meets it: the exit status that
// tells a script the coach never took part, and the one line that says what was tried
// and what to do. The server is a scripted peer on loopback that answers as rcssserver's
// ports answer a coach's init.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/udp_peer.h"

namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using zelk::test::ChildProcess;
using zelk::test::UdpPeer;

// Exit status of a coach that never joined a match; the one run that takes part ends with 0.
constexpr int NEVER_TOOK_PART = 2;

const std::string ONLINE_PORT_HINT =
    "a coach connects to the server's online coach port, olcoach_port (6002 unless the server "
    "was started with another); give it with --port";
const std::string USAGE =
    "Hawks coach: ***ERROR*** did not start: the value above cannot be used. Usage: sample_coach "
    "[--help] [--coach-config FILE] [--OPTION VALUE]... (--help lists every option)";

// Replaces every occurrence and moves past the inserted text, so a replacement that itself
// contains the mark is not scanned again; "a{PORT}b" with "6002" gives "a6002b".
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, mark.size(), by);
        at += by.size();
    }
    return text;
}

// One trailing newline is dropped first, so "x\ny\n" gives "y"; text with no newline comes back
// whole, and empty text stays empty.
std::string lastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// One run of the coach against a server on loopback that answers each init with `answers`
// as rcssserver does: a refusal from the port the init went to, the rest from the port of
// the connection it makes for the coach. What it heard from the coach is kept.
struct CoachRun {
    // Runs until the coach exits or 20 seconds pass, and records each datagram the coach sends.
    // When an init reaches init_port, the answers go out at once: each "(error ..." answer from
    // init_port, and every other answer from the connection peer to the port the init came from.
    CoachRun(const std::vector<std::string>& args, const std::vector<std::string>& answers,
             int stdout_fd = -1) {
        // The team name Hawks is always given first; {PORT} in any argument becomes init_port's
        // port.
        std::vector<std::string> all{"-t", "Hawks"};
        for (const std::string& a : args) all.push_back(replaced(a, "{PORT}", port()));
        coach = std::make_unique<ChildProcess>(ZELK_SAMPLE_COACH_BIN, all, stdout_fd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A negative status from wait(0) is taken to mean the coach is still running.
        while ((status = coach->wait(0)) < 0 && std::chrono::steady_clock::now() < deadline) {
            take(connection.receive(5));
            const auto d = init_port.receive(15);
            take(d);
            // rfind with position 0 is a prefix test: only a datagram that starts with "(init "
            // triggers the answers.
            if (d && d->bytes.rfind("(init ", 0) == 0) {
                for (const std::string& a : answers) {
                    if (a.rfind("(error ", 0) == 0) {
                        init_port.send(a);
                    } else {
                        // Answers from the connection end with a NUL, which take() cuts off again
                        // when the coach echoes or quotes bytes.
                        connection.sendTo(d->from_port, a + std::string(1, '\0'));
                    }
                }
            }
        }
        // Draining after the exit also catches datagrams sent just before it, such as a final
        // (bye).
        for (const std::string& t : init_port.receiveTexts(20)) heard.push_back(t);
        for (const std::string& t : connection.receiveTexts(20)) heard.push_back(t);
    }
    void take(const std::optional<zelk::test::Datagram>& d) {
        // Keeps the text up to the first NUL; with no NUL, find gives npos and the whole datagram
        // is kept.
        if (d) heard.push_back(d->bytes.substr(0, d->bytes.find('\0')));
    }
    std::string port() const { return std::to_string(init_port.port()); }

    UdpPeer init_port;
    UdpPeer connection;
    std::unique_ptr<ChildProcess> coach;
    int status = -1;
    std::vector<std::string> heard;
};

struct FailureCase {
    const char* what;
    std::vector<std::string> args;  // {PORT}: the peer's port
    std::vector<std::string> answers;
    // 0 marks a run that takes part; for it the test checks standard output instead of line.
    int status;
    std::string line;  // the last line of standard error; {PORT} as above
};

// Points the coach at the scripted peer and limits its wait to 1 second, so the cases where no one
// answers end quickly.
const std::vector<std::string> AT_PEER = {
    "--host", "127.0.0.1", "--port", "{PORT}", "--server_wait_seconds", "1"};

std::vector<std::string> atPeer(std::vector<std::string> more = {}) {
    std::vector<std::string> args = AT_PEER;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::string DID_NOT_JOIN = "Hawks coach: ***ERROR*** did not join a match: ";

TEST(Failures, EachSaysWhatWasTriedAndWhatToDoAndEndsWithItsStatus) {
    // Cases without AT_PEER fail on their arguments or their host, and all but the last must end
    // with NEVER_TOOK_PART and their own last line of standard error.
    const FailureCase cases[] = {
        {"no server",
         atPeer(),
         {},
         NEVER_TOOK_PART,
         DID_NOT_JOIN +
             "no answer from 127.0.0.1:{PORT} within 1 seconds; is rcssserver running? " +
             ONLINE_PORT_HINT},
        {"a host name that does not resolve",
         {"--host", "no.such.host.invalid"},
         {},
         NEVER_TOOK_PART,
         DID_NOT_JOIN + "the host name no.such.host.invalid did not resolve to an IPv4 address; "
                        "check the name, or give the server's IPv4 address with --host"},
        {"IPv6",
         {"--host", "::1"},
         {},
         NEVER_TOOK_PART,
         DID_NOT_JOIN + "::1 is an IPv6 address, and the coach speaks IPv4 only; give an IPv4 "
                        "address with --host (127.0.0.1 for this machine)"},
        {"an empty host",
         {"--host", ""},
         {},
         NEVER_TOOK_PART,
         DID_NOT_JOIN + "the host name is empty; give the server's host with --host (localhost "
                        "by default)"},
        {"a team that never joins",
         atPeer(),
         {"(error no_such_team)"},
         NEVER_TOOK_PART,
         DID_NOT_JOIN + "team Hawks had no player on the server at 127.0.0.1:{PORT} within 1 "
                        "seconds; start the team's players before its coach, or let the coach "
                        "wait longer with --server_wait_seconds"},
        {"the players' port",
         atPeer(),
         {"(init l 1 before_kick_off)", "(sense_body 0 (view_mode high normal))"},
         NEVER_TOOK_PART,
         DID_NOT_JOIN +
             "127.0.0.1:{PORT} is the server's players' port (it answered as to a "
             "player: (init l 1 before_kick_off)); " +
             ONLINE_PORT_HINT},
        {"the trainer's port",
         atPeer(),
         {"(error connected_offline_coach_without_coach_mode)"},
         NEVER_TOOK_PART,
         DID_NOT_JOIN +
             "127.0.0.1:{PORT} is the server's trainer port, coach_port (it answered "
             "as to the trainer: (error connected_offline_coach_without_coach_mode)); " +
             ONLINE_PORT_HINT},
        {"another coach of the team",
         atPeer(),
         {"(error already_have_coach)"},
         NEVER_TOOK_PART,
         DID_NOT_JOIN + "the server at 127.0.0.1:{PORT} refused the coach with (error "
                        "already_have_coach); another coach of the team is connected; only one "
                        "may be"},
        {"--port abc", {"--port", "abc"}, {}, NEVER_TOOK_PART, USAGE},
        {"--port 70000", {"--port", "70000"}, {}, NEVER_TOOK_PART, USAGE},
        {"--version abc", {"--version", "abc"}, {}, NEVER_TOOK_PART, USAGE},
        {"--version 3", {"--version", "3"}, {}, NEVER_TOOK_PART, USAGE},
        {"--port without its value", {"--port"}, {}, NEVER_TOOK_PART, USAGE},
        {"the server falls silent in the match: it took part",
         atPeer(),
         {"(init l ok)"},
         0,
         "Hawks coach: [-1, 0] recv (ok eye on)"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> answers = c.answers;
        // A run that takes part also gets "(ok eye on)"; after that the peer falls silent, and the
        // coach ends its session after 1 second of silence with status 0.
        if (c.status == 0) answers.push_back("(ok eye on)");
        CoachRun run(c.args, answers);
        EXPECT_EQ(run.status, c.status) << run.coach->err();
        if (c.status == 0) {
            EXPECT_THAT(run.coach->out(),
                        HasSubstr("Hawks coach: waited 1 seconds. server down??\n"
                                  "Hawks coach: the server at 127.0.0.1:" +
                                  run.port() + " sent nothing for 1 seconds; the session ends\n"));
            continue;
        }
        // Only the last line of standard error is compared, with {PORT} filled in, so warnings
        // printed before it do not matter.
        EXPECT_EQ(lastLine(run.coach->err()), replaced(c.line, "{PORT}", run.port()))
            << run.coach->err();
    }
}

TEST(Failures, MalformedValuesSayWhichAndSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string report;
    };
    const Case cases[] = {
        {{"--port", "abc"}, "***ERROR*** CmdLineParser. Invalid option. name=[port] value=[abc]\n"},
        {{"--port", "70000"},
         "Hawks coach: ***ERROR*** port 70000 is not a port number: give 1 to 65535 (the server's "
         "olcoach_port, 6002 by default)\n"},
        {{"--version", "3"},
         "Hawks coach: ***ERROR*** version 3 is not a protocol the coach speaks: give 6 or more "
         "(19 for rcssserver 19)\n"},
    };
    for (const Case& c : cases) {
        // The malformed value comes after AT_PEER's own --port, and the reports show it is the
        // later value that gets rejected. Although an answer is ready, heard must stay empty: the
        // coach sends nothing, not even an init.
        CoachRun run(atPeer(c.args), {"(init l ok)"});
        EXPECT_EQ(run.status, NEVER_TOOK_PART) << c.args[1];
        EXPECT_THAT(run.coach->err(), HasSubstr(c.report)) << c.args[1];
        EXPECT_THAT(run.heard, IsEmpty()) << c.args[1];
    }
}

TEST(Failures, ThePlayerThePlayersPortMadeIsTakenOffAgain) {
    // Answered as a player would be, the coach must still send (bye) to take that player off, exit
    // with 2, and finish normally on standard output.
    CoachRun run(atPeer(), {"(init l 1 before_kick_off)"});
    EXPECT_EQ(run.status, NEVER_TOOK_PART);
    EXPECT_THAT(run.heard, Contains("(bye)"));
    EXPECT_THAT(run.coach->out(), EndsWith("Hawks coach: finished.\n"));
}

TEST(Failures, ConfigurationFileMistakesNameTheFileAndTheLine) {
    const std::string path = zelk::test::tempPath();
    {
        std::ofstream file(path);
        file << "# coach\nprot 6000\nport: abc\nteam_name Hawks\n";
    }
    CoachRun run({"--coach-config", path}, {});
    // The file is removed before any expectation runs, so a failing one does not leave it behind.
    std::remove(path.c_str());
    EXPECT_EQ(run.status, NEVER_TOOK_PART);
    const std::string err = run.coach->err();
    EXPECT_THAT(err, HasSubstr(path + ":2: ***WARNING*** no option is named [prot] (did you mean "
                                      "port?); the line is skipped\n"));
    EXPECT_THAT(err, HasSubstr("***ERROR*** ConfFileParser. Parse error at line 3 name=[port] "
                               "value=[abc]\n" +
                               path +
                               ":3: ***ERROR*** the option port cannot take the value "
                               "[abc]\n"));
    EXPECT_EQ(lastLine(err), USAGE);
}

TEST(Failures, AClosedStandardOutputNeitherKillsTheCoachNorEndsItsSession) {
    // Closing the read end at once means any write to the coach's standard output meets a pipe
    // with no reader. The coach must still finish its session, send (bye) after time_over and exit
    // with 0.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // the reader went away, as `| head -c 1` does
    const auto run = std::make_unique<CoachRun>(
        atPeer(),
        std::vector<std::string>{"(init l ok)", "(ok eye on)", "(hear 0 referee time_over)"},
        fds[1]);
    ::close(fds[1]);
    EXPECT_EQ(run->status, 0) << run->coach->err();
    EXPECT_THAT(run->heard, Contains("(bye)"));
}

}  // namespace
