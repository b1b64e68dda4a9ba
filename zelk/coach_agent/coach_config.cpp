/*
 * Holds the coach's options: the constructor fills built-in defaults, registerOptions binds each
 * field by address into a ParamMap so parsed values land directly in this record, and
 * unusableValues then checks the result and reports each value no server could take as a readable
 * sentence. Registration must happen after construction, so every field already holds its default
 * if an option is never given.
 */
#include "zelk/coach_agent/coach_config.h"

#include <cmath>
#include <sstream>

#include "zelk/param/param_map.h"

namespace zelk {

CoachConfig::CoachConfig() { setDefaults(); }

void CoachConfig::setDefaults() {
    M_team_name = "TALVEN_base";
    M_version = 9.4;
    M_coach_name = "Coach_base";
    M_use_coach_name = false;
    M_interval_msec = 50;
    M_server_wait_seconds = 5;
    M_host = "localhost";
    M_port = 6002;
    // Per its option text, only 1 to 9 asks the server for a zlib level, so -1 means no
    // compression.
    M_compression = -1;
    M_use_eye = true;
    M_hear_say = true;
    M_analyze_player_type = true;
    M_use_advise = true;
    M_use_freeform = true;
    M_use_hetero = true;
    M_use_team_graphic = false;
    M_max_team_graphic_per_cycle = 32;
}

void CoachConfig::registerOptions(ParamMap& param_map) {
    // Each call binds a long name, a short alias (empty for none), a field address and a help
    // line.
    ParamMap::Registrar& reg = param_map.add();
    reg("team_name", "t", &M_team_name, "the team whose coach this is, as its players call it");
    reg("version", "v", &M_version, "protocol version of the init; 19 for rcssserver 19");
    reg("coach_name", "", &M_coach_name, "the coach's own name, sent with use_coach_name on");
    reg("use_coach_name", "", &M_use_coach_name, "send coach_name in the init command");
    reg("interval_msec", "", &M_interval_msec, "longest wait for a datagram, in ms (10 or more)");
    reg("server_wait_seconds", "", &M_server_wait_seconds,
        "seconds without a datagram before the server is given up");
    reg("host", "h", &M_host, "the server's host name or IPv4 address");
    reg("port", "", &M_port, "the server's online coach port (its olcoach_port)");
    reg("compression", "", &M_compression, "1 to 9: zlib level asked of the server; else none");
    reg("use_eye", "", &M_use_eye, "ask for a view of the whole field every cycle");
    reg("hear_say", "", &M_hear_say, "record what the own players say");
    reg("analyze_player_type", "", &M_analyze_player_type, "stored for the strategy");
    reg("use_advise", "", &M_use_advise, "stored for the strategy");
    reg("use_freeform", "", &M_use_freeform, "stored for the strategy");
    reg("use_hetero", "", &M_use_hetero, "stored for the strategy");
    reg("use_team_graphic", "", &M_use_team_graphic, "stored for the strategy");
    reg("max_team_graphic_per_cycle", "", &M_max_team_graphic_per_cycle,
        "most team graphic tiles sent in one game time");
}

std::vector<std::string> CoachConfig::unusableValues() const {
    std::vector<std::string> found;
    // Both ends are checked: 0 and 70000 each produce a message, while 1 and 65535 pass.
    if (M_port < 1 || M_port > 65535) {
        found.push_back("port " + std::to_string(M_port) +
                        " is not a port number: give 1 to 65535 (the server's olcoach_port, "
                        "6002 by default)");
    }
    // The negated comparison also rejects NaN, since every comparison with NaN is false; isfinite
    // adds +infinity, which would pass the first test.
    if (!(M_version >= MIN_VERSION) || !std::isfinite(M_version)) {
        std::ostringstream text;
        text << "version " << M_version << " is not a protocol the coach speaks: give "
             << MIN_VERSION << " or more (19 for rcssserver 19)";
        found.push_back(text.str());
    }
    // An empty result means every checked value is usable.
    return found;
}

}  // namespace zelk
