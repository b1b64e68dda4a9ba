// The practice server as a coach meets it: a scripted coach on loopback talks to the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "fake_coach.h"
#include "support/child_process.h"
#include "support/udp_peer.h"

namespace {

using practice_test::FakeCoach;
using zelk::test::ServerProcess;

// Returns true when text begins with prefix. A text shorter than prefix compares unequal, so it
// gives false.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Counts tokens split by whitespace. "(server_param 1 2)" counts 3: the head plus one per value,
// with closing parentheses stuck to the last value.
int countTokens(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    int n = 0;
    while (in >> token) {
        ++n;
    }
    return n;
}

// Reads the number after the head, for example 5 from "(see_global 5 ...". Here it is used only on
// see_global views.
long cycleOf(const std::string& message) {
    std::istringstream in(message);
    std::string head;
    long cycle = -1;
    in >> head >> cycle;
    return cycle;
}

class PracticeSession : public ::testing::Test {
  protected:
    // Every test runs the server at 5 ms a cycle unless it sets --ms-per-cycle itself. A port of 0
    // or less means the server did not start, and its output is shown.
    void start(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--ms-per-cycle") == args.end()) {
            args.insert(args.end(), {"--ms-per-cycle", "5"});
        }
        M_server = std::make_unique<ServerProcess>(ZELK_PRACTICE_SERVER_BIN, args);
        ASSERT_GT(M_server->port(), 0) << M_server->out();
        M_coach = std::make_unique<FakeCoach>(M_server->port());
    }
    // The init exchange; returns the messages up to the last player type.
    std::vector<std::string> introduce(const std::string& version) {
        M_coach->send("(init Fake (version " + version + "))");
        std::string reply;
        EXPECT_TRUE(M_coach->receive(&reply));
        // The coach always joins as the left side. A different reply fails the check, but the
        // parameters are still read.
        EXPECT_EQ("(init l ok)", reply);
        std::vector<std::string> parameters;
        std::string text;
        // Twenty messages are expected: server_param, player_param and 18 player_type messages.
        // The loop stops early when receive fails, and the caller checks the count.
        while (parameters.size() < 20 && M_coach->receive(&text)) {
            parameters.push_back(text);
        }
        return parameters;
    }
    // Sends the command and returns its reply, passing over the change notices, referee
    // messages and views that come before it; those go into `passed` when it is given.
    std::string replyTo(const std::string& command, std::vector<std::string>* passed = nullptr) {
        M_coach->send(command);
        std::string reply;
        // Change notices, referee messages and views are skipped. The first message of any other
        // kind is taken as the reply.
        while (M_coach->receive(&reply)) {
            if (!startsWith(reply, "(change_player_type ") && !startsWith(reply, "(hear ") &&
                !startsWith(reply, "(see_global ")) {
                return reply;
            }
            if (passed) {
                passed->push_back(reply);
            }
        }
        ADD_FAILURE() << "no reply to " << command;
        return "";
    }
    std::string finish() {
        M_coach->send("(bye)");
        // bye must end the server with exit code 0 within 5000. The output returned here carries
        // the report that the tests search.
        EXPECT_EQ(0, M_server->wait(5000));
        return M_server->out();
    }

    // Each call to start replaces both pointers, so one test can run several servers in turn,
    // finishing each before the next.
    std::unique_ptr<ServerProcess> M_server;
    std::unique_ptr<FakeCoach> M_coach;
};

