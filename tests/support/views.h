// Full-field views for tests: a view built by hand or read from the recorded match, and
// the "(see_global" text a server would send for it.
#ifndef ZELK_TESTS_SUPPORT_VIEWS_H
#define ZELK_TESTS_SUPPORT_VIEWS_H

#include <string>
#include <vector>

#include "zelk/util/types.h"

namespace zelk::test {

struct ViewPlayer {
    Side side = LEFT;
    int unum = 1;
    bool goalie = false;
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0, neck = 0.0;
    /// Tokens written after the neck in place of the recorded pointing and tackle marks
    /// ("45 t", "k"); empty: the recorded marks.
    std::string extra;
    bool tackling = false;  ///< recorded: the player was tackling
    bool pointing = false;  ///< recorded: the player pointed at (point_x, point_y)
    double point_x = 0.0, point_y = 0.0;
    int type = 0;  ///< the recorded type (ground truth), never sent

    /// Global direction from the player to the point it points at, in degrees.
    double pointDirection() const;
};

struct View {
    long cycle = 0;
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    std::vector<ViewPlayer> players;

    /// The player of that side and number, or nullptr.
    ViewPlayer* find(Side side, int unum);
};

/// The view as a server of the current protocol would send it, numbers with ten
/// significant digits.
std::string seeGlobalText(const View& v, const std::string& left = "Orcas",
                          const std::string& right = "Lynxes");

/// The view in the current format (protocol 7 and later), numbers with four decimals as
/// in a game log:
/// (see_global T ((g l) -52.5 0) ((g r) 52.5 0) ((b) X Y VX VY)
///  ((p "Orcas" 1 goalie) X Y VX VY BODY NECK[ POINT_DIR][ t]) ...)
std::string currentView(const View& v, const std::string& left = "Orcas",
                        const std::string& right = "Lynxes");

/// The view in the old format (before protocol 7): "(goal l)", "(ball)",
/// "((player TOKEN 1 goalie) X Y VX VY BODY NECK)", team tokens written as given.
std::string oldView(const View& v, const std::string& left = "Orcas",
                    const std::string& right = "Lynxes");

/// 22 players standing in two lines, goalies at the goals, ball at the centre.
View lineUp(long cycle);

}  // namespace zelk::test

#endif
