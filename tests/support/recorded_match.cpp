/*
 * Reads a gzip game log into its parameter lines and a list of steps, each a parsed "(show" line
 * tagged with the play mode last announced before it. readRecordedMatch sorts lines by their
 * opening token, and parseShowLine turns each show into a View with readNumbers. recordedMatch
 * parses the recorded match once and keeps it for the whole program.
 */
#include "support/recorded_match.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace zelk::test {

namespace {

// Reads numbers from p until one does not parse; returns how many.
int readNumbers(const char*& p, double* out, int max) {
    int n = 0;
    while (n < max) {
        char* stop = nullptr;
        // strtod skips leading spaces and stops at the first character that cannot start a number,
        // such as '(' or ')', leaving p there.
        const double v = std::strtod(p, &stop);
        if (stop == p) {
            break;
        }
        out[n++] = v;
        p = stop;
    }
    return n;
}

// "(show T ((b) X Y VX VY) ((s u) TYPE STATE X Y VX VY BODY NECK [PX PY] (v ...) ...) ...)"
bool parseShowLine(const std::string& line, View* view) {
    View v;
    // Skips the six characters of "(show ", which every line passed here starts with.
    const char* p = line.c_str() + 6;
    char* stop = nullptr;
    v.cycle = std::strtol(p, &stop, 10);
    // The ball's four numbers follow the "((b)" marker.
    p = std::strstr(stop, "((b)");
    if (!p) {
        return false;
    }
    p += 4;
    double ball[4];
    if (readNumbers(p, ball, 4) != 4) {
        return false;
    }
    v.bx = ball[0];
    v.by = ball[1];
    v.bvx = ball[2];
    v.bvy = ball[3];
    while ((p = std::strstr(p, "((")) != nullptr) {
        p += 2;
        // Only player entries start "((l" or "((r"; anything else after a "((" is skipped and the
        // search goes on.
        if (*p != 'l' && *p != 'r') {
            continue;
        }
        ViewPlayer pl;
        pl.side = (*p == 'l') ? LEFT : RIGHT;
        // e.g. "((l 7) ..." gives LEFT and 7, and stop then sits at the ')'.
        pl.unum = static_cast<int>(std::strtol(p + 1, &stop, 10));
        p = stop + 1;  // past ')'
        pl.type = static_cast<int>(std::strtol(p, &stop, 10));
        // The state is read as hex, e.g. "0x9" has the 0x8 bit set, so goalie is true, and the
        // 0x1000 bit clear, so tackling is false.
        const unsigned long state = std::strtoul(stop, &stop, 16);
        pl.goalie = (state & 0x8u) != 0;
        pl.tackling = (state & 0x1000u) != 0;
        p = stop;
        double n[8];
        const int count = readNumbers(p, n, 8);
        // Six numbers mean no pointing target and eight mean one; any other count rejects the
        // whole line.
        if (count != 6 && count != 8) {
            return false;
        }
        pl.x = n[0];
        pl.y = n[1];
        pl.vx = n[2];
        pl.vy = n[3];
        pl.body = n[4];
        pl.neck = n[5];
        if (count == 8) {
            pl.pointing = true;
            pl.point_x = n[6];
            pl.point_y = n[7];
        }
        v.players.push_back(pl);
    }
    *view = std::move(v);
    return true;
}

}  // namespace

RecordedMatch readRecordedMatch(const std::string& path) {
    RecordedMatch match;
    // Shows that come before any playmode line get this mode.
    std::string mode = "before_kick_off";
    for (const std::string& line : readGzipLines(path)) {
        // rfind from position 0 matches only at the start, so this is a prefix test.
        if (line.rfind("(server_param ", 0) == 0) {
            match.server_param = line;
        } else if (line.rfind("(player_param ", 0) == 0) {
            match.player_param = line;
        } else if (line.rfind("(player_type ", 0) == 0) {
            match.player_types.push_back(line);
        } else if (line.rfind("(playmode ", 0) == 0) {
            // e.g. "(playmode 0 kick_off_l)" reads time 0 and "kick_off_l)", and the ')' is then
            // dropped.
            std::istringstream in(line.substr(10));
            long t;
            in >> t >> mode;
            if (!mode.empty() && mode.back() == ')') mode.pop_back();
        } else if (line.rfind("(show ", 0) == 0) {
            RecordedStep step;
            step.mode = mode;
            if (parseShowLine(line, &step.view)) match.steps.push_back(std::move(step));
        }
    }
    return match;
}

const RecordedMatch& recordedMatch() {
    // The static local is built once, on the first call; if it throws, the next call tries again.
    static const RecordedMatch match = [] {
        const std::string path = dataPath("recorded-match.rcg.gz");
        RecordedMatch m = readRecordedMatch(path);
        // An empty step list means an unreadable log, so this throws rather than handing tests an
        // empty match.
        if (m.steps.empty()) {
            throw std::runtime_error("cannot read " + path);
        }
        return m;
    }();
    return match;
}

}  // namespace zelk::test