// Each protocol version gets a fresh server, and the two checks on parameters[0] test which
// parameters that version is sent.
TEST_F(PracticeSession, InitIsAnsweredFromAFreshPortWithNamedParametersOfTheVersion) {
    // Named parameters come by name, with only those the coach's protocol knows; the type
    // messages grow with the protocol.
    const struct {
        const char* version;
        const char* absent;      // a parameter of a later protocol
        const char* present;     // one of this protocol
        const char* last_field;  // of each type message
    } cases[] = {
        {"9.4", "(allow_mult_default_type ", "(auto_mode 0)", "(effort_min "},
        {"13", "(foul_cycles ", "(stamina_capacity 130600)", "(effort_min "},
        {"14", "(max_catch_angle ", "(foul_cycles 5)", "(catchable_area_l_stretch "},
        {"19", "(no_such_parameter ", "(dist_noise_rate 0.0125)", "(land_focus_dist_noise_rate "},
    };
    for (const auto& c : cases) {
        start({});
        const auto parameters = introduce(c.version);
        // peerPort is where the replies come from. It must differ from the init port, because the
        // server answers from a fresh port.
        EXPECT_NE(M_server->port(), M_coach->peerPort());
        ASSERT_EQ(20u, parameters.size());
        EXPECT_TRUE(startsWith(parameters[0], "(server_param (audio_cut_dist 50)(auto_mode 0)"))
            << parameters[0];
        EXPECT_EQ(std::string::npos, parameters[0].find(c.absent)) << c.version;
        EXPECT_NE(std::string::npos, parameters[0].find(c.present)) << c.version;
        // player_param must end with this tail. rfind finding it at the size minus its length
        // means it is a suffix.
        const std::string tail =
            "(player_types 18)(pt_max 1)(random_seed 1)"
            "(stamina_inc_max_delta_factor 0)(subs_max 3))";
        EXPECT_TRUE(startsWith(parameters[1], "(player_param ("));
        EXPECT_EQ(parameters[1].size() - tail.size(), parameters[1].rfind(tail)) << parameters[1];
        for (int id = 0; id < 18; ++id) {
            const std::string& type = parameters[2 + id];
            // Type messages come in id order 0 to 17, each starting with its id and
            // player_speed_max 1.05.
            EXPECT_TRUE(startsWith(type, "(player_type (id " + std::to_string(id) +
                                             ")(player_speed_max 1.05)(stamina_inc_max "))
                << type;
            // last_field must be present and must be the last '(' of the message, which makes it
            // the final field of every type message.
            EXPECT_NE(std::string::npos, type.rfind(c.last_field)) << c.version << ": " << type;
            EXPECT_EQ(type.rfind('('), type.rfind(c.last_field)) << c.version << ": " << type;
        }
        finish();
    }
}

TEST_F(PracticeSession, OldProtocolsGetPositionalParametersOrNoneAndTheirViewFormat) {
    start({});
    const auto parameters = introduce("7");
    ASSERT_EQ(20u, parameters.size());
    // Protocol 7 gets positional values: the head plus 103 numbers in server_param, 19 in
    // player_param and 12 in each player_type.
    EXPECT_EQ(1 + 103, countTokens(parameters[0]));
    EXPECT_NE(std::string::npos, parameters[0].find(" 50 1 3000 100 150 ")) << "half in cycles";
    EXPECT_EQ(1 + 19, countTokens(parameters[1]));
    EXPECT_EQ("(player_type 0 1.05 45 0.4 5 0.006 0.3 0.7 0.1 50 1 0.6)", parameters[2]);
    EXPECT_EQ(1 + 12, countTokens(parameters[3]));
    M_coach->send("(eye on)");
    std::string view = M_coach->waitFor("(see_global 0 ");
    EXPECT_TRUE(startsWith(view,
                           "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) "
                           "((p \"Fake\" 1 goalie) -50 0 0 0 0 0) "))
        << view;
    finish();

    // Below 7 there are no parameters; below 6 the coach is not even told its side.
    for (const char* version : {"6", "5"}) {
        start({});
        M_coach->send(std::string("(init Fake (version ") + version + "))");
        std::string reply;
        ASSERT_TRUE(M_coach->receive(&reply));
        EXPECT_EQ(std::string(version) == "6" ? "(init l ok)" : "(init ok)", reply);
        M_coach->send("(eye on)");
        const auto messages = M_coach->collectUntil(
            [](const std::string& m) { return startsWith(m, "(see "); }, 3000);
        ASSERT_FALSE(messages.empty());
        for (const std::string& m : messages) {
            EXPECT_FALSE(startsWith(m, "(server_param") || startsWith(m, "(player_")) << m;
        }
        EXPECT_TRUE(startsWith(messages.back(),
                               "(see 0 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 0 0 0 0) "
                               "((player Fake 1) -50 0 0 0 0 0) "))
            << messages.back();
        finish();
    }
}

