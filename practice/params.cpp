#include "params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace practice {

namespace {

enum Kind { REAL, INT, BOOL, SWITCH, TEXT };

struct ParamDef {
    const char* name;
    Kind kind;
    const char* value;
};

// Every server parameter of the coach's protocol, in the order the positional form uses.
// The values are those of a recent server where it differs from the historic defaults.
const ParamDef SERVER_PARAMS[] = {
    {"goal_width", REAL, "14.02"},
    {"inertia_moment", REAL, "5"},
    {"player_size", REAL, "0.3"},
    {"player_decay", REAL, "0.4"},
    {"player_rand", REAL, "0.1"},
    {"player_weight", REAL, "60"},
    {"player_speed_max", REAL, "1.05"},
    {"player_accel_max", REAL, "1"},
    {"stamina_max", REAL, "8000"},
    {"stamina_inc_max", REAL, "45"},
    {"recover_init", REAL, "1"},
    {"recover_dec_thr", REAL, "0.3"},
    {"recover_min", REAL, "0.5"},
    {"recover_dec", REAL, "0.002"},
    {"effort_init", REAL, "1"},
    {"effort_dec_thr", REAL, "0.3"},
    {"effort_min", REAL, "0.6"},
    {"effort_dec", REAL, "0.005"},
    {"effort_inc_thr", REAL, "0.6"},
    {"effort_inc", REAL, "0.01"},
    {"kick_rand", REAL, "0.1"},
    {"team_actuator_noise", BOOL, "0"},
    {"prand_factor_l", REAL, "1"},
    {"prand_factor_r", REAL, "1"},
    {"kick_rand_factor_l", REAL, "1"},
    {"kick_rand_factor_r", REAL, "1"},
    {"ball_size", REAL, "0.085"},
    {"ball_decay", REAL, "0.94"},
    {"ball_rand", REAL, "0.05"},
    {"ball_weight", REAL, "0.2"},
    {"ball_speed_max", REAL, "3"},
    {"ball_accel_max", REAL, "2.7"},
    {"dash_power_rate", REAL, "0.006"},
    {"kick_power_rate", REAL, "0.027"},
    {"kickable_margin", REAL, "0.7"},
    {"control_radius", REAL, "2"},
    {"control_radius_width", REAL, "1.7"},
    {"maxpower", REAL, "100"},
    {"minpower", REAL, "-100"},
    {"maxmoment", REAL, "180"},
    {"minmoment", REAL, "-180"},
    {"maxneckmoment", REAL, "180"},
    {"minneckmoment", REAL, "-180"},
    {"maxneckang", REAL, "90"},
    {"minneckang", REAL, "-90"},
    {"visible_angle", REAL, "90"},
    {"visible_distance", REAL, "3"},
    {"wind_dir", REAL, "0"},
    {"wind_force", REAL, "0"},
    {"wind_ang", REAL, "0"},
    {"wind_rand", REAL, "0"},
    {"kickable_area", REAL, "1.085"},
    {"catchable_area_l", REAL, "1.2"},
    {"catchable_area_w", REAL, "1"},
    {"catch_probability", REAL, "1"},
    {"goalie_max_moves", INT, "2"},
    {"ckick_margin", REAL, "1"},
    {"offside_active_area_size", REAL, "2.5"},
    {"wind_none", SWITCH, "0"},
    {"wind_random", SWITCH, "0"},
    {"say_coach_cnt_max", INT, "128"},
    {"say_coach_msg_size", INT, "128"},
    {"clang_win_size", INT, "300"},
    {"clang_define_win", INT, "1"},
    {"clang_meta_win", INT, "1"},
    {"clang_advice_win", INT, "1"},
    {"clang_info_win", INT, "1"},
    {"clang_mess_delay", INT, "50"},
    {"clang_mess_per_cycle", INT, "1"},
    {"half_time", INT, "300"},
    {"simulator_step", INT, "100"},
    {"send_step", INT, "150"},
    {"recv_step", INT, "10"},
    {"sense_body_step", INT, "100"},
    {"lcm_step", INT, "300"},
    {"say_msg_size", INT, "10"},
    {"hear_max", INT, "1"},
    {"hear_inc", INT, "1"},
    {"hear_decay", INT, "1"},
    {"catch_ban_cycle", INT, "5"},
    {"slow_down_factor", INT, "1"},
    {"use_offside", BOOL, "1"},
    {"forbid_kick_off_offside", BOOL, "1"},
    {"offside_kick_margin", REAL, "9.15"},
    {"audio_cut_dist", REAL, "50"},
    {"quantize_step", REAL, "0.1"},
    {"quantize_step_l", REAL, "0.01"},
    {"quantize_step_dir", REAL, "0.1"},
    {"quantize_step_dist_team_l", REAL, "0.1"},
    {"quantize_step_dist_team_r", REAL, "0.1"},
    {"quantize_step_dist_l_team_l", REAL, "0.01"},
    {"quantize_step_dist_l_team_r", REAL, "0.01"},
    {"quantize_step_dir_team_l", REAL, "0.1"},
    {"quantize_step_dir_team_r", REAL, "0.1"},
    {"coach", SWITCH, "0"},
    {"coach_w_referee", SWITCH, "0"},
    {"old_coach_hear", SWITCH, "0"},
    {"slowness_on_top_for_left_team", REAL, "1"},
    {"slowness_on_top_for_right_team", REAL, "1"},
    {"start_goal_l", INT, "0"},
    {"start_goal_r", INT, "0"},
    {"fullstate_l", BOOL, "0"},
    {"fullstate_r", BOOL, "0"},
    {"drop_ball_time", INT, "100"},
    {"synch_mode", BOOL, "0"},
    {"synch_offset", INT, "60"},
    {"synch_micro_sleep", INT, "1"},
    {"point_to_ban", INT, "5"},
    {"point_to_duration", INT, "20"},
    {"port", INT, "6000"},
    {"coach_port", INT, "6001"},
    {"olcoach_port", INT, "6002"},
    {"verbose", BOOL, "0"},
    {"send_vi_step", INT, "100"},
    {"replay", TEXT, "\"\""},
    {"landmark_file", TEXT, "\"~/.rcssserver-landmark.xml\""},
    {"send_comms", BOOL, "0"},
    {"text_logging", BOOL, "1"},
    {"game_logging", BOOL, "1"},
    {"game_log_version", INT, "6"},
    {"text_log_dir", TEXT, "\"./\""},
    {"game_log_dir", TEXT, "\"./\""},
    {"text_log_fixed_name", TEXT, "\"rcssserver\""},
    {"game_log_fixed_name", TEXT, "\"rcssserver\""},
    {"text_log_fixed", BOOL, "0"},
    {"game_log_fixed", BOOL, "0"},
    {"text_log_dated", BOOL, "1"},
    {"game_log_dated", BOOL, "1"},
    {"log_date_format", TEXT, "\"%Y%m%d%H%M%S-\""},
    {"log_times", BOOL, "0"},
    {"record_messages", BOOL, "0"},
    {"text_log_compression", INT, "0"},
    {"game_log_compression", INT, "0"},
    {"profile", BOOL, "0"},
    {"tackle_dist", REAL, "2"},
    {"tackle_back_dist", REAL, "0"},
    {"tackle_width", REAL, "1.25"},
    {"tackle_exponent", REAL, "6"},
    {"tackle_cycles", INT, "10"},
    {"tackle_power_rate", REAL, "0.027"},
    {"freeform_wait_period", INT, "600"},
    {"freeform_send_period", INT, "20"},
    {"free_kick_faults", BOOL, "1"},
    {"back_passes", BOOL, "1"},
    {"proper_goal_kicks", BOOL, "0"},
    {"stopped_ball_vel", REAL, "0.01"},
    {"max_goal_kicks", INT, "3"},
    {"clang_del_win", INT, "1"},
    {"clang_rule_win", INT, "1"},
    {"auto_mode", BOOL, "1"},
    {"kick_off_wait", INT, "200"},
    {"connect_wait", INT, "300"},
    {"game_over_wait", INT, "100"},
    {"team_l_start", TEXT, "\"\""},
    {"team_r_start", TEXT, "\"\""},
    {"keepaway", BOOL, "0"},
    {"keepaway_length", REAL, "20"},
    {"keepaway_width", REAL, "20"},
    {"keepaway_logging", BOOL, "1"},
    {"keepaway_log_dir", TEXT, "\"./\""},
    {"keepaway_log_fixed_name", TEXT, "\"rcssserver\""},
    {"keepaway_log_fixed", BOOL, "0"},
    {"keepaway_log_dated", BOOL, "1"},
    {"keepaway_start", INT, "-1"},
    {"nr_normal_halfs", INT, "2"},
    {"nr_extra_halfs", INT, "0"},
    {"penalty_shoot_outs", BOOL, "0"},
    {"pen_before_setup_wait", INT, "10"},
    {"pen_setup_wait", INT, "70"},
    {"pen_ready_wait", INT, "10"},
    {"pen_taken_wait", INT, "150"},
    {"pen_nr_kicks", INT, "5"},
    {"pen_max_extra_kicks", INT, "5"},
    {"pen_dist_x", REAL, "42.5"},
    {"pen_random_winner", BOOL, "0"},
    {"pen_max_goalie_dist_x", REAL, "14"},
    {"pen_allow_mult_kicks", BOOL, "1"},
    {"pen_coach_moves_players", BOOL, "1"},
    {"module_dir", TEXT, "\"\""},
    {"ball_stuck_area", REAL, "3"},
    {"coach_msg_file", TEXT, "\"\""},
};

struct NamedDef {
    const char* name;
    const char* value;
    int version;  // the first protocol version whose coach is told this parameter
};

// The server parameters a recent server announces from protocol 8 on, with their defaults, in
// the order it writes them (by name).
const NamedDef NAMED_SERVER_PARAMS[] = {
    {"audio_cut_dist", "50", 8},
    {"auto_mode", "0", 9},
    {"back_dash_rate", "0.7", 13},
    {"back_passes", "1", 8},
    {"ball_accel_max", "2.7", 8},
    {"ball_decay", "0.94", 8},
    {"ball_rand", "0.05", 8},
    {"ball_size", "0.085", 8},
    {"ball_speed_max", "3", 8},
    {"ball_stuck_area", "3", 11},
    {"ball_weight", "0.2", 8},
    {"catch_ban_cycle", "5", 8},
    {"catch_probability", "1", 8},
    {"catchable_area_l", "1.2", 8},
    {"catchable_area_w", "1", 8},
    {"ckick_margin", "1", 8},
    {"clang_advice_win", "1", 8},
    {"clang_define_win", "1", 8},
    {"clang_del_win", "1", 8},
    {"clang_info_win", "1", 8},
    {"clang_mess_delay", "50", 8},
    {"clang_mess_per_cycle", "1", 8},
    {"clang_meta_win", "1", 8},
    {"clang_rule_win", "1", 8},
    {"clang_win_size", "300", 8},
    {"coach", "0", 8},
    {"coach_port", "6001", 8},
    {"coach_w_referee", "0", 8},
    {"connect_wait", "300", 9},
    {"control_radius", "2", 8},
    {"dash_angle_step", "1", 13},
    {"dash_power_rate", "0.006", 8},
    {"dist_noise_rate", "0.0125", 19},
    {"drop_ball_time", "100", 8},
    {"effort_dec", "0.005", 8},
    {"effort_dec_thr", "0.3", 8},
    {"effort_inc", "0.01", 8},
    {"effort_inc_thr", "0.6", 8},
    {"effort_init", "1", 8},
    {"effort_min", "0.6", 8},
    {"extra_half_time", "100", 13},
    {"extra_stamina", "50", 12},
    {"fixed_teamname_l", "\"\"", 16},
    {"fixed_teamname_r", "\"\"", 16},
    {"focus_dist_noise_rate", "0.0125", 19},
    {"forbid_kick_off_offside", "1", 8},
    {"foul_cycles", "5", 14},
    {"foul_detect_probability", "0.5", 14},
    {"foul_exponent", "10", 14},
    {"free_kick_faults", "1", 8},
    {"freeform_send_period", "20", 8},
    {"freeform_wait_period", "600", 8},
    {"fullstate_l", "0", 8},
    {"fullstate_r", "0", 8},
    {"game_log_compression", "0", 8},
    {"game_log_dated", "1", 8},
    {"game_log_dir", "\"./\"", 8},
    {"game_log_fixed", "0", 8},
    {"game_log_fixed_name", "\"rcssserver\"", 8},
    {"game_log_version", "6", 8},
    {"game_logging", "1", 8},
    {"game_over_wait", "100", 9},
    {"goal_width", "14.02", 8},
    {"goalie_max_moves", "2", 8},
    {"golden_goal", "0", 14},
    {"half_time", "300", 8},
    {"hear_decay", "1", 8},
    {"hear_inc", "1", 8},
    {"hear_max", "1", 8},
    {"illegal_defense_dist_x", "16.5", 16},
    {"illegal_defense_duration", "20", 16},
    {"illegal_defense_number", "0", 16},
    {"illegal_defense_width", "40.32", 16},
    {"inertia_moment", "5", 8},
    {"keepaway", "0", 9},
    {"keepaway_length", "20", 9},
    {"keepaway_log_dated", "1", 9},
    {"keepaway_log_dir", "\"./\"", 9},
    {"keepaway_log_fixed", "0", 9},
    {"keepaway_log_fixed_name", "\"rcssserver\"", 9},
    {"keepaway_logging", "1", 9},
    {"keepaway_start", "-1", 9},
    {"keepaway_width", "20", 9},
    {"kick_off_wait", "100", 9},
    {"kick_power_rate", "0.027", 8},
    {"kick_rand", "0.1", 8},
    {"kick_rand_factor_l", "1", 8},
    {"kick_rand_factor_r", "1", 8},
    {"kickable_margin", "0.7", 8},
    {"land_dist_noise_rate", "0.00125", 19},
    {"land_focus_dist_noise_rate", "0.00125", 19},
    {"landmark_file", "\"~/.rcssserver-landmark.xml\"", 8},
    {"log_date_format", "\"%Y%m%d%H%M%S-\"", 8},
    {"log_times", "0", 8},
    {"max_back_tackle_power", "0", 12},
    {"max_catch_angle", "90", 17},
    {"max_dash_angle", "180", 13},
    {"max_dash_power", "100", 13},
    {"max_goal_kicks", "3", 8},
    {"max_tackle_power", "100", 12},
    {"maxmoment", "180", 8},
    {"maxneckang", "90", 8},
    {"maxneckmoment", "180", 8},
    {"maxpower", "100", 8},
    {"min_catch_angle", "-90", 17},
    {"min_dash_angle", "-180", 13},
    {"min_dash_power", "0", 13},
    {"minmoment", "-180", 8},
    {"minneckang", "-90", 8},
    {"minneckmoment", "-180", 8},
    {"minpower", "-100", 8},
    {"nr_extra_halfs", "2", 9},
    {"nr_normal_halfs", "2", 9},
    {"offside_active_area_size", "2.5", 8},
    {"offside_kick_margin", "9.15", 8},
    {"olcoach_port", "6002", 8},
    {"old_coach_hear", "0", 8},
    {"pen_allow_mult_kicks", "1", 9},
    {"pen_before_setup_wait", "10", 9},
    {"pen_coach_moves_players", "1", 9},
    {"pen_dist_x", "42.5", 9},
    {"pen_max_extra_kicks", "5", 9},
    {"pen_max_goalie_dist_x", "14", 9},
    {"pen_nr_kicks", "5", 9},
    {"pen_random_winner", "0", 9},
    {"pen_ready_wait", "10", 9},
    {"pen_setup_wait", "70", 9},
    {"pen_taken_wait", "150", 9},
    {"penalty_shoot_outs", "1", 9},
    {"player_accel_max", "1", 8},
    {"player_decay", "0.4", 8},
    {"player_rand", "0.1", 8},
    {"player_size", "0.3", 8},
    {"player_speed_max", "1.05", 8},
    {"player_speed_max_min", "0.75", 12},
    {"player_weight", "60", 8},
    {"point_to_ban", "5", 8},
    {"point_to_duration", "20", 8},
    {"port", "6000", 8},
    {"prand_factor_l", "1", 8},
    {"prand_factor_r", "1", 8},
    {"profile", "0", 8},
    {"proper_goal_kicks", "0", 8},
    {"quantize_step", "0.1", 8},
    {"quantize_step_l", "0.01", 8},
    {"record_messages", "0", 8},
    {"recover_dec", "0.002", 8},
    {"recover_dec_thr", "0.3", 8},
    {"recover_init", "1", 9},
    {"recover_min", "0.5", 8},
    {"recv_step", "10", 8},
    {"red_card_probability", "0", 15},
    {"say_coach_cnt_max", "128", 8},
    {"say_coach_msg_size", "128", 8},
    {"say_msg_size", "10", 8},
    {"send_comms", "0", 8},
    {"send_step", "150", 8},
    {"send_vi_step", "100", 8},
    {"sense_body_step", "100", 8},
    {"side_dash_rate", "0.4", 13},
    {"simulator_step", "100", 8},
    {"slow_down_factor", "1", 8},
    {"slowness_on_top_for_left_team", "1", 8},
    {"slowness_on_top_for_right_team", "1", 8},
    {"stamina_capacity", "130600", 13},
    {"stamina_inc_max", "45", 8},
    {"stamina_max", "8000", 8},
    {"start_goal_l", "0", 8},
    {"start_goal_r", "0", 8},
    {"stopped_ball_vel", "0.01", 8},
    {"synch_micro_sleep", "1", 8},
    {"synch_mode", "0", 8},
    {"synch_offset", "60", 8},
    {"synch_see_offset", "0", 12},
    {"tackle_back_dist", "0", 8},
    {"tackle_cycles", "10", 8},
    {"tackle_dist", "2", 8},
    {"tackle_exponent", "6", 8},
    {"tackle_power_rate", "0.027", 8},
    {"tackle_rand_factor", "2", 14},
    {"tackle_width", "1.25", 8},
    {"team_actuator_noise", "0", 8},
    {"team_l_start", "\"\"", 9},
    {"team_r_start", "\"\"", 9},
    {"text_log_compression", "0", 8},
    {"text_log_dated", "1", 8},
    {"text_log_dir", "\"./\"", 8},
    {"text_log_fixed", "0", 8},
    {"text_log_fixed_name", "\"rcssserver\"", 8},
    {"text_logging", "1", 8},
    {"use_offside", "1", 8},
    {"verbose", "0", 8},
    {"visible_angle", "90", 8},
    {"visible_distance", "3", 8},
    {"wind_ang", "0", 8},
    {"wind_dir", "0", 8},
    {"wind_force", "0", 8},
    {"wind_none", "0", 8},
    {"wind_rand", "0", 8},
    {"wind_random", "0", 8},
};

const NamedDef NAMED_PLAYER_PARAMS[] = {
    {"allow_mult_default_type", "0", 12},
    {"catchable_area_l_stretch_max", "1.3", 14},
    {"catchable_area_l_stretch_min", "1", 14},
    {"dash_power_rate_delta_max", "0", 8},
    {"dash_power_rate_delta_min", "0", 8},
    {"effort_max_delta_factor", "-0.004", 8},
    {"effort_min_delta_factor", "-0.004", 8},
    {"extra_stamina_delta_max", "50", 8},
    {"extra_stamina_delta_min", "0", 8},
    {"foul_detect_probability_delta_factor", "0", 14},
    {"inertia_moment_delta_factor", "25", 8},
    {"kick_power_rate_delta_max", "0", 14},
    {"kick_power_rate_delta_min", "0", 14},
    {"kick_rand_delta_factor", "1", 8},
    {"kickable_margin_delta_max", "0.1", 8},
    {"kickable_margin_delta_min", "-0.1", 8},
    {"new_dash_power_rate_delta_max", "0.0008", 8},
    {"new_dash_power_rate_delta_min", "-0.0012", 8},
    {"new_stamina_inc_max_delta_factor", "-6000", 8},
    {"player_decay_delta_max", "0.1", 8},
    {"player_decay_delta_min", "-0.1", 8},
    {"player_size_delta_factor", "-100", 8},
    {"player_speed_max_delta_max", "0", 8},
    {"player_speed_max_delta_min", "0", 8},
    {"player_types", "18", 8},
    {"pt_max", "1", 8},
    {"random_seed", "-1", 8},
    {"stamina_inc_max_delta_factor", "0", 8},
    {"subs_max", "3", 8},
};

int firstVersion(const std::string& tag, const std::string& name) {
    const NamedDef* begin = NAMED_SERVER_PARAMS;
    const NamedDef* end = begin + sizeof(NAMED_SERVER_PARAMS) / sizeof(NAMED_SERVER_PARAMS[0]);
    if (tag == "player_param") {
        begin = NAMED_PLAYER_PARAMS;
        end = begin + sizeof(NAMED_PLAYER_PARAMS) / sizeof(NAMED_PLAYER_PARAMS[0]);
    }
    for (const NamedDef* d = begin; d != end; ++d) {
        if (name == d->name) {
            return d->version;
        }
    }
    return 0;  // a parameter of another server: told as it came
}

// The first 97 server parameters, then these six, make the positional form.
const char* const POSITIONAL_TAIL[] = {"send_vi_step", "start_goal_l", "start_goal_r",
                                       "fullstate_l",  "fullstate_r",  "drop_ball_time"};
constexpr int POSITIONAL_HEAD = 97;

const ParamDef PLAYER_PARAMS[] = {
    {"player_types", INT, "18"},
    {"subs_max", INT, "3"},
    {"pt_max", INT, "1"},
    {"player_speed_max_delta_min", REAL, "0"},
    {"player_speed_max_delta_max", REAL, "0"},
    {"stamina_inc_max_delta_factor", REAL, "0"},
    {"player_decay_delta_min", REAL, "-0.1"},
    {"player_decay_delta_max", REAL, "0.1"},
    {"inertia_moment_delta_factor", REAL, "25"},
    {"dash_power_rate_delta_min", REAL, "0"},
    {"dash_power_rate_delta_max", REAL, "0"},
    {"player_size_delta_factor", REAL, "-100"},
    {"kickable_margin_delta_min", REAL, "-0.1"},
    {"kickable_margin_delta_max", REAL, "0.1"},
    {"kick_rand_delta_factor", REAL, "1"},
    {"extra_stamina_delta_min", REAL, "0"},
    {"extra_stamina_delta_max", REAL, "50"},
    {"effort_max_delta_factor", REAL, "-0.004"},
    {"effort_min_delta_factor", REAL, "-0.004"},
    {"random_seed", INT, "-1"},
    {"new_dash_power_rate_delta_min", REAL, "-0.0012"},
    {"new_dash_power_rate_delta_max", REAL, "0.0008"},
    {"new_stamina_inc_max_delta_factor", REAL, "-6000"},
};
constexpr int PLAYER_POSITIONAL_COUNT = 19;

const ParamDef* findDef(const ParamDef* begin, const ParamDef* end, const std::string& name) {
    for (const ParamDef* d = begin; d != end; ++d) {
        if (name == d->name) {
            return d;
        }
    }
    return nullptr;
}

bool readDouble(const std::string& text, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

// The positional form writes flags as 0 or 1 and integers without decimals.
std::string positionalValue(Kind kind, const std::string& text) {
    double v = 0.0;
    switch (kind) {
        case BOOL:
        case SWITCH:
            if (text == "true" || text == "on") {
                return "1";
            }
            if (readDouble(text, &v)) {
                return v != 0.0 ? "1" : "0";
            }
            return "0";
        case INT:
            if (readDouble(text, &v)) {
                return std::to_string(static_cast<long>(std::lround(v)));
            }
            return "0";
        case REAL:
            if (readDouble(text, &v)) {
                return formatSignificant(v);
            }
            return "0";
        case TEXT:
            break;
    }
    return text;
}

std::string positionalFrom(const std::string& tag, const ParamSet& set,
                           const std::vector<const ParamDef*>& order) {
    std::string out = "(" + tag;
    for (const ParamDef* def : order) {
        out += ' ';
        const std::string name = def->name;
        if (name == "half_time") {
            // This form gives the half in cycles.
            const double step = set.real("simulator_step", 100.0);
            out += std::to_string(
                std::lround(set.real("half_time", 300.0) * 1000.0 / (step > 0.0 ? step : 100.0)));
        } else if (name.compare(0, 19, "quantize_step_dist_") == 0 ||
                   name.compare(0, 18, "quantize_step_dir_") == 0) {
            // Retired parameters that a recent server writes as -1.
            out += "-1";
        } else {
            out += positionalValue(def->kind, set.text(def->name, def->value));
        }
    }
    out += ')';
    return out;
}

}  // namespace

void ParamSet::set(const std::string& name, const std::string& value) {
    for (auto& p : M_pairs) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    M_pairs.emplace_back(name, value);
}

bool ParamSet::has(const std::string& name) const {
    for (const auto& p : M_pairs) {
        if (p.first == name) {
            return true;
        }
    }
    return false;
}

std::string ParamSet::text(const std::string& name, const std::string& fallback) const {
    for (const auto& p : M_pairs) {
        if (p.first == name) {
            return p.second;
        }
    }
    return fallback;
}

double ParamSet::real(const std::string& name, double fallback) const {
    double v = 0.0;
    return readDouble(text(name), &v) ? v : fallback;
}

int ParamSet::integer(const std::string& name, int fallback) const {
    double v = 0.0;
    return readDouble(text(name), &v) ? static_cast<int>(std::lround(v)) : fallback;
}

bool ParamSet::flag(const std::string& name, bool fallback) const {
    const std::string t = text(name);
    if (t == "true" || t == "on") {
        return true;
    }
    if (t == "false" || t == "off") {
        return false;
    }
    double v = 0.0;
    return readDouble(t, &v) ? v != 0.0 : fallback;
}

std::string ParamSet::namedMessage(double version) const {
    std::vector<std::pair<std::string, std::string>> sorted = M_pairs;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "(" + M_tag + " ";
    for (const auto& p : sorted) {
        if (firstVersion(M_tag, p.first) > version) {
            continue;
        }
        out += '(';
        out += p.first;
        out += ' ';
        out += p.second;
        out += ')';
    }
    out += ')';
    return out;
}

bool ParamSet::parseNamed(const std::string& message, ParamSet* out) {
    size_t pos = message.find('(');
    if (pos == std::string::npos) {
        return false;
    }
    size_t tag_end = message.find_first_of(" (", pos + 1);
    if (tag_end == std::string::npos || tag_end == pos + 1) {
        return false;
    }
    ParamSet result(message.substr(pos + 1, tag_end - pos - 1));
    pos = tag_end;
    while (true) {
        const size_t open = message.find('(', pos);
        if (open == std::string::npos) {
            break;
        }
        const size_t space = message.find(' ', open + 1);
        if (space == std::string::npos) {
            return false;
        }
        const std::string name = message.substr(open + 1, space - open - 1);
        size_t value_end = space + 1;
        if (value_end < message.size() && message[value_end] == '"') {
            value_end = message.find('"', value_end + 1);
            if (value_end == std::string::npos) {
                return false;
            }
            ++value_end;
        } else {
            value_end = message.find(')', value_end);
            if (value_end == std::string::npos) {
                return false;
            }
        }
        result.set(name, message.substr(space + 1, value_end - space - 1));
        pos = value_end;
    }
    *out = std::move(result);
    return true;
}

ParamSet defaultServerParams() {
    ParamSet set("server_param");
    for (const NamedDef& d : NAMED_SERVER_PARAMS) {
        set.set(d.name, d.value);
    }
    return set;
}

ParamSet defaultPlayerParams() {
    ParamSet set("player_param");
    for (const NamedDef& d : NAMED_PLAYER_PARAMS) {
        set.set(d.name, d.value);
    }
    return set;
}

std::string positionalServerParam(const ParamSet& server) {
    std::vector<const ParamDef*> order;
    for (int i = 0; i < POSITIONAL_HEAD; ++i) {
        order.push_back(&SERVER_PARAMS[i]);
    }
    const ParamDef* end = SERVER_PARAMS + sizeof(SERVER_PARAMS) / sizeof(SERVER_PARAMS[0]);
    for (const char* name : POSITIONAL_TAIL) {
        order.push_back(findDef(SERVER_PARAMS, end, name));
    }
    return positionalFrom("server_param", server, order);
}

std::string positionalPlayerParam(const ParamSet& player) {
    std::vector<const ParamDef*> order;
    for (int i = 0; i < PLAYER_POSITIONAL_COUNT; ++i) {
        order.push_back(&PLAYER_PARAMS[i]);
    }
    return positionalFrom("player_param", player, order);
}

namespace {

// The fields of a type message beyond the first eleven, by the protocol that added them. The
// observation lengths reach across the whole field: the length of its diagonal.
struct TypeField {
    const char* name;
    int version;
};
const TypeField LATER_TYPE_FIELDS[] = {{"kick_power_rate", 14},
                                       {"foul_detect_probability", 14},
                                       {"catchable_area_l_stretch", 14},
                                       {"unum_far_length", 18},
                                       {"unum_too_far_length", 18},
                                       {"team_far_length", 18},
                                       {"team_too_far_length", 18},
                                       {"player_max_observation_length", 18},
                                       {"ball_vel_far_length", 18},
                                       {"ball_vel_too_far_length", 18},
                                       {"ball_max_observation_length", 18},
                                       {"flag_chg_far_length", 18},
                                       {"flag_chg_too_far_length", 18},
                                       {"flag_max_observation_length", 18},
                                       {"dist_noise_rate", 19},
                                       {"focus_dist_noise_rate", 19},
                                       {"land_dist_noise_rate", 19},
                                       {"land_focus_dist_noise_rate", 19}};

int typeFieldVersion(const std::string& name) {
    for (const TypeField& f : LATER_TYPE_FIELDS) {
        if (name == f.name) {
            return f.version;
        }
    }
    return 0;
}

// A heterogeneous type's deviation in one attribute: uniform within the player parameters
// NAME_delta_min and NAME_delta_max.
double drawDelta(Rng& rng, const ParamSet& pp, const std::string& name) {
    return rng.uniform(pp.real(name + "_delta_min", 0.0), pp.real(name + "_delta_max", 0.0));
}

}  // namespace

std::string formatSignificant(double value) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", value);
    return buf;
}

