/*
 * Tests the server parameter singleton: its defaults and the values derived from them, the order
 * and kinds of its registered entries, and both message forms. A named "(name value)" pair message
 * is read from version 8, and a positional list of 103 values below 8. Each test starts from
 * defaults restored by the fixture. Cases in a loop restore them again because the singleton keeps
 * state between parses. Reports are compared exactly by capturing stderr. Two helpers build
 * inputs: positionalMessage writes a positional message from the registration table, and
 * numericValue reads a parameter back by name. The received() flag must be set only when a whole
 * message was applied. resetServerParam must clear it and every value.
 */
#include "zelk/common/server_param.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "param_message_helpers.h"
#include "support/files.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

// Inherits default-restoring setup and teardown. It only adds a short accessor for the singleton.
class ServerParamTest : public test::DefaultParametersTest {
  protected:
    static ServerParam& sp() { return ServerParam::instance(); }
};

TEST_F(ServerParamTest, DefaultsAndTheirDerivedValues) {
    EXPECT_DOUBLE_EQ(sp().ball_size(), 0.085);
    // Derived as kickable_margin plus ball_size plus player_size: 0.7 + 0.085 + 0.3 = 1.085.
    EXPECT_DOUBLE_EQ(sp().kickable_area(), 1.085);
    EXPECT_NEAR(sp().catchable_area(), std::sqrt(4.25), 1e-12);  // 0.5^2 + 2^2
    // Derived as control_radius minus player_size: 2 − 0.3 = 1.7.
    EXPECT_DOUBLE_EQ(sp().control_radius_width(), 1.7);
    EXPECT_DOUBLE_EQ(sp().reachable_speed_max(), 1.0);  // 100 * 0.006 * 1 / 0.6
    EXPECT_EQ(sp().say_coach_cnt_max(), 128);
    EXPECT_EQ(sp().freeform_wait_period(), 600);
    EXPECT_EQ(sp().slow_down_factor(), 1);
    EXPECT_FALSE(sp().synch_mode());
    EXPECT_TRUE(sp().use_offside());
    EXPECT_EQ(sp().keepaway_start(), -1);
    EXPECT_EQ(sp().landmark_file(), "~/.rcssserver-landmark.xml");
    EXPECT_EQ(sp().log_date_format(), "%Y%m%d%H%M-");
    EXPECT_EQ(sp().coach_msg_file(), "");
}

TEST_F(ServerParamTest, RegistersEveryParameterInTableOrderWithSwitchesAsSwitches) {
    const auto& entries = sp().paramMap().entries();
    // Pins the count and selected positions. The positional form reads the first 97 entries by
    // index, so inserting or reordering an entry would shift every later positional value. Index
    // 96, old_coach_hear, is the last of those 97.
    ASSERT_EQ(entries.size(), 214u);
    EXPECT_EQ(entries[0]->longName(), "goal_width");
    EXPECT_EQ(entries[21]->longName(), "team_actuator_noise");
    EXPECT_EQ(entries[51]->longName(), "kickable_area");
    EXPECT_EQ(entries[96]->longName(), "old_coach_hear");
    EXPECT_EQ(entries[113]->longName(), "send_vi_step");
    EXPECT_EQ(entries[180]->longName(), "coach_msg_file");
    EXPECT_EQ(entries[182]->longName(), "min_dash_power");
    EXPECT_EQ(entries[213]->longName(), "land_focus_dist_noise_rate");

    std::set<std::string> switches;
    // Every entry is registered with a long name only, with no short name or description.
    for (const ParamPtr& e : entries) {
        EXPECT_TRUE(e->shortName().empty()) << e->longName();
        EXPECT_TRUE(e->description().empty()) << e->longName();
        if (e->isSwitch()) {
            switches.insert(e->longName());
        }
    }
    // Exactly these five are switches.
    EXPECT_EQ(switches, (std::set<std::string>{"wind_none", "wind_random", "coach",
                                               "coach_w_referee", "old_coach_hear"}));
    // synch_mode is checked separately: it must be a plain boolean entry, not a switch.
    EXPECT_NE(dynamic_cast<ParamGeneric<bool>*>(sp().paramMap().findLongName("synch_mode").get()),
              nullptr);
}

