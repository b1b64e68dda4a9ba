// What a real server sends an online coach at each protocol, read by the three parameter sets.
//
// tests/data/online_coach_params_v<V>.txt: the server_param, player_param and 18 player_type
// messages that rcssserver 19.0.0 sent an online coach that announced protocol V, one a line,
// as received (the init reply left out). The server ran with its defaults but for its ports,
// no logs, player::random_seed=7 and these, set apart from the library's defaults so that
// reading them shows: server::max_tackle_power=90 server::back_dash_rate=0.65
// server::stamina_capacity=120000 server::extra_half_time=50 server::foul_detect_probability=0.6
// server::golden_goal=true server::red_card_probability=0.1 server::illegal_defense_number=3
// server::max_catch_angle=80 server::dist_noise_rate=0.02 server::land_focus_dist_noise_rate=0.002
// player::allow_mult_default_type=true player::kick_power_rate_delta_max=0.002
// player::foul_detect_probability_delta_factor=10 player::catchable_area_l_stretch_max=1.2
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {
namespace {

const ServerParam& sp() { return ServerParam::instance(); }
const PlayerParam& pp() { return PlayerParam::instance(); }
const PlayerType& type(int id) { return *PlayerTypeSet::instance().get(id); }

// The server's exact diagonal, which a type keeps while its message does not name the
// longest observation lengths; the server writes it as 125.096.
constexpr double DIAGONAL = 125.0959631642844;

// One expectation. The label is printed on failure. The reader runs only after the whole file has
// been parsed. Its result is compared with the value through EXPECT_DOUBLE_EQ, so booleans are
// read as 0 or 1.
struct Literal {
    const char* what;
    std::function<double()> read;
    double value;
};

// One data file, the protocol version passed to every parse of its lines, and the literals checked
// once all 20 lines are read.
struct Capture {
    const char* file;
    double version;
    std::vector<Literal> literals;
};

class RealServerParamsTest : public test::DefaultParametersTest {};

// Each capture checks values its protocol sends and values it does not send. A label such as
// "(from 14)" marks a parameter the server ran with a changed value but did not send at that
// version. The library's default must therefore remain: golden_goal is expected to be 0 at 13,
// although the server had it set to true.
TEST_F(RealServerParamsTest, EveryProtocolIsReadWithoutAReport) {
    const Capture captures[] = {
        {"online_coach_params_v7.txt",
         7.0,
         {
             // The positional forms, read to their last values.
             {"stamina_max", [] { return sp().stamina_max(); }, 8000.0},
             {"drop_ball_time", [] { return sp().drop_ball_time(); }, 100.0},
             {"player_types", [] { return pp().player_types(); }, 18.0},
             {"effort_min_delta_factor", [] { return pp().effort_min_delta_factor(); }, -0.004},
             {"random_seed (not in the form)", [] { return pp().random_seed(); }, -1.0},
             {"type 1 player_decay", [] { return type(1).player_decay(); }, 0.345468},
             {"type 1 effort_min", [] { return type(1).effort_min(); }, 0.508883},
         }},
        {"online_coach_params_v9.4.txt",
         9.4,
         {
             {"pen_before_setup_wait", [] { return sp().pen_before_setup_wait(); }, 10.0},
             {"random_seed", [] { return pp().random_seed(); }, 7.0},
             {"new_stamina_inc_max_delta_factor",
              [] { return pp().new_stamina_inc_max_delta_factor(); }, -6000.0},
             // Not sent below 13 and 12: the library's defaults stay.
             {"back_dash_rate", [] { return sp().back_dash_rate(); }, 0.7},
             {"allow_mult_default_type", [] { return pp().allow_mult_default_type(); }, 0.0},
             {"type 1 effort_min", [] { return type(1).effort_min(); }, 0.508883},
             {"type 1 catchable_area_l_stretch", [] { return type(1).catchable_area_l_stretch(); },
              1.0},
         }},
        {"online_coach_params_v13.txt",
         13.0,
         {
             {"max_tackle_power", [] { return sp().max_tackle_power(); }, 90.0},
             {"extra_half_time", [] { return sp().extra_half_time(); }, 50.0},
             {"stamina_capacity", [] { return sp().stamina_capacity(); }, 120000.0},
             {"back_dash_rate", [] { return sp().back_dash_rate(); }, 0.65},
             {"allow_mult_default_type", [] { return pp().allow_mult_default_type(); }, 1.0},
             {"golden_goal (from 14)", [] { return sp().golden_goal(); }, 0.0},
         }},
        {"online_coach_params_v14.txt",
         14.0,
         {
             {"golden_goal", [] { return sp().golden_goal(); }, 1.0},
             {"foul_detect_probability", [] { return sp().foul_detect_probability(); }, 0.6},
             {"catchable_area_l_stretch_max", [] { return pp().catchable_area_l_stretch_max(); },
              1.2},
             {"foul_detect_probability_delta_factor",
              [] { return pp().foul_detect_probability_delta_factor(); }, 10.0},
             {"kick_power_rate_delta_max", [] { return pp().kick_power_rate_delta_max(); }, 0.002},
             {"red_card_probability (from 15)", [] { return sp().red_card_probability(); }, 0.0},
             {"type 1 kick_power_rate", [] { return type(1).kick_power_rate(); }, 0.027616},
             {"type 1 foul_detect_probability", [] { return type(1).foul_detect_probability(); },
              0.60616},
             {"type 1 catchable_area_l_stretch", [] { return type(1).catchable_area_l_stretch(); },
              1.05277},
             {"type 1 team_far_length (from 18)", [] { return type(1).team_far_length(); },
              DIAGONAL},
         }},
        {"online_coach_params_v18.txt",
         18.0,
         {
             {"red_card_probability", [] { return sp().red_card_probability(); }, 0.1},
             {"illegal_defense_number", [] { return sp().illegal_defense_number(); }, 3.0},
             {"max_catch_angle", [] { return sp().max_catch_angle(); }, 80.0},
             {"dist_noise_rate (from 19)", [] { return sp().dist_noise_rate(); }, 0.0125},
             {"type 1 team_far_length", [] { return type(1).team_far_length(); }, 125.096},
             {"type 1 flag_max_observation_length",
              [] { return type(1).flag_max_observation_length(); }, 125.096},
             {"type 1 dist_noise_rate (from 19)", [] { return type(1).dist_noise_rate(); }, 0.0125},
         }},
        {"online_coach_params_v19.txt",
         19.0,
         {
             {"dist_noise_rate", [] { return sp().dist_noise_rate(); }, 0.02},
             {"land_focus_dist_noise_rate", [] { return sp().land_focus_dist_noise_rate(); },
              0.002},
             {"type 0 foul_detect_probability", [] { return type(0).foul_detect_probability(); },
              0.6},
             {"type 1 player_max_observation_length",
              [] { return type(1).player_max_observation_length(); }, 125.096},
             {"type 1 dist_noise_rate", [] { return type(1).dist_noise_rate(); }, 0.02},
             {"type 1 land_focus_dist_noise_rate",
              [] { return type(1).land_focus_dist_noise_rate(); }, 0.002},
         }},
    };
    // Each file is judged on its own. The expectations on values a protocol leaves out only hold
    // if nothing is left over from the file read before.
    for (const Capture& c : captures) {
        // Every failing expectation in this iteration names the data file.
        SCOPED_TRACE(c.file);
        test::restoreParameterDefaults();
        const std::vector<std::string> lines = test::readDataLines(c.file);
        // One server_param line, one player_param line and 18 player_type lines. A shorter file
        // would make the reads below go out of range, so the check is an ASSERT.
        ASSERT_EQ(lines.size(), 20u);

        // Catches anything the three parsers write to stderr, so the empty-report check below
        // fails on any warning.
        test::OutputCapture capture(test::Captured::STDERR);
        // At version 7 these two lines hold the positional forms. At 9.4 and above they hold the
        // named pairs.
        EXPECT_TRUE(ServerParam::instance().parse(lines[0], c.version));
        EXPECT_TRUE(PlayerParam::instance().parse(lines[1], c.version));
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const PlayerType t(sp(), lines[i], c.version);
            EXPECT_EQ(t.id(), static_cast<int>(i - 2));
            EXPECT_TRUE(PlayerTypeSet::instance().insert(t));
        }
        EXPECT_EQ(capture.stderrText(), "");
        // Stops here if a type is missing, so that type(id) is never asked for an absent entry.
        ASSERT_EQ(PlayerTypeSet::instance().size(), 18u);

        // Runs the readers only after every message is applied, so a value that a later line
        // overrides is seen at its final state.
        for (const Literal& l : c.literals) {
            EXPECT_DOUBLE_EQ(l.read(), l.value) << l.what;
        }
    }
}

}  // namespace
}  // namespace zelk
