// The simulation server's rule and physics parameters, one process-wide set.
#ifndef ZELK_COMMON_SERVER_PARAM_H
#define ZELK_COMMON_SERVER_PARAM_H

#include <memory>
#include <string>

#include "zelk/common/param_table.h"

namespace zelk {

class ParamMap;
class PositionalValues;

/// Built-in defaults until the server's "(server_param" message replaces them.
/// Every parameter has a read accessor named like it (ball_size(),
/// say_coach_cnt_max(), ...); the parameters are bound by name in paramMap()
/// in table order (server_param_table.def).
class ServerParam {
  public:
    /// The process-wide set, created with the defaults on first use.
    static ServerParam& instance();

    ServerParam(const ServerParam&) = delete;
    ServerParam& operator=(const ServerParam&) = delete;
    ~ServerParam();

    /// Reads a server parameter message: the named form from version 8.0 on
    /// (unknown or rejected pairs are reported on reportErr() and skipped), the
    /// positional form of 103 values below (silent; stops at the first
    /// unreadable value). Derived values are recomputed in every case.
    /// Returns false when the message did not tokenize (named form) or a
    /// value could not be read (positional form).
    bool parse(const std::string& msg, double version);

    /// Whether a server parameter message was read whole: the parameters are the server's,
    /// not (only) the built-in defaults.
    bool received() const { return M_received; }

    /// kickable_area, catchable_area, control_radius_width and
    /// reachable_speed_max from the other parameters.
    void computeDerivedValues();

    ParamMap& paramMap() { return *M_param_map; }
    const ParamMap& paramMap() const { return *M_param_map; }

#define ZELK_SERVER_PARAM(name, kind, def) \
    ZELK_PARAM_RET_##kind name() const { return M_##name; }
#include "zelk/common/server_param_table.def"
#undef ZELK_SERVER_PARAM

    double catchable_area() const { return M_catchable_area; }
    double reachable_speed_max() const { return M_reachable_speed_max; }

    /// A length of play given in seconds (half_time, extra_half_time) in the server's
    /// cycles, rounded as the server rounds it: seconds x 1000 / simulator_step. -1 for a
    /// negative length (no end) or a simulator_step of 0 or less.
    long long cyclesOf(int seconds) const;

  private:
    friend void resetServerParam();

    ServerParam();
    void setDefaults();
    void readPositionalForm(PositionalValues& values);

    std::unique_ptr<ParamMap> M_param_map;
    bool M_received = false;

#define ZELK_SERVER_PARAM(name, kind, def) ZELK_PARAM_TYPE_##kind M_##name;
#include "zelk/common/server_param_table.def"
#undef ZELK_SERVER_PARAM

    double M_catchable_area;
    double M_reachable_speed_max;
};

}  // namespace zelk

#endif
