// The scripted team program against a fake server on loopback: the handshake from a fresh
// port per player, the lines the match harness waits for, synchronous and normal mode, and how
// it ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef ZELK_SCRIPTED_TEAM_BIN

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A loopback UDP socket on a free port.
class Endpoint {
  public:
    Endpoint() {
        M_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        M_port = ntohs(addr.sin_port);
    }
    ~Endpoint() { ::close(M_fd); }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    int port() const { return M_port; }
    // The next datagram without its NUL, or "" after timeout_ms; remembers the sender.
    std::string receive(int timeout_ms = 3000) {
        pollfd p{M_fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) {
            return "";
        }
        char buf[8192];
        socklen_t len = sizeof(M_peer);
        const ssize_t n =
            ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&M_peer), &len);
        if (n <= 0) {
            return "";
        }
        std::string text(buf, static_cast<size_t>(n));
        EXPECT_EQ('\0', text.back()) << "datagram without its NUL: " << text;
        while (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return text;
    }
    void sendTo(const sockaddr_in& peer, const std::string& text) {
        ::sendto(M_fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<const sockaddr*>(&peer),
                 sizeof(peer));
    }
    // Sends to the last sender (or the one set by talkTo).
    void reply(const std::string& text) { sendTo(M_peer, text); }
    void talkTo(const sockaddr_in& peer) { M_peer = peer; }
    const sockaddr_in& peer() const { return M_peer; }

  private:
    int M_fd = -1;
    int M_port = 0;
    sockaddr_in M_peer{};
};

// The server side: an init port, and one fresh port per player as the real server does.
class ScriptedTeamProgram : public ::testing::Test {
  protected:
    ~ScriptedTeamProgram() override {
        if (M_pid > 0) {
            ::kill(M_pid, SIGKILL);
            ::waitpid(M_pid, nullptr, 0);
        }
        std::remove(M_out.c_str());
        std::remove(M_err.c_str());
    }

