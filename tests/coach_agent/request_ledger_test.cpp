#include "zelk/coach_agent/internal/request_ledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelk {
namespace {

using Kind = CoachCommand::Kind;
using std::chrono::milliseconds;

// The ledger on a clock of its own: nothing moves unless the test says so.
class RequestLedgerTest : public ::testing::Test {
  protected:
    void send(Kind kind, const std::string& key, const std::string& text,
              RequestLedger::Resend resend = {}) {
        ledger.sent(kind, key, text, resend, now);
    }
    void wait(int ms) { now += milliseconds(ms); }
    // The answers settled since the last look, as "OUTCOME request <- reply (tries)".
    std::vector<std::string> settled() {
        std::vector<std::string> out;
        for (const RequestAnswer& a : ledger.takeSettled()) {
            out.push_back(std::string(toString(a.outcome)) + " " + a.request + " <- " + a.reply +
                          " (" + std::to_string(a.tries) + ")");
        }
        return out;
    }
    std::vector<std::string> dueTexts() {
        std::vector<std::string> out;
        for (const RequestLedger::Due& d : ledger.due(now)) out.push_back(d.text);
        return out;
    }
    static RequestLedger::Resend everySecond(int tries) {
        RequestLedger::Resend resend;
        resend.every = milliseconds(1000);
        resend.tries = tries;
        return resend;
    }

