/*
 * Drives a CoachAgent against loopback UDP peers that stand in for the server, then checks the
 * results. Each test configures the agent with a peer's address, lets it send its init, feeds it
 * server datagrams, and checks what it sends back, what it writes to standard output and error,
 * and what its world model holds. CoachAgentTest owns one peer, one BasicClient and one
 * RecordingCoach. Its helpers must run as connect, then handshake, then deliver, because deliver
 * needs a started session. The handshake namespace replays step tables against two peers to check
 * which requests go again after silence. TeamGraphicSendTest adds a small tile loaded before each
 * test.
 */
#include "zelk/coach_agent/coach_agent.h"

#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/udp_peer.h"
#include "support/wire.h"
#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/team_graphic.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/param/param_map.h"
#include "zelk/util/report.h"

namespace zelk {
namespace {

using test::setPlayerTypes;
using test::setServerParam;
using test::wire;

// Records the time of every decision. Its steady time stands still unless a test moves it,
// so that no request goes again by itself.
class RecordingCoach : public CoachAgent {
  public:
    // Records the match time of each decision together with how many opponent type events were
    // pending at that moment. Tests can then check how many decisions a wake-up caused, at which
    // time, and what the strategy could read.
    void decideAction() override {
        decisions.push_back(currentTime());
        events_at_decisions.push_back(world().opponentTypeEvents().size());
    }
    // The text names the event's kind and uniform number and the count of decisions made so far,
    // so the order of hook calls and decisions can be read back. For example, "2:7 before decision
    // 1" means the event came after the first decision and before the second.
    void onOpponentTypeEvent(const OpponentTypeEvent& e) override {
        hooked.push_back(std::to_string(e.kind) + ":" + std::to_string(e.unum) + " before decision " +
                         std::to_string(decisions.size()));
    }
    // One entry per decideAction call, in call order.
    std::vector<MatchTime> decisions;
    // Index i holds what decision i saw in opponentTypeEvents();
    // OpponentTypeEventsReachTheHookAndTheNextDecision expects {2, 1}.
    std::vector<std::size_t> events_at_decisions;  // what each decision could read
    // One formatted line per onOpponentTypeEvent call, in arrival order.
    std::vector<std::string> hooked;
    // Value-initialised to the clock's epoch and changed only by tests, Session::run among them.
    // Any resend that depends on elapsed steady time therefore happens only when a test moves it.
    std::chrono::steady_clock::time_point clock{};

  protected:
    // Hands the agent the test-controlled clock in place of the real steady clock.
    std::chrono::steady_clock::time_point steadyTime() const override { return clock; }
};

// A global view at the given cycle with both goals, the ball and one goalie per team, named Alpha
// and Beta. ViewAndRefereeInOneWakeUpMakeOneDecision expects Alpha as the left team and two
// players after one such view.
std::string view(long cycle) {
    return "(see_global " + std::to_string(cycle) +
           " ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1.5 -2 0.3 0)"
           " ((p \"Alpha\" 1 goalie) -50 0 0 0 0 0)"
           " ((p \"Beta\" 1 goalie) 50 0 0 0 180 0))";
}

// The coach, its client and a loopback server: each test connects, lets the
// peer answer the handshake and then drives the agent as the loop would.
class CoachAgentTest : public test::DefaultParametersTest {
  protected:
    // Configures with the peer's address plus args and starts the session;
    // checks the init datagram byte for byte.
    void connect(const std::vector<std::string>& args = {},
                 const std::string& init = "(init TALVEN_base (version 9.4))") {
        // The peer's address comes first and the caller's arguments follow it.
        std::vector<std::string> all{"--host", "127.0.0.1", "--port", std::to_string(peer.port())};
        all.insert(all.end(), args.begin(), args.end());
        // argv[0] is the program name; the c_str pointers stay valid because `all` outlives the
        // init call below.
        std::vector<const char*> argv{"sample_coach"};
        for (const auto& a : all) {
            argv.push_back(a.c_str());
        }
        // A failed ASSERT here only returns from this helper, so the calling test goes on; the
        // later expectations then fail as well.
        ASSERT_TRUE(coach.init(&client, static_cast<int>(argv.size()), argv.data()));
        ASSERT_TRUE(coach.startSession());
        ASSERT_TRUE(client.isServerAlive());
        // The first datagram the peer gets must be exactly the expected init text in its wire
        // form.
        ASSERT_EQ(wire(init), peer.receiveOne());
    }

    // connect, then the init reply; the eye datagram (if any) is checked by the caller.
    void handshake(const std::vector<std::string>& args = {}, char side = 'l') {
        // Only the init reply is delivered here; the eye request it triggers stays queued for the
        // caller's sent().
        connect(args);
        // The side letter goes straight into the reply, so 'r' yields "(init r ok)".
        deliver({std::string("(init ") + side + " ok)"});
    }

    // One wake-up: the peer sends every text, then the agent drains them.
    void deliver(const std::vector<std::string>& texts) {
        // Every text is queued before the single handleMessage call, so they all arrive in one
        // wake-up. Tests that count decisions per wake-up rely on this.
        for (const auto& t : texts) {
            peer.send(t);
        }
        settle();
        // One drain of the socket, as one iteration of the agent's loop would do.
        coach.handleMessage();
    }

    // Loopback datagrams are queued when sendto returns; the pause only
    // guards against a busy machine.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

    // The real parameter and player type messages of a recent server, as
    // they follow the handshake.
    void sendParameters() {
        // The recorded server and player parameter messages are sent first, then the player types.
        std::vector<std::string> msgs{test::readDataFile("server_param_v19.txt"),
                                      test::readDataFile("player_param_v19.txt")};
        // The player types file holds one message per line;
        // ChangeToATypeTheServerDescribedGoesOutWithoutTheCount expects 18 lines.
        std::istringstream types(test::readDataFile("player_types_v19.txt"));
        for (std::string line; std::getline(types, line);) {
            msgs.push_back(line);
        }
        // Any stderr output means a recorded message was not understood, so the capture must stay
        // empty.
        test::OutputCapture capture(test::Captured::STDERR);
        for (const auto& m : msgs) {
            deliver({m});
        }
        EXPECT_EQ(capture.stderrText(), "");
    }

    // Collects every datagram that reaches the peer within wait_msec. Tests also call it only to
    // drain what is queued, so later checks see only new sends.
    std::vector<std::string> sent(int wait_msec = 30) { return peer.receiveAll(wait_msec); }

