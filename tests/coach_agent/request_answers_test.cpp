// What the coach learns of its requests (the server's answers, its own refusals of what the
// server would refuse) and whom it listens to before the server's init reply.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/udp_peer.h"
#include "support/wire.h"
#include "zelk/coach_agent/coach_agent.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"

namespace zelk {
namespace {

using Texts = std::vector<std::string>;

// Writes down every answer it is told of. Its steady time stands still unless a test moves it.
class AnsweredCoach : public CoachAgent {
  public:
    void decideAction() override {}
    void onRequestAnswer(const RequestAnswer& a) override {
        answers.push_back(std::string(toString(a.outcome)) + " " + a.request + " <- " + a.reply);
    }
    Texts answers;
    std::chrono::steady_clock::time_point clock{};

  protected:
    std::chrono::steady_clock::time_point steadyTime() const override { return clock; }
};

// The coach against a server of two ports, as the real one: its init port (the port
// configured) and the connection it makes for the coach. Strangers send from elsewhere.
struct Session {
    explicit Session(const Texts& args = {}) {
        Texts all{"--host", "127.0.0.1", "--port", std::to_string(init_port.port())};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<const char*> argv{"sample_coach"};
        for (const auto& a : all) argv.push_back(a.c_str());
        EXPECT_TRUE(coach.init(&client, static_cast<int>(argv.size()), argv.data()));
        EXPECT_TRUE(coach.startSession());
        const auto init = init_port.receive();
        EXPECT_TRUE(init.has_value());
        coach_port = init ? init->from_port : 0;
    }