TEST_F(PracticeSession, ClockStandsAtZeroBeforeKickOffAndOpponentChangesAreTold) {
    start({"--seed", "5"});
    introduce("9.4");
    M_coach->send("(eye on)");
    int views_at_zero = 0;
    int notices = 0;
    std::vector<std::string> own_notices;
    const auto messages =
        M_coach->collectUntil([](const std::string& m) { return startsWith(m, "(see_global 1 "); });
    for (const std::string& m : messages) {
        views_at_zero += startsWith(m, "(see_global 0 ") ? 1 : 0;
        // A coach that joins before the kick-off hears no before_kick_off.
        EXPECT_NE("(hear 0 referee before_kick_off)", m);
        if (startsWith(m, "(change_player_type ")) {
            // "(change_player_type " is 20 characters, so index 20 starts the player number. No
            // later space means a notice with the number only, which is an opponent's.
            // "(change_player_type 7 6)", which also carries a type, is one of the coach's own.
            if (m.find(' ', 20) == std::string::npos) {
                ++notices;
            } else {
                own_notices.push_back(m);
            }
        }
    }
    // At least 20 views still read cycle 0, showing that the clock does not move before the
    // kick-off.
    EXPECT_GE(views_at_zero, 20);
    EXPECT_EQ(10, notices) << "every opponent field player changed, the goalie did not";
    // At the kick-off the server gives each of the coach's players the lowest free type: the
    // goalie keeps 0, number N gets N - 1; then comes the kick-off, at cycle 0.
    const std::vector<std::string> expected = {
        "(change_player_type 2 1)",  "(change_player_type 3 2)", "(change_player_type 4 3)",
        "(change_player_type 5 4)",  "(change_player_type 6 5)", "(change_player_type 7 6)",
        "(change_player_type 8 7)",  "(change_player_type 9 8)", "(change_player_type 10 9)",
        "(change_player_type 11 10)"};
    EXPECT_EQ(expected, own_notices);
    const auto kick_off =
        std::find(messages.begin(), messages.end(), "(hear 0 referee kick_off_l)");
    ASSERT_NE(messages.end(), kick_off);
    // The kick-off call follows straight after the last own notice, the one for number 11.
    EXPECT_EQ("(change_player_type 11 10)", *(kick_off - 1));
    const std::string report = finish();
    EXPECT_NE(std::string::npos,
              report.find("own players' types given by the server at the kick-off: 2:1 3:2 4:3"))
        << report;
}

TEST_F(PracticeSession, SubstitutionsFollowTheServerRules) {
    // 200 views before the kick-off leave time for every command below to be answered before play
    // starts.
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"(change_player_type 2 5)", "(ok change_player_type 2 5)"},
        {"(change_player_type 3 5)", "(warning max_of_that_type_on_field)"},
        {"(change_player_type 2 5)", "(ok change_player_type 2 5)"},
        {"(change_player_type 2 0)", "(ok change_player_type 2 0)"},
        {"(change_player_type 3 5)", "(ok change_player_type 3 5)"},
        {"(change_player_type 4 0)", "(warning max_of_that_type_on_field)"},
        {"(change_player_type 12 1)", "(warning no_such_player)"},
        {"(change_player_type 4 18)", "(error out_of_range_player_type)"},
        {"(change_player_type 12 18)", "(error out_of_range_player_type)"},
        {"(change_player_type 4 -1)", "(error out_of_range_player_type)"},
        {"(change_player_type 4)", "(error illegal_command_form)"},
        {"(change_player_type 4 x)", "(error illegal_command_form)"},
        {"(change_player_type 4 7", "(ok change_player_type 4 7)"},  // the server reads two numbers
        {"(change_player_type 1 goalie)", "(error goalie_already_exists)"},
        {"(change_player_types (5 6))", "(error unknown_command)"},
    };
    // Order matters here. Number 3 is refused type 5 while number 2 holds it, and gets it once 2
    // has gone back to 0. Replies are matched one by one, with notices and views skipped.
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply, replyTo(c.command)) << "command: " << c.command;
    }
    // The report gives the coach-given types as they stand at the end: 2 back at 0 and 3 at 5.
    const std::string report = finish();
    EXPECT_NE(std::string::npos, report.find("own players' types given by the coach: 2:0 3:5"))
        << report;
}

