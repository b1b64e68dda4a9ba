#include "zelk/common/player_type_set.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The fastest type before the server's types are known.
PlayerType constantFastestType(const ServerParam& sp) {
    return PlayerType(sp, -1, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0, 0.0, 1.0, 0.6);
}

}  // namespace

PlayerTypeSet& PlayerTypeSet::instance() {
    static PlayerTypeSet s_instance;
    return s_instance;
}

PlayerTypeSet::PlayerTypeSet() : M_fastest_type(constantFastestType(ServerParam::instance())) {}

const PlayerType* PlayerTypeSet::get(int id) const {
    if (id == -1) {
        return &M_fastest_type;
    }
    const auto it = M_types.find(id);
    if (it == M_types.end()) {
        reportErr() << "PlayerTypeSet: get : player type id error " << id << std::endl;
        return nullptr;
    }
    return &it->second;
}

bool PlayerTypeSet::insert(const PlayerType& type) {
    const PlayerParam& pp = PlayerParam::instance();
    const int player_types = pp.player_types();
    const bool count_told = pp.player_types_received();
    // A message cut short and then received whole (a duplicated datagram) gives the
    // type its parameters; otherwise the first type of an id stays.
    const auto stored = M_types.find(type.id());
    if (stored != M_types.end() && !stored->second.fully_read() && type.fully_read()) {
        stored->second = type;
        return true;
    }
    // An id beyond a count the server told is refused, and kept in mind: one of the
    // two is not the server's.
    const bool beyond = count_told && type.id() >= player_types;
    if (beyond && type.id() < PlayerParam::MAX_PLAYER_TYPES &&
        std::find(M_refused_beyond.begin(), M_refused_beyond.end(), type.id()) ==
            M_refused_beyond.end()) {
        M_refused_beyond.push_back(type.id());
    }
    if (count_told && static_cast<long>(M_types.size()) >= player_types) {
        reportErr() << "player types over flow" << std::endl;
        return false;
    }
    // A type whose id could not be read (-1) would take a place of a real type and
    // could never be looked up.
    if (type.id() < 0 || type.id() >= PlayerParam::MAX_PLAYER_TYPES || beyond) {
        reportErr() << "PlayerTypeSet: insert : player type id error " << type.id() << std::endl;
        return false;
    }
    if (!M_types.emplace(type.id(), type).second) return false;
    if (static_cast<long>(M_types.size()) == player_types) {
        rebuildFastestType();
    }
    return true;
}

bool PlayerTypeSet::sentBeyondCount() const {
    return !M_refused_beyond.empty() ||
           (!M_types.empty() && M_types.rbegin()->first >= PlayerParam::instance().player_types());
}

PlayerTypeSet::Gaps PlayerTypeSet::gaps() const {
    const PlayerParam& pp = PlayerParam::instance();
    const int player_types = pp.player_types();
    Gaps g;
    g.count_unknown = !pp.player_types_received();
    auto it = M_types.begin();
    for (int id = 0; id < player_types; ++id) {
        while (it != M_types.end() && it->first < id) ++it;
        if (it == M_types.end() || it->first != id || !it->second.fully_read()) {
            g.missing.push_back(id);
        }
    }
    for (; it != M_types.end(); ++it) {
        if (it->first >= player_types) g.beyond.push_back(it->first);
    }
    g.beyond.insert(g.beyond.end(), M_refused_beyond.begin(), M_refused_beyond.end());
    return g;
}

void PlayerTypeSet::rebuildFastestType() {
    for (const auto& entry : M_types) {
        const PlayerType& t = entry.second;
        const double diff = t.player_speed_max() - M_fastest_type.player_speed_max();
        if (diff > 0.0 || (std::fabs(diff) < 0.01 &&
                           t.cycles_to_top_speed() < M_fastest_type.cycles_to_top_speed())) {
            M_fastest_type = t;
        }
    }
}

void PlayerTypeSet::rebuildDefaultType(const ServerParam& sp) {
    const PlayerType default_type(sp);
    insert(default_type);
    M_fastest_type = default_type;
}

void PlayerTypeSet::clear() {
    M_types.clear();
    M_refused_beyond.clear();
    M_fastest_type = constantFastestType(ServerParam::instance());
}

void resetPlayerTypeSet() { PlayerTypeSet::instance().clear(); }

std::ostream& PlayerTypeSet::print(std::ostream& os) const {
    for (const auto& entry : M_types) {
        entry.second.print(os);
    }
    return os;
}

}  // namespace zelk