    RequestLedger ledger;
    RequestLedger::Time now{};
    const MatchTime at{12, 3};
};

using Texts = std::vector<std::string>;

TEST_F(RequestLedgerTest, AnswersSettleTheRequestTheyNameOrTheOldestTheyFit) {
    send(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(change_player_type 3 5)");
    send(CoachCommand::SAY, "", "(say (freeform \"a\"))");
    send(CoachCommand::CHANGE_PLAYER_TYPE, "4 6", "(change_player_type 4 6)");
    send(CoachCommand::SAY, "", "(say (freeform \"b\"))");

    EXPECT_TRUE(
        ledger.confirm(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(ok change_player_type 3 5)", at));
    EXPECT_TRUE(ledger.confirm(CoachCommand::SAY, "", "(ok say)", at));
    // A refusal of a change names no player: it answers the change still waiting.
    EXPECT_TRUE(ledger.refuse(refusalKinds("(warning max_of_that_type_on_field)"),
                              "(warning max_of_that_type_on_field)", at));
    EXPECT_TRUE(ledger.refuse(refusalKinds("(error cannot_say_freeform_while_playon)"),
                              "(error cannot_say_freeform_while_playon)", at));
    EXPECT_EQ(settled(),
              (Texts{
                  "CONFIRMED (change_player_type 3 5) <- (ok change_player_type 3 5) (1)",
                  "CONFIRMED (say (freeform \"a\")) <- (ok say) (1)",
                  "REFUSED (change_player_type 4 6) <- (warning max_of_that_type_on_field) (1)",
                  "REFUSED (say (freeform \"b\")) <- (error cannot_say_freeform_while_playon) (1)",
              }));
    EXPECT_TRUE(ledger.empty());
    // Nothing asked, nothing answered.
    EXPECT_FALSE(ledger.confirm(CoachCommand::COMPRESSION, "6", "(ok compression 6)", at));
    EXPECT_FALSE(
        ledger.refuse(refusalKinds("(warning no_subs_left)"), "(warning no_subs_left)", at));
}

// The server answers in the order it reads: an answer to a later request means the earlier one's
// was lost, and a refusal that comes after cannot be its answer.
TEST_F(RequestLedgerTest, AnAnswerLostIsPassedAndTheRequestEndsUnanswered) {
    send(CoachCommand::SAY, "", "(say (freeform \"a\"))");
    send(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(change_player_type 3 5)");
    ASSERT_TRUE(
        ledger.confirm(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(ok change_player_type 3 5)", at));
    wait(100);
    send(CoachCommand::SAY, "", "(say (freeform \"b\"))");
    ASSERT_TRUE(ledger.refuse(refusalKinds("(error cannot_say_freeform_while_playon)"),
                              "(error cannot_say_freeform_while_playon)", at));
    EXPECT_EQ(settled(),
              (Texts{
                  "CONFIRMED (change_player_type 3 5) <- (ok change_player_type 3 5) (1)",
                  "REFUSED (say (freeform \"b\")) <- (error cannot_say_freeform_while_playon) (1)",
              }));

    wait(1899);
    ledger.expire(now, at);
    EXPECT_TRUE(settled().empty()) << "the wait is not over";
    wait(1);
    ledger.expire(now, at);
    EXPECT_EQ(settled(), Texts{"UNANSWERED (say (freeform \"a\")) <-  (1)"});
    EXPECT_TRUE(ledger.empty());
}

// A change goes again once after a second. The answer to the first try came late: it settles the
// change, the second try's answer is absorbed, and a refusal after it still finds the request it
// belongs to.
TEST_F(RequestLedgerTest, ALateAnswerAfterAResendSettlesOnceAndLeavesTheOthersTheirs) {
    send(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(change_player_type 3 5)", everySecond(2));
    send(CoachCommand::CHANGE_PLAYER_TYPE, "4 6", "(change_player_type 4 6)", everySecond(2));
    wait(999);
    EXPECT_TRUE(dueTexts().empty());
    wait(1);
    EXPECT_EQ(dueTexts(), (Texts{"(change_player_type 3 5)", "(change_player_type 4 6)"}));
    send(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(change_player_type 3 5)", everySecond(2));
    EXPECT_EQ(dueTexts(), Texts{"(change_player_type 4 6)"});

    ASSERT_TRUE(
        ledger.confirm(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(ok change_player_type 3 5)", at));
    ASSERT_TRUE(
        ledger.refuse(refusalKinds("(warning no_subs_left)"), "(warning no_subs_left)", at));
    ASSERT_TRUE(
        ledger.confirm(CoachCommand::CHANGE_PLAYER_TYPE, "3 5", "(ok change_player_type 3 5)", at));
    EXPECT_EQ(settled(),
              (Texts{
                  "CONFIRMED (change_player_type 3 5) <- (ok change_player_type 3 5) (2)",
                  "REFUSED (change_player_type 4 6) <- (warning no_subs_left) (1)",
              }));
    EXPECT_TRUE(ledger.empty());
    EXPECT_TRUE(dueTexts().empty());
}

// A try whose last chance is gone ends unanswered two seconds after it; one sent again keeps
// waiting; free-form messages are each their own request, the same change asked twice is one.
TEST_F(RequestLedgerTest, ResendsStopAtTheirLimitAndOnlyRepeatableRequestsAreMerged) {
    RequestLedger::Resend init = everySecond(1000);
    init.until = now + milliseconds(2500);
    send(CoachCommand::INIT, "", "(init T (version 19))", init);
    for (int second = 1; second <= 2; ++second) {
        wait(1000);
        ASSERT_EQ(dueTexts(), Texts{"(init T (version 19))"}) << "second " << second;
        // The init port says the team has no player yet: the init stays open.
        ASSERT_TRUE(
            ledger.refuse(refusalKinds("(error no_such_team)"), "(error no_such_team)", at, false));
        send(CoachCommand::INIT, "", "(init T (version 19))", init);
    }
    wait(1000);
    EXPECT_TRUE(dueTexts().empty()) << "its time is up";
    ledger.expire(now, at);
    EXPECT_TRUE(settled().empty());
    wait(1000);
    ledger.expire(now, at);
    EXPECT_EQ(settled(), Texts{"UNANSWERED (init T (version 19)) <-  (3)"});

    send(CoachCommand::SAY, "", "(say (freeform \"a\"))");
    send(CoachCommand::SAY, "", "(say (freeform \"a\"))");
    send(CoachCommand::EYE, "on", "(eye on)");
    send(CoachCommand::EYE, "on", "(eye on)");
    ASSERT_TRUE(ledger.confirm(CoachCommand::SAY, "", "(ok say)", at));
    ASSERT_TRUE(ledger.confirm(CoachCommand::SAY, "", "(ok say)", at));
    ASSERT_TRUE(ledger.confirm(CoachCommand::EYE, "on", "(ok eye on)", at));
    EXPECT_EQ(settled(), (Texts{
                             "CONFIRMED (say (freeform \"a\")) <- (ok say) (1)",
                             "CONFIRMED (say (freeform \"a\")) <- (ok say) (1)",
                             "CONFIRMED (eye on) <- (ok eye on) (2)",
                         }));
}

// A sign that the server took a request settles it; the answer it still owes is not taken for
// another request's.
TEST_F(RequestLedgerTest, EvidenceSettlesAndTheOwedAnswerIsAbsorbed) {
    send(CoachCommand::EYE, "on", "(eye on)", everySecond(1000));
    send(CoachCommand::TEAM_NAMES, "", "(team_names)");
    EXPECT_TRUE(ledger.evidence(CoachCommand::EYE, "on", "(see_global ...)", at));
    EXPECT_FALSE(ledger.evidence(CoachCommand::EYE, "on", "(see_global ...)", at));
    wait(1000);
    EXPECT_TRUE(dueTexts().empty());
    EXPECT_TRUE(ledger.confirm(CoachCommand::EYE, "on", "(ok eye on)", at));
    EXPECT_TRUE(ledger.refuse(refusalKinds("(error illegal_command_form)"),
                              "(error illegal_command_form)", at));
    EXPECT_EQ(settled(), (Texts{
                             "CONFIRMED (eye on) <- (see_global ...) (1)",
                             "REFUSED (team_names) <- (error illegal_command_form) (1)",
                         }));
}

TEST(RefusalKindsTest, EachRefusalAnswersTheCommandsThatDrawIt) {
    struct Case {
        const char* reply;
        std::vector<Kind> kinds;
        std::vector<Kind> not_kinds;
    };
    const Case cases[] = {
        {"(error cannot_say_freeform_while_playon)",
         {CoachCommand::SAY},
         {CoachCommand::CHANGE_PLAYER_TYPE}},
        {"(error said_too_many_freeform_messages)", {CoachCommand::SAY}, {CoachCommand::INIT}},
        {"(warning cannot_say_while_playon)", {CoachCommand::SAY}, {}},
        {"(warning cannot_sub_while_playon)",
         {CoachCommand::CHANGE_PLAYER_TYPE},
         {CoachCommand::SAY}},
        {"(warning cannot_sub_while_penalty_shootouts)", {CoachCommand::CHANGE_PLAYER_TYPE}, {}},
        {"(error no_such_team)", {CoachCommand::INIT}, {CoachCommand::SAY}},
        {"(warning only_before_kick_off)",
         {CoachCommand::TEAM_GRAPHIC},
         {CoachCommand::CHANGE_PLAYER_TYPE}},
        {"(error unknown_command)", {CoachCommand::CHANGE_PLAYER_TYPES, CoachCommand::SAY}, {}},
        {"(error illegal_command_form)", {CoachCommand::EYE, CoachCommand::TEAM_NAMES}, {}},
        // Notes before an answer, not answers.
        {"(warning message_not_null_terminated)", {}, {CoachCommand::SAY, CoachCommand::EYE}},
        {"(warning invalid_tile_location)", {}, {CoachCommand::TEAM_GRAPHIC}},
        {"(ok say)", {}, {CoachCommand::SAY}},
    };
    for (const Case& c : cases) {
        const KindSet kinds = refusalKinds(c.reply);
        for (const Kind k : c.kinds) EXPECT_TRUE(kinds.contains(k)) << c.reply << " kind " << k;
        for (const Kind k : c.not_kinds)
            EXPECT_FALSE(kinds.contains(k)) << c.reply << " kind " << k;
        EXPECT_EQ(kinds.empty(), c.kinds.empty()) << c.reply;
    }
}

}  // namespace
}  // namespace zelk