TEST_F(PracticeSession, AcceptedChangeIsToldBeforeItsConfirmation) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    M_coach->send("(change_player_type 7 3)");
    // The change notice arrives first, and the ok comes as the very next message.
    EXPECT_EQ("(change_player_type 7 3)", M_coach->waitFor("(change_player_type 7"));
    std::string reply;
    ASSERT_TRUE(M_coach->receive(&reply));
    EXPECT_EQ("(ok change_player_type 7 3)", reply);
    finish();
}

TEST_F(PracticeSession, AfterTheKickOffTypesAreUsedUpAndSubstitutionsCount) {
    // One view before the kick-off and 300 ms cycles keep cycle 0 long enough to answer all five
    // commands. subs_max=2 is below the three accepted changes, which shows that none of them
    // counts as a substitution.
    start(
        {"--before-kick-off-views", "1", "--ms-per-cycle", "300", "--player-param", "subs_max=2"});
    introduce("9.4");
    // Type 17 goes to number 2 before the kick-off. It stays used at cycle 0, so 3 is refused 17
    // even after 2 has moved to 16.
    M_coach->send("(change_player_type 2 17)");
    M_coach->waitFor("(hear 0 referee kick_off_l)");
    // The kick-off is not yet taken at cycle 0; types in use stay used even when their player
    // changes away, but changes at cycle 0 still count no substitution.
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"(change_player_type 3 1)", "(warning no_left_of_that_type)"},
        {"(change_player_type 2 16)", "(ok change_player_type 2 16)"},
        {"(change_player_type 3 17)", "(warning no_left_of_that_type)"},
        {"(change_player_type 3 15)", "(ok change_player_type 3 15)"},
        {"(change_player_type 4 14)", "(ok change_player_type 4 14)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> passed;
        const std::string reply = replyTo(c.command, &passed);
        for (const std::string& m : passed) {
            // A play_on among the skipped messages means cycle 0 ended too early for this check.
            // The test is then skipped rather than failed.
            if (m.find("play_on") != std::string::npos) {
                GTEST_SKIP() << "play went on before all commands were answered";
            }
        }
        EXPECT_EQ(c.reply, reply) << "command: " << c.command;
    }
    finish();
}

TEST_F(PracticeSession, NoSubstitutionDuringPlayOn) {
    start({"--before-kick-off-views", "1"});
    introduce("9.4");
    M_coach->send("(eye on)");
    // The kick that ends the kick-off is told at the cycle it was taken, before the view that
    // shows the ball moving.
    EXPECT_EQ("(hear 2 referee play_on)", M_coach->waitFor("(hear 2 referee play_on)"));
    // The view after the play_on call is of cycle 3, so the change sent after it falls during
    // play_on.
    EXPECT_TRUE(startsWith(M_coach->waitFor("(see_global "), "(see_global 3 "));
    M_coach->send("(change_player_type 2 5)");
    EXPECT_EQ("(warning cannot_sub_while_playon)", M_coach->waitFor("(warning "));
    finish();
}

