// The server's parameters for heterogeneous players, one process-wide set.
#ifndef ZELK_COMMON_PLAYER_PARAM_H
#define ZELK_COMMON_PLAYER_PARAM_H

#include <memory>
#include <string>

namespace zelk {

class ParamMap;

/// The player parameter table: name, C++ type, default. The positional form's
/// nineteen come first, in its order; after them, those a server of protocol 8
/// to 19 names in its message (from allow_mult_default_type on with the
/// defaults of rcssserver 19).
#define ZELK_PLAYER_PARAM_TABLE(X)                        \
    X(player_types, int, 7)                               \
    X(subs_max, int, 3)                                   \
    X(pt_max, int, 3)                                     \
    X(player_speed_max_delta_min, double, 0.0)            \
    X(player_speed_max_delta_max, double, 0.0)            \
    X(stamina_inc_max_delta_factor, double, 0.0)          \
    X(player_decay_delta_min, double, 0.0)                \
    X(player_decay_delta_max, double, 0.0)                \
    X(inertia_moment_delta_factor, double, 25.0)          \
    X(dash_power_rate_delta_min, double, 0.0)             \
    X(dash_power_rate_delta_max, double, 0.0)             \
    X(player_size_delta_factor, double, -100.0)           \
    X(kickable_margin_delta_min, double, 0.0)             \
    X(kickable_margin_delta_max, double, 0.2)             \
    X(kick_rand_delta_factor, double, 0.5)                \
    X(extra_stamina_delta_min, double, 0.0)               \
    X(extra_stamina_delta_max, double, 100.0)             \
    X(effort_max_delta_factor, double, -0.002)            \
    X(effort_min_delta_factor, double, -0.002)            \
    X(random_seed, int, -1)                               \
    X(new_dash_power_rate_delta_min, double, 0.0)         \
    X(new_dash_power_rate_delta_max, double, 0.002)       \
    X(new_stamina_inc_max_delta_factor, double, -10000.0) \
    X(allow_mult_default_type, bool, false)               \
    X(kick_power_rate_delta_min, double, 0.0)             \
    X(kick_power_rate_delta_max, double, 0.0)             \
    X(foul_detect_probability_delta_factor, double, 0.0)  \
    X(catchable_area_l_stretch_min, double, 1.0)          \
    X(catchable_area_l_stretch_max, double, 1.3)

/// Built-in defaults until the server's "(player_param" message replaces them.
/// Each parameter has a read accessor named like it (player_types(), pt_max(),
/// ...) and is bound by name in paramMap() in table order.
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

#define ZELK_PLAYER_PARAM_ACCESSOR(name, type, def) \
    type name() const { return M_##name; }
    ZELK_PLAYER_PARAM_TABLE(ZELK_PLAYER_PARAM_ACCESSOR)
#undef ZELK_PLAYER_PARAM_ACCESSOR

  private:
    friend void resetPlayerParam();

    PlayerParam();
    void setDefaults();
    bool parsePositional(const std::string& msg);

    std::unique_ptr<ParamMap> M_param_map;
    bool M_player_types_received = false;

#define ZELK_PLAYER_PARAM_MEMBER(name, type, def) type M_##name;
    ZELK_PLAYER_PARAM_TABLE(ZELK_PLAYER_PARAM_MEMBER)
#undef ZELK_PLAYER_PARAM_MEMBER
};

}  // namespace zelk

#endif