struct NamedCase {
    const char* message;
    const char* name;    // parameter (or derived value) to look at
    double expected;     // its value afterwards
    const char* report;  // exact error output
};

// Reads a parameter or derived value by name. Booleans convert to 0 or 1. An unknown name gives
// NaN, which fails EXPECT_NEAR for any expected value, so a misspelt case cannot pass.
double numericValue(const ServerParam& sp, const std::string& name) {
    if (name == "kickable_area") return sp.kickable_area();
    if (name == "reachable_speed_max") return sp.reachable_speed_max();
    if (name == "catchable_area") return sp.catchable_area();
    if (name == "control_radius_width") return sp.control_radius_width();
    if (name == "coach") return sp.coach();
    if (name == "say_coach_cnt_max") return sp.say_coach_cnt_max();
    if (name == "ball_size") return sp.ball_size();
    if (name == "synch_mode") return sp.synch_mode();
    return NAN;
}

TEST_F(ServerParamTest, NamedMessagesApplyPairsAndRecomputeDerivedValues) {
    // Each case starts from defaults and is parsed at version 9. Derived values use the new
    // inputs: control_radius 3 gives 3 − 0.3 = 2.7, ball_size 0.1 with kickable_margin 0.5 gives
    // 0.5 + 0.1 + 0.3 = 0.9, and effort_init 0.5 gives 100 · 0.006 · 0.5 / 0.6 = 0.5. A value that
    // cannot be cast, such as 300.0 for an integer, leaves the default 128. An unknown name is
    // reported while the pairs after it still apply.
    const NamedCase cases[] = {
        // Received derived values are replaced by the formulas.
        {"(server_param (kickable_area 2.0))", "kickable_area", 1.085, ""},
        {"(server_param (control_radius_width 5)(control_radius 3))", "control_radius_width", 2.7,
         ""},
        {"(server_param (ball_size 0.1)(kickable_margin 0.5))", "kickable_area", 0.9, ""},
        // Capped by player_speed_max: 200 * 0.006 / 0.6 = 2.0 > 1.2.
        {"(server_param (maxpower 200))", "reachable_speed_max", 1.2, ""},
        {"(server_param (effort_init 0.5))", "reachable_speed_max", 0.5, ""},
        // A decay of 1 has no finite top speed: capped, never NaN.
        {"(server_param (player_decay 1))", "reachable_speed_max", 1.2, ""},
        {"(server_param (catchable_area_l 1.2))", "catchable_area", std::sqrt(0.25 + 1.44), ""},
        {"(server_param (coach 1))", "coach", 1.0, ""},
        {"(server_param (coach on))", "coach", 1.0, ""},
        {"(server_param (synch_mode 1))", "synch_mode", 1.0, ""},
        {"(server_param (say_coach_cnt_max 300.0))", "say_coach_cnt_max", 128.0,
         "bad lexical cast: source type value could not be interpreted as target  [300.0]\n"
         "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
         "name=[say_coach_cnt_max] value=[300.0]\n"},
        {"(server_param (no_such_param 3)(ball_size 0.1))", "ball_size", 0.1,
         "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
         "name=[no_such_param] value=[3]\n"},
    };
    for (const NamedCase& c : cases) {
        test::restoreParameterDefaults();
        test::OutputCapture capture(test::Captured::STDERR);
        // Returns true even when a pair is rejected. A rejected pair only shows up in the report.
        EXPECT_TRUE(sp().parse(c.message, 9.0)) << c.message;
        EXPECT_EQ(capture.stderrText(), c.report) << c.message;
        // A tolerance of 1e-9 rather than exact equality, because catchable_area goes through a
        // square root.
        EXPECT_NEAR(numericValue(sp(), c.name), c.expected, 1e-9) << c.message;
    }
}