std::string playerTypeMessage(const PlayerTypeSpec& t, double version) {
    const double diagonal = std::sqrt(105.0 * 105.0 + 68.0 * 68.0);
    const double values[] = {t.player_speed_max, t.stamina_inc_max, t.player_decay,
                             t.inertia_moment,   t.dash_power_rate, t.player_size,
                             t.kickable_margin,  t.kick_rand,       t.extra_stamina,
                             t.effort_max,       t.effort_min};
    static const char* const names[] = {"player_speed_max", "stamina_inc_max", "player_decay",
                                        "inertia_moment",   "dash_power_rate", "player_size",
                                        "kickable_margin",  "kick_rand",       "extra_stamina",
                                        "effort_max",       "effort_min"};
    const double later[] = {t.kick_power_rate,
                            t.foul_detect_probability,
                            t.catchable_area_l_stretch,
                            20.0,
                            40.0,
                            diagonal,
                            diagonal,
                            diagonal,
                            20.0,
                            40.0,
                            diagonal,
                            20.0,
                            40.0,
                            diagonal,
                            0.0125,
                            0.0125,
                            0.00125,
                            0.00125};
    std::string out = "(player_type";
    if (version >= 8.0) {
        out += " (id " + std::to_string(t.id) + ")";
        for (int i = 0; i < 11; ++i) {
            out += std::string("(") + names[i] + " " + formatSignificant(values[i]) + ")";
        }
        for (size_t i = 0; i < sizeof(later) / sizeof(later[0]); ++i) {
            if (LATER_TYPE_FIELDS[i].version <= version) {
                out += std::string("(") + LATER_TYPE_FIELDS[i].name + " " +
                       formatSignificant(later[i]) + ")";
            }
        }
    } else {
        out += " " + std::to_string(t.id);
        for (double v : values) {
            out += " " + formatSignificant(v);
        }
    }
    out += ")";
    return out;
}

