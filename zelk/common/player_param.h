// The server's parameters for heterogeneous players, one process-wide set.
#ifndef ZELK_COMMON_PLAYER_PARAM_H
#define ZELK_COMMON_PLAYER_PARAM_H

#include <memory>
#include <string>

#include "zelk/common/param_table.h"

namespace zelk {

class ParamMap;
class PositionalValues;

/// Built-in defaults until the server's "(player_param" message replaces them.
/// Each parameter has a read accessor named like it (player_types(), pt_max(),
/// ...) and is bound by name in paramMap() in table order (player_param_table.def).
class PlayerParam {
  public:
    /// The most player types the coach takes from a server.
    static constexpr int MAX_PLAYER_TYPES = 1000;

    /// The process-wide set, created with the defaults on first use.
    static PlayerParam& instance();

    PlayerParam(const PlayerParam&) = delete;
    PlayerParam& operator=(const PlayerParam&) = delete;
    ~PlayerParam();

    /// Reads a player parameter message: the named form from version 8.0 on
    /// (unknown or rejected pairs reported on reportErr() and skipped), below
    /// that the positional form of three integers and sixteen reals (silent;
    /// stops at the first unreadable value). Returns false when the message did
    /// not tokenize or a positional value could not be read. A player_types
    /// outside [0, MAX_PLAYER_TYPES] is reported and the value before the
    /// message kept; the rest of the message still applies.
    bool parse(const std::string& msg, double version);

    /// Whether player_types was read, in range, from a player parameter message read
    /// whole. Until then player_types is the built-in 7, which need not be the server's.
    bool player_types_received() const { return M_player_types_received; }

    ParamMap& paramMap() { return *M_param_map; }
    const ParamMap& paramMap() const { return *M_param_map; }

#define ZELK_PLAYER_PARAM(name, kind, def) \
    ZELK_PARAM_RET_##kind name() const { return M_##name; }
#include "zelk/common/player_param_table.def"
#undef ZELK_PLAYER_PARAM

  private:
    friend void resetPlayerParam();

    PlayerParam();
    void setDefaults();
    void readPositionalForm(PositionalValues& values);

    std::unique_ptr<ParamMap> M_param_map;
    bool M_player_types_received = false;

#define ZELK_PLAYER_PARAM(name, kind, def) ZELK_PARAM_TYPE_##kind M_##name;
#include "zelk/common/player_param_table.def"
#undef ZELK_PLAYER_PARAM
};

}  // namespace zelk

#endif
