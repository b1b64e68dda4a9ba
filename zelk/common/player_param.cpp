#include "zelk/common/player_param.h"

#include <climits>
#include <iostream>

#include "zelk/common/internal/param_message.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/param/param_map.h"
#include "zelk/util/internal/text.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The positional form carries the first 19 parameters of the table.
constexpr int POSITIONAL_COUNT = 19;

}  // namespace

PlayerParam& PlayerParam::instance() {
    static PlayerParam s_instance;
    return s_instance;
}

PlayerParam::PlayerParam() : M_param_map(std::make_unique<ParamMap>()) {
    setDefaults();
    Registrar& reg = M_param_map->add();
#define ZELK_PLAYER_PARAM(name, kind, def) reg(#name, "", ZELK_PARAM_BIND_##kind(M_##name));
#include "zelk/common/player_param_table.def"
#undef ZELK_PLAYER_PARAM
}

PlayerParam::~PlayerParam() = default;

void PlayerParam::setDefaults() {
#define ZELK_PLAYER_PARAM(name, kind, def) M_##name = def;
#include "zelk/common/player_param_table.def"
#undef ZELK_PLAYER_PARAM
    M_player_types_received = false;
}

void resetPlayerParam() { PlayerParam::instance().setDefaults(); }

bool PlayerParam::parse(const std::string& msg, double version) {
    const int old_player_types = M_player_types;
    // A value no server sends: left in place, the message did not carry the count.
    M_player_types = INT_MIN;
    const bool ok = readParamMessage(msg, version, *M_param_map, [this](PositionalValues& values) {
        readPositionalForm(values);
    });
    if (M_player_types == INT_MIN) {
        M_player_types = old_player_types;
    } else if (M_player_types < 0 || MAX_PLAYER_TYPES < M_player_types) {
        // Tables are sized by the count of types: a hostile count would have the
        // coach allocate without bound.
        reportErr() << "***ERROR*** PlayerParam. player_types out of range [0, " << MAX_PLAYER_TYPES
                    << "]. value=[" << M_player_types << "] kept=[" << old_player_types << "]"
                    << std::endl;
        M_player_types = old_player_types;
    } else if (ok && endsWhole(msg, version >= 8.0)) {
        // A message cut short can end inside the count ("18" read as "1"), or before
        // pt_max: the count is taken as the server's only from a message read whole.
        M_player_types_received = true;
    }
    return ok;
}

void PlayerParam::readPositionalForm(PositionalValues& values) {
    int index = 0;
#define ZELK_PLAYER_PARAM(name, kind, def) \
    if (index++ < POSITIONAL_COUNT) {      \
        values.next(M_##name);             \
    }
#include "zelk/common/player_param_table.def"
#undef ZELK_PLAYER_PARAM
}

}  // namespace zelk
