#include "zelk/common/server_param.h"

#include <cmath>

#include "zelk/common/internal/param_message.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/param/param_map.h"
#include "zelk/util/internal/text.h"

namespace zelk {

namespace {

// The positional form (protocol below 8) carries the first 97 parameters of
// the table and then these six, in this order.
constexpr int POSITIONAL_TABLE_PREFIX = 97;

}  // namespace

ServerParam& ServerParam::instance() {
    static ServerParam s_instance;
    return s_instance;
}

ServerParam::ServerParam() : M_param_map(std::make_unique<ParamMap>()) {
    setDefaults();
    Registrar& reg = M_param_map->add();
#define ZELK_SERVER_PARAM(name, kind, def) reg(#name, "", ZELK_PARAM_BIND_##kind(M_##name));
#include "zelk/common/server_param_table.def"
#undef ZELK_SERVER_PARAM
}

ServerParam::~ServerParam() = default;

void ServerParam::setDefaults() {
#define ZELK_SERVER_PARAM(name, kind, def) M_##name = def;
#include "zelk/common/server_param_table.def"
#undef ZELK_SERVER_PARAM
    M_received = false;
    computeDerivedValues();
}

void resetServerParam() { ServerParam::instance().setDefaults(); }

void ServerParam::computeDerivedValues() {
    M_kickable_area = (M_kickable_margin + M_ball_size) + M_player_size;
    M_catchable_area =
        std::sqrt(std::pow(0.5 * M_catchable_area_w, 2) + std::pow(M_catchable_area_l, 2));
    M_control_radius_width = M_control_radius - M_player_size;
    M_reachable_speed_max = M_maxpower * M_dash_power_rate * M_effort_init / (1.0 - M_player_decay);
    // A decay of 1 from the server gives no finite top speed: the cap applies.
    if (!(M_reachable_speed_max <= M_player_speed_max)) {
        M_reachable_speed_max = M_player_speed_max;
    }
}

bool ServerParam::parse(const std::string& msg, double version) {
    const bool result =
        readParamMessage(msg, version, *M_param_map,
                         [this](PositionalValues& values) { readPositionalForm(values); });
    // A message cut short leaves the parameters after the cut at the built-in defaults.
    if (result && endsWhole(msg, version >= 8.0)) M_received = true;
    computeDerivedValues();
    return result;
}

void ServerParam::readPositionalForm(PositionalValues& values) {
    int index = 0;
#define ZELK_SERVER_PARAM(name, kind, def)   \
    if (index++ < POSITIONAL_TABLE_PREFIX) { \
        values.next(M_##name);               \
    }
#include "zelk/common/server_param_table.def"
#undef ZELK_SERVER_PARAM
    values.next(M_send_vi_step);
    values.next(M_start_goal_l);
    values.next(M_start_goal_r);
    values.next(M_fullstate_l);
    values.next(M_fullstate_r);
    values.next(M_drop_ball_time);
}

long long ServerParam::cyclesOf(int seconds) const {
    if (seconds < 0 || M_simulator_step <= 0) {
        return -1;
    }
    // The server scales the seconds by 1000 / simulator_step and adds 0.5 before it truncates.
    return static_cast<long long>(seconds * (1000.0 / M_simulator_step) + 0.5);
}

}  // namespace zelk