TEST_F(ServerParamTest, UntokenizableNamedMessageChangesNothing) {
    test::OutputCapture capture(test::Captured::STDERR);
    // The message ends inside a pair. Parsing fails as a whole and writes some report. Even the
    // complete ball_size pair before the cut is not applied, as the checks below show.
    EXPECT_FALSE(sp().parse("(server_param (ball_size 0.1)(goal_width", 8.0));
    EXPECT_NE(capture.stderrText(), "");
    EXPECT_DOUBLE_EQ(sp().ball_size(), 0.085);
    EXPECT_DOUBLE_EQ(sp().goal_width(), 14.02);
}

// The 103 values of the positional form: the first 97 registered parameters
// then the six extra ones. Reals get 1000 + i + 0.5, ints 1000 + i and
// booleans 1 (all of them default to false there, or are switches).
std::string positionalMessage(const ServerParam& sp, int bad_index = -1) {
    // Values are placed by registration index, relying on the order pinned by the registration
    // test.
    std::ostringstream os;
    os << "(server_param";
    const auto& entries = sp.paramMap().entries();
    for (int i = 0; i < 97; ++i) {
        const ParamEntry* e = entries[static_cast<std::size_t>(i)].get();
        os << ' ';
        // 2 cannot be read as a boolean. This is how a test places one unreadable value at a
        // chosen position.
        if (i == bad_index) {
            os << 2;
        } else if (e->isSwitch() || dynamic_cast<const ParamGeneric<bool>*>(e) != nullptr) {
            os << 1;
        } else if (dynamic_cast<const ParamGeneric<int>*>(e) != nullptr) {
            // Integers get 1000 + i, e.g. index 55, goalie_max_moves, gets 1055.
            os << 1000 + i;
        } else {
            // Reals get a ".5" suffix, e.g. index 0, goal_width, gets 1000.5.
            os << 1000 + i << ".5";
        }
    }
    // The six values after the 97: send_vi_step, start_goal_l, start_goal_r, fullstate_l,
    // fullstate_r and drop_ball_time, as the test below reads them back.
    os << " 2001 2002 2003 1 1 2004)";
    return os.str();
}

TEST_F(ServerParamTest, PositionalMessageBelowVersion8ReadsThe103Values) {
    const std::string msg = positionalMessage(sp());
    test::OutputCapture capture(test::Captured::STDERR);
    // Below 8 the text is read positionally and gives no report.
    EXPECT_TRUE(sp().parse(msg, 7.0));
    EXPECT_EQ(capture.stderrText(), "");

    EXPECT_DOUBLE_EQ(sp().goal_width(), 1000.5);
    EXPECT_TRUE(sp().team_actuator_noise());
    EXPECT_EQ(sp().goalie_max_moves(), 1055);
    EXPECT_TRUE(sp().wind_none());
    // Index 80 is slow_down_factor, so it reads 1080.
    EXPECT_EQ(sp().slow_down_factor(), 1080);
    EXPECT_TRUE(sp().use_offside());
    EXPECT_DOUBLE_EQ(sp().quantize_step_dir_team_r(), 1093.5);
    EXPECT_TRUE(sp().old_coach_hear());
    EXPECT_EQ(sp().send_vi_step(), 2001);
    EXPECT_EQ(sp().start_goal_l(), 2002);
    EXPECT_EQ(sp().start_goal_r(), 2003);
    EXPECT_TRUE(sp().fullstate_l());
    EXPECT_TRUE(sp().fullstate_r());
    EXPECT_EQ(sp().drop_ball_time(), 2004);  // read up to the closing parenthesis
    // Not part of the form.
    EXPECT_DOUBLE_EQ(sp().slowness_on_top_for_left_team(), 1.0);
    EXPECT_FALSE(sp().synch_mode());
    EXPECT_EQ(sp().port(), 6000);
    // Derived values follow the new values, not the received ones.
    // kickable_margin 1034.5 + ball_size 1026.5 + player_size 1002.5; control_radius 1035.5 -
    // player_size 1002.5.
    EXPECT_DOUBLE_EQ(sp().kickable_area(), 3063.5);
    EXPECT_DOUBLE_EQ(sp().control_radius_width(), 33.0);

    // The same text read as a named message has no pairs.
    test::restoreParameterDefaults();
    capture.clear();
    // At version 8 the text is read as named pairs. Bare values form no pairs, so parsing fails
    // and goal_width keeps 14.02.
    EXPECT_FALSE(sp().parse(msg, 8.0));
    EXPECT_DOUBLE_EQ(sp().goal_width(), 14.02);
}

