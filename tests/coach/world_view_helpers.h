// Builds full-field view messages for tests, by hand or from the recorded match.
#ifndef ZELK_TESTS_COACH_WORLD_VIEW_HELPERS_H
#define ZELK_TESTS_COACH_WORLD_VIEW_HELPERS_H

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "zelk/util/types.h"

namespace zelk {
namespace testing_views {

struct ViewPlayer {
    Side side = LEFT;
    int unum = 1;
    bool goalie = false;
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0, neck = 0.0;
    std::string extra;  // optional tokens: a pointing direction and/or "t"
    int type = 0;       // the recorded type (ground truth), not sent
};

// Player entries are appended in order, so the pointer returned by find stays valid only until
// players grows again; a side and number not present gives nullptr.
struct View {
    long cycle = 0;
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    std::vector<ViewPlayer> players;

    ViewPlayer* find(Side side, int unum) {
        for (ViewPlayer& p : players) {
            if (p.side == side && p.unum == unum) return &p;
        }
        return nullptr;
    }
};

inline std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), "%.10g", v);
    return buf;
}

/// The "(see_global" message a server of the current protocol would send.
inline std::string seeGlobalText(const View& v, const std::string& left = "Orcas",
                                 const std::string& right = "Lynxes") {
    // The two goals are always placed at ±52.5, 0; the ball carries position then velocity, in the
    // same order as the View fields.
    std::string s = "(see_global " + std::to_string(v.cycle) +
                    " ((g l) -52.5 0) ((g r) 52.5 0) ((b) " + num(v.bx) + " " + num(v.by) + " " +
                    num(v.bvx) + " " + num(v.bvy) + ")";
    for (const ViewPlayer& p : v.players) {
        // The team name comes from the side, so both arguments must differ for a reader to tell
        // the sides apart; type is never written.
        s += " ((p \"" + (p.side == LEFT ? left : right) + "\" " + std::to_string(p.unum) +
             (p.goalie ? " goalie" : "") + ") " + num(p.x) + " " + num(p.y) + " " + num(p.vx) +
             " " + num(p.vy) + " " + num(p.body) + " " + num(p.neck);
        // Extra tokens follow the neck angle, as the entry format puts them last.
        if (!p.extra.empty()) s += " " + p.extra;
        s += ")";
    }
    return s + ")";
}

/// 22 players standing in two lines, goalies at the goals, ball at the centre.
inline View lineUp(long cycle) {
    View v;
    v.cycle = cycle;
    // Side 0 is the left team with sign -1: left player 5 stands at x = -(10 + 15) = -25, y = -30
    // + 30 = 0; right player 11 at 43, 36; goalies at ±50, 0.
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

/// One simulated step of the recorded match: the referee's mode in force and the view.
struct RecordedStep {
    std::string mode;  // the latest "(playmode" text at or before this step
    View view;
};

struct RecordedMatch {
    std::string server_param;
    std::string player_param;
    std::vector<std::string> player_types;
    std::vector<RecordedStep> steps;
};

// Splits on '\n' only, keeping empty lines; a last line without a newline is still returned, and a
// file that cannot be opened gives an empty vector.
inline std::vector<std::string> readGzLines(const std::string& path) {
    std::vector<std::string> lines;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return lines;
    std::string current;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof(buf))) > 0) {
        for (int i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                lines.push_back(current);
                current.clear();
            } else {
                current += buf[i];
            }
        }
    }
    if (!current.empty()) lines.push_back(current);
    gzclose(f);
    return lines;
}

// One "((s u) TYPE STATE X Y VX VY BODY NECK [PX PY] (v ...) ...)" entry of a show line.
inline bool parseShowPlayer(const std::string& line, std::size_t at, ViewPlayer* p) {
    // The argument at points at "((", so at + 2 is the side letter and at + 4 the start of the
    // number; the first ')' closes that head, and the numbers run until " (v ".
    const std::size_t head_end = line.find(')', at);
    const std::size_t tail = line.find(" (v ", at);
    if (head_end == std::string::npos || tail == std::string::npos) return false;
    p->side = line[at + 2] == 'l' ? LEFT : RIGHT;
    p->unum = std::atoi(line.c_str() + at + 4);
    std::istringstream in(line.substr(head_end + 1, tail - head_end - 1));
    std::string state;
    in >> p->type >> state >> p->x >> p->y >> p->vx >> p->vy >> p->body >> p->neck;
    if (!in) return false;
    // The state token is read as hex: bit 0x8 marks the goalie, bit 0x1000 adds the "t" token
    // after any direction.
    const unsigned long bits = std::strtoul(state.c_str(), nullptr, 16);
    p->goalie = (bits & 0x8) != 0;
    double px, py;
    // Two optional numbers are a pointed-at spot, turned into the direction from the player in
    // degrees: from 0, 0 towards 0, 10 gives 90.
    if (in >> px >> py) {
        p->extra = num(std::atan2(py - p->y, px - p->x) * 180.0 / M_PI);
    }
    if (bits & 0x1000) p->extra += p->extra.empty() ? "t" : " t";
    return true;
}

/// Reads tests/data/recorded-match.rcg.gz (empty on failure).
inline RecordedMatch readRecordedMatch(const std::string& path) {
    RecordedMatch match;
    // The mode is carried into every later step until the next playmode line replaces it.
    std::string mode = "before_kick_off";
    for (const std::string& line : readGzLines(path)) {
        if (line.rfind("(server_param ", 0) == 0) {
            match.server_param = line;
        } else if (line.rfind("(player_param ", 0) == 0) {
            match.player_param = line;
        } else if (line.rfind("(player_type ", 0) == 0) {
            match.player_types.push_back(line);
        } else if (line.rfind("(playmode ", 0) == 0) {
            // The offset 10 skips "(playmode "; the cycle is read and dropped, and the closing
            // parenthesis is stripped from the mode token.
            std::istringstream in(line.substr(10));
            long t;
            in >> t >> mode;
            if (!mode.empty() && mode.back() == ')') mode.pop_back();
        } else if (line.rfind("(show ", 0) == 0) {
            RecordedStep step;
            step.mode = mode;
            step.view.cycle = std::atol(line.c_str() + 6);
            const std::size_t b = line.find("((b) ");
            // A show line without a ball entry yields no step at all.
            if (b == std::string::npos) continue;
            std::istringstream ball(line.substr(b + 5, 80));
            ball >> step.view.bx >> step.view.by >> step.view.bvx >> step.view.bvy;
            // Every later "((" is tried, but only heads whose third character is l or r are
            // players; an entry that fails to parse is dropped while the step is still kept.
            std::size_t at = line.find("((", b + 1);
            while (at != std::string::npos) {
                if (line[at + 2] == 'l' || line[at + 2] == 'r') {
                    ViewPlayer p;
                    if (parseShowPlayer(line, at, &p)) step.view.players.push_back(p);
                }
                at = line.find("((", at + 2);
            }
            match.steps.push_back(step);
        }
    }
    return match;
}

}  // namespace testing_views
}  // namespace zelk

#endif
