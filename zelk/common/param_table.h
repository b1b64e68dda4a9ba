// The kinds of the parameter tables (server_param_table.def,
// player_param_table.def). A table lists ZELK_<SET>_PARAM(name, kind, default)
// lines and is included once for each use with the macro defined for it. Kinds:
// real (double), int, bool, sw (a bool that a bare name switches on) and str.
#ifndef ZELK_COMMON_PARAM_TABLE_H
#define ZELK_COMMON_PARAM_TABLE_H

#include <string>

/// The type a parameter of each kind is stored as.
#define ZELK_PARAM_TYPE_real double
#define ZELK_PARAM_TYPE_int int
#define ZELK_PARAM_TYPE_bool bool
#define ZELK_PARAM_TYPE_sw bool
#define ZELK_PARAM_TYPE_str std::string

/// The type its accessor returns.
#define ZELK_PARAM_RET_real double
#define ZELK_PARAM_RET_int int
#define ZELK_PARAM_RET_bool bool
#define ZELK_PARAM_RET_sw bool
#define ZELK_PARAM_RET_str const std::string&

#endif