std::string playerTypeForVersion(const std::string& message, double version) {
    std::string out;
    size_t pos = 0;
    while (pos < message.size()) {
        const size_t open = message.find('(', pos + 1);
        if (open == std::string::npos) {
            out += message.substr(pos);
            break;
        }
        const size_t close = message.find(')', open);
        if (close == std::string::npos) {
            out += message.substr(pos);
            break;
        }
        out += message.substr(pos, open - pos);
        const size_t space = message.find(' ', open);
        const std::string name =
            message.substr(open + 1, (space < close ? space : close) - open - 1);
        if (typeFieldVersion(name) <= version) {
            out += message.substr(open, close + 1 - open);
        }
        pos = close + 1;
    }
    return out;
}

bool parsePlayerType(const std::string& message, PlayerTypeSpec* out) {
    ParamSet set;
    if (!ParamSet::parseNamed(message, &set) || set.tag() != "player_type" || !set.has("id")) {
        return false;
    }
    PlayerTypeSpec t;
    t.id = set.integer("id", -1);
    if (t.id < 0) {
        return false;
    }
    t.player_speed_max = set.real("player_speed_max", t.player_speed_max);
    t.stamina_inc_max = set.real("stamina_inc_max", t.stamina_inc_max);
    t.player_decay = set.real("player_decay", t.player_decay);
    t.inertia_moment = set.real("inertia_moment", t.inertia_moment);
    t.dash_power_rate = set.real("dash_power_rate", t.dash_power_rate);
    t.player_size = set.real("player_size", t.player_size);
    t.kickable_margin = set.real("kickable_margin", t.kickable_margin);
    t.kick_rand = set.real("kick_rand", t.kick_rand);
    t.extra_stamina = set.real("extra_stamina", t.extra_stamina);
    t.effort_max = set.real("effort_max", t.effort_max);
    t.effort_min = set.real("effort_min", t.effort_min);
    t.kick_power_rate = set.real("kick_power_rate", t.kick_power_rate);
    *out = t;
    return true;
}

