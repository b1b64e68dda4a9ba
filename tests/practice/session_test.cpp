// The practice server as a coach meets it: a scripted coach on loopback talks to the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>

#include "fake_coach_helpers.h"

namespace {

using practice_test::FakeCoach;
using practice_test::ServerProcess;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

int countTokens(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    int n = 0;
    while (in >> token) {
        ++n;
    }
    return n;
}

long cycleOf(const std::string& message) {
    std::istringstream in(message);
    std::string head;
    long cycle = -1;
    in >> head >> cycle;
    return cycle;
}

class PracticeSession : public ::testing::Test {
  protected:
    void start(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--ms-per-cycle") == args.end()) {
            args.insert(args.end(), {"--ms-per-cycle", "5"});
        }
        M_server = std::make_unique<ServerProcess>(ZELK_PRACTICE_SERVER_BIN, args);
        ASSERT_GT(M_server->port(), 0) << M_server->output();
        M_coach = std::make_unique<FakeCoach>(M_server->port());
    }
    // The init exchange; returns the messages up to the last player type.
    std::vector<std::string> introduce(const std::string& version) {
        M_coach->send("(init Fake (version " + version + "))");
        std::string reply;
        EXPECT_TRUE(M_coach->receive(&reply));
        EXPECT_EQ("(init l ok)", reply);
        std::vector<std::string> parameters;
        std::string text;
        while (parameters.size() < 20 && M_coach->receive(&text)) {
            parameters.push_back(text);
        }
        return parameters;
    }
    std::string finish() {
        M_coach->send("(bye)");
        EXPECT_EQ(0, M_server->wait(5000));
        return M_server->output();
    }

    std::unique_ptr<ServerProcess> M_server;
    std::unique_ptr<FakeCoach> M_coach;
};

TEST_F(PracticeSession, InitIsAnsweredFromAFreshPortWithNamedParameters) {
    start({});
    const auto parameters = introduce("9.4");
    EXPECT_NE(M_server->port(), M_coach->peerPort());
    ASSERT_EQ(20u, parameters.size());
    EXPECT_TRUE(startsWith(parameters[0], "(server_param (goal_width 14.02)")) << parameters[0];
    EXPECT_TRUE(startsWith(parameters[1], "(player_param (player_types 18)(subs_max 3)(pt_max 1)"))
        << parameters[1];
    for (int id = 0; id < 18; ++id) {
        EXPECT_TRUE(startsWith(parameters[2 + id],
                               "(player_type (id " + std::to_string(id) + ")(player_speed_max "))
            << parameters[2 + id];
    }
    finish();
}

TEST_F(PracticeSession, OldProtocolsGetPositionalParametersAndTheirViewFormat) {
    struct Case {
        const char* version;
        const char* ball;
        const char* player;
    };
    for (const Case& c : {Case{"7", " ((b) ", " ((p \"Fake\" 1 goalie) "},
                          Case{"6", " ((ball) ", " ((player \"Fake\" 1 goalie) "}}) {
        start({});
        const auto parameters = introduce(c.version);
        ASSERT_EQ(20u, parameters.size());
        EXPECT_EQ(1 + 103, countTokens(parameters[0])) << "version " << c.version;
        EXPECT_EQ(1 + 19, countTokens(parameters[1])) << "version " << c.version;
        EXPECT_EQ("(player_type 0 1.05 45 0.4 5 0.006 0.3 0.7 0.1 50 1 0.6)", parameters[2]);
        EXPECT_EQ(1 + 12, countTokens(parameters[3]));
        M_coach->send("(eye on)");
        const std::string view = M_coach->waitFor("(see_global 0 ");
        EXPECT_NE(std::string::npos, view.find(c.ball)) << view;
        EXPECT_NE(std::string::npos, view.find(c.player)) << view;
        finish();
    }
}

TEST_F(PracticeSession, ClockStandsAtZeroBeforeKickOffAndOpponentChangesAreTold) {
    start({"--seed", "5"});
    introduce("9.4");
    M_coach->send("(eye on)");
    int views_at_zero = 0;
    int notices = 0;
    bool before_kick_off_heard = false;
    const auto messages =
        M_coach->collectUntil([](const std::string& m) { return startsWith(m, "(see_global 1 "); });
    for (const std::string& m : messages) {
        views_at_zero += startsWith(m, "(see_global 0 ") ? 1 : 0;
        before_kick_off_heard |= m == "(hear 0 referee before_kick_off)";
        if (startsWith(m, "(change_player_type ")) {
            ++notices;
            EXPECT_EQ(std::string::npos, m.find(' ', 20)) << "no type is told: " << m;
        }
    }
    EXPECT_TRUE(before_kick_off_heard);
    EXPECT_GE(views_at_zero, 20);
    EXPECT_EQ(10, notices) << "every opponent field player changed, the goalie did not";
    EXPECT_NE(messages.end(),
              std::find(messages.begin(), messages.end(), "(hear 1 referee kick_off_l)"));
    finish();
}