    // Runs the program with the arguments and, unless told not to, this fake server's port.
    void start(std::vector<std::string> args, bool with_port = true) {
        args.insert(args.begin(), ZELK_SCRIPTED_TEAM_BIN);
        if (with_port) {
            args.insert(args.end(), {"--port", std::to_string(M_init.port())});
        }
        M_pid = ::fork();
        if (M_pid == 0) {
            std::freopen(M_out.c_str(), "w", stdout);
            std::freopen(M_err.c_str(), "w", stderr);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
    }
    // Answers the next init from a fresh port as player (side, unum).
    Endpoint& accept(const std::string& expected_init, char side, int unum) {
        EXPECT_EQ(expected_init, M_init.receive());
        M_players.push_back(std::make_unique<Endpoint>());
        Endpoint& p = *M_players.back();
        p.talkTo(M_init.peer());
        p.sendTo(M_init.peer(),
                 std::string("(init ") + side + " " + std::to_string(unum) + " before_kick_off)");
        return p;
    }
    // Waits for the exit; -1 when it does not come within timeout_ms.
    int wait(int timeout_ms = 5000) {
        for (int waited = 0; waited < timeout_ms; waited += 10) {
            int status = 0;
            if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
                M_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    std::string output() const { return readFile(M_out); }
    std::string errors() const { return readFile(M_err); }
    bool outputShows(const std::string& line, int timeout_ms = 3000) const {
        for (int waited = 0; waited < timeout_ms; waited += 10) {
            if (output().find(line + "\n") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Says "(think)" to the player and takes what comes back up to its "(done)": at most one
    // body command (returned, or "" for none) besides neck and arm commands.
    static std::string bodyCommandOfThink(Endpoint& player) {
        player.reply("(think)");
        std::string body;
        for (int i = 0; i < 4; ++i) {
            const std::string text = player.receive();
            if (text == "(done)" || text.empty()) {
                EXPECT_EQ("(done)", text);
                return body;
            }
            if (text.compare(0, 11, "(turn_neck ") == 0 || text.compare(0, 9, "(pointto ") == 0) {
                continue;
            }
            EXPECT_EQ("", body) << "a second body command: " << text;
            body = text;
        }
        ADD_FAILURE() << "no (done)";
        return body;
    }

    static std::string fullState(int time, const std::string& mode, double x, double y) {
        std::ostringstream s;
        s << "(fullstate " << time << " (pmode " << mode
          << ") (vmode high normal) (score 0 0) ((b) 0 0 0 0) ((p l 1 g 0) " << x << " " << y
          << " 0 0 0 0 (focus_point 0 0) (stamina 8000 1 1 130600)))";
        return s.str();
    }

    Endpoint M_init;
    std::vector<std::unique_ptr<Endpoint>> M_players;
    pid_t M_pid = -1;
    const std::string M_out = "/tmp/scripted_team_test_" + std::to_string(::getpid()) + ".out";
    const std::string M_err = "/tmp/scripted_team_test_" + std::to_string(::getpid()) + ".err";
};

TEST_F(ScriptedTeamProgram, SynchronousMatchFromHandshakeToTimeOver) {
    start({"--team", "Owls", "--players", "2", "--seed", "4"});
    Endpoint& goalie = accept("(init Owls (version 19) (goalie))", 'l', 1);
    EXPECT_TRUE(outputShows("scripted_team: Owls first player connected"));
    // The second init waits for the first reply, so the numbers come in order.
    Endpoint& back = accept("(init Owls (version 19))", 'l', 2);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 2 players"));

    // The server's parameters tell the mode before any think; the goalie then waits for it.
    goalie.reply("(server_param (audio_cut_dist 50)(auto_mode 0)(synch_mode 1)(synch_offset 60))");
    // The goalie knows where it is and moves to its spot; the other is blind and moves too.
    goalie.reply(fullState(0, "before_kick_off", -3.0, -37.0));
    EXPECT_EQ("(move -50 0)", bodyCommandOfThink(goalie));
    EXPECT_EQ("(move -38 -20)", bodyCommandOfThink(back));
    // Already there: no move.
    goalie.reply(fullState(0, "before_kick_off", -50.0, 0.0));
    const std::string next = bodyCommandOfThink(goalie);
    EXPECT_TRUE(next.empty() || next.compare(0, 6, "(turn ") == 0) << next;

    goalie.reply("(hear 3000 referee time_over)");
    EXPECT_EQ("(bye)", goalie.receive());
    EXPECT_EQ("(bye)", back.receive());
    EXPECT_EQ(0, wait());
    EXPECT_NE(std::string::npos, errors().find("scripted_team: Owls time over; sent ")) << errors();
    EXPECT_NE(std::string::npos, errors().find(" done=3 bye=2 errors=0\n")) << errors();
    EXPECT_NE(std::string::npos, errors().find(" move=2 ")) << errors();
}

TEST_F(ScriptedTeamProgram, NormalModeActsOnEachFullStateWithoutDone) {
    start({"--team", "Owls", "--players", "1"});
    Endpoint& goalie = accept("(init Owls (version 19) (goalie))", 'r', 1);
    goalie.reply(fullState(0, "before_kick_off", 3.0, 37.0));
    // The right side's spot is given in its own frame, as the server expects.
    EXPECT_EQ("(move -50 0)", goalie.receive());
    goalie.reply(fullState(1, "play_on", 50.0, 0.0));
    const std::string command = goalie.receive();
    EXPECT_NE("", command);
    EXPECT_NE("(done)", command);
    goalie.reply(fullState(2, "time_over", 50.0, 0.0));
    std::string last = goalie.receive();
    while (last.compare(0, 11, "(turn_neck ") == 0 || last.compare(0, 9, "(pointto ") == 0) {
        last = goalie.receive();
    }
    EXPECT_EQ("(bye)", last);
    EXPECT_EQ(0, wait());
}

TEST_F(ScriptedTeamProgram, RefusedInitEndsWithTheServersError) {
    start({"--team", "Owls"});
    EXPECT_EQ("(init Owls (version 19) (goalie))", M_init.receive());
    M_init.reply("(error no_more_team_or_player_or_goalie)");
    EXPECT_EQ(1, wait());
    EXPECT_NE(
        std::string::npos,
        errors().find("scripted_team: Owls player 1: (error no_more_team_or_player_or_goalie)\n"))
        << errors();
    EXPECT_EQ("", output());
}

TEST_F(ScriptedTeamProgram, FirstInitIsSaidAgainUntilTheServerIsUp) {
    start({"--team", "Owls", "--players", "1"});
    EXPECT_EQ("(init Owls (version 19) (goalie))", M_init.receive());
    // Not answered, as by a server that is not listening yet.
    accept("(init Owls (version 19) (goalie))", 'l', 1);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 1 players"));
    // Once in, no more inits.
    EXPECT_EQ("", M_init.receive(1500));
}

TEST_F(ScriptedTeamProgram, TerminationSaysByeForEveryPlayer) {
    start({"--team", "Owls", "--players", "2"});
    Endpoint& goalie = accept("(init Owls (version 19) (goalie))", 'l', 1);
    Endpoint& back = accept("(init Owls (version 19))", 'l', 2);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 2 players"));
    ::kill(M_pid, SIGTERM);
    EXPECT_EQ("(bye)", goalie.receive());
    EXPECT_EQ("(bye)", back.receive());
    EXPECT_EQ(1, wait());
}

TEST_F(ScriptedTeamProgram, BadCommandLinesExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--team"},
        {"--players", "3"},
        {"--team", "Owls", "--players", "12"},
        {"--team", "Owls", "--players", "0"},
        {"--team", "Owls", "--port", "70000"},
        {"--team", "Owls", "--seed", "-1"},
        {"--team", "Owls", "--version", "x"},
        {"--team", "Bad Name"},
        {"--team", "Owls", "--goalie"},
    };
    for (const auto& args : cases) {
        start(args, false);
        EXPECT_EQ(2, wait()) << "args: " << args.back();
        EXPECT_NE(std::string::npos, errors().find("usage: scripted_team --team NAME"))
            << "args: " << args.back();
    }
}

#endif

}  // namespace
