#include "coach/sample_coach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/udp_peer.h"
#include "support/views.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

using test::lineUp;
using test::seeGlobalText;
using test::setPlayerParam;
using test::View;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Its steady time stands still unless a test moves it.
class TestCoach : public SampleCoach {
  public:
    using SampleCoach::changeGroupType;
    std::chrono::steady_clock::time_point clock{};

  protected:
    std::chrono::steady_clock::time_point steadyTime() const override { return clock; }
};

struct TypeShape {
    double speed_max;
    double dash_power_rate;
};

class SampleCoachTest : public ::testing::Test {
  protected:
    SampleCoachTest() {
        M_coach = std::make_unique<TestCoach>();
        const std::string port = std::to_string(M_server.port());
        const char* argv[] = {"sample_coach", "-t",     "Hawks",     "--host",
                              "127.0.0.1",    "--port", port.c_str()};
        EXPECT_TRUE(M_coach->init(&M_client, 7, argv));
        EXPECT_TRUE(M_coach->startSession());
        M_coach->parseMessage("(init l ok)");
        M_server.receiveTexts();  // init and eye
    }
    // Types 0.. in order; their reach follows speed_max, their dashes to top
    // speed the dash power rate (decay 0.4, effort 1).
    static void useTypes(const std::vector<TypeShape>& shapes) {
        test::setPlayerTypes(static_cast<int>(shapes.size()));
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            PlayerTypeSet::instance().insert(
                PlayerType(ServerParam::instance(), static_cast<int>(i), shapes[i].speed_max, 45.0,
                           0.4, 5.0, shapes[i].dash_power_rate, 0.3, 0.7, 0.1, 0.0, 1.0, 0.6));
        }
    }

    // n views of cycle 0 before the kick-off, deciding after each as the agent does.
    void viewsBeforeKickOff(int n) {
        for (int i = 0; i < n; ++i) {
            M_coach->parseMessage(seeGlobalText(lineUp(0)));
            M_coach->decideAction();
        }
    }

    std::vector<std::string> changes() {
        std::vector<std::string> out;
        for (const std::string& d : M_server.receiveTexts()) {
            if (d.rfind("(change_player_type ", 0) == 0) out.push_back(d);
        }
        return out;
    }

    test::DefaultParameters M_defaults{SampleCoach::resetFirstSubstitution};
    test::UdpPeer M_server;
    BasicClient M_client;
    std::unique_ptr<TestCoach> M_coach;
};

// Type 1 fastest; 2 within 0.01 and one dash quicker; 3 more than 0.01 below 2;
// 0 more than 0.01 below 3.
const std::vector<TypeShape> kFourTypes = {
    {0.95, 0.006}, {1.0, 0.006}, {0.992, 0.006}, {0.97, 0.006}};