TEST_F(PracticeSession, FreeformMessagesAreLimitedAndRecorded) {
    // say_coach_cnt_max=2 leaves room in the count. The two later freeforms are refused for
    // play_on and for length, not for the count.
    start({"--before-kick-off-views", "1", "--param", "say_coach_cnt_max=2"});
    introduce("9.4");
    M_coach->send("(say (freeform \"(player_types (1 0)(2 0)(3 -1))\"))");
    EXPECT_EQ("(ok say)", M_coach->waitFor("(ok say"));
    // Play goes on at cycle 2 here too, which ends the time for freeforms.
    EXPECT_EQ("(hear 2 referee play_on)", M_coach->waitFor("(hear 2 referee play_on)"));
    M_coach->send("(say (freeform \"later\"))");
    EXPECT_EQ("(error cannot_say_freeform_while_playon)", M_coach->waitFor("(error "));
    // A content of 129 characters is too long to be read as a say.
    M_coach->send("(say (freeform \"" + std::string(129, 'x') + "\"))");
    EXPECT_EQ("(error could_not_parse_say)", M_coach->waitFor("(error "));
    const std::string report = finish();
    EXPECT_NE(std::string::npos, report.find("free-form messages received: 1 (2 refused)"))
        << report;
    EXPECT_NE(std::string::npos, report.find("  cycle 0: (player_types (1 0)(2 0)(3 -1))"))
        << report;
    // The freeform names types for 1, 2 and 3. Number 1's 0 is right and number 2's 0 is wrong.
    // Number 3's -1 and the unnamed 4 to 11 make the nine never announced, which gives 1 + 1 + 9 =
    // 11.
    EXPECT_NE(std::string::npos, report.find("totals: right 1, wrong 1, never announced 9"))
        << "the goalie keeps type 0, number 2 has a type of its own: " << report;
}

TEST_F(PracticeSession, SayLimitCountsAcceptedMessages) {
    start({"--before-kick-off-views", "200", "--param", "say_coach_cnt_max=1"});
    introduce("9.4");
    M_coach->send("(say (freeform \"a\"))");
    EXPECT_EQ("(ok say)", M_coach->waitFor("(ok say"));
    M_coach->send("(say (freeform \"b\"))");
    // The first say used up the single allowed freeform, so the second is refused by the count.
    EXPECT_EQ("(error said_too_many_freeform_messages)", M_coach->waitFor("(error "));
    finish();
}

TEST_F(PracticeSession, CompressionAppliesBothWaysAfterTheConfirmation) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    M_coach->send("(compression 6)");
    EXPECT_EQ("(ok compression 6)", M_coach->waitFor("(ok compression"));
    // The ok to compression itself still arrives uncompressed. Compression starts only after it,
    // in both directions, so the coach switches at this point.
    EXPECT_FALSE(M_coach->lastWasCompressed());
    M_coach->setCompression(true);
    M_coach->send("(eye on)");
    EXPECT_EQ("(ok eye on)", M_coach->waitFor("(ok eye"));
    EXPECT_TRUE(M_coach->lastWasCompressed());
    // The first view, of cycle 0, is compressed too, and still shows the ball at rest at the
    // centre.
    const std::string view = M_coach->waitFor("(see_global 0 ");
    EXPECT_TRUE(M_coach->lastWasCompressed());
    EXPECT_NE(std::string::npos, view.find("((b) 0 0 0 0)")) << view;
    finish();
}

TEST_F(PracticeSession, SynchronousModeWaitsForDone) {
    start({"--synch", "--synch-timeout", "10000", "--before-kick-off-views", "3"});
    const auto parameters = introduce("9.4");
    // Synchronous mode shows in the parameters as synch_mode 1.
    EXPECT_NE(std::string::npos, parameters[0].find("(synch_mode 1)"));
    M_coach->send("(eye on)");
    // Until (done) comes, the clock stands: one (think), no view.
    const auto waiting = M_coach->collectUntil([](const std::string&) { return false; }, 300);
    // Exactly one think arrives in the window, and no view.
    EXPECT_EQ(1, std::count(waiting.begin(), waiting.end(), "(think)"));
    for (const std::string& m : waiting) {
        EXPECT_FALSE(startsWith(m, "(see_global ")) << m;
    }
    M_coach->send("(done)");
    const std::string view = M_coach->waitFor("(see_global ");
    // The first view after done is still of cycle 0, and the next think follows it.
    EXPECT_TRUE(startsWith(view, "(see_global 0 ")) << view;
    EXPECT_EQ("(think)", M_coach->waitFor("(think)"));
    finish();
}