    // Answers from a port of its own, as the real server does.
    test::UdpPeer peer{test::UdpPeer::AnswerFrom::OTHER_PORT};
    // Handed to the coach by pointer in init, so it must outlive every call on the coach.
    BasicClient client;
    RecordingCoach coach;
};

// The reply puts the coach on the right and creates the audio sensor. With default options the eye
// request is the only datagram sent.
TEST_F(CoachAgentTest, InitReplyForTheRightSideAsksForTheViewAndCreatesTheAudioSensor) {
    handshake({}, 'r');
    EXPECT_EQ(RIGHT, coach.world().our_side());
    EXPECT_TRUE(coach.audioSensor() != nullptr);
    // No compression command with the default compression -1.
    EXPECT_EQ(std::vector<std::string>{wire("(eye on)")}, sent());
    EXPECT_TRUE(client.isServerAlive());
}

// With --use_coach_name on and -v 13, the init gains a coach name and the version becomes 13;
// connect checks the datagram byte for byte.
TEST_F(CoachAgentTest, InitCarriesTheCoachNameOnlyWhenAskedFor) {
    connect({"--use_coach_name", "on", "-v", "13"}, "(init TALVEN_base Coach_base (version 13))");
}

// With both options off the side is still taken from the reply, but nothing is sent and no audio
// sensor exists.
TEST_F(CoachAgentTest, HandshakeHonoursEyeAndHearSayOptions) {
    handshake({"--use_eye", "off", "--hear_say", "off"});
    EXPECT_EQ(LEFT, coach.world().our_side());
    EXPECT_TRUE(coach.audioSensor() == nullptr);
    EXPECT_TRUE(sent().empty());
}

// The end of every line that sends the user to the online coach port.
const std::string ONLINE_PORT_HINT =
    "; a coach connects to the server's online coach port, olcoach_port (6002 unless the server "
    "was started with another); give it with --port\n";

// Replies no online coach port gives end the start at once, each with the line that says
// which port it was; a player the server put on the field for the coach is taken off.
TEST_F(CoachAgentTest, BadInitRepliesEndTheSession) {
    // One reply the online coach port never gives, the exact stderr it must produce, and what the
    // coach sends afterwards.
    struct Case {
        const char* reply;
        std::string err;  // {WHERE} stands for 127.0.0.1:<the peer's port>
        std::vector<std::string> then_sent;
    };
    // Shared start of the final error line in every case.
    const std::string joined_not = "TALVEN_base coach: ***ERROR*** did not join a match: ";
    // The first and third replies also produce the generic unexpected-init line before the final
    // explanation. Only the player-port reply produces a bye, which takes the field player off
    // again.
    const Case cases[] = {
        {"(init x ok)",
         "TALVEN_base coach: [-1, 0] received unexpected init message. (init x ok)\n" + joined_not +
             "{WHERE} answered the init with (init x ok), which is no online coach's "
             "reply" +
             ONLINE_PORT_HINT,
         {}},
        {"(init ",
         joined_not + "{WHERE} answered the init with (init , which is no online coach's reply" +
             ONLINE_PORT_HINT,
         {}},
        {"(init ok)",
         "TALVEN_base coach: [-1, 0] received unexpected init message. (init ok)\n" + joined_not +
             "{WHERE} is the server's trainer port, coach_port (it answered as to the trainer: "
             "(init ok))" +
             ONLINE_PORT_HINT,
         {}},
        {"(init l 1 before_kick_off)",
         joined_not +
             "{WHERE} is the server's players' port (it answered as to a player: (init l "
             "1 before_kick_off))" +
             ONLINE_PORT_HINT,
         {wire("(bye)")}},
    };
    // Each case gets a new peer, client and coach, so the session one case ends cannot affect the
    // next.
    for (const auto& c : cases) {
        test::UdpPeer server{test::UdpPeer::AnswerFrom::OTHER_PORT};
        BasicClient cl;
        RecordingCoach co;
        const std::string port = std::to_string(server.port());
        const char* argv[] = {"sample_coach", "--host", "127.0.0.1", "--port", port.c_str()};
        // argc is 5, the element count of argv above.
        ASSERT_TRUE(co.init(&cl, 5, argv));
        ASSERT_TRUE(co.startSession());
        // Discards the init so that receiveAll below sees only what follows the bad reply.
        server.receiveOne();
        server.send(c.reply);
        // A follow-up datagram in the same wake-up. No expected stderr text mentions it, so the
        // agent must stop reading once the reply has ended the session.
        server.send("(sense_body 0 (view_mode high normal))");  // what a player hears next
        settle();
        test::OutputCapture capture(test::Captured::STDERR);
        co.handleMessage();
        std::string err = c.err;
        // Every case holds {WHERE}, 7 characters, which is replaced with the peer's address. If
        // the placeholder were missing, find would return npos and replace would throw.
        err.replace(err.find("{WHERE}"), 7, "127.0.0.1:" + port);
        EXPECT_EQ(err, capture.stderrText()) << "reply: " << c.reply;
        EXPECT_FALSE(cl.isServerAlive()) << "reply: " << c.reply;
        EXPECT_TRUE(co.neverTookPart()) << "reply: " << c.reply;
        EXPECT_EQ(NEUTRAL, co.world().our_side());
        // Empty for every case except the player-port reply, which expects one bye.
        EXPECT_EQ(c.then_sent, server.receiveAll(30)) << "reply: " << c.reply;
    }
}

// The compression request follows the eye request. Only the confirmation switches the client to
// level 6.
TEST_F(CoachAgentTest, CompressionIsRequestedAndSwitchedOnWhenConfirmed) {
    handshake({"--compression", "6"});
    EXPECT_EQ((std::vector<std::string>{wire("(eye on)"), wire("(compression 6)")}), sent());

    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    deliver({"(ok compression 6)"});
    EXPECT_EQ("TALVEN_base coach: [-1, 0] set compression level 6\n", stdout_capture.stdoutText());
    // After the confirmation, a check_ball goes out compressed: it differs from the plain wire
    // form yet inflates back to it.
    EXPECT_EQ(6, client.compressionLevel());

    EXPECT_TRUE(coach.doCheckBall());
    const std::vector<std::string> out = sent();
    ASSERT_EQ(1u, out.size());
    EXPECT_NE(wire("(check_ball)"), out[0]);
    EXPECT_EQ(wire("(check_ball)"), test::inflateBytes(out[0]));

    // A deflated view is read and leads to one decision. Its time is (0, 1) because cycle 0
    // repeats the initial cycle 0 and counts one stopped step.
    peer.sendRaw(test::deflateMessage(view(0)));
    settle();
    coach.handleMessage();
    EXPECT_EQ(std::vector<MatchTime>{MatchTime(0, 1)}, coach.decisions);
}

// Compression switches on only as the coach asked: on by an unasked confirmation, the coach
// could read nothing the server sends.
TEST_F(CoachAgentTest, CompressionReplyTheCoachDidNotAskForChangesNothing) {
    // Printed for a confirmation the coach has no open request for.
    const std::string ignored =
        "TALVEN_base coach: [-1, 0] ***WARNING*** ignored a reply the coach did not ask for: ";
    // Options, the confirmations the server sends in order, the level expected after them, and the
    // exact stdout and stderr.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> replies;
        int level;
        std::string out;
        std::string err;
    };
    // The cases are: no request, so 9 is ignored and the level stays 0; a request for 6 where 9 is
    // ignored and 6 is applied; and a request for 6 confirmed twice, where the second, now
    // unasked, is ignored.
    const Case cases[] = {
        {{}, {"(ok compression 9)"}, 0, "", ignored + "(ok compression 9)\n"},
        {{"--compression", "6"},
         {"(ok compression 9)", "(ok compression 6)"},
         6,
         "TALVEN_base coach: [-1, 0] set compression level 6\n",
         ignored + "(ok compression 9)\n"},
        {{"--compression", "6"},
         {"(ok compression 6)", "(ok compression 6)"},
         6,
         "TALVEN_base coach: [-1, 0] set compression level 6\n",
         ignored + "(ok compression 6)\n"},
    };
    for (const Case& c : cases) {
        // Labels failures by case: the first reply, or "nothing asked" when no options are given.
        SCOPED_TRACE(c.args.empty() ? "nothing asked" : c.replies[0] + " first");
        test::UdpPeer server{test::UdpPeer::AnswerFrom::OTHER_PORT};
        BasicClient cl;
        RecordingCoach co;
        std::vector<std::string> all{"--host", "127.0.0.1", "--port",
                                     std::to_string(server.port())};
        all.insert(all.end(), c.args.begin(), c.args.end());
        std::vector<const char*> argv{"sample_coach"};
        for (const auto& a : all) {
            argv.push_back(a.c_str());
        }
        ASSERT_TRUE(co.init(&cl, static_cast<int>(argv.size()), argv.data()));
        ASSERT_TRUE(co.startSession());
        // Discards the init datagram.
        server.receiveOne();
        // The server compresses from its confirmation on, as the coach does.
        auto serverSends = [&](const std::string& text) {
            server.sendRaw(cl.compressionLevel() > 0 ? test::deflateMessage(text) : wire(text));
            settle();
            co.handleMessage();
        };
        serverSends("(init l ok)");
        // Captures both streams, since both are compared below; the init reply's output is left
        // out by starting here.
        test::OutputCapture capture;
        for (const auto& reply : c.replies) {
            serverSends(reply);
        }
        EXPECT_EQ(c.out, capture.stdoutText());
        EXPECT_EQ(c.err, capture.stderrText());
        EXPECT_EQ(c.level, cl.compressionLevel());
        // A view after the replies must still be readable and lead to exactly one decision. An
        // unasked switch of compression would make it unreadable.
        serverSends(view(0));
        EXPECT_EQ(std::vector<MatchTime>{MatchTime(0, 1)}, co.decisions) << "the view was read";
    }
}

// A view and a referee message in one wake-up give a single decision at the view's time, and the
// world takes the view's team names and players.
TEST_F(CoachAgentTest, ViewAndRefereeInOneWakeUpMakeOneDecision) {
    handshake();
    sent();
    deliver({view(0), "(hear 0 referee before_kick_off)"});
    EXPECT_EQ(MatchTime(0, 1), coach.currentTime());
    EXPECT_EQ(std::vector<MatchTime>{MatchTime(0, 1)}, coach.decisions);
    EXPECT_EQ(MatchTime(0, 1), coach.world().time());
    EXPECT_EQ("Alpha", coach.world().left_team_name());
    EXPECT_EQ(2u, coach.world().players().size());
}

// Cycle 0 repeated five times counts stopped steps 1 to 5, one decision per wake-up.
TEST_F(CoachAgentTest, StoppedViewsCountUpAndEachLeadsToOneDecision) {
    handshake();
    for (int i = 0; i < 5; ++i) {
        deliver({view(0)});
    }
    const std::vector<MatchTime> expected{MatchTime(0, 1), MatchTime(0, 2), MatchTime(0, 3),
                                          MatchTime(0, 4), MatchTime(0, 5)};
    EXPECT_EQ(expected, coach.decisions);
}

// A recent server stops its clock for a charge foul: the views repeat the cycle, and the coach
// counts them as stopped time instead of reporting missed cycles.
TEST_F(CoachAgentTest, ChargeFoulOfARecentServerStopsTheClock) {
    // Play_on first, so that the view at 120 is normal time (120, 0).
    handshake();
    deliver({"(hear 0 referee play_on)"});
    deliver({view(120)});
    test::OutputCapture capture(test::Captured::STDERR);
    // The foul and the repeated view arrive together; this view and the next two count stopped
    // steps 1, 2 and 3 with no stderr output.
    deliver({"(hear 120 referee foul_charge_l)", view(120)});
    deliver({view(120)});
    deliver({view(120)});
    EXPECT_EQ("", capture.stderrText());
    EXPECT_EQ(MatchTime(120, 3), coach.currentTime());
    EXPECT_EQ(MatchTime(120, 3), coach.world().time());
}

// From the initial cycle 0, the first view at 3000 is (3000, 0) and the repeat is (3000, 1).
TEST_F(CoachAgentTest, CycleJumpWhileTheClockStandsStillIsReported) {
    handshake();
    test::OutputCapture capture(test::Captured::STDERR);
    deliver({view(3000)});
    deliver({view(3000)});
    ASSERT_EQ(MatchTime(3000, 1), coach.currentTime());

    capture.clear();
    // A message at 3002 while stopped skips cycle 3001. The jump is reported and the time becomes
    // (3002, 0).
    deliver({"(hear 3002 (p \"Beta\" 3) \"hello\")"});
    const std::string err = capture.stderrText();
    EXPECT_EQ(
        "coach: server cycle stopped mode: previous server time is incorrect?? [3000, 1] -> 3002\n",
        err);
    EXPECT_EQ(MatchTime(3002, 0), coach.currentTime());

    // The next cycle is no jump.
    capture.clear();
    // From 3002, cycle 3003 is the very next one, so nothing is reported.
    deliver({"(hear 3003 (p \"Beta\" 3) \"hello\")"});
    EXPECT_EQ("", capture.stderrText());
}

// After one repeated view at cycle 0, hear messages of the same cycle keep the stopped count at 1
// rather than raising it.
TEST_F(CoachAgentTest, HearWithTheSameCycleLeavesTheStoppedCountAlone) {
    handshake();
    deliver({view(0)});
    deliver({"(hear 0 (p \"Alpha\" 2) \"x\")", "(hear 0 referee drop_ball)"});
    EXPECT_EQ(MatchTime(0, 1), coach.currentTime());
}

// The fixture's recorded parameters say synch_mode, so it is set back to false here to get the
// asynchronous path.
TEST_F(CoachAgentTest, SeveralCyclesInOneWakeUpWriteTheMissedActionWarning) {
    handshake();
    sendParameters();
    setServerParam("synch_mode", "false");  // the recorded server ran synchronously
    test::OutputCapture capture(test::Captured::STDERR);
    // Play_on at 10 sets normal time (10, 0) before any view.
    deliver({"(hear 10 referee play_on)"});
    ASSERT_EQ(MatchTime(10, 0), coach.currentTime());
    capture.clear();
    deliver({view(10)});

    capture.clear();
    // Two cycles in one wake-up produce the warning with the count and both times, and one
    // decision at the last time, 12. The earlier view at 10 made the first decision.
    deliver({view(11), view(12)});
    const std::string err = capture.stderrText();
    EXPECT_EQ(
        "TALVEN_base coach: parser used several steps -- missed an action!  received2 messages"
        "     start time=[10, 0] end time=[12, 0]\n",
        err);
    EXPECT_EQ((std::vector<MatchTime>{MatchTime(10, 0), MatchTime(12, 0)}), coach.decisions);

    capture.clear();
    // A single new cycle per wake-up gives no warning.
    deliver({view(13)});
    EXPECT_EQ("", capture.stderrText());
}

// In synch mode views only update the world; decisions and done answers come from think.
TEST_F(CoachAgentTest, ThinkIsAnsweredWithDoneAndDecidesOncePerTime) {
    setServerParam("synch_mode", "true");
    handshake();
    sent();

    deliver({view(0), view(0)});
    EXPECT_TRUE(coach.decisions.empty()) << "synch mode acts only on think";
    EXPECT_TRUE(sent().empty());

    // The decision takes the latest time, (0, 2), after two repeated views, and done is sent back.
    deliver({"(think)"});
    EXPECT_EQ(std::vector<MatchTime>{MatchTime(0, 2)}, coach.decisions);
    EXPECT_EQ(std::vector<std::string>{wire("(done)")}, sent());

    // A think with no new time is still answered with done but makes no decision.
    deliver({"(think)"});
    EXPECT_EQ(1u, coach.decisions.size());
    EXPECT_EQ(std::vector<std::string>{wire("(done)")}, sent());

    // A new view, now (0, 3), followed by think gives the second decision.
    deliver({view(0), "(think)"});
    EXPECT_EQ(2u, coach.decisions.size());
    EXPECT_EQ(MatchTime(0, 3), coach.decisions.back());
    EXPECT_EQ(std::vector<std::string>{wire("(done)")}, sent());
}

TEST_F(CoachAgentTest, TimeOverSaysByeOnceAndEndsTheLoop) {
    handshake();
    sent();
    test::OutputCapture capture(test::Captured::STDERR);
    // time_over ends the game, marks the server dead and sends one bye.
    deliver({"(hear 100 referee time_over)"});
    EXPECT_TRUE(coach.playMode().isGameOver());
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(std::vector<std::string>{wire("(bye)")}, sent());

    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // finishSession after that only prints; the server is no longer alive, so no second bye goes
    // out.
    coach.finishSession();
    EXPECT_EQ("TALVEN_base coach: finished.\n", stdout_capture.stdoutText());
    EXPECT_TRUE(sent().empty());
}

// The real server in synchronous mode ends a match with time_up, time_over and a last
// "(think)" in one wake-up: one farewell, and nothing after it.
TEST_F(CoachAgentTest, NothingIsSentAfterTheFarewell) {
    handshake({}, 'l');
    sendParameters();
    sent();
    const std::size_t decisions_before = coach.decisions.size();
    test::OutputCapture capture(test::Captured::STDERR);
    // A view, time_up, time_over and think in one wake-up produce one bye. The think after
    // time_over makes no decision and sends no done.
    deliver(
        {view(3000), "(hear 3000 referee time_up)", "(hear 3000 referee time_over)", "(think)"});
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(std::vector<std::string>{wire("(bye)")}, sent());
    EXPECT_EQ(decisions_before, coach.decisions.size());
}

TEST_F(CoachAgentTest, FinishSessionSaysByeWhileTheServerIsAlive) {
    handshake();
    sent();
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // With the server still alive, finishSession prints, says bye and clears the alive flag.
    coach.finishSession();
    EXPECT_EQ("TALVEN_base coach: finished.\n", stdout_capture.stdoutText());
    EXPECT_EQ(std::vector<std::string>{wire("(bye)")}, sent());
    EXPECT_FALSE(client.isServerAlive());
}

TEST_F(CoachAgentTest, SilenceWithTheEyeOnEndsAfterTheWaitLimit) {
    handshake();
    sent();
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // The arguments are a time-out count and the milliseconds waited. With the eye on, 5000 ms is
    // still within the limit and 5050 exceeds it.
    coach.handleTimeout(100, 5000);
    EXPECT_TRUE(client.isServerAlive());
    coach.handleTimeout(101, 5050);
    EXPECT_EQ(
        "TALVEN_base coach: waited 5 seconds. server down??\n"
        "TALVEN_base coach: the server at 127.0.0.1:" +
            std::to_string(peer.port()) + " sent nothing for 5 seconds; the session ends\n",
        stdout_capture.stdoutText());
    // The init was answered, so the coach counts as having joined even though the session ends.
    EXPECT_FALSE(coach.neverTookPart()) << "it joined";
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_TRUE(sent().empty()) << "no bye after silence";
}

TEST_F(CoachAgentTest, SilenceWithTheEyeOffProbesWithCheckBallFirst) {
    handshake({"--use_eye", "off"});
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    int count = 0;
    // 200 time-outs, one every 50 ms up to 10000 ms, stay within the eye-off limit and produce 100
    // check_ball probes.
    for (int waited = 50; waited <= 10000; waited += 50) {
        coach.handleTimeout(++count, waited);
    }
    EXPECT_EQ("", stdout_capture.stdoutText());
    EXPECT_TRUE(client.isServerAlive());
    const std::vector<std::string> probes = sent(100);
    EXPECT_EQ(std::vector<std::string>(100, wire("(check_ball)")), probes);

    stdout_capture.clear();
    // 10050 ms passes the eye-off limit of 10 seconds and ends the session with the two stdout
    // lines.
    coach.handleTimeout(++count, 10050);
    EXPECT_EQ(
        "TALVEN_base coach: waited 10 seconds. server down??\n"
        "TALVEN_base coach: the server at 127.0.0.1:" +
            std::to_string(peer.port()) + " sent nothing for 10 seconds; the session ends\n",
        stdout_capture.stdoutText());
    EXPECT_FALSE(client.isServerAlive());
}

// Without init the coach has no client: both handlers print a line and return, and startSession
// fails.
TEST_F(CoachAgentTest, HandlersWithoutAClientReportAndDoNothing) {
    test::OutputCapture capture(test::Captured::STDERR);
    coach.handleMessage();
    coach.handleTimeout(1, 100000);
    EXPECT_EQ(
        "CoachAgent::handleMessage(). Client is not registered.\n"
        "CoachAgent::handleTimeout(). Client is not registered.\n",
        capture.stderrText());
    EXPECT_FALSE(coach.startSession());
}

// An empty host is refused inside startSession with two error lines, before any connection is
// tried.
TEST_F(CoachAgentTest, EmptyHostStopsBeforeConnecting) {
    const char* argv[] = {"sample_coach", "--host", ""};
    ASSERT_TRUE(coach.init(&client, 3, argv));
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_FALSE(coach.startSession());
    EXPECT_EQ(
        "TALVEN_base coach: ***ERROR*** coach: server host name is empty\n"
        "TALVEN_base coach: ***ERROR*** did not join a match: the host name is empty; give "
        "the server's host with --host (localhost by default)\n",
        capture.stderrText());
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_TRUE(coach.neverTookPart());
}

TEST_F(CoachAgentTest, PlayerTypeChangeNoticesAndConfirmations) {
    handshake();
    // The one-argument form announces a change to opponent player 4 with the type unknown. The ok
    // form confirms our player 3 as type 5. The two-argument notice changes our player 7 to type
    // 2.
    deliver({"(change_player_type 4)", "(ok change_player_type 3 5)", "(change_player_type 7 2)"});
    // The coach starts on the left here, so opponents are RIGHT; an unknown type reads as -1.
    EXPECT_EQ(-1, coach.world().playerTypeOf(RIGHT, 4));
    EXPECT_EQ(5, coach.world().playerTypeOf(LEFT, 3));
    EXPECT_EQ(2, coach.world().playerTypeOf(LEFT, 7)) << "the server changed our player 7";
    // The change to our player 7 leaves the opponent's player 7 at type 0.
    EXPECT_EQ(0, coach.world().playerTypeOf(RIGHT, 7));

    test::OutputCapture capture(test::Captured::STDERR);
    // A non-number and a missing type are both parse errors.
    coach.parseMessage("(change_player_type x)");
    coach.parseMessage("(ok change_player_type 3)");
    EXPECT_EQ(
        " ***ERROR*** parse error. (change_player_type x)\n"
        " ***ERROR*** parse error. (ok change_player_type 3)\n",
        capture.stderrText());
}

// A type no player of the server can have is not stored: the first is told, the rest not.
TEST_F(CoachAgentTest, ImpossibleOwnTypesAreToldOnceAndNotStored) {
    // With 18 types, only 0 to 17 are valid.
    setPlayerTypes(18);
    handshake();
    test::OutputCapture capture(test::Captured::STDERR);
    // 10000, -3 and 18 are all out of range but only the first is reported. The valid 17 is stored
    // and the others leave type 0.
    deliver({"(change_player_type 3 10000)", "(ok change_player_type 4 -3)",
             "(change_player_type 5 18)", "(ok change_player_type 6 17)"});
    EXPECT_EQ(capture.stderrText(),
              "TALVEN_base coach: [-1, 0] ***WARNING*** ignored a type no player of this server "
              "can have: (change_player_type 3 10000) (types 0 to 17)\n");
    EXPECT_EQ(coach.world().playerTypeOf(LEFT, 3), 0);
    EXPECT_EQ(coach.world().playerTypeOf(LEFT, 4), 0);
    EXPECT_EQ(coach.world().playerTypeOf(LEFT, 5), 0);
    EXPECT_EQ(coach.world().playerTypeOf(LEFT, 6), 17);
}

// The same reply twice is a duplicate; one that says otherwise is told once, and changes
// nothing.
TEST_F(CoachAgentTest, ASecondInitReplyThatSaysOtherwiseIsToldOnce) {
    handshake();
    sent();
    test::OutputCapture capture(test::Captured::STDERR);
    // An identical second reply counts as a duplicate and is silently ignored.
    deliver({"(init l ok)"});
    EXPECT_EQ(capture.stderrText(), "");
    // A reply naming the other side is warned about once. The malformed one after it adds no line,
    // and the side stays left.
    deliver({"(init r ok)", "(init x ok)"});
    EXPECT_EQ(capture.stderrText(),
              "TALVEN_base coach: [-1, 0] ***WARNING*** ignored a second init reply: (init r ok) "
              "(the side stays LEFT)\n");
    EXPECT_EQ(coach.world().our_side(), LEFT);
    EXPECT_TRUE(client.isServerAlive());
    EXPECT_TRUE(sent().empty()) << "no second eye, no end";
}

// What the server sends is quoted escaped: it can neither end the coach's line nor start
// one that reads like the coach's own.
TEST_F(CoachAgentTest, ServerTextInReportsIsEscaped) {
    handshake();
    test::OutputCapture capture;
    // A newline, an escape byte and a carriage return are each written back escaped, so the report
    // keeps one line per message.
    deliver({"(ok x\n[5, 0] Alpha Coach: determined opponent 3 type = 9)",
             "(warning \x1b[2J)", "(what\r)"});
    EXPECT_EQ(capture.stdoutText(),
              "TALVEN_base coach: [-1, 0] recv (ok x\\n[5, 0] Alpha Coach: determined opponent 3 "
              "type = 9)\n");
    EXPECT_EQ(capture.stderrText(),
              "TALVEN_base coach: [-1, 0] recv (warning \\x1b[2J)\n"
              "TALVEN_base coach: [-1, 0] received unsupported Message : [(what\\r)]\n");
}

// Once the session is over, what was still waiting is left unread.
TEST_F(CoachAgentTest, NothingIsReadAfterTheGameOver) {
    handshake();
    sent();
    test::OutputCapture capture(test::Captured::STDERR);
    // After time_over the junk and the think in the same wake-up are not read: no error and no
    // done, only the bye.
    deliver({"(hear 0 referee time_over)", "(junk)", "(think)"});
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_EQ(sent(), std::vector<std::string>{wire("(bye)")});
}

TEST_F(CoachAgentTest, OpponentTypeEventsReachTheHookAndTheNextDecision) {
    handshake();
    sent();
    // Both events are hooked before the view's decision, which then sees two.
    deliver({"(change_player_type 4)", "(change_player_type 7)", view(0)});
    // An event with no view: it is hooked, but no decision follows, so the label still reads
    // decision 1.
    deliver({"(change_player_type 7)"});
    // This decision sees only the one event from the previous wake-up; the first two were cleared
    // after decision 0.
    deliver({view(0)});
    EXPECT_EQ(coach.hooked,
              (std::vector<std::string>{"2:4 before decision 0", "2:7 before decision 0",
                                        "2:7 before decision 1"}));
    EXPECT_EQ(coach.events_at_decisions, (std::vector<std::size_t>{2, 1}));
    EXPECT_TRUE(coach.world().opponentTypeEvents().empty()) << "cleared after the decision";
}

TEST_F(CoachAgentTest, TeamNameRepliesSetOnlyTheNamesGiven) {
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // A reply with only the left team sets the left name and leaves the right one empty.
    coach.parseMessage("(ok team_names (team l A))");
    EXPECT_EQ("A", coach.world().left_team_name());
    EXPECT_EQ("", coach.world().right_team_name());
    coach.parseMessage("(ok team_names (team l Left) (team r Right))");
    EXPECT_EQ(
        "TALVEN_base coach: [-1, 0] recv (ok team_names (team l A))\n"
        "TALVEN_base coach: [-1, 0] recv (ok team_names (team l Left) (team r Right))\n",
        stdout_capture.stdoutText());
    EXPECT_EQ("Left", coach.world().left_team_name());
    EXPECT_EQ("Right", coach.world().right_team_name());

    // A name beyond 31 characters is cut to 31 and the right side is not read.
    stdout_capture.clear();
    const std::string long_name(40, 'n');
    // With a 40-character left name the left is cut to 31 characters and the right stays "Right"
    // from the earlier reply instead of R2.
    coach.parseMessage("(ok team_names (team l " + long_name + ") (team r R2))");
    EXPECT_EQ(std::string(31, 'n'), coach.world().left_team_name());
    EXPECT_EQ("Right", coach.world().right_team_name());
}

TEST_F(CoachAgentTest, TeamGraphicConfirmationsAreStoredOrReportedAsIllegal) {
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // Only "3 2" is a valid pair. A negative tile, a missing number and "+-0" are each reported
    // and not stored.
    coach.parseMessage("(ok team_graphic 3 2)");
    coach.parseMessage("(ok team_graphic -1 2)");
    coach.parseMessage("(ok team_graphic 3)");
    coach.parseMessage("(ok team_graphic +-0 2)");  // %d takes one sign at most
    EXPECT_EQ(
        "TALVEN_base coach: [-1, 0] recv illegal message. (ok team_graphic -1 2)\n"
        "TALVEN_base coach: [-1, 0] recv illegal message. (ok team_graphic 3)\n"
        "TALVEN_base coach: [-1, 0] recv illegal message. (ok team_graphic +-0 2)\n",
        stdout_capture.stdoutText());
    EXPECT_EQ((std::set<std::pair<int, int>>{{3, 2}}), coach.team_graphic_ok_tiles());
}

// Messages that are only logged, with the stream and the exact line.
TEST_F(CoachAgentTest, LoggedMessagesAndUnsupportedOnes) {
    // The message, whether the line goes to stdout (otherwise stderr), and the exact expected
    // line, which may be empty.
    struct Case {
        std::string msg;
        bool to_stdout;
        std::string line;
    };
    const std::string p = "TALVEN_base coach: [-1, 0]";
    // "(ok say)" and clang messages print nothing. Near-misses such as a missing space, an
    // unclosed think or an empty string count as unsupported.
    const std::vector<Case> cases{
        {"(error unknown_command)", false, p + " recv (error unknown_command)\n"},
        {"(warning no_such_team)", false, p + " recv (warning no_such_team)\n"},
        {"(score 100 1 0)", false, p + " recv (score 100 1 0)\n"},
        {"(include x)", false, p + " recv (include x)\n"},
        {"(ok look 10 ((g l) 0 0))", true, p + "recv (ok look ...\n"},
        {"(ok check_ball 10 (b) in_field)", true, p + " recv (ok check_ball ...\n"},
        {"(ok eye on)", true, p + " recv (ok eye on)\n"},
        {"(ok bye)", true, p + " recv (ok bye)\n"},
        {"(ok say)", true, ""},
        {"(clang (ver 7 8))", false, ""},
        {"(foo bar)", false, p + " received unsupported Message : [(foo bar)]\n"},
        {"(see_global0 ...)", false, p + " received unsupported Message : [(see_global0 ...)]\n"},
        {"(think", false, p + " received unsupported Message : [(think]\n"},
        {"", false, p + " received unsupported Message : []\n"},
    };
    for (const auto& c : cases) {
        test::OutputCapture capture;
        coach.parseMessage(c.msg);
        const std::string err = capture.stderrText();
        const std::string out = capture.stdoutText();
        // The other stream must stay empty in every case.
        EXPECT_EQ(c.to_stdout ? c.line : "", out) << "input: " << c.msg;
        EXPECT_EQ(c.to_stdout ? "" : c.line, err) << "input: " << c.msg;
    }
}

// A coach that sets a sink gets the library's reports there, and the standard
// streams stay quiet: the agent's lines, the parameter parsers' and the
// analyzer's alike.
TEST_F(CoachAgentTest, ReportsGoToTheSinkTheCoachSets) {
    handshake();
    sendParameters();
    std::ostringstream out;
    std::ostringstream err;
    // Sends the library's reports to these two string streams.
    setReportSink(&out, &err);
    // Restores the default sink when the test body ends, so later tests write to the standard
    // streams again.
    struct Reset {
        ~Reset() { resetReportSink(); }
    } reset;
    test::OutputCapture capture;
    coach.parseMessage("(ok eye on)");
    coach.parseMessage("(foo bar)");
    // An unknown parameter name makes the parameter parser report through the same sink.
    coach.parseMessage("(server_param (no_such_name 1))");
    const std::string p = "TALVEN_base coach: [-1, 0]";
    EXPECT_EQ(out.str(), p + " recv (ok eye on)\n");
    EXPECT_EQ(err.str(),
              p + " received unsupported Message : [(foo bar)]\n"
                  "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
                  "name=[no_such_name] value=[1]\n");
    EXPECT_EQ(capture.stdoutText(), "");
    EXPECT_EQ(capture.stderrText(), "");
}

// Malformed timed messages are reported and dropped; the clock stays.
TEST_F(CoachAgentTest, UnreadableTimedMessagesAreReportedAndDropped) {
    struct Case {
        std::string msg;
        std::string err;
    };
    // The time-parse error has no space before the bracketed time, unlike the other prefix below.
    const std::string t = "TALVEN_base coach:[-1, 0] ***ERROR*** failed to parse time msg=[";
    const std::string p = "TALVEN_base coach: [-1, 0]";
    // The cases are: truncated, non-numeric and overflowing cycles; a hear with no sender;
    // unreadable play modes; and several forms that are dropped with no output at all.
    const std::vector<Case> cases{
        {"(see_global ", t + "(see_global ]\n"},
        {"(see_global x 1)", t + "(see_global x 1)]\n"},
        {"(see_global 99999999999999999999999 x)", t + "(see_global 99999999999999999999999 x)]\n"},
        {"(hear -)", t + "(hear -)]\n"},
        {"(hear 0", p + " Error. failed to parse audio sender. [(hear 0\n"},
        {"(hear 0 referee )", p + " ***ERROR*** Failed to scan playmode.(hear 0 referee )\n"},
        {"(hear 0 referee", p + " ***ERROR*** Failed to scan playmode.(hear 0 referee\n"},
        {"(hear 0 referee no_such_mode)", ""},
        {"(hear 0 coach \"x\")", ""},
        {"(hear 0 referee " + std::string(600, 'a') + ")", ""},
        {"(hear 0 " + std::string(300, '(') + ")", ""},
    };
    for (const auto& c : cases) {
        test::OutputCapture capture(test::Captured::STDERR);
        coach.parseMessage(c.msg);
        EXPECT_EQ(c.err, capture.stderrText()) << "input: " << c.msg;
        // No malformed message may move the clock or the play mode from their initial values.
        EXPECT_EQ(MatchTime(0, 0), coach.currentTime()) << "input: " << c.msg;
        EXPECT_EQ(BEFORE_KICK_OFF, coach.playMode().type()) << "input: " << c.msg;
    }
}

// Every cut-off form of the messages the dispatch reads is handled or
// reported, never read past its end (the sanitizer build watches this).
TEST_F(CoachAgentTest, TruncatedMessagesAreHandledOrDropped) {
    // Each sample is fed as every prefix, from empty to complete, so the parsers see every
    // possible cut point.
    const std::vector<std::string> samples{
        view(5),
        "(hear 5 referee kick_off_l)",
        "(hear 5 (p \"TALVEN_base\" 3) \"abc\")",
        "(ok team_names (team l Left) (team r Right))",
        "(ok change_player_type 3 5)",
        "(change_player_type 4 2)",
        "(ok team_graphic 3 2)",
        "(ok compression 0)",
        "(init l ok)",
    };
    test::OutputCapture capture;
    for (const auto& msg : samples) {
        for (std::size_t n = 0; n <= msg.size(); ++n) {
            coach.parseMessage(msg.substr(0, n));
        }
    }
    // Only complete messages at cycle 5 move the clock, and the stopped count is still 0 at the
    // end.
    EXPECT_EQ(MatchTime(5, 0), coach.currentTime());
}

TEST_F(CoachAgentTest, RealParameterMessagesReachTheParameterSets) {
    handshake();
    sendParameters();
    // The recorded server ran synchronously; switching back keeps views from waiting for think.
    setServerParam("synch_mode", "false");  // the recorded server ran synchronously
    EXPECT_EQ(18, PlayerParam::instance().player_types());
    EXPECT_EQ(18u, PlayerTypeSet::instance().size());
    // The client's interval after the recorded parameters is 50 ms.
    EXPECT_EQ(50, client.intervalMSec());
    // The coach's freeform allowance follows say_coach_cnt_max. No decisions happen, since no view
    // was delivered.
    EXPECT_EQ(ServerParam::instance().say_coach_cnt_max(), coach.world().freeform_allowed());
    EXPECT_TRUE(coach.decisions.empty());
}

// The wait interval follows slow_down_factor; a product the client refuses is
// reported by it, one beyond int keeps the interval in force.
TEST_F(CoachAgentTest, SlowDownFactorStretchesTheWaitInterval) {
    handshake();
    const std::string base = test::readDataFile("server_param_v19.txt");
    const std::string key = "(slow_down_factor 1)";
    // The recorded file must hold the factor as "(slow_down_factor 1)"; each case replaces that
    // text.
    const auto pos = base.find(key);
    ASSERT_NE(std::string::npos, pos);
    struct Case {
        const char* factor;
        int interval;
        std::string err;
    };
    // For example, factor 3 gives 150 ms. 0 and -3 give 0 and -150, which the client refuses with
    // a report, leaving the previous 100 in force. Products beyond int are dropped silently.
    const Case cases[] = {
        {"2", 100, ""},
        {"1", 100, ""},
        {"0", 100, "***ERROR*** interval msec must be positive value. [0]\n"},
        {"-3", 100, "***ERROR*** interval msec must be positive value. [-150]\n"},
        {"100000000", 100, ""},
        {"-100000000", 100, ""},
        {"3", 150, ""},
    };
    for (const auto& c : cases) {
        std::string msg = base;
        // Replaces only the factor within the full recorded server_param message.
        msg.replace(pos, key.size(), std::string("(slow_down_factor ") + c.factor + ")");
        test::OutputCapture capture(test::Captured::STDERR);
        coach.parseMessage(msg);
        EXPECT_EQ(c.err, capture.stderrText()) << "factor: " << c.factor;
        EXPECT_EQ(c.interval, client.intervalMSec()) << "factor: " << c.factor;
    }
}

TEST_F(CoachAgentTest, ChangePlayerTypeChecksNumberAndType) {
    setPlayerTypes(18);
    handshake();
    sent();
    test::OutputCapture capture(test::Captured::STDERR);
    // Uniform numbers 0 and 12 are out of range, and types 18 and -1 are outside 0 to 17. All four
    // are refused with a report and nothing is sent.
    EXPECT_FALSE(coach.doChangePlayerType(0, 1));
    EXPECT_FALSE(coach.doChangePlayerType(12, 1));
    EXPECT_FALSE(coach.doChangePlayerType(5, 18));
    EXPECT_FALSE(coach.doChangePlayerType(5, -1));
    EXPECT_EQ(
        "TALVEN_basecoach: :[-1, 0] doChangePlayerType. invalid player number = 0\n"
        "TALVEN_basecoach: :[-1, 0] doChangePlayerType. invalid player number = 12\n"
        "TALVEN_base coach: [-1, 0]doChangePlayerType. invalid player type = 18\n"
        "TALVEN_base coach: [-1, 0]doChangePlayerType. invalid player type = -1\n",
        capture.stderrText());
    EXPECT_TRUE(sent().empty());

    // The command goes out, but the stored type changes only when the server's confirmation
    // arrives.
    EXPECT_TRUE(coach.doChangePlayerType(5, 17));
    EXPECT_EQ(std::vector<std::string>{wire("(change_player_type 5 17)")}, sent());
    EXPECT_EQ(0, coach.world().playerTypeOf(LEFT, 5)) << "only the confirmation changes it";

    // The server's online coach knows no command for several players: one change each.
    EXPECT_TRUE(coach.doChangePlayerTypes({{2, 3}, {4, 1}}));
    EXPECT_EQ((std::vector<std::string>{wire("(change_player_type 2 3)"),
                                        wire("(change_player_type 4 1)")}),
              sent());
    capture.clear();
    // When every pair is invalid, nothing is sent.
    EXPECT_FALSE(coach.doChangePlayerTypes({{0, 3}}));
    EXPECT_TRUE(sent().empty());
}

// With the player parameters lost the count is the built-in one, yet a type the
// server described exists: a change to it goes out, one to an undescribed type
// beyond the count does not.
TEST_F(CoachAgentTest, ChangeToATypeTheServerDescribedGoesOutWithoutTheCount) {
    handshake();
    sent();
    std::istringstream types(test::readDataFile("player_types_v19.txt"));
    std::vector<std::string> lines;
    // One player type message per line of the recorded file.
    for (std::string line; std::getline(types, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 18u);
    test::OutputCapture capture(test::Captured::STDERR);
    // Only the description of type 14 reaches the coach; its stderr output is discarded.
    deliver({lines[14]});
    capture.clear();

    // Type 14 is accepted because the server described it. Type 13, which is undescribed, is
    // refused.
    EXPECT_TRUE(coach.doChangePlayerType(5, 14));
    EXPECT_EQ(std::vector<std::string>{wire("(change_player_type 5 14)")}, sent());
    EXPECT_FALSE(coach.doChangePlayerType(5, 13));
    EXPECT_EQ("TALVEN_base coach: [-1, 0]doChangePlayerType. invalid player type = 13\n",
              capture.stderrText());
    EXPECT_TRUE(sent().empty());
}

TEST_F(CoachAgentTest, EveryRequestSaysWhyItSentNothing) {
    setPlayerTypes(18);
    handshake();
    // Allows messages of up to 10 characters and one freeform in total.
    coach.parseMessage("(server_param (say_coach_msg_size 10)(say_coach_cnt_max 1))");
    sent();
    struct Case {
        const char* what;
        // Each request takes the Refusal pointer to fill in.
        std::function<bool(Refusal*)> request;
        Refusal why;
    };
    // The cases cover the refusal kinds in order, ending with a second freeform once the single
    // allowed one is used.
    const std::vector<Case> cases = {
        {"player 0", [&](Refusal* w) { return coach.doChangePlayerType(0, 1, w); },
         Refusal::INVALID_PLAYER_NUMBER},
        {"type 18 of 18", [&](Refusal* w) { return coach.doChangePlayerType(5, 18, w); },
         Refusal::INVALID_PLAYER_TYPE},
        {"a good change", [&](Refusal* w) { return coach.doChangePlayerType(5, 17, w); },
         Refusal::NONE},
        {"no valid pair", [&](Refusal* w) { return coach.doChangePlayerTypes({{0, 3}}, w); },
         Refusal::NOTHING_TO_SEND},
        {"empty message", [&](Refusal* w) { return coach.sayFreeform("", w); },
         Refusal::INVALID_MESSAGE_LENGTH},
        {"11 characters", [&](Refusal* w) { return coach.sayFreeform("abcdefghijk", w); },
         Refusal::INVALID_MESSAGE_LENGTH},
        {"the one message allowed", [&](Refusal* w) { return coach.sayFreeform("abc", w); },
         Refusal::NONE},
        {"one message too many", [&](Refusal* w) { return coach.sayFreeform("abc", w); },
         Refusal::FREEFORM_NOT_ALLOWED},
    };
    test::OutputCapture capture(test::Captured::STDERR);
    for (const Case& c : cases) {
        // Presets a value different from the expected one, so the check below proves the request
        // wrote its answer.
        Refusal why = c.why == Refusal::NONE ? Refusal::SEND_FAILED : Refusal::NONE;
        EXPECT_EQ(c.request(&why), c.why == Refusal::NONE) << c.what;
        EXPECT_STREQ(toString(why), toString(c.why)) << c.what;
    }
    // Only the good change and the one allowed freeform were sent.
    EXPECT_EQ(2u, sent().size());
    // The caller who asked why tells it: the requests say nothing; the bad pair is the
    // command's own report.
    EXPECT_EQ(capture.stderrText(),
              "CoachChangePlayerTypesCommand::add() Illegal player number 0\n"
              "CoachChangePlayerTypesCommand::toStr()  Empty data!\n");
}

TEST_F(CoachAgentTest, FreeformLengthIsCheckedAgainstTheServerLimit) {
    // Sets the length limit before the handshake, so the coach starts with it.
    setServerParam("say_coach_msg_size", "10");
    handshake();
    sent();
    // Exactly 10 characters fits the limit; the ok reply then counts it as sent.
    EXPECT_TRUE(coach.sayFreeform("abcdefghij"));
    EXPECT_EQ(std::vector<std::string>{wire("(say (freeform \"abcdefghij\"))")}, sent());
    deliver({"(ok say)"});
    EXPECT_EQ(1, coach.world().freeform_sent());

    test::OutputCapture capture(test::Captured::STDERR);
    // 11 characters and the empty message are both refused with a warning, and neither is sent or
    // counted.
    EXPECT_FALSE(coach.sayFreeform("abcdefghijk"));
    EXPECT_FALSE(coach.sayFreeform(""));
    EXPECT_EQ(
        "TALVEN_base coach: [-1, 0] ***WARNING** invalid free form message length = 11\n"
        "TALVEN_base coach: [-1, 0] ***WARNING** invalid free form message length = 0\n",
        capture.stderrText());
    EXPECT_EQ(1, coach.world().freeform_sent());
    EXPECT_TRUE(sent().empty());
}

TEST_F(CoachAgentTest, FreeformStopsWhenTheAllowanceIsUsedUp) {
    handshake();
    coach.parseMessage("(server_param (say_coach_cnt_max 2))");
    ASSERT_EQ(2, coach.world().freeform_allowed());
    sent();
    // Messages whose answer has not come count against the allowance: the server may take them.
    EXPECT_TRUE(coach.sayFreeform("abc"));
    EXPECT_TRUE(coach.sayFreeform("abc"));
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_FALSE(coach.sayFreeform("abc"));
    EXPECT_EQ("TALVEN_base coach: [-1, 0] ***WARNING*** cannot send freeform now. \n",
              capture.stderrText());
    EXPECT_EQ(0, coach.world().freeform_sent());
    EXPECT_EQ(2, coach.world().freeform_unanswered());
    // Two confirmations move both messages from unanswered to sent, leaving the allowance used up.
    deliver({"(ok say)", "(ok say)"});
    EXPECT_EQ(2, coach.world().freeform_sent());
    EXPECT_EQ(0, coach.world().freeform_unanswered());
    EXPECT_FALSE(coach.sayFreeform("abc"));
    EXPECT_EQ(2u, sent().size());
}

TEST_F(CoachAgentTest, OldProtocolSaysPlainlyAndNotDuringPlayOn) {
    // Protocol 6 gets an init in the version 6 form.
    connect({"-v", "6"}, "(init TALVEN_base (version 6))");
    deliver({"(init l ok)"});
    sent();
    // Below the newer protocol, a freeform goes out as a plain say.
    EXPECT_TRUE(coach.sayFreeform("abc"));
    EXPECT_EQ(std::vector<std::string>{wire("(say abc)")}, sent());

    test::OutputCapture capture(test::Captured::STDERR);
    deliver({"(hear 1 referee play_on)"});
    capture.clear();
    // Under play_on the old form is refused with a warning; the earlier message's confirmation
    // still counts it.
    EXPECT_FALSE(coach.sayFreeform("abc"));
    EXPECT_EQ("TALVEN_base coach: [1, 0] ***WARNING*** cannot send message while playon. \n",
              capture.stderrText());
    EXPECT_EQ(0, coach.world().freeform_sent());
    deliver({"(ok say)"});
    EXPECT_EQ(1, coach.world().freeform_sent());
}

TEST_F(CoachAgentTest, InitAndByeWithoutAWorkingServer) {
    // Not connected: the init is refused, and bye clears the flag whatever the send did.
    const char* argv[] = {"sample_coach"};
    ASSERT_TRUE(coach.init(&client, 1, argv));
    test::OutputCapture capture(test::Captured::STDERR);
    // With the server not alive, doInit only reports.
    coach.doInit();
    EXPECT_EQ("TALVEN_base coach: server is not alive\n", capture.stderrText());

    // Forced alive without a connection, the init send fails and clears the alive flag.
    client.setServerAlive(true);
    capture.clear();
    coach.doInit();
    EXPECT_EQ("TALVEN_base coach: Failed to init coach...\nExit ...\n", capture.stderrText());
    EXPECT_FALSE(client.isServerAlive());

    client.setServerAlive(true);
    // doBye clears the flag even though no connection exists.
    coach.doBye();
    EXPECT_FALSE(client.isServerAlive());
}

TEST_F(CoachAgentTest, FailedConnectionEndsTheSessionWithoutInit) {
    // A host in the reserved .invalid domain, so name lookup fails.
    const char* argv[] = {"sample_coach", "--host", "no.such.host.invalid"};
    ASSERT_TRUE(coach.init(&client, 3, argv));
    test::OutputCapture capture(test::Captured::STDERR);
    // startSession still returns true; the failure shows in the two stderr lines and in the client
    // being dead.
    EXPECT_TRUE(coach.startSession());
    const std::string err = capture.stderrText();
    EXPECT_NE(std::string::npos, err.find("TALVEN_base coach: ***ERROR*** Failed to connect.\n"
                                          "TALVEN_base coach: server is not alive\n"))
        << err;
    EXPECT_FALSE(client.isServerAlive());
}

// What the coach hears and sends while datagrams of the handshake go missing. The server is
// two peers, as the real one: its init port, which refuses an init, and the connection it makes
// for the coach, which answers from a port of its own.
namespace handshake {

using Texts = std::vector<std::string>;

// One wake-up of the coach after the steady clock moved on: the server's datagrams in one
// drain, or a time-out when there are none; then, optionally, a type change the strategy asks
// for. `to_init_port` and `to_connection` are what the coach sent in this step.
struct Step {
    // Milliseconds the test clock moves before this step.
    int after_ms = 0;
    // Datagrams sent to the coach from the init port.
    Texts init_port_says;
    // Datagrams sent to the coach from the connection peer.
    Texts connection_says;
    // A uniform number and type to request after the drain; a uniform number of 0 means no
    // request.
    std::pair<int, int> change{0, 0};
    // Exact texts the coach must send to the init port during this step.
    Texts to_init_port;
    // Exact texts the coach must send to the connection during this step.
    Texts to_connection;
};

// A step with no datagrams: Session::run turns it into a time-out after after_ms.
Step silence(int after_ms, Texts to_init_port, Texts to_connection = {}) {
    return Step{after_ms, {}, {}, {0, 0}, std::move(to_init_port), std::move(to_connection)};
}
// One datagram from the init port, with no time passing.
Step initPortSays(const std::string& text, Texts to_init_port = {}) {
    return Step{0, {text}, {}, {0, 0}, std::move(to_init_port), {}};
}
// Datagrams from the connection, with no time passing.
Step connectionSays(Texts texts, Texts to_connection = {}) {
    return Step{0, {}, std::move(texts), {0, 0}, {}, std::move(to_connection)};
}
// No datagrams and no time passing, so run counts it as a time-out of 0 ms. The request itself
// must reach the connection in this same step.
Step askChange(int unum, int type) {
    Step step;
    step.change = {unum, type};
    step.to_connection = {"(change_player_type " + std::to_string(unum) + " " +
                          std::to_string(type) + ")"};
    return step;
}

// One scenario: its options, its steps, and the alive flag, side and output expected once it ends.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<Step> steps;
    bool alive;  // after the last step
    Side side;
    std::string err;           // {PORT} stands for the init port
    std::string out_has = "";  // a line standard output must hold
};

// The init in the wire form expected from the default options.
const std::string INIT = "(init TALVEN_base (version 9.4))";
const std::string EYE = "(eye on)";
// Printed once, when the first no_such_team refusal arrives.
const std::string WAITING =
    "TALVEN_base coach: waiting for team TALVEN_base to join the server: sending the init again "
    "each second for up to 5 seconds\n";
const std::string NO_TEAM = "TALVEN_base coach: [-1, 0] recv (error no_such_team)\n";

// Joined on the left, the eye confirmed and the clock at the first view before kick-off.
std::vector<Step> joined(std::vector<Step> more) {
    // The init reply gets the eye request. The confirmation and a view at cycle 0 then set the
    // time to (0, 1), which the later reports show.
    std::vector<Step> steps{connectionSays({"(init l ok)"}, {EYE}),
                            connectionSays({"(ok eye on)", view(0)})};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Timing examples: the init goes again after 999 plus 1 ms of silence, not after 999 alone. A lost
// reply is detected when the connection refuses the repeated init, and the team names then reveal
// the side.
const Case CASES[] = {
    {"init and eye on each lost once",
     {},
     {silence(999, {}), silence(1, {INIT}), silence(999, {}), silence(1, {INIT}),
      connectionSays({"(init r ok)"}, {EYE}), silence(1000, {}, {EYE}),
      connectionSays({"(ok eye on)"}), silence(5000, {})},
     true,
     RIGHT,
     ""},
    {"a view confirms the eye too",
     {},
     {connectionSays({"(init l ok)"}, {EYE}), connectionSays({view(0)}), silence(1000, {})},
     true,
     LEFT,
     ""},
    {"the init is never answered: the silence limit ends the session",
     {"--server_wait_seconds", "2"},
     {silence(1000, {INIT}), silence(1000, {}), silence(50, {})},
     false,
     NEUTRAL,
     "TALVEN_base coach: ***ERROR*** did not join a match: no answer from 127.0.0.1:{PORT} within "
     "2 seconds; is rcssserver running? a coach connects to the server's online coach port, "
     "olcoach_port (6002 unless the server was started with another); give it with --port\n",
     "TALVEN_base coach: waited 2 seconds. server down??"},
    {"the team joins after two refusals",
     {},
     {initPortSays("(error no_such_team)"), silence(1000, {INIT}),
      initPortSays("(error no_such_team)"), silence(1000, {INIT}),
      connectionSays({"(init l ok)"}, {EYE})},
     true,
     LEFT,
     NO_TEAM + WAITING},
    {"the team never joins",
     {"--server_wait_seconds", "2"},
     {initPortSays("(error no_such_team)"), silence(1000, {INIT}),
      initPortSays("(error no_such_team)"), silence(1000, {})},
     false,
     NEUTRAL,
     NO_TEAM +
         "TALVEN_base coach: waiting for team TALVEN_base to join the server: sending the init "
         "again each second for up to 2 seconds\n"
         "TALVEN_base coach: ***ERROR*** did not join a match: team TALVEN_base had no player on "
         "the server at 127.0.0.1:{PORT} within 2 seconds; start the team's players before its "
         "coach, or let the coach wait longer with --server_wait_seconds\n"},
    {"a refused init is not sent again: the start ends at once",
     {},
     {initPortSays("(error already_have_coach)"), silence(1000, {}), silence(3000, {})},
     false,
     NEUTRAL,
     "TALVEN_base coach: [-1, 0] recv (error already_have_coach)\n"
     "TALVEN_base coach: ***ERROR*** did not join a match: the server at 127.0.0.1:{PORT} refused "
     "the coach with (error already_have_coach); another coach of the team is connected; only "
     "one may be\n"},
    {"the trainer's port",
     {},
     {initPortSays("(error connected_offline_coach_without_coach_mode)")},
     false,
     NEUTRAL,
     "TALVEN_base coach: [-1, 0] recv (error connected_offline_coach_without_coach_mode)\n"
     "TALVEN_base coach: ***ERROR*** did not join a match: 127.0.0.1:{PORT} is the server's "
     "trainer port, coach_port (it answered as to the trainer: (error "
     "connected_offline_coach_without_coach_mode)); a coach connects to the server's online coach "
     "port, olcoach_port (6002 unless the server was started with another); give it with "
     "--port\n"},
    {"the reply is lost: the connection's refusal of the next init, then the team names",
     {},
     {silence(1000, {INIT}),
      connectionSays({"(error only_init_allowed_on_init_port)"}, {"(team_names)"}),
      silence(1000, {}, {"(team_names)"}),
      connectionSays({"(ok team_names (team l Other) (team r TALVEN_base))"}, {EYE}),
      connectionSays({"(ok eye on)"}), silence(1000, {})},
     true,
     RIGHT,
     "TALVEN_base coach: [-1, 0] recv (error only_init_allowed_on_init_port)\n"},
    {"the reply is lost below protocol 8: the connection does not know the command",
     {},
     {silence(1000, {INIT}), connectionSays({"(error unknown_command)"}, {"(team_names)"}),
      connectionSays({"(ok team_names (team l TALVEN_base) (team r Other))"}, {EYE})},
     true,
     LEFT,
     "TALVEN_base coach: [-1, 0] recv (error unknown_command)\n"},
    {"an unanswered change before kick-off goes again once",
     {},
     joined({askChange(3, 5), silence(999, {}), silence(1, {}, {"(change_player_type 3 5)"}),
             silence(1000, {}), silence(1000, {})}),
     true,
     LEFT,
     ""},
    {"an answered change does not",
     {},
     joined({askChange(3, 5), askChange(4, 6), askChange(5, 7),
             connectionSays({"(change_player_type 3 5)", "(ok change_player_type 3 5)",
                             "(ok change_player_type 4 6)"}),
             connectionSays({"(warning max_of_that_type_on_field)"}), silence(1000, {})}),
     true,
     LEFT,
     "TALVEN_base coach: [0, 1] recv (warning max_of_that_type_on_field)\n"},
    {"a refusal answers the oldest change; others do not",
     {},
     joined({askChange(3, 5), askChange(4, 6), connectionSays({"(warning no_such_player)"}),
             connectionSays({"(error cannot_say_freeform_while_playon)"}),
             silence(1000, {}, {"(change_player_type 4 6)"})}),
     true,
     LEFT,
     "TALVEN_base coach: [0, 1] recv (warning no_such_player)\n"
     "TALVEN_base coach: [0, 1] recv (error cannot_say_freeform_while_playon)\n"},
    {"a change lost among refused ones is the one that goes again",
     {},
     joined({askChange(9, 3), askChange(10, 3), askChange(11, 3), askChange(2, 4), askChange(3, 4),
             connectionSays({"(change_player_type 10 3)", "(ok change_player_type 10 3)",
                             "(warning max_of_that_type_on_field)", "(change_player_type 2 4)",
                             "(ok change_player_type 2 4)", "(warning max_of_that_type_on_field)"}),
             silence(1000, {}, {"(change_player_type 9 3)"}),
             connectionSays({"(warning max_of_that_type_on_field)"}), silence(1000, {})}),
     true,
     LEFT,
     "TALVEN_base coach: [0, 1] recv (warning max_of_that_type_on_field)\n"
     "TALVEN_base coach: [0, 1] recv (warning max_of_that_type_on_field)\n"
     "TALVEN_base coach: [0, 1] recv (warning max_of_that_type_on_field)\n"},
    {"after kick-off a change goes once",
     {},
     joined({connectionSays({"(hear 0 referee kick_off_l)", "(hear 1 referee play_on)",
                             "(hear 40 referee kick_in_r)"}),
             askChange(3, 5), silence(1000, {}), silence(1000, {})}),
     true,
     LEFT,
     ""},
    {"the kick-off between a change and its second try",
     {},
     joined({askChange(3, 5), connectionSays({"(hear 0 referee kick_off_l)", view(0)}),
             silence(1000, {}, {"(change_player_type 3 5)"}), askChange(4, 6),
             connectionSays({"(hear 1 referee play_on)", view(1)}), silence(1000, {})}),
     true,
     LEFT,
     ""},
};

// The coach against the two peers, driven step by step as the loop would.
class Session {
  public:
    // The init port gets the init; its source port is kept so that both peers can send to the
    // coach.
    explicit Session(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--host", "127.0.0.1", "--port",
                                     std::to_string(init_port.port())};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<const char*> argv{"sample_coach"};
        for (const auto& a : all) {
            argv.push_back(a.c_str());
        }
        EXPECT_TRUE(coach.init(&client, static_cast<int>(argv.size()), argv.data()));
        EXPECT_TRUE(coach.startSession());
        const auto init = init_port.receive();
        EXPECT_TRUE(init && init->bytes == wire(INIT));
        // If no init arrived, 0 is kept and the later sends have no real target.
        coach_port = init ? init->from_port : 0;
    }

    void run(const Step& step) {
        // Each step first advances the coach's steady clock by after_ms.
        coach.clock += std::chrono::milliseconds(step.after_ms);
        if (step.init_port_says.empty() && step.connection_says.empty()) {
            // Silent steps add up: two silences of 1000 ms give a time-out at 2000 ms waited,
            // numbered 2.
            silent_ms += step.after_ms;
            coach.handleTimeout(++timeouts, silent_ms);
        } else {
            // Init port datagrams go before connection ones within a step.
            for (const auto& t : step.init_port_says) {
                init_port.sendTo(coach_port, wire(t));
            }
            for (const auto& t : step.connection_says) {
                connection.sendTo(coach_port, wire(t));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            coach.handleMessage();
            // Any delivery resets the silence total and the time-out count.
            silent_ms = 0;
            timeouts = 0;
        }
        // The request follows the drain, as a strategy would make it after reading.
        if (step.change.first != 0) {
            coach.doChangePlayerType(step.change.first, step.change.second);
        }
        // Each send is on its way when the call returns.
        EXPECT_EQ(step.to_init_port, init_port.receiveTexts(5)) << "to the init port";
        EXPECT_EQ(step.to_connection, connection.receiveTexts(5)) << "to the connection";
    }

    test::UdpPeer init_port;
    test::UdpPeer connection;
    BasicClient client;
    RecordingCoach coach;
    int coach_port = 0;
    int silent_ms = 0;
    int timeouts = 0;
};

TEST(HandshakeTest, RequestsGoAgainUntilAnswered) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Each case starts from default parameters and 18 player types, so earlier cases leave no
        // trace.
        test::DefaultParameters defaults;
        test::setPlayerTypes(18);
        test::OutputCapture capture;
        Session session(c.args);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            session.run(c.steps[i]);
        }
        EXPECT_EQ(c.alive, session.client.isServerAlive());
        EXPECT_EQ(c.side, session.coach.world().our_side());
        std::string err = c.err;
        // Only the first {PORT}, six characters, is replaced; each case's text holds at most one.
        const std::size_t port_at = err.find("{PORT}");
        if (port_at != std::string::npos) {
            err.replace(port_at, 6, std::to_string(session.init_port.port()));
        }
        EXPECT_EQ(err, capture.stderrText());
        if (!c.out_has.empty()) {
            EXPECT_NE(std::string::npos, capture.stdoutText().find(c.out_has + "\n"))
                << capture.stdoutText();
        }
    }
}

}  // namespace handshake