TEST_F(SampleCoachTest, FirstSubstitutionGivesEachGroupTheBestFreeType) {
    useTypes(kFourTypes);
    test::OutputCapture capture;
    viewsBeforeKickOff(11);
    const std::string err = capture.stderrText();
    const std::string out = capture.stdoutText();

    EXPECT_EQ(err,
              "id speed step inc  power  stam decay moment dprate   karea  krand effmax effmin\n"
              "0  0.950   4  45.0  95.0  50.0 0.400   5.0  0.00600  1.085  0.10  1.000  0.600\n"
              "1  1.000   6  45.0 100.0  55.0 0.400   5.0  0.00600  1.085  0.10  1.000  0.600\n"
              "2  0.992   5  45.0  99.2  54.2 0.400   5.0  0.00600  1.085  0.10  1.000  0.600\n"
              "3  0.970   4  45.0  97.0  52.0 0.400   5.0  0.00600  1.085  0.10  1.000  0.600\n");
    EXPECT_EQ(out,
              "Hawks coach: change player 9 to type 2\n"
              "Hawks coach: change player 10 to type 2\n"
              "Hawks coach: change player 11 to type 2\n"
              "Hawks coach: change player 2 to type 1\n"
              "Hawks coach: change player 3 to type 1\n"
              "Hawks coach: change player 6 to type 1\n"
              "Hawks coach: change player 4 to type 3\n"
              "Hawks coach: change player 5 to type 3\n");
    EXPECT_THAT(changes(), ElementsAre("(change_player_type 9 2)", "(change_player_type 10 2)",
                                       "(change_player_type 11 2)", "(change_player_type 2 1)",
                                       "(change_player_type 3 1)", "(change_player_type 6 1)",
                                       "(change_player_type 4 3)", "(change_player_type 5 3)"));
    EXPECT_EQ(M_coach->used_types(), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(SampleCoach::first_substitution_done());
}

TEST_F(SampleCoachTest, SubstitutesOnceWhenTheStoppedCountReachesEleven) {
    useTypes(kFourTypes);
    test::OutputCapture capture;
    viewsBeforeKickOff(10);
    EXPECT_EQ(M_coach->world().time(), MatchTime(0, 10));
    EXPECT_TRUE(changes().empty());
    EXPECT_FALSE(SampleCoach::first_substitution_done());

    viewsBeforeKickOff(1);
    EXPECT_EQ(changes().size(), 8u);

    viewsBeforeKickOff(5);
    EXPECT_TRUE(changes().empty());

    // Another coach object in the same process does not substitute again.
    TestCoach second;
    second.parseMessage("(init l ok)");
    for (int i = 0; i < 12; ++i) {
        second.parseMessage(seeGlobalText(lineUp(0)));
        second.decideAction();
    }
    const std::string out = capture.stdoutText();
    EXPECT_TRUE(second.used_types().empty());
    EXPECT_EQ(out.find("change player", out.rfind("type 3\n") + 1), std::string::npos);
}

TEST_F(SampleCoachTest, EqualTypesGoToTheHigherIdFirst) {
    useTypes({{0.95, 0.006}, {1.0, 0.006}, {1.0, 0.006}});
    std::vector<const PlayerType*> all;
    for (const auto& e : PlayerTypeSet::instance()) all.push_back(&e.second);
    EXPECT_EQ(M_coach->chooseType(all), 2);
}

TEST_F(SampleCoachTest, ChainOfTypesWithinTheWindowMovesTheChoiceStepByStep) {
    // Each type is within 0.01 of the one before and one dash or more quicker.
    useTypes({{0.9, 0.006},
              {1.0, 0.006},
              {0.992, 0.006},
              {0.984, 0.0065},
              {0.976, 0.0075},
              {0.968, 0.01}});
    std::vector<const PlayerType*> all;
    for (const auto& e : PlayerTypeSet::instance()) all.push_back(&e.second);
    EXPECT_EQ(M_coach->chooseType(all), 5) << "0.032 below the fastest";
    EXPECT_EQ(M_coach->chooseType({}), 0);
}

TEST_F(SampleCoachTest, NoTypeSlowerThanTheDefaultIsChosen) {
    // Type 2 is within 0.01 of type 1 and quicker, but slower than the default type.
    useTypes({{0.97, 0.006}, {0.975, 0.0075}, {0.968, 0.01}});
    std::vector<const PlayerType*> all;
    for (const auto& e : PlayerTypeSet::instance()) all.push_back(&e.second);
    EXPECT_EQ(M_coach->chooseType(all), 1);
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    M_coach->changeGroupType({9}, 1);
    EXPECT_EQ(M_coach->chooseType(all), 0);
}

// A type whose top speed is not finite ranks as the slowest:
// it is never chosen over a real one and does not disturb the order of the rest.
TEST_F(SampleCoachTest, NonFiniteSpeedRanksAsTheSlowest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<TypeShape> types;
        int chosen;
    };
    const Case cases[] = {
        {{{0.95, 0.006}, {1.0, 0.006}, {0.97, 0.006}, {nan, 0.006}}, 1},
        {{{0.95, 0.006}, {nan, 0.006}, {1.0, 0.006}, {0.97, 0.006}}, 2},
        {{{0.95, 0.006}, {-inf, 0.006}, {0.97, 0.006}, {nan, 0.01}}, 2},
        {{{nan, 0.006}, {0.9, 0.006}, {0.8, 0.006}}, 1},
        {{{0.95, 0.006}, {nan, 0.006}, {nan, 0.01}}, 0},
    };
    for (const Case& c : cases) {
        M_defaults.restore();
        useTypes(c.types);
        std::vector<const PlayerType*> all;
        for (const auto& e : PlayerTypeSet::instance()) all.push_back(&e.second);
        EXPECT_EQ(M_coach->chooseType(all), c.chosen) << "case with chosen " << c.chosen;
    }
}

TEST_F(SampleCoachTest, GroupsLargerThanPtMaxAreWarnedAboutAndStillChanged) {
    useTypes(kFourTypes);
    setPlayerParam("pt_max", "1");
    test::OutputCapture capture;
    viewsBeforeKickOff(11);
    const std::string err = capture.stderrText();
    EXPECT_THAT(err,
                HasSubstr("Hawks coach:  ***WARNING** too many player 3 to substitute to 2\n"
                          "Hawks coach:  ***WARNING** too many player 3 to substitute to 1\n"
                          "Hawks coach:  ***WARNING** too many player 2 to substitute to 3\n"));
    EXPECT_EQ(changes().size(), 8u);
}

TEST_F(SampleCoachTest, TypeAlreadyGivenIsRefused) {
    useTypes(kFourTypes);
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    M_coach->changeGroupType({7, 8}, 3);
    test::OutputCapture capture(test::Captured::STDERR);
    M_coach->changeGroupType({4, 5}, 3);
    EXPECT_EQ(capture.stderrText(), "Hawks coach:  ***ERROR*** player type 3  is already used.\n");
    EXPECT_THAT(changes(), ElementsAre("(change_player_type 7 3)", "(change_player_type 8 3)"));
}

