// The scripted team program against a fake server on loopback: the handshake from a fresh
// port per player, the lines the match harness waits for, synchronous and normal mode, and how
// it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/udp_peer.h"

namespace {

using zelk::test::ChildProcess;
using zelk::test::UdpPeer;

// The next datagram without its NUL, or "" after timeout_ms; the NUL must be there.
std::string take(UdpPeer& from, int timeout_ms = 3000) {
    std::string text = from.receiveOne(timeout_ms);
    if (text.empty()) {
        return "";
    }
    EXPECT_EQ('\0', text.back()) << "datagram without its NUL: " << text;
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// The server side: an init port, and one fresh port per player as the real server does.
class ScriptedTeamProgram : public ::testing::Test {
  protected:
    // Runs the program with the arguments and, unless told not to, this fake server's port.
    void start(std::vector<std::string> args, bool with_port = true) {
        if (with_port) {
            args.insert(args.end(), {"--port", std::to_string(M_init.port())});
        }
        M_program = std::make_unique<ChildProcess>(ZELK_SCRIPTED_TEAM_BIN, args);
    }
    // Answers the next init from a fresh port as player (side, unum), which declares the coach
    // language it reads: without it the player would hear nothing of its coach.
    UdpPeer& accept(const std::string& expected_init, char side, int unum) {
        EXPECT_EQ(expected_init, take(M_init));
        M_players.push_back(std::make_unique<UdpPeer>());
        UdpPeer& p = *M_players.back();
        p.answerSenderOf(M_init);
        p.send(std::string("(init ") + side + " " + std::to_string(unum) + " before_kick_off)");
        EXPECT_EQ("(clang (ver 7 8))", take(p));
        return p;
    }
    // Waits for the exit; -1 when it does not come within timeout_ms.
    int wait(int timeout_ms = 5000) { return M_program->wait(timeout_ms); }
    std::string output() const { return M_program->out(); }
    std::string errors() const { return M_program->err(); }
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
    static std::string bodyCommandOfThink(UdpPeer& player) {
        player.send("(think)");
        std::string body;
        for (int i = 0; i < 4; ++i) {
            const std::string text = take(player);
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

    UdpPeer M_init;
    std::vector<std::unique_ptr<UdpPeer>> M_players;
    std::unique_ptr<ChildProcess> M_program;
};

TEST_F(ScriptedTeamProgram, SynchronousMatchFromHandshakeToTimeOver) {
    start({"--team", "Owls", "--players", "2", "--seed", "4"});
    UdpPeer& goalie = accept("(init Owls (version 19) (goalie))", 'l', 1);
    EXPECT_TRUE(outputShows("scripted_team: Owls first player connected"));
    // The second init waits for the first reply, so the numbers come in order.
    UdpPeer& back = accept("(init Owls (version 19))", 'l', 2);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 2 players"));

    // The server's parameters tell the mode before any think; the goalie then waits for it.
    goalie.send("(server_param (audio_cut_dist 50)(auto_mode 0)(synch_mode 1)(synch_offset 60))");
    // The goalie knows where it is and moves to its spot; the other is blind and moves too.
    goalie.send(fullState(0, "before_kick_off", -3.0, -37.0));
    EXPECT_EQ("(move -50 0)", bodyCommandOfThink(goalie));
    EXPECT_EQ("(move -38 -20)", bodyCommandOfThink(back));
    // Already there: no move.
    goalie.send(fullState(0, "before_kick_off", -50.0, 0.0));
    const std::string next = bodyCommandOfThink(goalie);
    EXPECT_TRUE(next.empty() || next.compare(0, 6, "(turn ") == 0) << next;

    goalie.send("(hear 3000 referee time_over)");
    EXPECT_EQ("(bye)", take(goalie));
    EXPECT_EQ("(bye)", take(back));
    EXPECT_EQ(0, wait());
    EXPECT_NE(std::string::npos, errors().find("scripted_team: Owls time over; sent ")) << errors();
    EXPECT_NE(std::string::npos, errors().find(" done=3 bye=2 errors=0\n")) << errors();
    EXPECT_NE(std::string::npos, errors().find(" move=2 ")) << errors();
}

TEST_F(ScriptedTeamProgram, NormalModeActsOnEachFullStateWithoutDone) {
    start({"--team", "Owls", "--players", "1"});
    UdpPeer& goalie = accept("(init Owls (version 19) (goalie))", 'r', 1);
    goalie.send(fullState(0, "before_kick_off", 3.0, 37.0));
    // The right side's spot is given in its own frame, as the server expects.
    EXPECT_EQ("(move -50 0)", take(goalie));
    goalie.send(fullState(1, "play_on", 50.0, 0.0));
    const std::string command = take(goalie);
    EXPECT_NE("", command);
    EXPECT_NE("(done)", command);
    goalie.send(fullState(2, "time_over", 50.0, 0.0));
    std::string last = take(goalie);
    while (last.compare(0, 11, "(turn_neck ") == 0 || last.compare(0, 9, "(pointto ") == 0) {
        last = take(goalie);
    }
    EXPECT_EQ("(bye)", last);
    EXPECT_EQ(0, wait());
}

TEST_F(ScriptedTeamProgram, RefusedInitEndsWithTheServersError) {
    start({"--team", "Owls"});
    EXPECT_EQ("(init Owls (version 19) (goalie))", take(M_init));
    M_init.send("(error no_more_team_or_player_or_goalie)");
    EXPECT_EQ(1, wait());
    EXPECT_NE(
        std::string::npos,
        errors().find("scripted_team: Owls player 1: (error no_more_team_or_player_or_goalie)\n"))
        << errors();
    EXPECT_EQ("", output());
}

TEST_F(ScriptedTeamProgram, FirstInitIsSaidAgainUntilTheServerIsUp) {
    start({"--team", "Owls", "--players", "1"});
    EXPECT_EQ("(init Owls (version 19) (goalie))", take(M_init));
    // Not answered, as by a server that is not listening yet.
    accept("(init Owls (version 19) (goalie))", 'l', 1);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 1 players"));
    // Once in, no more inits.
    EXPECT_EQ("", take(M_init, 1500));
}

TEST_F(ScriptedTeamProgram, TerminationSaysByeForEveryPlayer) {
    start({"--team", "Owls", "--players", "2"});
    UdpPeer& goalie = accept("(init Owls (version 19) (goalie))", 'l', 1);
    UdpPeer& back = accept("(init Owls (version 19))", 'l', 2);
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 2 players"));
    M_program->signal(SIGTERM);
    EXPECT_EQ("(bye)", take(goalie));
    EXPECT_EQ("(bye)", take(back));
    EXPECT_EQ(1, wait());
}

TEST_F(ScriptedTeamProgram, AHazardStyleMovesItsStatuesAndCountsItsScenes) {
    start({"--team", "Owls", "--players", "6", "--style", "hazards"});
    std::vector<UdpPeer*> players;
    for (int unum = 1; unum <= 6; ++unum) {
        players.push_back(
            &accept(unum == 1 ? "(init Owls (version 19) (goalie))" : "(init Owls (version 19))",
                    'l', unum));
    }
    EXPECT_TRUE(outputShows("scripted_team: Owls connected 6 players"));
    // Player 6 never runs: it goes to a spot of its own, not to its place in the formation.
    players[5]->send(
        "(fullstate 0 (pmode before_kick_off) (vmode high normal) (score 0 0) ((b) 0 0 0 0) "
        "((p l 6 0) -20 -30 0 0 0 0 (focus_point 0 0) (stamina 8000 1 1 130600)))");
    EXPECT_EQ("(move -15 -15)", take(*players[5]));
    players[0]->send("(hear 3000 referee time_over)");
    EXPECT_EQ(0, wait());
    EXPECT_NE(std::string::npos,
              errors().find("scripted_team: Owls style hazards; failed kicks tried beside a foul "
                            "tackle 0, beside a catch 0\n"))
        << errors();
}

// Every player hears what its coach said; the team writes each message down once, with the last
// step its player had seen before it.
TEST_F(ScriptedTeamProgram, WhatThePlayersHearOfTheirCoachIsWrittenDownOnce) {
    start({"--team", "Owls", "--players", "2"});
    UdpPeer& goalie = accept("(init Owls (version 19) (goalie))", 'l', 1);
    UdpPeer& back = accept("(init Owls (version 19))", 'l', 2);
    ASSERT_TRUE(outputShows("scripted_team: Owls connected 2 players"));
    const std::string said =
        "(hear 40 online_coach_left (freeform \"(player_types (1 0)(2 3)(3 -1))\"))";
    for (UdpPeer* p : {&goalie, &back}) {
        p->send("(sense_body 39 (view_mode high normal))");
        p->send("(sense_body 40 (view_mode high normal))");
        p->send("(sense_body 40 (view_mode high normal))");
        p->send(said);
    }
    goalie.send("(hear 41 referee play_on)");
    goalie.send("(sense_body 41 (view_mode high normal))");
    goalie.send("(hear 41 online_coach_left (unsupported_clang))");
    goalie.send("(hear 42 referee time_over)");
    EXPECT_EQ(0, wait());
    const std::string heard =
        "scripted_team: Owls heard the coach at 40 after [40, 1]: (freeform \"(player_types (1 "
        "0)(2 3)(3 -1))\")\n";
    EXPECT_NE(std::string::npos, output().find(heard)) << output();
    EXPECT_EQ(output().find(heard), output().rfind(heard)) << "once: " << output();
    EXPECT_NE(std::string::npos,
              output().find("scripted_team: Owls heard the coach at 41 after [41, 0]: "
                            "(unsupported_clang)\n"))
        << output();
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
        {"--team", "Owls", "--style", "chaos"},
    };
    for (const auto& args : cases) {
        start(args, false);
        EXPECT_EQ(2, wait()) << "args: " << args.back();
        EXPECT_NE(std::string::npos, errors().find("usage: scripted_team --team NAME"))
            << "args: " << args.back();
    }
}

}  // namespace