TEST_F(ServerParamTest, PositionalMessageStopsAtTheFirstUnreadableValue) {
    // A 22nd value of 2 is no boolean: team_actuator_noise and all later
    // parameters keep their values.
    test::OutputCapture capture(test::Captured::STDERR);
    // Values before index 21 are applied, e.g. kick_rand at index 20 reads 1020.5. Index 21 and
    // everything after keep their defaults. Unlike the named form, this failure writes nothing to
    // stderr.
    EXPECT_FALSE(sp().parse(positionalMessage(sp(), 21), 7.0));
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_DOUBLE_EQ(sp().goal_width(), 1000.5);
    EXPECT_DOUBLE_EQ(sp().kick_rand(), 1020.5);
    EXPECT_FALSE(sp().team_actuator_noise());
    EXPECT_DOUBLE_EQ(sp().prand_factor_l(), 1.0);
    EXPECT_DOUBLE_EQ(sp().ball_size(), 0.085);
    EXPECT_EQ(sp().send_vi_step(), 100);

    test::restoreParameterDefaults();
    // The first two values, for goal_width and inertia_moment, are applied. "abc" stops the read
    // at player_size, which keeps 0.3.
    EXPECT_FALSE(sp().parse("(server_param 20.5 6.5 abc", 7.0));
    EXPECT_DOUBLE_EQ(sp().goal_width(), 20.5);
    EXPECT_DOUBLE_EQ(sp().inertia_moment(), 6.5);
    EXPECT_DOUBLE_EQ(sp().player_size(), 0.3);

    test::restoreParameterDefaults();
    // Empty input fails and changes nothing.
    EXPECT_FALSE(sp().parse("", 7.0));
    EXPECT_DOUBLE_EQ(sp().goal_width(), 14.02);
}

