// The server's fixed pitch, in metres: what no parameter message tells.
#ifndef ZELK_COMMON_INTERNAL_PITCH_H
#define ZELK_COMMON_INTERNAL_PITCH_H

namespace zelk::pitch {

constexpr double LENGTH = 105.0;
constexpr double WIDTH = 68.0;
/// sqrt(LENGTH^2 + WIDTH^2): the server's default for the longest observation lengths.
constexpr double DIAGONAL = 125.0959631642844;
/// How far beyond the touch and goal lines the server still lets a player go.
constexpr double MARGIN = 5.0;
constexpr double PENALTY_AREA_LENGTH = 16.5;
constexpr double PENALTY_AREA_WIDTH = 40.32;
constexpr double GOAL_POST_RADIUS = 0.06;

}  // namespace zelk::pitch

#endif