// An 8 by 8 tile of one colour.
const char* const TILE_3_2 =
    "(team_graphic (3 2 \"8 8 1 1\" \"a c None\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" "
    "\"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\"))";

TEST_F(PracticeSession, RequestsOfTheCoachAreAnswered) {
    start({"--before-kick-off-views", "200"});
    introduce("9.4");
    // TILE_3_2's header "8 8 1 1" is the XPM width, height, colour count and characters per pixel.
    // A header with no pixel rows is invalid data, and a 1 by 1 tile has the wrong size.
    const struct {
        const char* command;
        const char* reply_prefix;
    } cases[] = {
        {"(eye off)", "(ok eye off)"},
        {"(eye maybe)", "(error illegal_command_form)"},
        {"(team_names)", "(ok team_names (team l Fake) (team r Practice))"},
        {"(check_ball)", "(ok check_ball 0 in_field)"},
        {"(look)",
         "(ok look 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"Fake\" 1 goalie) "},
        {TILE_3_2, "(ok team_graphic 3 2)"},
        {"(team_graphic (3 2 \"8 8 1 1\" \"a c None\"))", "(error invalid_xpm_data)"},
        {"(team_graphic (3 2 \"1 1 1 1\" \"a c None\" \"a\"))", "(warning invalid_tile_size)"},
        {"(say hello)", "(error could_not_parse_say)"},
        {"(say (info (true)))", "(ok say)"},
        {"(compression 10)", "(error illegal_command_form)"},
        {"(init Fake (version 19))", "(error unknown_command)"},
        {"(dance)", "(error unknown_command)"},
        {"()", "(error illegal_command_form)"},
    };
    for (const auto& c : cases) {
        const std::string reply = replyTo(c.command);
        EXPECT_TRUE(startsWith(reply, c.reply_prefix))
            << "command: " << c.command << "\nreply: " << reply;
    }
    finish();
}

// An init sent to the init port again by the coach already connected is answered by its
// connection, as the real server does: from protocol 8 on with a refusal, before it as an
// unknown command.
TEST_F(PracticeSession, InitAgainOnTheInitPortIsAnsweredByTheConnection) {
    for (const char* version : {"9.4", "7"}) {
        SCOPED_TRACE(version);
        // A raw peer sends the init to the init port a second time. Each datagram carries a
        // trailing NUL, which is cut off before comparing.
        start({"--before-kick-off-views", "200"});
        zelk::test::UdpPeer coach;
        const std::string init = std::string("(init Fake (version ") + version + "))";
        coach.sendTo(M_server->port(), init + '\0');
        const auto reply = coach.receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ("(init l ok)", reply->bytes.substr(0, reply->bytes.find('\0')));
        // Replies come from the connection's own port. The second answer and the final bye are
        // checked against it and sent to it.
        const int connection = reply->from_port;
        coach.receiveAll(100);  // the parameters

        coach.sendTo(M_server->port(), init + '\0');
        std::optional<zelk::test::Datagram> answer;
        // Change notices and referee messages may come before the answer and are skipped.
        do {
            answer = coach.receive();
            ASSERT_TRUE(answer);
        } while (startsWith(answer->bytes, "(change_player_type ") ||
                 startsWith(answer->bytes, "(hear "));
        // The refusal comes from the connection's port, not from the init port.
        EXPECT_EQ(connection, answer->from_port);
        EXPECT_EQ(std::string(version) == "7" ? "(error unknown_command)"
                                              : "(error only_init_allowed_on_init_port)",
                  answer->bytes.substr(0, answer->bytes.find('\0')));
        coach.sendTo(connection, std::string("(bye)") + '\0');
        EXPECT_EQ(0, M_server->wait(5000));
    }
}