// A real message of a recent server, as its game log holds it: 202 pairs, each printed as the
// server meant it (booleans as 0 and 1, switches too, texts in quotes).
TEST_F(ServerParamTest, RecordedMessageAppliesEveryPairWithoutAReport) {
    const std::vector<test::PrintedValue> table = {
        {"audio_cut_dist", "50"},
        {"auto_mode", "true"},
        {"back_dash_rate", "0.7"},
        {"back_passes", "true"},
        {"ball_accel_max", "2.7"},
        {"ball_decay", "0.94"},
        {"ball_rand", "0.05"},
        {"ball_size", "0.085"},
        {"ball_speed_max", "3"},
        {"ball_stuck_area", "3"},
        {"ball_weight", "0.2"},
        {"catch_ban_cycle", "5"},
        {"catch_probability", "1"},
        {"catchable_area_l", "1.2"},
        {"catchable_area_w", "1"},
        {"ckick_margin", "1"},
        {"clang_advice_win", "1"},
        {"clang_define_win", "1"},
        {"clang_del_win", "1"},
        {"clang_info_win", "1"},
        {"clang_mess_delay", "50"},
        {"clang_mess_per_cycle", "1"},
        {"clang_meta_win", "1"},
        {"clang_rule_win", "1"},
        {"clang_win_size", "300"},
        {"coach", "off"},
        {"coach_msg_file", ""},
        {"coach_port", "6001"},
        {"coach_w_referee", "on"},
        {"connect_wait", "300"},
        {"control_radius", "2"},
        {"dash_angle_step", "1"},
        {"dash_power_rate", "0.006"},
        {"dist_noise_rate", "0.0125"},
        {"drop_ball_time", "100"},
        {"effort_dec", "0.005"},
        {"effort_dec_thr", "0.3"},
        {"effort_inc", "0.01"},
        {"effort_inc_thr", "0.6"},
        {"effort_init", "1"},
        {"effort_min", "0.6"},
        {"extra_half_time", "100"},
        {"extra_stamina", "50"},
        {"fixed_teamname_l", ""},
        {"fixed_teamname_r", ""},
        {"focus_dist_noise_rate", "0.0125"},
        {"forbid_kick_off_offside", "true"},
        {"foul_cycles", "5"},
        {"foul_detect_probability", "0.5"},
        {"foul_exponent", "10"},
        {"free_kick_faults", "true"},
        {"freeform_send_period", "20"},
        {"freeform_wait_period", "600"},
        {"fullstate_l", "false"},
        {"fullstate_r", "false"},
        {"game_log_compression", "0"},
        {"game_log_dated", "true"},
        {"game_log_dir", "./"},
        {"game_log_fixed", "false"},
        {"game_log_fixed_name", "rcssserver"},
        {"game_log_version", "6"},
        {"game_logging", "true"},
        {"game_over_wait", "100"},
        {"goal_width", "14.02"},
        {"goalie_max_moves", "2"},
        {"golden_goal", "false"},
        {"half_time", "300"},
        {"hear_decay", "1"},
        {"hear_inc", "1"},
        {"hear_max", "1"},
        {"illegal_defense_dist_x", "16.5"},
        {"illegal_defense_duration", "20"},
        {"illegal_defense_number", "0"},
        {"illegal_defense_width", "40.32"},
        {"inertia_moment", "5"},
        {"keepaway", "false"},
        {"keepaway_length", "20"},
        {"keepaway_log_dated", "true"},
        {"keepaway_log_dir", "./"},
        {"keepaway_log_fixed", "false"},
        {"keepaway_log_fixed_name", "rcssserver"},
        {"keepaway_logging", "true"},
        {"keepaway_start", "-1"},
        {"keepaway_width", "20"},
        {"kick_off_wait", "200"},
        {"kick_power_rate", "0.027"},
        {"kick_rand", "0.1"},
        {"kick_rand_factor_l", "1"},
        {"kick_rand_factor_r", "1"},
        {"kickable_margin", "0.7"},
        {"land_dist_noise_rate", "0.00125"},
        {"land_focus_dist_noise_rate", "0.00125"},
        {"landmark_file", "~/.rcssserver-landmark.xml"},
        {"log_date_format", "%Y%m%d%H%M%S-"},
        {"log_times", "false"},
        {"max_back_tackle_power", "0"},
        {"max_catch_angle", "90"},
        {"max_dash_angle", "180"},
        {"max_dash_power", "100"},
        {"max_goal_kicks", "3"},
        {"max_monitors", "-1"},
        {"max_tackle_power", "100"},
        {"maxmoment", "180"},
        {"maxneckang", "90"},
        {"maxneckmoment", "180"},
        {"maxpower", "100"},
        {"min_catch_angle", "-90"},
        {"min_dash_angle", "-180"},
        {"min_dash_power", "0"},
        {"minmoment", "-180"},
        {"minneckang", "-90"},
        {"minneckmoment", "-180"},
        {"minpower", "-100"},
        {"nr_extra_halfs", "0"},
        {"nr_normal_halfs", "2"},
        {"offside_active_area_size", "2.5"},
        {"offside_kick_margin", "9.15"},
        {"olcoach_port", "6002"},
        {"old_coach_hear", "off"},
        {"pen_allow_mult_kicks", "true"},
        {"pen_before_setup_wait", "10"},
        {"pen_coach_moves_players", "true"},
        {"pen_dist_x", "42.5"},
        {"pen_max_extra_kicks", "5"},
        {"pen_max_goalie_dist_x", "14"},
        {"pen_nr_kicks", "5"},
        {"pen_random_winner", "false"},
        {"pen_ready_wait", "10"},
        {"pen_setup_wait", "70"},
        {"pen_taken_wait", "150"},
        {"penalty_shoot_outs", "false"},
        {"player_accel_max", "1"},
        {"player_decay", "0.4"},
        {"player_rand", "0.1"},
        {"player_size", "0.3"},
        {"player_speed_max", "1.05"},
        {"player_speed_max_min", "0.75"},
        {"player_weight", "60"},
        {"point_to_ban", "5"},
        {"point_to_duration", "20"},
        {"port", "6000"},
        {"prand_factor_l", "1"},
        {"prand_factor_r", "1"},
        {"profile", "false"},
        {"proper_goal_kicks", "false"},
        {"quantize_step", "0.1"},
        {"quantize_step_l", "0.01"},
        {"record_messages", "false"},
        {"recover_dec", "0.002"},
        {"recover_dec_thr", "0.3"},
        {"recover_init", "1"},
        {"recover_min", "0.5"},
        {"recv_step", "10"},
        {"red_card_probability", "0"},
        {"say_coach_cnt_max", "128"},
        {"say_coach_msg_size", "128"},
        {"say_msg_size", "10"},
        {"send_comms", "false"},
        {"send_step", "150"},
        {"send_vi_step", "100"},
        {"sense_body_step", "100"},
        {"side_dash_rate", "0.4"},
        {"simulator_step", "100"},
        {"slow_down_factor", "1"},
        {"slowness_on_top_for_left_team", "1"},
        {"slowness_on_top_for_right_team", "1"},
        {"stamina_capacity", "130600"},
        {"stamina_inc_max", "45"},
        {"stamina_max", "8000"},
        {"start_goal_l", "0"},
        {"start_goal_r", "0"},
        {"stopped_ball_vel", "0.01"},
        {"synch_micro_sleep", "1"},
        {"synch_mode", "true"},
        {"synch_offset", "60"},
        {"synch_see_offset", "0"},
        {"tackle_back_dist", "0"},
        {"tackle_cycles", "10"},
        {"tackle_dist", "2"},
        {"tackle_exponent", "6"},
        {"tackle_power_rate", "0.027"},
        {"tackle_rand_factor", "2"},
        {"tackle_width", "1.25"},
        {"team_actuator_noise", "false"},
        {"team_l_start", ""},
        {"team_r_start", ""},
        {"text_log_compression", "0"},
        {"text_log_dated", "true"},
        {"text_log_dir", "./"},
        {"text_log_fixed", "false"},
        {"text_log_fixed_name", "rcssserver"},
        {"text_logging", "true"},
        {"use_offside", "true"},
        {"verbose", "false"},
        {"visible_angle", "90"},
        {"visible_distance", "3"},
        {"wind_ang", "0"},
        {"wind_dir", "0"},
        {"wind_force", "0"},
        {"wind_none", "off"},
        {"wind_rand", "0"},
        {"wind_random", "off"},
    };
    // The shared helper parses the recorded file against this table. The getter checks that follow
    // confirm the typed values and derived values after it.
    test::expectRecordedMessagePrints(sp(), "server_param_v19.txt", table);
    EXPECT_DOUBLE_EQ(sp().stamina_max(), 8000.0);
    EXPECT_DOUBLE_EQ(sp().player_speed_max(), 1.05);
    EXPECT_TRUE(sp().synch_mode());
    EXPECT_TRUE(sp().coach_w_referee());
    EXPECT_FALSE(sp().penalty_shoot_outs());
    EXPECT_EQ(sp().log_date_format(), "%Y%m%d%H%M%S-");
    EXPECT_EQ(sp().team_l_start(), "");
    EXPECT_EQ(sp().game_log_version(), 6);
    // Recomputed from received inputs: 0.7 + 0.085 + 0.3.
    EXPECT_DOUBLE_EQ(sp().kickable_area(), 1.085);
    EXPECT_NEAR(sp().catchable_area(), std::sqrt(0.25 + 1.44), 1e-12);
    // 100 · 0.006 · 1 / (1 − 0.4) = 1.0. This is below the received player_speed_max of 1.05, so
    // no cap applies.
    EXPECT_DOUBLE_EQ(sp().reachable_speed_max(), 1.0);
    EXPECT_DOUBLE_EQ(sp().max_dash_power(), 100.0);
    EXPECT_DOUBLE_EQ(sp().min_dash_power(), 0.0);
    EXPECT_EQ(sp().max_monitors(), -1);
    EXPECT_EQ(sp().fixed_teamname_r(), "");
    EXPECT_DOUBLE_EQ(sp().stamina_capacity(), 130600.0);
    // Not in the message: keep the defaults.
    EXPECT_EQ(sp().lcm_step(), 300);
    EXPECT_DOUBLE_EQ(sp().quantize_step_dir(), 0.1);
}

