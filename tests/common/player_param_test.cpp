/*
 * Tests PlayerParam, the process-wide set of parameters for heterogeneous player types. parse
 * takes a message and a protocol version: in these tests, versions 8 and 19 read "(name value)"
 * pairs and version 7 reads a bare list of values. Each readable value is applied and each bad one
 * is reported on stderr. The tests also pin the defaults, the order in which the 29 entries are
 * registered, the 0 to 1000 range check on player_types, and the flag that says whether a whole
 * message gave the count. Because the tests share one instance, cases that loop restore the
 * defaults before each row.
 */
#include "zelk/common/player_param.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_message_helpers.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

// pp() returns the single shared PlayerParam, so a value set by one parse is still there for the
// next parse in the same test.
class PlayerParamTest : public test::DefaultParametersTest {
  protected:
    static PlayerParam& pp() { return PlayerParam::instance(); }
};

// Defaults, and the order in which entries sit in paramMap: 29 entries, where the casts show that
// entry 2 holds an int, entry 3 a double and entry 23 a bool. The positional test below expects
// the first nineteen entries, player_types through effort_min_delta_factor, in this same order.
TEST_F(PlayerParamTest, DefaultsAndRegistrationOrder) {
    EXPECT_EQ(pp().player_types(), 7);
    EXPECT_EQ(pp().subs_max(), 3);
    EXPECT_EQ(pp().pt_max(), 3);
    EXPECT_EQ(pp().random_seed(), -1);
    EXPECT_DOUBLE_EQ(pp().inertia_moment_delta_factor(), 25.0);
    EXPECT_DOUBLE_EQ(pp().player_size_delta_factor(), -100.0);
    EXPECT_DOUBLE_EQ(pp().effort_min_delta_factor(), -0.002);
    EXPECT_DOUBLE_EQ(pp().new_stamina_inc_max_delta_factor(), -10000.0);

    const auto& entries = pp().paramMap().entries();
    ASSERT_EQ(entries.size(), 29u);
    EXPECT_EQ(entries[0]->longName(), "player_types");
    EXPECT_EQ(entries[18]->longName(), "effort_min_delta_factor");
    EXPECT_EQ(entries[19]->longName(), "random_seed");
    EXPECT_EQ(entries[22]->longName(), "new_stamina_inc_max_delta_factor");
    EXPECT_NE(dynamic_cast<ParamGeneric<int>*>(entries[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<ParamGeneric<double>*>(entries[3].get()), nullptr);
    EXPECT_EQ(entries[23]->longName(), "allow_mult_default_type");
    EXPECT_NE(dynamic_cast<ParamGeneric<bool>*>(entries[23].get()), nullptr);
    EXPECT_EQ(entries[28]->longName(), "catchable_area_l_stretch_max");
}

// Named pairs at version 8. The first message applies all three pairs without a report. In the
// second, 7.5 is not an int: that pair is reported in two stderr lines and skipped, yet parse
// returns true and subs_max after it still applies. The third message breaks off inside a pair, so
// parse returns false and reports; pt_max keeps the 1 from the first message even though the
// broken message holds a complete pt_max pair before the cut.
TEST_F(PlayerParamTest, NamedMessageAppliesGoodPairsAndReportsBadOnes) {
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_TRUE(
        pp().parse("(player_param (player_types 18)(pt_max 1)(kick_rand_delta_factor 1))", 8.0));
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_EQ(pp().player_types(), 18);
    EXPECT_EQ(pp().pt_max(), 1);
    EXPECT_DOUBLE_EQ(pp().kick_rand_delta_factor(), 1.0);

    capture.clear();
    EXPECT_TRUE(pp().parse("(player_param (player_types 7.5)(subs_max 4))", 8.0));
    EXPECT_EQ(capture.stderrText(),
              "bad lexical cast: source type value could not be interpreted as target  [7.5]\n"
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[player_types] value=[7.5]\n");
    EXPECT_EQ(pp().player_types(), 18);
    EXPECT_EQ(pp().subs_max(), 4);

    capture.clear();
    EXPECT_FALSE(pp().parse("(player_param (pt_max 2)(subs_max", 8.0));
    EXPECT_NE(capture.stderrText(), "");
    EXPECT_EQ(pp().pt_max(), 1);
}

// Below version 8 the message is a plain list read in registration order: 19 values set
// player_types through effort_min_delta_factor. Entries after those keep their defaults, which the
// last three checks show as -1, 0.002 and -10000.
TEST_F(PlayerParamTest, PositionalMessageSetsTheFirstNineteen) {
    const std::string msg =
        "(player_param 18 5 2 0.1 0.2 0.3 0.4 0.5 26 0.6 0.7 -90 0.8 0.9 1.1 1.2 1.3 -0.004 "
        "-0.005)";
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_TRUE(pp().parse(msg, 7.0));
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_EQ(pp().player_types(), 18);
    EXPECT_EQ(pp().subs_max(), 5);
    EXPECT_EQ(pp().pt_max(), 2);
    EXPECT_DOUBLE_EQ(pp().player_speed_max_delta_min(), 0.1);
    EXPECT_DOUBLE_EQ(pp().inertia_moment_delta_factor(), 26.0);
    EXPECT_DOUBLE_EQ(pp().player_size_delta_factor(), -90.0);
    EXPECT_DOUBLE_EQ(pp().extra_stamina_delta_max(), 1.3);
    EXPECT_DOUBLE_EQ(pp().effort_min_delta_factor(), -0.005);  // read up to ')'
    EXPECT_EQ(pp().random_seed(), -1);
    EXPECT_DOUBLE_EQ(pp().new_dash_power_rate_delta_max(), 0.002);
    EXPECT_DOUBLE_EQ(pp().new_stamina_inc_max_delta_factor(), -10000.0);
}

// A positional list stops at the first value it cannot read, and parse returns false. In the first
// message x stands where subs_max goes, so player_types becomes 18 while subs_max and pt_max keep
// their default of 3. The second message just ends after five values, which also fails, yet those
// five still apply: pt_max is 2 and player_speed_max_delta_max is 0.2, while the sixth entry,
// stamina_inc_max_delta_factor, keeps 0.
TEST_F(PlayerParamTest, PositionalMessageStopsAtTheFirstUnreadableValue) {
    // subs_max is no number: it and everything after keep their values.
    EXPECT_FALSE(pp().parse("(player_param 18 x 2 0.1", 7.0));
    EXPECT_EQ(pp().player_types(), 18);
    EXPECT_EQ(pp().subs_max(), 3);
    EXPECT_EQ(pp().pt_max(), 3);

    // Restoring the defaults keeps the 18 from the first message out of the second case.
    test::restoreParameterDefaults();
    EXPECT_FALSE(pp().parse("(player_param 9 4 2 0.1 0.2", 7.0));
    EXPECT_EQ(pp().pt_max(), 2);
    EXPECT_DOUBLE_EQ(pp().player_speed_max_delta_max(), 0.2);
    EXPECT_DOUBLE_EQ(pp().stamina_inc_max_delta_factor(), 0.0);
}

// The count of types sizes the coach's tables: a count beyond them is refused
// in either form, and the rest of the message still applies.
TEST_F(PlayerParamTest, PlayerTypesBeyondWhatTheTablesHoldIsRefused) {
    // Each row gives a message, its version, the player_types expected afterwards and the exact
    // stderr. The range is 0 to 1000 inclusive. 2000000000, -1 and 1001 are refused with a report
    // that names the value and the 18 kept, while 0 and 1000 pass without a report. The positional
    // row shows that the same check runs at version 7.
    struct Case {
        std::string msg;
        double version;
        int player_types;
        std::string err;
    };
    const std::string refused = "***ERROR*** PlayerParam. player_types out of range [0, 1000]. ";
    const Case cases[] = {
        {"(player_param (player_types 2000000000)(pt_max 2))", 19.0, 18,
         refused + "value=[2000000000] kept=[18]\n"},
        {"(player_param (player_types -1)(pt_max 2))", 19.0, 18,
         refused + "value=[-1] kept=[18]\n"},
        {"(player_param (player_types 1001)(pt_max 2))", 19.0, 18,
         refused + "value=[1001] kept=[18]\n"},
        {"(player_param (player_types 1000)(pt_max 2))", 19.0, 1000, ""},
        {"(player_param (player_types 0)(pt_max 2))", 19.0, 0, ""},
        {"(player_param 2000000000 3 2 0 0 0 0 0 25 0 0 -100 0 0.2 0.5 0 100 -0.002 -0.002)", 7.0,
         18, refused + "value=[2000000000] kept=[18]\n"},
    };
    // Every row starts from the defaults and a count of 18, so a refused value shows up as 18
    // kept. parse returns true and pt_max 2 applies in every row: refusing one pair does not
    // refuse the rest of the message.
    for (const Case& c : cases) {
        test::restoreParameterDefaults();
        ASSERT_TRUE(pp().parse("(player_param (player_types 18))", 19.0));
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_TRUE(pp().parse(c.msg, c.version)) << c.msg;
        EXPECT_EQ(capture.stderrText(), c.err) << c.msg;
        EXPECT_EQ(pp().player_types(), c.player_types) << c.msg;
        EXPECT_EQ(pp().pt_max(), 2) << c.msg;
    }
}

// The analyzer trusts the count only when the server told it: a message read whole
// that carried it, in range.
TEST_F(PlayerParamTest, PlayerTypesCountsAsReceivedOnlyFromAMessageThatCarriedIt) {
    // player_types_received turns true only when a message read to its end carried a valid count.
    // A message without the pair, with 18.5 or with 1001 leaves it false and the count at 7. A
    // message cut short leaves it false even when the pair itself was complete: without its
    // closing parenthesis, "(player_types 18)(pt_max 1)" still sets the count to 18, but the count
    // is not marked as received. The positional row cut after "1" sets the count to 1 and leaves
    // the flag false.
    const struct {
        const char* msg;
        double version;
        bool received;
        int player_types;
    } cases[] = {
        {"(player_param (pt_max 1)(player_types 18))", 19.0, true, 18},
        {"(player_param (pt_max 1)(subs_max 3))", 19.0, false, 7},
        {"(player_param (player_types 18.5))", 19.0, false, 7},
        {"(player_param (player_types 1001))", 19.0, false, 7},
        // Cut short inside the pair, and after it: a pair may have followed.
        {"(player_param (pt_max 1)(player_types 1", 19.0, false, 7},
        {"(player_param (player_types 18)(pt_max 1)", 19.0, false, 18},
        {"(player_param 18 3 1 0 0 0 0 0 25 0 0 -100 0 0.2 0.5 0 100 -0.002 -0.002)", 7.0, true,
         18},
        // Cut short: "1" may have been the first digit of "18".
        {"(player_param 1", 7.0, false, 1},
    };
    // Every row starts from the defaults, where the flag is false. stderr is captured so the
    // reports of refused rows stay out of the test output.
    for (const auto& c : cases) {
        test::restoreParameterDefaults();
        EXPECT_FALSE(pp().player_types_received());
        test::OutputCapture capture(test::Captured::STDERR);
        pp().parse(c.msg, c.version);
        EXPECT_EQ(pp().player_types_received(), c.received) << c.msg;
        EXPECT_EQ(pp().player_types(), c.player_types) << c.msg;
    }
}

// A real message of a recent server: 29 pairs, each printed as the server meant it.
TEST_F(PlayerParamTest, RecordedMessageAppliesEveryPairWithoutAReport) {
    // The rows follow the recorded message, whose pairs are in alphabetical order rather than
    // registration order. expectRecordedMessagePrints compares the names row by row, so this table
    // has to follow the file. Each text is what printValue writes: "false" for the bool, and
    // numbers without trailing zeros, such as "1" and "0.0008".
    const std::vector<test::PrintedValue> table = {
        {"allow_mult_default_type", "false"},
        {"catchable_area_l_stretch_max", "1.3"},
        {"catchable_area_l_stretch_min", "1"},
        {"dash_power_rate_delta_max", "0"},
        {"dash_power_rate_delta_min", "0"},
        {"effort_max_delta_factor", "-0.004"},
        {"effort_min_delta_factor", "-0.004"},
        {"extra_stamina_delta_max", "50"},
        {"extra_stamina_delta_min", "0"},
        {"foul_detect_probability_delta_factor", "0"},
        {"inertia_moment_delta_factor", "25"},
        {"kick_power_rate_delta_max", "0"},
        {"kick_power_rate_delta_min", "0"},
        {"kick_rand_delta_factor", "1"},
        {"kickable_margin_delta_max", "0.1"},
        {"kickable_margin_delta_min", "-0.1"},
        {"new_dash_power_rate_delta_max", "0.0008"},
        {"new_dash_power_rate_delta_min", "-0.0012"},
        {"new_stamina_inc_max_delta_factor", "-6000"},
        {"player_decay_delta_max", "0.1"},
        {"player_decay_delta_min", "-0.1"},
        {"player_size_delta_factor", "-100"},
        {"player_speed_max_delta_max", "0"},
        {"player_speed_max_delta_min", "0"},
        {"player_types", "18"},
        {"pt_max", "1"},
        {"random_seed", "1738294887"},
        {"stamina_inc_max_delta_factor", "0"},
        {"subs_max", "3"},
    };
    // The accessor checks after the helper show that the values really landed in the fields, not
    // only in their printed form.
    test::expectRecordedMessagePrints(pp(), "player_param_v19.txt", table);
    EXPECT_EQ(pp().player_types(), 18);
    EXPECT_EQ(pp().pt_max(), 1);
    EXPECT_EQ(pp().random_seed(), 1738294887);
    EXPECT_DOUBLE_EQ(pp().new_stamina_inc_max_delta_factor(), -6000.0);
}

}  // namespace
}  // namespace zelk