TEST_F(PracticeSession, CommandWithoutItsNulIsWarnedAboutFromProtocolEightAndObeyed) {
    for (const char* version : {"8", "7"}) {
        start({"--before-kick-off-views", "200"});
        introduce(version);
        // Passing false sends the command without its trailing NUL.
        M_coach->send("(eye off)", false);
        std::string reply;
        do {
            ASSERT_TRUE(M_coach->receive(&reply));
        } while (startsWith(reply, "(change_player_type "));
        if (std::string(version) == "8") {
            EXPECT_EQ("(warning message_not_null_terminated)", reply);
            ASSERT_TRUE(M_coach->receive(&reply));
        }
        EXPECT_EQ("(ok eye off)", reply) << "version " << version;
        finish();
    }
}

TEST_F(PracticeSession, FallsSilentFromTheGivenCycle) {
    // Views stop after cycle 5. The server then ends on its own, with exit code 0 and "by silence"
    // in its output.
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
    // The last view seen is of cycle 5, the cycle before silence begins.
    EXPECT_EQ(5, last);
    EXPECT_EQ(0, M_server->wait(5000));
    EXPECT_NE(std::string::npos, M_server->out().find("by silence")) << M_server->out();
}

TEST_F(PracticeSession, DuplicatesEveryDatagramOnRequest) {
    start({"--before-kick-off-views", "200", "--duplicate", "1"});
    M_coach->send("(init Fake (version 9.4))");
    std::string first;
    std::string second;
    // The init reply is read once. The first parameter message must then arrive twice in a row.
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
    // SIGINT ends the server with exit code 1, and its output still carries the report.
    EXPECT_EQ(1, M_server->wait(5000));
    EXPECT_NE(std::string::npos, M_server->out().find("by interrupted")) << M_server->out();
}

TEST_F(PracticeSession, ReplayShowsTheRecordedMatch) {
    // Replays the recorded log at 1 ms a cycle. Protocol 19 gets the same kinds of parameter and
    // type messages as in a live match.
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
    int own_notices = 0;
    for (const std::string& m : messages) {
        if (startsWith(m, "(change_player_type ")) {
            (m.find(' ', 20) == std::string::npos ? notices : own_notices) += 1;
        }
    }
    EXPECT_EQ(10, notices);
    EXPECT_EQ(10, own_notices) << "the coach is told its own players' recorded types";
    // The log dates the kick-off and the kick that ends it by the step after; the server told
    // them a cycle earlier.
    for (const char* hear : {"(hear 0 referee kick_off_l)", "(hear 3 referee play_on)"}) {
        EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), hear)) << hear;
    }
    // Body and neck in whole degrees, numbers with six significant digits, no marks.
    EXPECT_NE(messages.end(),
              std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
                  // The goalie's body 90 and neck -90 appear as whole numbers.
                  return startsWith(m,
                                    "(see_global 4 ((g r) 52.5 0) ((g l) -52.5 0) ((b) -1.6054 "
                                    "1.1133 -1.5091 1.0465) ((p \"Orcas\" 1 goalie) -49 0 0 0 "
                                    "90 -90)");
              }));
    // The log keeps a tackle's bit one step longer than the server's views show the mark,
    // and a foul tackle's bit (one step) not at all: right 3's failed tackle has the bit from
    // cycle 143 to 152, left 7's foul tackle at 228.
    const struct {
        long cycle;
        const char* player;
        bool marked;
    } tackles[] = {{143, "((p \"Lynxes\" 3)", true},
                   {151, "((p \"Lynxes\" 3)", true},
                   {152, "((p \"Lynxes\" 3)", false},
                   {228, "((p \"Orcas\" 7)", false}};
    for (const auto& t : tackles) {
        const auto view =
            std::find_if(messages.begin(), messages.end(), [&t](const std::string& m) {
                return startsWith(m, "(see_global " + std::to_string(t.cycle) + " ");
            });
        ASSERT_NE(view, messages.end()) << t.cycle;
        const size_t entry = view->find(t.player);
        ASSERT_NE(entry, std::string::npos) << t.cycle;
        // The entry ends at the first ')' after its identity's.
        const size_t end = view->find(')', view->find(')', entry) + 1);
        const std::string text = view->substr(entry, end + 1 - entry);
        // A marked entry ends in " t)", so the mark is the last token before its closing
        // parenthesis.
        EXPECT_EQ(text.find(" t)") != std::string::npos, t.marked) << text;
    }
    M_server->signal(SIGTERM);
    // SIGTERM, like SIGINT, ends the server with exit code 1 and a report.
    EXPECT_EQ(1, M_server->wait(5000));
    const std::string report = M_server->out();
    // The report names the recorded opponent and the side it played.
    EXPECT_NE(std::string::npos, report.find("opponent \"Lynxes\" (right)")) << report;
    EXPECT_NE(std::string::npos, report.find("              2    14          -")) << report;
}

