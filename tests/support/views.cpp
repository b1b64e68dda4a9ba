/*
 * Turns a View into the text of a see_global message in three spellings that share one writer. The
 * current protocol is written with ten significant digits or with four decimals, and the old
 * protocol uses long object names and unquoted team tokens. The file also gives the direction a
 * player points at, looks up a player by side and number, and builds a fixed line-up that tests
 * can start from.
 */
#include "support/views.h"

#include <cmath>
#include <cstdio>

namespace zelk::test {

namespace {

// CURRENT alone uses %.10g; the other two both use %.4f and differ only in the names and marks
// that write() puts around the numbers.
enum class Format { CURRENT, CURRENT_FOUR_DECIMALS, OLD };

// Example: 3.25 gives "3.25" under CURRENT and "3.2500" under the other two formats.
std::string number(double v, Format format) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), format == Format::CURRENT ? "%.10g" : "%.4f", v);
    return buf;
}

// The old format writes no pointing or tackle marks and ignores extra; in the current formats a
// non-empty extra replaces both recorded marks.
std::string write(const View& v, const std::string& left, const std::string& right, Format format) {
    const bool old = format == Format::OLD;
    const auto num = [format](double x) { return number(x, format); };
    std::string s = "(see_global " + std::to_string(v.cycle);
    s += old ? " ((goal l) -52.5 0) ((goal r) 52.5 0) ((ball) "
             : " ((g l) -52.5 0) ((g r) 52.5 0) ((b) ";
    s += num(v.bx) + ' ' + num(v.by) + ' ' + num(v.bvx) + ' ' + num(v.bvy) + ')';
    for (const ViewPlayer& p : v.players) {
        const std::string& team = p.side == LEFT ? left : right;
        // Old: "((player Orcas 1"; current: "((p "Orcas" 1", the team name quoted.
        s += old ? " ((player " + team : " ((p \"" + team + '"';
        s += ' ' + std::to_string(p.unum);
        s += p.goalie ? " goalie) " : ") ";
        s += num(p.x) + ' ' + num(p.y) + ' ' + num(p.vx) + ' ' + num(p.vy) + ' ' + num(p.body) +
             ' ' + num(p.neck);
        if (!old && !p.extra.empty()) {
            s += ' ' + p.extra;
        } else if (!old) {
            // The direction comes from pointDirection(), so it is written in global degrees, not
            // relative to the body or neck.
            if (p.pointing) s += ' ' + num(p.pointDirection());
            if (p.tackling) s += " t";
        }
        s += ')';
    }
    return s + ')';
}

}  // namespace

double ViewPlayer::pointDirection() const {
    // atan2 keeps the quadrant, so the result lies in (-180, 180]; example: a player at (0,0)
    // pointing at (0,1) gives atan2(1,0) = 90 degrees.
    return std::atan2(point_y - y, point_x - x) * 180.0 / M_PI;
}

// The pointer is into players, so it stays valid only until the vector reallocates.
ViewPlayer* View::find(Side side, int unum) {
    for (ViewPlayer& p : players) {
        if (p.side == side && p.unum == unum) return &p;
    }
    return nullptr;
}

std::string seeGlobalText(const View& v, const std::string& left, const std::string& right) {
    return write(v, left, right, Format::CURRENT);
}

std::string currentView(const View& v, const std::string& left, const std::string& right) {
    return write(v, left, right, Format::CURRENT_FOUR_DECIMALS);
}

std::string oldView(const View& v, const std::string& left, const std::string& right) {
    return write(v, left, right, Format::OLD);
}

// Left players get sign -1 and body 0, right players +1 and 180. Example: left number 2 stands at
// x = -(10 + 6) = -16, y = -30 + 12 = -18; number 11 at (-43, 36). The ball fields keep their
// zeros, so the ball lies at the centre.
View lineUp(long cycle) {
    View v;
    v.cycle = cycle;
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? -1.0 : 1.0;
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            ViewPlayer p;
            p.side = side == 0 ? LEFT : RIGHT;
            p.unum = unum;
            p.goalie = unum == 1;
            p.x = unum == 1 ? sign * 50.0 : sign * (10.0 + 3.0 * unum);
            p.y = unum == 1 ? 0.0 : -30.0 + 6.0 * unum;
            p.body = side == 0 ? 0.0 : 180.0;
            v.players.push_back(p);
        }
    }
    return v;
}

}  // namespace zelk::test