TEST_F(PracticeSession, SubstitutionsFollowTheServerRules) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"(change_player_type 2 5)", "(ok change_player_type 2 5)"},
        {"(change_player_type 3 5)", "(warning max_of_that_type_on_field)"},
        {"(change_player_type 2 0)", "(ok change_player_type 2 0)"},
        {"(change_player_type 3 5)", "(ok change_player_type 3 5)"},
        {"(change_player_type 12 1)", "(warning no_such_player)"},
        {"(change_player_type 4 18)", "(warning out_of_range_player_type)"},
        {"(change_player_type 4)", "(error illegal_command_form)"},
    };
    for (const auto& c : cases) {
        M_coach->send(c.command);
        std::string reply;
        do {
            ASSERT_TRUE(M_coach->receive(&reply)) << c.command;
        } while (startsWith(reply, "(change_player_type ") || startsWith(reply, "(hear "));
        EXPECT_EQ(c.reply, reply) << "command: " << c.command;
    }
    const std::string report = finish();
    EXPECT_NE(std::string::npos, report.find("own players' types given by the coach: 2:0 3:5"))
        << report;
}

TEST_F(PracticeSession, NoSubstitutionDuringPlayOn) {
    start({"--before-kick-off-views", "1"});
    introduce("9.4");
    M_coach->waitFor("(hear 4 referee play_on)");
    M_coach->send("(change_player_type 2 5)");
    EXPECT_EQ("(warning cannot_sub_while_playon)", M_coach->waitFor("(warning "));
    finish();
}

TEST_F(PracticeSession, FreeformMessagesAreLimitedAndRecorded) {
    start({"--before-kick-off-views", "1", "--param", "say_coach_cnt_max=2"});
    introduce("9.4");
    M_coach->send("(say (freeform \"(player_types (1 0)(2 0)(3 -1))\"))");
    EXPECT_EQ("(ok say)", M_coach->waitFor("(ok say"));
    M_coach->waitFor("(hear 4 referee play_on)");
    M_coach->send("(say (freeform \"later\"))");
    EXPECT_EQ("(warning cannot_say_freeform_while_playon)", M_coach->waitFor("(warning "));
    M_coach->send("(say (freeform \"" + std::string(129, 'x') + "\"))");
    EXPECT_EQ("(error illegal_command_form)", M_coach->waitFor("(error "));
    const std::string report = finish();
    EXPECT_NE(std::string::npos, report.find("free-form messages received: 1 (2 refused)"))
        << report;
    EXPECT_NE(std::string::npos, report.find("  cycle 0: (player_types (1 0)(2 0)(3 -1))"))
        << report;
    EXPECT_NE(std::string::npos, report.find("totals: right 1, wrong 1, never announced 9"))
        << "the goalie keeps type 0, number 2 has a type of its own: " << report;
}

TEST_F(PracticeSession, SayLimitCountsAcceptedMessages) {
    start({"--before-kick-off-views", "200", "--param", "say_coach_cnt_max=1"});
    introduce("9.4");
    M_coach->send("(say (freeform \"a\"))");
    EXPECT_EQ("(ok say)", M_coach->waitFor("(ok say"));
    M_coach->send("(say (freeform \"b\"))");
    EXPECT_EQ("(error said_too_many_messages)", M_coach->waitFor("(error "));
    finish();
}

TEST_F(PracticeSession, CompressionAppliesBothWaysAfterTheConfirmation) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    M_coach->send("(compression 6)");
    EXPECT_EQ("(ok compression 6)", M_coach->waitFor("(ok compression"));
    EXPECT_FALSE(M_coach->lastWasCompressed());
    M_coach->setCompression(true);
    M_coach->send("(eye on)");
    EXPECT_EQ("(ok eye on)", M_coach->waitFor("(ok eye"));
    EXPECT_TRUE(M_coach->lastWasCompressed());
    const std::string view = M_coach->waitFor("(see_global 0 ");
    EXPECT_TRUE(M_coach->lastWasCompressed());
    EXPECT_NE(std::string::npos, view.find("((b) 0 0 0 0)")) << view;
    finish();
}

TEST_F(PracticeSession, SynchronousModeWaitsForDone) {
    start({"--synch", "--synch-timeout", "10000", "--before-kick-off-views", "3"});
    const auto parameters = introduce("9.4");
    EXPECT_NE(std::string::npos, parameters[0].find("(synch_mode 1)"));
    M_coach->send("(eye on)");
    // Until (done) comes, the clock stands: one (think), no view.
    const auto waiting = M_coach->collectUntil([](const std::string&) { return false; }, 300);
    EXPECT_EQ(1, std::count(waiting.begin(), waiting.end(), "(think)"));
    for (const std::string& m : waiting) {
        EXPECT_FALSE(startsWith(m, "(see_global ")) << m;
    }
    M_coach->send("(done)");
    const std::string view = M_coach->waitFor("(see_global ");
    EXPECT_TRUE(startsWith(view, "(see_global 0 ")) << view;
    EXPECT_EQ("(think)", M_coach->waitFor("(think)"));
    finish();
}