// The opponents' change notices can be withheld, for coaches that must cope without them:
// all, those of chosen players, or a seeded share; the report names them.
TEST_F(PracticeSession, ReplayWithholdsTheChosenOpponentChangeNotices) {
    const struct {
        std::vector<std::string> args;
        std::vector<int> withheld;
        const char* report_line;  // null: none
    } cases[] = {
        {{}, {}, nullptr},
        {{"--withhold-notices", "all"},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         "opponents' change notices withheld: 2 3 4 5 6 7 8 9 10 11\n"},
        {{"--withhold-notices", "3,8"}, {3, 8}, "opponents' change notices withheld: 3 8\n"},
        {{"--withhold-notice-share", "0.3", "--seed", "1"},
         {3, 4, 6, 9},
         "opponents' change notices withheld: 3 4 6 9\n"},
    };
    // Each case replays the same log up to the kick-off. The opponent numbers told are compared
    // with 2 to 11 minus the withheld ones.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--replay",
                                         std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz",
                                         "--before-kick-off-views",
                                         "3",
                                         "--ms-per-cycle",
                                         "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        start(args);
        introduce("19");
        M_coach->send("(eye on)");
        const auto messages = M_coach->collectUntil(
            [](const std::string& m) { return m == "(hear 0 referee kick_off_l)"; }, 10000);
        const std::string where = c.args.empty() ? "no option" : c.args[0] + " " + c.args[1];
        ASSERT_FALSE(messages.empty()) << where;
        std::vector<int> told;
        int own_notices = 0;
        for (const std::string& m : messages) {
            if (!startsWith(m, "(change_player_type ")) continue;
            if (m.find(' ', 20) == std::string::npos) {
                // The player number starts at index 20, right after "(change_player_type ".
                told.push_back(std::atoi(m.c_str() + 20));
            } else {
                ++own_notices;
            }
        }
        std::vector<int> expected_told;
        for (int unum = 2; unum <= 11; ++unum) {
            if (std::find(c.withheld.begin(), c.withheld.end(), unum) == c.withheld.end()) {
                expected_told.push_back(unum);
            }
        }
        // Sorted because only the set of numbers told matters, not the order they came in.
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, expected_told) << where;
        // Own notices are never withheld, so all ten arrive in every case.
        EXPECT_EQ(own_notices, 10) << where;
        const std::string report = finish();
        if (c.report_line) {
            EXPECT_NE(report.find(c.report_line), std::string::npos) << where << "\n" << report;
        } else {
            // With no option given, the report does not mention withholding at all.
            EXPECT_EQ(report.find("withheld"), std::string::npos) << report;
        }
    }
}

}  // namespace