// The analyzer reasons with the server's parameters only: from a message read whole. A
// datagram cut short leaves the parameters after the cut at their defaults.
TEST_F(ServerParamTest, ReceivedOnlyFromAMessageReadWhole) {
    const std::string positional = positionalMessage(sp());
    const std::string recorded = test::readDataMessage("server_param_v19.txt");
    // A message counts as received only when read whole. A trailing NUL byte after the closing
    // parenthesis still counts. A missing final parenthesis, a cut inside a name, or an unreadable
    // positional value does not.
    const struct {
        std::string msg;
        double version;
        bool received;
    } cases[] = {
        {recorded, 19.0, true},
        {recorded + std::string(1, '\0'), 19.0, true},
        {"(server_param (player_size 0.3)(ball_size 0.085))", 9.4, true},
        {"(server_param (player_size 0.3)(ball_size 0.085)", 9.4, false},
        {"(server_param (player_size 0.3)(ball_si", 9.4, false},
        {positional, 7.0, true},
        {positional.substr(0, positional.size() - 1), 7.0, false},
        {positionalMessage(sp(), 21), 7.0, false},
    };
    for (const auto& c : cases) {
        // Clears the received flag as well as the values, which the next check confirms before
        // each parse.
        resetServerParam();
        EXPECT_FALSE(sp().received());
        test::OutputCapture capture(test::Captured::STDERR);
        // The return value is ignored here. Only the received flag is checked.
        sp().parse(c.msg, c.version);
        // On failure, prints the first 60 and last 20 characters. Every case is longer than 20
        // characters, so the tail's substr stays in range.
        EXPECT_EQ(sp().received(), c.received)
            << c.msg.substr(0, 60) << " ... " << c.msg.substr(c.msg.size() - 20);
    }
}

TEST_F(ServerParamTest, SetDefaultsRestoresEverything) {
    test::OutputCapture capture(test::Captured::STDERR);
    sp().parse(test::readDataMessage("server_param_v19.txt"), 19.0);
    // Unlike the fixture's restore, this reset goes through the internal hook. Plain values,
    // booleans, strings and derived values all return to their defaults: stamina_max goes from
    // 8000 to 4000.
    resetServerParam();
    EXPECT_DOUBLE_EQ(sp().stamina_max(), 4000.0);
    EXPECT_FALSE(sp().synch_mode());
    EXPECT_EQ(sp().log_date_format(), "%Y%m%d%H%M-");
    EXPECT_NEAR(sp().catchable_area(), std::sqrt(4.25), 1e-12);
}

}  // namespace
}  // namespace zelk