    // One wake-up in which `from` sent the texts.
    void wake(test::UdpPeer& from, const Texts& texts) {
        for (const auto& t : texts) from.sendTo(coach_port, test::wire(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        coach.handleMessage();
    }
    void fromConnection(const Texts& texts) { wake(connection, texts); }
    Texts toConnection() { return connection.receiveTexts(5); }

    test::UdpPeer init_port;
    test::UdpPeer connection;
    BasicClient client;
    AnsweredCoach coach;
    int coach_port = 0;
};

class RequestAnswersTest : public test::DefaultParametersTest {};

TEST_F(RequestAnswersTest, EveryAnswerReachesTheHookAndStaysAsTheLastOfItsKind) {
    test::setPlayerTypes(18);
    Session s;
    test::OutputCapture capture;
    s.fromConnection({"(init l ok)", "(ok eye on)"});
    EXPECT_EQ(s.coach.answers, (Texts{"CONFIRMED (init TALVEN_base (version 9.4)) <- (init l ok)",
                                      "CONFIRMED (eye on) <- (ok eye on)"}));
    s.coach.answers.clear();

    ASSERT_TRUE(s.coach.doChangePlayerType(3, 5));
    ASSERT_TRUE(s.coach.sayFreeform("abc"));
    ASSERT_TRUE(s.coach.doCheckBall());
    // The server tells its own coach of the change, then confirms it.
    s.fromConnection({"(change_player_type 3 5)", "(ok change_player_type 3 5)",
                      "(error cannot_say_freeform_while_playon)"});
    EXPECT_EQ(
        s.coach.answers,
        (Texts{"CONFIRMED (change_player_type 3 5) <- (change_player_type 3 5)",
               "REFUSED (say (freeform \"abc\")) <- (error cannot_say_freeform_while_playon)"}));
    EXPECT_EQ(s.coach.world().freeform_sent(), 0);
    EXPECT_EQ(s.coach.world().freeform_unanswered(), 0);
    s.coach.answers.clear();

    s.coach.clock += std::chrono::seconds(2);
    s.coach.handleTimeout(1, 50);
    EXPECT_EQ(s.coach.answers, Texts{"UNANSWERED (check_ball) <- "});

    const RequestAnswer* say = s.coach.lastAnswer(CoachCommand::SAY);
    ASSERT_NE(say, nullptr);
    EXPECT_EQ(say->outcome, RequestAnswer::REFUSED);
    EXPECT_EQ(say->reply, "(error cannot_say_freeform_while_playon)");
    EXPECT_EQ(say->tries, 1);
    EXPECT_EQ(s.coach.lastAnswer(CoachCommand::CHANGE_PLAYER_TYPE)->outcome,
              RequestAnswer::CONFIRMED);
    EXPECT_EQ(s.coach.lastAnswer(CoachCommand::LOOK), nullptr);
}

// A view well into play on at `cycle`, for the free-form windows.
std::string viewAt(long cycle) {
    return "(see_global " + std::to_string(cycle) + " ((b) 0 0 0 0))";
}

TEST_F(RequestAnswersTest, WhatTheServerWouldRefuseIsRefusedBeforeItIsSent) {
    struct Case {
        const char* name;
        Texts server_says;
        std::function<bool(CoachAgent&, Refusal*)> request;
        Refusal why;
        Texts sent;
    };
    const auto change = [](CoachAgent& c, Refusal* w) { return c.doChangePlayerType(3, 5, w); };
    const auto say = [](CoachAgent& c, Refusal* w) { return c.sayFreeform("abc", w); };
    const std::string halves =
        "(server_param (half_time 300)(nr_normal_halfs 2)(extra_half_time 100)(nr_extra_halfs 0)"
        "(simulator_step 100))";
    const std::string fast_halves =
        "(server_param (half_time 300)(nr_normal_halfs 2)(extra_half_time 100)(nr_extra_halfs 1)"
        "(simulator_step 50))";
    const Case cases[] = {
        {"a change during play on", {"(hear 40 referee play_on)"}, change, Refusal::PLAY_ON, {}},
        {"a change at a kick-in",
         {"(hear 40 referee kick_in_l)"},
         change,
         Refusal::NONE,
         {"(change_player_type 3 5)"}},
        {"a change in the last cycle of the halves",
         {halves, "(hear 5999 referee kick_in_l)"},
         change,
         Refusal::NONE,
         {"(change_player_type 3 5)"}},
        {"a change once the halves are over",
         {halves, "(hear 6000 referee kick_in_l)"},
         change,
         Refusal::PENALTY_SHOOTOUTS,
         {}},
        // 20 cycles a second: two halves of 6000 cycles and one extra of 2000.
        {"the halves counted in the server's cycles",
         {fast_halves, "(hear 13999 referee kick_in_l)"},
         change,
         Refusal::NONE,
         {"(change_player_type 3 5)"}},
        {"and their end",
         {fast_halves, "(hear 14000 referee kick_in_l)"},
         change,
         Refusal::PENALTY_SHOOTOUTS,
         {}},
        {"halves that never end",
         {"(server_param (half_time -1))", "(hear 99999 referee kick_in_l)"},
         change,
         Refusal::NONE,
         {"(change_player_type 3 5)"}},
        {"the whole team during play on",
         {"(hear 40 referee play_on)"},
         [](CoachAgent& c, Refusal* w) {
             return c.doChangePlayerTypes({{2, 3}, {4, 1}}, w);
         },
         Refusal::PLAY_ON,
         {}},
        {"the whole team at a kick-in, one change each",
         {"(hear 40 referee kick_in_l)"},
         [](CoachAgent& c, Refusal* w) {
             return c.doChangePlayerTypes({{2, 3}, {4, 1}}, w);
         },
         Refusal::NONE,
         {"(change_player_type 2 3)", "(change_player_type 4 1)"}},
        {"a free-form message early in play",
         {"(hear 40 referee play_on)", viewAt(640)},
         say,
         Refusal::FREEFORM_NOT_ALLOWED,
         {}},
        {"a free-form message in the window",
         {"(hear 40 referee play_on)", viewAt(641)},
         say,
         Refusal::NONE,
         {"(say (freeform \"abc\"))"}},
        {"a free-form message after the window",
         {"(hear 40 referee play_on)", viewAt(660)},
         say,
         Refusal::FREEFORM_NOT_ALLOWED,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DefaultParameters defaults;
        test::setPlayerTypes(18);
        test::OutputCapture capture;
        Session s;
        s.fromConnection({"(init l ok)", "(ok eye on)"});
        s.fromConnection(c.server_says);
        s.toConnection();
        Refusal why = c.why == Refusal::NONE ? Refusal::SEND_FAILED : Refusal::NONE;
        EXPECT_EQ(c.request(s.coach, &why), c.why == Refusal::NONE);
        EXPECT_STREQ(toString(why), toString(c.why));
        EXPECT_EQ(s.toConnection(), c.sent);
        std::cout.flush();  // the echo of the eye's confirmation, into the capture
    }
}

// Before the server's reply the coach reads only the reply and the refusals of the init; what
// anybody else sends, from another port of the server's address or from another address, is
// dropped, and the coach joins when the server answers. What the server's connection sent before
// a reply that was lost is read once that connection is known.
TEST(HandshakeStrangersTest, BeforeTheReplyOnlyTheServerIsHeard) {
    enum Who { INIT_PORT, CONNECTION, SERVER_HOST, OTHER_LOOPBACK };
    struct Said {
        Who who;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Said> before;  // each in a wake-up of its own
        std::string reply;         // from the connection
        Side side;
        int say_coach_cnt_max;  // what the parameters say after it all
        std::string err;        // "{port}" is the stranger's port
    };
    const std::string dropped_hear =
        "TALVEN_base coach: ***WARNING*** dropped a message that came before the server's init "
        "reply: [(hear 0 referee time_over)]; further ones are counted.\n";
    const Case cases[] = {
        {"the end of the match from another port of the server's address",
         {{SERVER_HOST, "(hear 0 referee time_over)"}},
         "(init r ok)",
         RIGHT,
         128,
         dropped_hear},
        {"an init reply from another loopback address",
         {{OTHER_LOOPBACK, "(init r ok)"}, {OTHER_LOOPBACK, "(hear 0 referee time_over)"}},
         "(init l ok)",
         LEFT,
         128,
         "***WARNING*** dropped a datagram from 127.0.0.2:{port}, which is not the server's "
         "address; further ones are counted.\n"},
        {"a refusal of the init from another port of the server's address",
         {{SERVER_HOST, "(error already_have_coach)"}},
         "(init l ok)",
         LEFT,
         128,
         "TALVEN_base coach: ***WARNING*** dropped a message that came before the server's init "
         "reply: [(error already_have_coach)]; further ones are counted.\n"},
        {"parameters from another port of the server's address",
         {{SERVER_HOST, "(server_param (say_coach_cnt_max 7))"}},
         "(init l ok)",
         LEFT,
         128,
         "TALVEN_base coach: ***WARNING*** dropped a message that came before the server's init "
         "reply: [(server_param (say_coach_cnt_max 7))]; further ones are counted.\n"},
        {"the connection's parameters before a reply that was lost",
         {{CONNECTION, "(server_param (say_coach_cnt_max 7))"}},
         "(error only_init_allowed_on_init_port)",
         NEUTRAL,
         7,
         "TALVEN_base coach: [-1, 0] recv (error only_init_allowed_on_init_port)\n"},
        {"the init port's refusal while the team is not there",
         {{INIT_PORT, "(error no_such_team)"}},
         "(init l ok)",
         LEFT,
         128,
         "TALVEN_base coach: [-1, 0] recv (error no_such_team)\n"
         "TALVEN_base coach: waiting for team TALVEN_base to join the server: sending the init "
         "again each second for up to 5 seconds\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DefaultParameters defaults;
        test::OutputCapture capture;
        Session s;
        test::UdpPeer server_host;
        test::UdpPeer other_loopback("127.0.0.2");
        for (const Said& said : c.before) {
            test::UdpPeer& from = said.who == INIT_PORT     ? s.init_port
                                  : said.who == CONNECTION  ? s.connection
                                  : said.who == SERVER_HOST ? server_host
                                                            : other_loopback;
            s.wake(from, {said.text});
            EXPECT_TRUE(s.client.isServerAlive());
        }
        s.fromConnection({c.reply});
        EXPECT_TRUE(s.client.isServerAlive());
        EXPECT_EQ(s.coach.world().our_side(), c.side);
        EXPECT_EQ(s.coach.world().freeform_allowed(), c.say_coach_cnt_max);
        // Pinned to the connection: the eye (or the team names, without the reply) goes there.
        EXPECT_FALSE(s.toConnection().empty());
        std::string err = c.err;
        const auto at = err.find("{port}");
        if (at != std::string::npos) err.replace(at, 6, std::to_string(other_loopback.port()));
        EXPECT_EQ(capture.stderrText(), err);
    }
}

TEST(HandshakeStrangersTest, WhatWasDroppedBeforeTheReplyIsCountedAtTheEnd) {
    test::DefaultParameters defaults;
    test::OutputCapture capture;
    Session s;
    test::UdpPeer stranger;
    s.wake(stranger, {"(hear 0 referee time_over)", "(see_global 0 ((b) 0 0 0 0))"});
    s.wake(stranger, {"(error no_such_team)"});
    s.fromConnection({"(init l ok)"});
    capture.clear();
    s.coach.finishSession();
    EXPECT_EQ(capture.stderrText(),
              "TALVEN_base coach: ***WARNING*** messages dropped because they came before the "
              "server's init reply: 3\n");
}

}  // namespace
}  // namespace zelk
