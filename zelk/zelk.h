// The whole public interface of the zelk library in one include. The build checks that
// every public header of every layer is listed here.
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include "zelk/util/debug_log.h"
#include "zelk/util/report.h"
#include "zelk/util/types.h"
#include "zelk/geom/angle_deg.h"
#include "zelk/geom/plane_vector.h"
#include "zelk/param/cmd_line_parser.h"
#include "zelk/param/conf_file_parser.h"
#include "zelk/param/param_map.h"
#include "zelk/param/param_parser.h"
#include "zelk/param/rcss_param_parser.h"
#include "zelk/common/param_table.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/player_type_set.h"
#include "zelk/common/server_param.h"
#include "zelk/common/soccer_agent.h"
#include "zelk/net/basic_client.h"
#include "zelk/net/basic_socket.h"
#include "zelk/net/gz_compressor.h"
#include "zelk/net/program_entry.h"
#include "zelk/net/udp_socket.h"
#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/coach_command.h"
#include "zelk/coach_agent/coach_config.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/coach_agent/player_type_analyzer.h"
#include "zelk/coach_agent/say_message_parser.h"
#include "zelk/coach_agent/team_graphic.h"
#include "zelk/coach_agent/type_plan.h"

#endif
