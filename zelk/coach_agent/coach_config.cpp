#include "zelk/coach_agent/coach_config.h"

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
    ParamMap::Registrar& reg = param_map.add();
    reg("team_name", "t", &M_team_name, "");
    reg("version", "v", &M_version, "");
    reg("coach_name", "", &M_coach_name, "");
    reg("use_coach_name", "", &M_use_coach_name, "");
    reg("interval_msec", "", &M_interval_msec, "");
    reg("server_wait_seconds", "", &M_server_wait_seconds, "");
    reg("host", "h", &M_host, "");
    reg("port", "", &M_port, "");
    reg("compression", "", &M_compression, "");
    reg("use_eye", "", &M_use_eye, "");
    reg("hear_say", "", &M_hear_say, "");
    reg("analyze_player_type", "", &M_analyze_player_type, "");
    reg("use_advise", "", &M_use_advise, "");
    reg("use_freeform", "", &M_use_freeform, "");
    reg("use_hetero", "", &M_use_hetero, "");
    reg("use_team_graphic", "", &M_use_team_graphic, "");
    reg("max_team_graphic_per_cycle", "", &M_max_team_graphic_per_cycle, "");
}

}  // namespace zelk