std::vector<PlayerTypeSpec> generatePlayerTypes(const ParamSet& sp, const ParamSet& pp, Rng& rng) {
    PlayerTypeSpec base;
    base.id = 0;
    base.player_speed_max = sp.real("player_speed_max", 1.05);
    base.stamina_inc_max = sp.real("stamina_inc_max", 45.0);
    base.player_decay = sp.real("player_decay", 0.4);
    base.inertia_moment = sp.real("inertia_moment", 5.0);
    base.dash_power_rate = sp.real("dash_power_rate", 0.006);
    base.player_size = sp.real("player_size", 0.3);
    base.kickable_margin = sp.real("kickable_margin", 0.7);
    base.kick_rand = sp.real("kick_rand", 0.1);
    base.extra_stamina = 50.0;
    base.effort_max = sp.real("effort_init", 1.0);
    base.effort_min = sp.real("effort_min", 0.6);
    base.kick_power_rate = sp.real("kick_power_rate", 0.027);

    std::vector<PlayerTypeSpec> types{base};
    const int count = pp.integer("player_types", 18);
    for (int id = 1; id < count; ++id) {
        PlayerTypeSpec t = base;
        t.id = id;
        t.player_speed_max += drawDelta(rng, pp, "player_speed_max");
        // Each drawn delta moves a pair of attributes together, trading one for the other.
        const double decay = drawDelta(rng, pp, "player_decay");
        t.player_decay += decay;
        t.inertia_moment += decay * pp.real("inertia_moment_delta_factor", 25.0);
        const double dash = drawDelta(rng, pp, "new_dash_power_rate");
        t.dash_power_rate += dash;
        t.stamina_inc_max += dash * pp.real("new_stamina_inc_max_delta_factor", 0.0);
        const double margin = drawDelta(rng, pp, "kickable_margin");
        t.kickable_margin += margin;
        t.kick_rand += margin * pp.real("kick_rand_delta_factor", 1.0);
        const double extra = drawDelta(rng, pp, "extra_stamina");
        t.extra_stamina += extra;
        t.effort_max += extra * pp.real("effort_max_delta_factor", 0.0);
        t.effort_min += extra * pp.real("effort_min_delta_factor", 0.0);
        types.push_back(t);
    }
    return types;
}

}  // namespace practice
