/*
 * Reads show lines from a gzip-compressed match log into RecordedFrame values. It reads them once
 * per process and keeps them. It then renders a frame as a see_global message in either the
 * current format or the old one. Parsing depends on the order inside each show line: the cycle,
 * the ball's four numbers, then each player's side, number, type, hex state and six or eight
 * numbers.
 */
#include "view_fixture_helpers.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "zelk/geom/angle_deg.h"

namespace zelk {
namespace test {

// The direction in degrees from the player's position to the point it points at.
double RecordedPlayer::pointDirection() const { return (point - pos).direction().degree(); }

namespace {

// Reads numbers from p until a '(' or the end; returns how many.
int readNumbers(const char*& p, double* out, int max) {
    // strtod skips leading blanks and stops at the first text it cannot read as a number, such as
    // a bracket. For example, " 1 2 ((" yields 2 and leaves p at the brackets.
    int n = 0;
    while (n < max) {
        char* stop = nullptr;
        const double v = std::strtod(p, &stop);
        if (stop == p) {
            break;
        }
        out[n++] = v;
        p = stop;
    }
    return n;
}

std::string format4(double v) {
    char buf[64];
    // For example, 1 becomes "1.0000" and -52.5 becomes "-52.5000".
    std::snprintf(buf, sizeof(buf), "%.4f", v);
    return buf;
}

}  // namespace

bool parseShowLine(const std::string& line, RecordedFrame* frame) {
    if (line.compare(0, 6, "(show ") != 0) {
        return false;
    }
    RecordedFrame f;
    const char* p = line.c_str() + 6;
    char* stop = nullptr;
    f.cycle = std::strtol(p, &stop, 10);
    // The ball's entry must come before the players. Its four numbers are x, y, vx and vy.
    p = std::strstr(stop, "((b)");
    if (!p) {
        return false;
    }
    p += 4;
    double ball[4];
    if (readNumbers(p, ball, 4) != 4) {
        return false;
    }
    f.ball_pos = PlaneVector(ball[0], ball[1]);
    f.ball_vel = PlaneVector(ball[2], ball[3]);
    // Each "((" starts an object. One whose next character is not l or r is skipped, and p has
    // already moved past its brackets, so the loop still advances.
    while ((p = std::strstr(p, "((")) != nullptr) {
        p += 2;
        RecordedPlayer pl;
        if (*p != 'l' && *p != 'r') {
            continue;
        }
        pl.side = (*p == 'l') ? LEFT : RIGHT;
        pl.unum = static_cast<int>(std::strtol(p + 1, &stop, 10));
        // stop + 1 skips the ')' after the uniform number. The type comes next in decimal, then
        // the state in hex.
        p = stop + 1;  // past ')'
        pl.type = static_cast<int>(std::strtol(p, &stop, 10));
        pl.state = static_cast<unsigned>(std::strtoul(stop, &stop, 16));
        p = stop;
        double v[8];
        const int n = readNumbers(p, v, 8);
        // Six numbers mean a player who is not pointing. Eight add the point's coordinates.
        if (n != 6 && n != 8) {
            return false;
        }
        pl.pos = PlaneVector(v[0], v[1]);
        pl.vel = PlaneVector(v[2], v[3]);
        pl.body = v[4];
        pl.neck = v[5];
        if (n == 8) {
            pl.pointing = true;
            pl.point = PlaneVector(v[6], v[7]);
        }
        f.players.push_back(pl);
    }
    *frame = std::move(f);
    return true;
}

const std::vector<RecordedFrame>& recordedFrames() {
    // A static local is built on first use, and later calls return the same vector. A missing log
    // makes the first call throw.
    static const std::vector<RecordedFrame> frames = [] {
        std::vector<RecordedFrame> result;
        const std::string path = std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz";
        gzFile in = gzopen(path.c_str(), "rb");
        if (!in) {
            throw std::runtime_error("cannot open " + path);
        }
        std::string line;
        char buf[4096];
        while (gzgets(in, buf, sizeof(buf)) != nullptr) {
            line += buf;
            // gzgets returns at most 4095 characters at a time, so pieces are joined until a
            // newline ends the line. A final line with no newline is never parsed.
            if (line.empty() || line.back() != '\n') {
                continue;  // a line longer than the buffer: keep reading it
            }
            RecordedFrame frame;
            if (parseShowLine(line, &frame)) {
                result.push_back(std::move(frame));
            }
            line.clear();
        }
        gzclose(in);
        return result;
    }();
    return frames;
}

namespace {

std::string view(const RecordedFrame& frame, const std::string& left, const std::string& right,
                 bool current) {
    std::string s = "(see_global " + std::to_string(frame.cycle);
    // The current format uses short tags (g, b, p) and quoted team names. The old format spells
    // out goal, ball and player and leaves the names unquoted.
    s += current ? " ((g l) -52.5 0) ((g r) 52.5 0) ((b) "
                 : " ((goal l) -52.5 0) ((goal r) 52.5 0) ((ball) ";
    s += format4(frame.ball_pos.x) + ' ' + format4(frame.ball_pos.y) + ' ' +
         format4(frame.ball_vel.x) + ' ' + format4(frame.ball_vel.y) + ')';
    for (const RecordedPlayer& p : frame.players) {
        s += current ? " ((p " : " ((player ";
        s +=
            current ? '"' + (p.side == LEFT ? left : right) + '"' : (p.side == LEFT ? left : right);
        s += ' ' + std::to_string(p.unum);
        s += p.goalie() ? " goalie) " : ") ";
        s += format4(p.pos.x) + ' ' + format4(p.pos.y) + ' ' + format4(p.vel.x) + ' ' +
             format4(p.vel.y) + ' ' + format4(p.body) + ' ' + format4(p.neck);
        // The pointing direction and the " t" tackle mark appear only in the current format.
        if (current && p.pointing) {
            s += ' ' + format4(p.pointDirection());
        }
        if (current && p.tackling()) {
            s += " t";
        }
        s += ')';
    }
    s += ')';
    return s;
}

}  // namespace

std::string currentView(const RecordedFrame& frame, const std::string& left,
                        const std::string& right) {
    return view(frame, left, right, true);
}

std::string oldView(const RecordedFrame& frame, const std::string& left, const std::string& right) {
    return view(frame, left, right, false);
}

}  // namespace test
}  // namespace zelk
