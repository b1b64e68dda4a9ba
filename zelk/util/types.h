// Small value types shared by every layer of the library.
#ifndef ZELK_UTIL_TYPES_H
#define ZELK_UTIL_TYPES_H

#include <climits>
#include <ostream>

namespace zelk {

/// Players per team; per-player tables are indexed by unum - 1.
constexpr int TEAM_SIZE = 11;

/// A direction in degrees that no view gives: marks one not seen yet.
constexpr double UNKNOWN_DIRECTION = -360.0;

/// Playing side. On the wire the letters "l" and "r".
enum Side : int {
    LEFT = 1,
    NEUTRAL = 0,
    RIGHT = -1,
};

/// The name of a side: "LEFT", "NEUTRAL" or "RIGHT" ("UNKNOWN" for any other value).
constexpr const char* toString(Side side) {
    switch (side) {
        case LEFT:
            return "LEFT";
        case NEUTRAL:
            return "NEUTRAL";
        case RIGHT:
            return "RIGHT";
    }
    return "UNKNOWN";
}

/// The other team's side: RIGHT for LEFT, LEFT for RIGHT and for NEUTRAL.
constexpr Side opposite(Side side) { return side == LEFT ? RIGHT : LEFT; }

/// Whether unum is a uniform number, 1 to TEAM_SIZE.
constexpr bool isUnum(int unum) { return 1 <= unum && unum <= TEAM_SIZE; }

/// Game time: the server's cycle and how many cycles its clock has stood
/// still within that cycle. The unset time is (-1, 0).
struct MatchTime {
    long cycle = -1;
    long stopped = 0;

    constexpr MatchTime() = default;
    constexpr MatchTime(long c, long s) : cycle(c), stopped(s) {}

    constexpr bool operator==(const MatchTime& o) const {
        return cycle == o.cycle && stopped == o.stopped;
    }
    constexpr bool operator!=(const MatchTime& o) const { return !(*this == o); }
};

/// Whether later's cycle or later's stopped count is one more than earlier's,
/// tested without computing a sum that a server's LONG_MAX would overflow.
constexpr bool oneStepAfter(const MatchTime& earlier, const MatchTime& later) {
    return (earlier.cycle < LONG_MAX && later.cycle == earlier.cycle + 1) ||
           (earlier.stopped < LONG_MAX && later.stopped == earlier.stopped + 1);
}

/// Writes "[cycle, stopped]".
inline std::ostream& operator<<(std::ostream& os, const MatchTime& t) {
    return os << '[' << t.cycle << ", " << t.stopped << ']';
}

}  // namespace zelk

#endif
