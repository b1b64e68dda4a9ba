// Options of the coach agent: identity, server address, waits and features.
#ifndef ZELK_COACH_AGENT_COACH_CONFIG_H
#define ZELK_COACH_AGENT_COACH_CONFIG_H

#include <string>
#include <vector>

namespace zelk {

class ParamMap;

/// Plain record of the coach's options. Filled with defaults on construction,
/// changed by the agent's configure, read-only afterwards.
class CoachConfig {
  public:
    CoachConfig();

    /// Restores every option to its built-in default.
    void setDefaults();

    /// Registers the seventeen options in `param_map`, in listing order, each
    /// bound to its field and with a one-line description. REQUIRES: this record
    /// outlives the map's use.
    void registerOptions(ParamMap& param_map);

    /// The values no server could take, one text each ("port 70000 is not a port
    /// number: give 1 to 65535"): a port outside 1 to 65535, a protocol version below
    /// MIN_VERSION. Empty when every value can be used.
    std::vector<std::string> unusableValues() const;

    /// The oldest protocol the coach speaks: from it on the server's init reply names
    /// the coach's side.
    static constexpr double MIN_VERSION = 6.0;

    const std::string& team_name() const { return M_team_name; }
    double version() const { return M_version; }
    const std::string& coach_name() const { return M_coach_name; }
    bool use_coach_name() const { return M_use_coach_name; }
    int interval_msec() const { return M_interval_msec; }
    int server_wait_seconds() const { return M_server_wait_seconds; }
    const std::string& host() const { return M_host; }
    int port() const { return M_port; }
    int compression() const { return M_compression; }
    bool use_eye() const { return M_use_eye; }
    bool hear_say() const { return M_hear_say; }
    bool analyze_player_type() const { return M_analyze_player_type; }
    bool use_advise() const { return M_use_advise; }
    bool use_freeform() const { return M_use_freeform; }
    bool use_hetero() const { return M_use_hetero; }
    bool use_team_graphic() const { return M_use_team_graphic; }
    int max_team_graphic_per_cycle() const { return M_max_team_graphic_per_cycle; }

  private:
    std::string M_team_name;
    double M_version;
    std::string M_coach_name;
    bool M_use_coach_name;
    int M_interval_msec;
    int M_server_wait_seconds;
    std::string M_host;
    int M_port;
    int M_compression;
    bool M_use_eye;
    bool M_hear_say;
    bool M_analyze_player_type;
    bool M_use_advise;
    bool M_use_freeform;
    bool M_use_hetero;
    bool M_use_team_graphic;
    int M_max_team_graphic_per_cycle;
};

}  // namespace zelk

#endif
