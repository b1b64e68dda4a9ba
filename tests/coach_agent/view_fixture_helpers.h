// Realistic full-field views built from the recorded match in tests/data.
#ifndef ZELK_TESTS_COACH_AGENT_VIEW_FIXTURE_HELPERS_H
#define ZELK_TESTS_COACH_AGENT_VIEW_FIXTURE_HELPERS_H

#include <string>
#include <vector>

#include "zelk/util/types.h"
#include "zelk/geom/plane_vector.h"

namespace zelk {
namespace test {

/// One player entry of a recorded "(show ...)" line.
struct RecordedPlayer {
    Side side = NEUTRAL;
    int unum = -1;
    int type = -1;       ///< heterogeneous type id: the ground truth
    unsigned state = 0;  ///< 0x8 goalie, 0x1000 tackling, ...
    PlaneVector pos;
    PlaneVector vel;
    double body = 0.0;  ///< global body direction as recorded
    double neck = 0.0;  ///< relative to the body
    bool pointing = false;
    PlaneVector point;  ///< global target point while pointing

    bool goalie() const { return (state & 0x8u) != 0; }
    bool tackling() const { return (state & 0x1000u) != 0; }
    /// Global direction from the player to the point it points at, in degrees.
    double pointDirection() const;
};

/// One recorded simulation step: the ball and all 22 players.
struct RecordedFrame {
    long cycle = -1;
    PlaneVector ball_pos;
    PlaneVector ball_vel;
    std::vector<RecordedPlayer> players;  ///< l 1..11 then r 1..11, as recorded
};

/// Reads one "(show T ...)" line; false when it is not one.
bool parseShowLine(const std::string& line, RecordedFrame* frame);

/// All show lines of tests/data/recorded-match.rcg.gz, in order (read once,
/// kept for the life of the test program). 502 frames, cycles 1 to 472 with
/// repeats while the clock stands still.
const std::vector<RecordedFrame>& recordedFrames();

/// The frame as a current-format view (protocol 7 and later), numbers with
/// four decimals:
/// (see_global T ((g l) -52.5 0) ((g r) 52.5 0) ((b) X Y VX VY)
///  ((p "Orcas" 1 goalie) X Y VX VY BODY NECK[ POINT_DIR][ t]) ...)
std::string currentView(const RecordedFrame& frame, const std::string& left = "Orcas",
                        const std::string& right = "Lynxes");

/// The frame as an old-format view (before protocol 7): "(goal l)", "(ball)",
/// "((player TOKEN 1 goalie) X Y VX VY BODY NECK)"; team tokens written as given.
std::string oldView(const RecordedFrame& frame, const std::string& left = "Orcas",
                    const std::string& right = "Lynxes");

}  // namespace test
}  // namespace zelk

#endif