TEST_F(SampleCoachTest, WithoutTypesOnlyTheHeaderIsPrinted) {
    test::OutputCapture capture(test::Captured::STDERR);
    viewsBeforeKickOff(12);
    EXPECT_EQ(capture.stderrText(),
              "id speed step inc  power  stam decay moment dprate   karea  krand effmax effmin\n");
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(SampleCoach::first_substitution_done());
}

// Opponent 7 starts running: of the two types (decay 0.4 and 0.5) only type 1
// keeps half of its move as velocity.
class AnnouncementTest : public SampleCoachTest {
  protected:
    AnnouncementTest() {
        test::receiveServerParams();
        test::setPlayerTypes(2);
        // Opponents stay at the default type unannounced, as the kick-off assignment
        // allows only with the default type exempt from pt_max.
        test::setPlayerParam("allow_mult_default_type", "true");
        for (double decay : {0.4, 0.5}) {
            const int id = static_cast<int>(PlayerTypeSet::instance().size());
            PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), id, 1.05, 45.0,
                                                        decay, 5.0, 0.006, 0.3, 0.7, 0.1, 0.0, 1.0,
                                                        0.6));
        }
    }

    void hear(long cycle, const std::string& mode) {
        M_coach->parseMessage("(hear " + std::to_string(cycle) + " referee " + mode + ")");
    }

    // Views 100 to 102 with opponent 7 starting to run at 102; a decision after each.
    void opponentSevenRuns() {
        View v = lineUp(100);
        v.bx = -20.0;
        v.by = 5.0;
        v.find(RIGHT, 7)->x = 21.2;
        v.find(RIGHT, 7)->y = 5.0;
        v.find(RIGHT, 7)->body = 180.0;
        see(v);
        v.cycle = 101;
        see(v);
        v.cycle = 102;
        v.find(RIGHT, 7)->x = 20.8876;
        v.find(RIGHT, 7)->vx = -0.1562;
        see(v);
    }

    void see(const View& v) {
        M_coach->parseMessage(seeGlobalText(v, "Hawks", "Lynxes"));
        M_coach->decideAction();
    }

    std::vector<std::string> freeforms() {
        std::vector<std::string> out;
        for (const std::string& d : M_server.receiveTexts()) {
            if (d.rfind("(say ", 0) == 0) out.push_back(d);
        }
        return out;
    }
};