TEST_F(PracticeSession, RequestsOfTheCoachAreAnswered) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    const struct {
        const char* command;
        const char* reply_prefix;
    } cases[] = {
        {"(eye off)", "(ok eye off)"},
        {"(team_names)", "(ok team_names (team l Fake) (team r Practice))"},
        {"(check_ball)", "(ok check_ball 0 in_field)"},
        {"(look)",
         "(ok look 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"Fake\" 1 goalie) "},
        {"(team_graphic (3 2 \"8 8 1 1\" \"a c None\"))", "(ok team_graphic 3 2)"},
        {"(compression 10)", "(error illegal_command_form)"},
        {"(dance)", "(error unknown_command)"},
    };
    for (const auto& c : cases) {
        M_coach->send(c.command);
        std::string reply;
        do {
            ASSERT_TRUE(M_coach->receive(&reply)) << c.command;
        } while (startsWith(reply, "(change_player_type ") || startsWith(reply, "(hear "));
        EXPECT_TRUE(startsWith(reply, c.reply_prefix))
            << "command: " << c.command << "\nreply: " << reply;
    }
    finish();
}

TEST_F(PracticeSession, FallsSilentFromTheGivenCycle) {
    start({"--before-kick-off-views", "2", "--silent-from", "6", "--linger", "1"});
    introduce("9.4");
    M_coach->send("(eye on)");
    const auto messages = M_coach->collectUntil([](const std::string&) { return false; }, 1500);
    ASSERT_FALSE(messages.empty());
    long last = -1;
    for (const std::string& m : messages) {
        if (startsWith(m, "(see_global ")) {
            last = cycleOf(m);
        }
    }
    EXPECT_EQ(5, last);
    EXPECT_EQ(0, M_server->wait(5000));
    EXPECT_NE(std::string::npos, M_server->output().find("by silence")) << M_server->output();
}

TEST_F(PracticeSession, DuplicatesEveryDatagramOnRequest) {
    start({"--before-kick-off-views", "200", "--duplicate", "1"});
    M_coach->send("(init Fake (version 9.4))");
    std::string first;
    std::string second;
    ASSERT_TRUE(M_coach->receive(&first));
    EXPECT_EQ("(init l ok)", first);
    ASSERT_TRUE(M_coach->receive(&first));
    ASSERT_TRUE(M_coach->receive(&second));
    EXPECT_TRUE(startsWith(first, "(server_param "));
    EXPECT_EQ(first, second);
    finish();
}

TEST_F(PracticeSession, SigintStopsWithTheReport) {
    start({});
    introduce("9.4");
    M_server->signal(SIGINT);
    EXPECT_EQ(1, M_server->wait(5000));
    EXPECT_NE(std::string::npos, M_server->output().find("by interrupted")) << M_server->output();
}

TEST_F(PracticeSession, ReplayShowsTheRecordedMatch) {
    start({"--replay", std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz",
           "--before-kick-off-views", "3", "--ms-per-cycle", "1"});
    const auto parameters = introduce("19");
    ASSERT_EQ(20u, parameters.size());
    EXPECT_TRUE(startsWith(parameters[0], "(server_param (audio_cut_dist 50)")) << parameters[0];
    EXPECT_NE(std::string::npos, parameters[0].find("(synch_mode 0)"));
    EXPECT_TRUE(startsWith(parameters[19], "(player_type (id 17)(player_speed_max 1.05)"));
    M_coach->send("(eye on)");
    const auto messages = M_coach->collectUntil(
        [](const std::string& m) { return m == "(hear 234 referee kick_in_r)"; }, 10000);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("(hear 234 referee kick_in_r)", messages.back());
    int notices = 0;
    for (const std::string& m : messages) {
        notices += startsWith(m, "(change_player_type ") ? 1 : 0;
    }
    EXPECT_EQ(10, notices);
    EXPECT_NE(messages.end(),
              std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
                  return startsWith(m,
                                    "(see_global 4 ((g l) -52.5 0) ((g r) 52.5 0) ((b) -1.6054 "
                                    "1.1133 -1.5091 1.0465) ((p \"Orcas\" 1 goalie) -49 0 0 0 "
                                    "90.018 -90)");
              }));
    M_server->signal(SIGTERM);
    EXPECT_EQ(1, M_server->wait(5000));
    const std::string report = M_server->output();
    EXPECT_NE(std::string::npos, report.find("opponent \"Lynxes\" (right)")) << report;
    EXPECT_NE(std::string::npos, report.find("              2    14          -")) << report;
}

}  // namespace