class TeamGraphicSendTest : public CoachAgentTest {
  protected:
    void SetUp() override {
        CoachAgentTest::SetUp();
        // An 8x8 image with two colours: the first row alternates them and the other seven rows
        // use one colour.
        std::vector<std::string> xpm{"8 8 2 1", "a c #000000", "b c #FFFFFF"};
        for (int i = 0; i < 8; ++i) {
            xpm.push_back(i == 0 ? "abababab" : "aaaaaaaa");
        }
        // A failed load ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(graphic.loadXpm(xpm));
    }
    TeamGraphic graphic;
};

TEST_F(TeamGraphicSendTest, SendsTheTileText) {
    handshake();
    sent();
    // Tile (0, 0) goes out as its full XPM text, each line quoted, inside one team_graphic
    // command.
    EXPECT_TRUE(coach.doSendTeamGraphic(0, 0, graphic));
    std::string expected = "(team_graphic (0 0 \"8 8 2 1\" \"a c #000000\" \"b c #FFFFFF\"";
    expected += " \"abababab\"";
    for (int i = 1; i < 8; ++i) {
        expected += " \"aaaaaaaa\"";
    }
    expected += "))";
    EXPECT_EQ(std::vector<std::string>{wire(expected)}, sent());
}

TEST_F(TeamGraphicSendTest, LimitsSendsPerGameTimeCountingRefusedCalls) {
    // Allows 4 calls per game time; refused calls count too.
    handshake({"--max_team_graphic_per_cycle", "4"});
    // A view gives the game time (0, 1) that the calls are counted in.
    deliver({view(0)});
    sent();

    test::OutputCapture capture(test::Captured::STDERR);
    // An unknown tile is the first counted call, reported on stderr when no Refusal pointer is
    // given.
    EXPECT_FALSE(coach.doSendTeamGraphic(5, 5, graphic));
    EXPECT_EQ(
        "TALVEN_base coach: [0, 1] ***WARNING*** The xpm tile (5,5) does not found in the team "
        "graphic.\n",
        capture.stderrText());
    capture.clear();
    Refusal why = Refusal::NONE;
    // The second counted call: the same refusal, but silent, since the caller asked why.
    EXPECT_FALSE(coach.doSendTeamGraphic(5, 5, graphic, &why));
    EXPECT_EQ(Refusal::UNKNOWN_TILE, why);
    EXPECT_EQ("", capture.stderrText()) << "the caller who asks why tells it";
    EXPECT_TRUE(coach.doSendTeamGraphic(0, 0, graphic, &why));
    EXPECT_EQ(Refusal::NONE, why);
    EXPECT_TRUE(coach.doSendTeamGraphic(0, 0, graphic));
    capture.clear();
    // Two refused plus two sent make 4 calls, so the fifth is refused.
    EXPECT_FALSE(coach.doSendTeamGraphic(0, 0, graphic, &why));
    EXPECT_EQ(Refusal::TOO_MANY_TILES, why);
    // Over the limit, the count is checked before the tile lookup, so an unknown tile also reads
    // TOO_MANY_TILES.
    EXPECT_FALSE(coach.doSendTeamGraphic(5, 5, graphic, &why)) << "over the limit: no lookup";
    EXPECT_EQ(Refusal::TOO_MANY_TILES, why);
    EXPECT_EQ("", capture.stderrText());
    EXPECT_EQ(2u, sent().size());

    // A repeated view moves the time to (0, 2), and the count starts again.
    deliver({view(0)});
    EXPECT_TRUE(coach.doSendTeamGraphic(0, 0, graphic)) << "a new game time starts afresh";
}

TEST_F(TeamGraphicSendTest, DefaultLimitRefusesTheThirtyThirdCall) {
    handshake();
    deliver({view(0)});
    sent();
    // Without the option the limit is 32 calls per game time, and all 32 sends arrive.
    for (int i = 0; i < 32; ++i) {
        EXPECT_TRUE(coach.doSendTeamGraphic(0, 0, graphic)) << "call " << i + 1;
    }
    EXPECT_FALSE(coach.doSendTeamGraphic(0, 0, graphic));
    EXPECT_EQ(32u, sent(100).size());
}

}  // namespace
}  // namespace zelk