TEST_F(AnnouncementTest, ChangesHeldBackDuringPlayGoOutTogetherInOneMessage) {
    hear(1, "play_on");
    M_coach->parseMessage("(change_player_type 4)");
    M_coach->parseMessage("(change_player_type 7)");
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    opponentSevenRuns();
    std::string out = stdout_capture.stdoutText();
    EXPECT_EQ(out, "[102, 0] Hawks Coach: determined opponent 7 type = 1\n");
    EXPECT_TRUE(freeforms().empty()) << "no free-form message early in play";
    EXPECT_THAT(M_coach->announced_opponent_types(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    hear(103, "kick_in_l");
    stdout_capture.clear();
    M_coach->decideAction();
    M_coach->decideAction();
    out = stdout_capture.stdoutText();
    const std::string msg =
        "(player_types (1 0)(2 0)(3 0)(4 -1)(5 0)(6 0)(7 1)(8 0)(9 0)(10 0)(11 0))";
    EXPECT_EQ(out, "Hawks Coach: [103, 0] send freeform " + msg + "\n");
    EXPECT_THAT(freeforms(), ElementsAre("(say (freeform \"" + msg + "\"))"));
    EXPECT_EQ(M_coach->world().freeform_sent(), 0) << "counted once the server takes it";
    EXPECT_THAT(M_coach->announced_opponent_types(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    M_coach->parseMessage("(ok say)");
    EXPECT_EQ(M_coach->world().freeform_sent(), 1);
    EXPECT_THAT(M_coach->announced_opponent_types(), ElementsAre(0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0));
}

const std::string SEVEN_IS_ONE =
    "(player_types (1 0)(2 0)(3 0)(4 0)(5 0)(6 0)(7 1)(8 0)(9 0)(10 0)(11 0))";

std::string freeform(const std::string& msg) { return "(say (freeform \"" + msg + "\"))"; }

// An opponent whose change was announced before anything was said is no news: the players
// were told nothing. Once they were told its type, its loss is: they must not keep it.
TEST_F(AnnouncementTest, AnOpponentNoLongerKnownIsRetractedEvenWithNothingElseNew) {
    hear(1, "kick_in_r");
    M_coach->parseMessage("(change_player_type 7)");
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    opponentSevenRuns();
    ASSERT_THAT(freeforms(), ElementsAre(freeform(SEVEN_IS_ONE)));
    M_coach->parseMessage("(ok say)");

    M_coach->parseMessage("(change_player_type 7)");
    stdout_capture.clear();
    M_coach->decideAction();
    const std::string retraction =
        "(player_types (1 0)(2 0)(3 0)(4 0)(5 0)(6 0)(7 -1)(8 0)(9 0)(10 0)(11 0))";
    EXPECT_EQ(stdout_capture.stdoutText(),
              "Hawks Coach: [102, 0] send freeform " + retraction + "\n");
    EXPECT_THAT(freeforms(), ElementsAre(freeform(retraction)));
    M_coach->parseMessage("(ok say)");
    EXPECT_EQ(M_coach->announced_opponent_types()[6], -1);
    M_coach->decideAction();
    EXPECT_TRUE(freeforms().empty()) << "told once";
}

// The opponent's coach changed a player after this coach's decision, while the stop still lets it
// speak: the retraction goes at once, not at the next decision, when play may have gone on.
TEST_F(AnnouncementTest, AChangeNoticeBetweenDecisionsIsToldAtOnce) {
    hear(1, "kick_in_r");
    M_coach->parseMessage("(change_player_type 7)");
    test::OutputCapture capture;
    opponentSevenRuns();
    ASSERT_THAT(freeforms(), ElementsAre(freeform(SEVEN_IS_ONE)));
    M_coach->parseMessage("(ok say)");

    // Synchronous: no decision comes before the next "(think)".
    test::setServerParam("synch_mode", "true");
    M_server.send("(change_player_type 7)");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    M_coach->handleMessage();
    EXPECT_THAT(freeforms(),
                ElementsAre(freeform(
                    "(player_types (1 0)(2 0)(3 0)(4 0)(5 0)(6 0)(7 -1)(8 0)(9 0)(10 0)(11 0))")));
}

// The set play was taken in the cycle the message was said: the server refuses it, and what it
// told goes out at the next moment the server allows, with what is known then.
TEST_F(AnnouncementTest, ARefusedAnnouncementGoesOutAgainAtTheNextMomentAllowed) {
    hear(1, "kick_in_r");
    M_coach->parseMessage("(change_player_type 7)");
    test::OutputCapture capture;
    opponentSevenRuns();
    ASSERT_THAT(freeforms(), ElementsAre(freeform(SEVEN_IS_ONE)));
    hear(102, "play_on");
    M_coach->parseMessage("(error cannot_say_freeform_while_playon)");
    EXPECT_EQ(M_coach->world().freeform_sent(), 0);
    EXPECT_EQ(M_coach->world().freeform_unanswered(), 0);
    EXPECT_EQ(M_coach->announced_opponent_types()[6], 0);
    M_coach->decideAction();
    EXPECT_TRUE(freeforms().empty()) << "no window early in play";

    hear(140, "kick_in_l");
    M_coach->parseMessage("(change_player_type 4)");
    M_coach->decideAction();
    const std::string now_known =
        "(player_types (1 0)(2 0)(3 0)(4 -1)(5 0)(6 0)(7 1)(8 0)(9 0)(10 0)(11 0))";
    EXPECT_THAT(freeforms(), ElementsAre(freeform(now_known)));
    M_coach->parseMessage("(ok say)");
    EXPECT_EQ(M_coach->world().freeform_sent(), 1);
    EXPECT_EQ(M_coach->announced_opponent_types()[6], 1);
}

// No answer: the players may have heard it or not. The next moment allowed tells all again; it
// still counts against the allowance, since the server may have taken it.
TEST_F(AnnouncementTest, AnAnnouncementLeftUnansweredIsToldAgain) {
    hear(1, "kick_in_r");
    M_coach->parseMessage("(change_player_type 7)");
    test::OutputCapture capture;
    opponentSevenRuns();
    ASSERT_THAT(freeforms(), ElementsAre(freeform(SEVEN_IS_ONE)));
    M_coach->decideAction();
    EXPECT_TRUE(freeforms().empty()) << "waits for the answer";

    M_coach->clock += std::chrono::seconds(2);
    M_coach->handleTimeout(1, 100);
    EXPECT_EQ(M_coach->world().freeform_unanswered(), 1);
    M_coach->decideAction();
    EXPECT_THAT(freeforms(), ElementsAre(freeform(SEVEN_IS_ONE)));
    M_coach->parseMessage("(ok say)");
    EXPECT_EQ(M_coach->world().freeform_sent(), 1);
    EXPECT_EQ(M_coach->world().freeform_unanswered(), 1);
    M_coach->decideAction();
    EXPECT_TRUE(freeforms().empty());
}

}  // namespace
}  // namespace zelk
