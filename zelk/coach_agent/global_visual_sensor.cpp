#include "zelk/coach_agent/global_visual_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "zelk/geom/angle_deg.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The widest team token the identity scan takes ("%31[^ ]").
constexpr std::size_t TEAM_TOKEN_WIDTH = 31;

std::ostream& reportPrefix(int line) { return reportErr() << "global_visual_sensor " << line; }

std::string_view rest(const char* from, const char* end) {
    return std::string_view(from, static_cast<std::size_t>(end - from));
}

// Assigns the name carried by a quoted team token, once.
void learnName(std::string* name, std::string_view token) {
    if (name->empty() && token.size() > 2) {
        // Escaped: the name goes into report lines (a server's names never need it).
        *name = printable(token.substr(1, token.size() - 2));
    }
}

// Half of 10^n, from a table for the exponents views use (a call to pow for each
// of the hundred numbers of a view would cost as much as reading them).
double halfPowerOfTen(int n) {
    static constexpr double HALF_POWERS[] = {
        0.5e-12, 0.5e-11, 0.5e-10, 0.5e-9, 0.5e-8, 0.5e-7, 0.5e-6, 0.5e-5, 0.5e-4, 0.5e-3,
        0.5e-2,  0.5e-1,  0.5,     0.5e1,  0.5e2,  0.5e3,  0.5e4,  0.5e5,  0.5e6};
    constexpr int LOWEST = -12;
    constexpr int HIGHEST = LOWEST + static_cast<int>(sizeof(HALF_POWERS) / sizeof(double)) - 1;
    if (n >= LOWEST && n <= HIGHEST) return HALF_POWERS[n - LOWEST];
    return 0.5 * std::pow(10.0, n);
}

// Six significant digits, as the server prints, and never finer than the four
// decimals of game logs, whose printer also drops trailing zeros.
double wholeNumberRounding(int digits) { return std::max(0.5e-4, halfPowerOfTen(digits - 6)); }

double wholeNumberRounding(std::string_view text) {
    int digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') ++digits;
    }
    return wholeNumberRounding(digits);
}

// A direction is rounded to whole degrees by the server.
constexpr double DIRECTION_ROUNDING = 0.5;

// How far a number in a form other than a plain decimal may be from the value
// printed, from its text after the blank at start and up to stop.
double roundingOfOtherForm(const char* start, const char* stop, bool direction) {
    while (scan::isSpace(*start)) ++start;  // a number follows the blank
    const std::string_view text = rest(start, stop);
    return printedRounding(text, direction ? DIRECTION_ROUNDING : wholeNumberRounding(text));
}

// The text of a view is a std::string, which holds a NUL at its end: the
// readers below stop there without a test of the end in the loops over blanks
// and digits (a search for one character still tests it, for a NUL inside the
// message is an ordinary character there).
const char* skipBlanks(const char* p) {
    while (scan::isSpace(*p)) ++p;
    return p;
}

// Reads one number after the blanks at p and how far its printed form may be
// from the value printed: the position after it, or nullptr. The reader
// reports the form of the plain decimals views are made of; any other form is
// looked at again. Inlined into each of its few callers: a call would cost a
// fifth of the number.
inline __attribute__((always_inline)) const char* readWithRounding(const char* p, const char* end,
                                                                   double* value, double* rounding,
                                                                   bool direction = false) {
    scan::DecimalForm form;
    const char* const stop = scan::readRealBeforeNul(p, end, value, &form);
    if (stop == nullptr) {
        return nullptr;
    }
    if (form.digits == 0) {
        *rounding = roundingOfOtherForm(p, stop, direction);
    } else if (form.decimals >= 0) {
        *rounding = halfPowerOfTen(-form.decimals);
    } else {
        *rounding = direction ? DIRECTION_ROUNDING : wholeNumberRounding(form.digits);
    }
    return stop;
}

// The two team tokens of a view in the order they first appear: the first is
// the left team.
struct TeamTokens {
    std::string_view first;
    std::string_view second;

    // The side of the known token that the text at p (left characters to its
    // end) starts with, followed by a blank, and that token; NEUTRAL when none.
    // Such a token is what the token scan would read there, having fewer than
    // TEAM_TOKEN_WIDTH characters.
    Side knownAt(const char* p, std::size_t left, std::string_view* token) const {
        const auto starts = [p, left](std::string_view known) {
            return !known.empty() && known.size() < TEAM_TOKEN_WIDTH && left > known.size() &&
                   p[known.size()] == ' ' && std::memcmp(p, known.data(), known.size()) == 0;
        };
        if (starts(first)) {
            *token = first;
            return LEFT;
        }
        if (starts(second)) {
            *token = second;
            return RIGHT;
        }
        return NEUTRAL;
    }

    // The side the token names, learning a new token while there is room;
    // NEUTRAL for a third team.
    Side sideOf(std::string_view token) {
        if (token == first) return LEFT;
        if (token == second) return RIGHT;
        if (first.empty()) {
            first = token;
            return LEFT;
        }
        if (second.empty()) {
            second = token;
            return RIGHT;
        }
        return NEUTRAL;
    }
};

// Returns the position after the head, the time and the goals, or nullptr
// (reported) when they never close.
const char* skipGoals(const std::string& text) {
    const char* const end = text.data() + text.size();
    // The head, the time and the two goal entries hold four ')' between them.
    const char* p = text.data();
    for (int i = 0; i < 4; ++i) {
        p = scan::find(p, end, ')');
        if (p == end) {
            // The goals never closed: the whole text is the evidence.
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(2) " << Printable{text} << "]" << std::endl;
            return nullptr;
        }
        ++p;
    }
    return p;
}

// "((p "TEAM" 7 g)": the side (from the team token), the unum and the goalie mark.
// Returns the position after the ')', or nullptr (reported).
const char* readIdentity(const char* p, const char* end, std::string_view identity_head,
                         TeamTokens* teams, PlayerState* player) {
    const auto fail = [p, end] {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(3) [" << Printable{rest(p, end)}
                               << "]" << std::endl;
        return nullptr;
    };
    const char* q = skipBlanks(p);
    for (const char c : identity_head) {
        if (*q != c) return fail();  // the NUL at the end matches none of them
        ++q;
    }
    q = skipBlanks(q);
    // The team token: up to TEAM_TOKEN_WIDTH characters other than a blank or a
    // NUL. All players but the first two repeat a token already seen.
    const std::size_t left = static_cast<std::size_t>(end - q);
    std::string_view token;
    Side side = teams->knownAt(q, left, &token);
    if (side == NEUTRAL) {
        const char* const token_begin = q;
        const char* const limit = left < TEAM_TOKEN_WIDTH ? end : q + TEAM_TOKEN_WIDTH;
        while (q != limit && *q != ' ' && *q != '\0') ++q;
        if (q == token_begin) return fail();
        token = rest(token_begin, q);
    } else {
        q += token.size();
    }
    scan::Scanner number(q, end);
    int unum = -1;
    if (!number.integer(&unum)) return fail();
    q = skipBlanks(number.pos());

    // A new token is learnt only once the identity has been read whole.
    player->side = side != NEUTRAL ? side : teams->sideOf(token);
    if (player->side == NEUTRAL) {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(4) [" << Printable{rest(p, end)}
                               << "]" << std::endl;
        return nullptr;
    }
    player->unum = unum;
    if (*q == 'g') {
        player->goalie = true;
    }

    const char* close = scan::find(q, end, ')');
    if (close == end) {
        // The identity never closed: report what was left to search.
        reportPrefix(__LINE__) << "***ERROR*** invalide message(5) [" << Printable{rest(q, end)}
                               << "]" << std::endl;
        return nullptr;
    }
    return close + 1;
}

// " x y vx vy body neck". Returns the position after them and the blank that
// follows, or nullptr (reported).
const char* readNumbers(const char* p, const char* end, PlayerState* player) {
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0, neck = 0.0;
    double rx = 0.0, ry = 0.0, rvx = 0.0, rvy = 0.0;
    scan::DecimalForm neck_form;  // the neck's rounding is not needed
    const char* q = p;
    if (!((q = readWithRounding(q, end, &x, &rx)) && (q = readWithRounding(q, end, &y, &ry)) &&
          (q = readWithRounding(q, end, &vx, &rvx)) && (q = readWithRounding(q, end, &vy, &rvy)) &&
          (q = readWithRounding(q, end, &body, &player->body_rounding, true)) &&
          (q = scan::readRealBeforeNul(q, end, &neck, &neck_form)))) {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(5) [" << Printable{rest(p, end)}
                               << "]" << std::endl;
        return nullptr;
    }
    player->pos = PlaneVector(x, y);
    player->vel = PlaneVector(vx, vy);
    player->pos_rounding = PlaneVector(rx, ry);
    player->vel_rounding = PlaneVector(rvx, rvy);
    player->body = AngleDeg::wrapTo180(body);
    player->face = AngleDeg::wrapTo180(player->body + neck);
    return skipBlanks(q);
}

// The marks after the numbers, up to the player's ')': "t" tackle, "k" kick (from
// protocol 13), "f" foul, "y"/"r" card (from protocol 14), anything else a pointing
// direction. Returns the position of the ')' or the end.
const char* readMarks(const char* p, const char* end, bool kick_marks, bool action_flags,
                      PlayerState* player) {
    while (p != end && *p != ')') {
        while (p != end && scan::isSpace(*p)) {
            ++p;
        }
        if (p == end || *p == ')') {
            break;
        }
        if (*p == 't') {
            player->tackle_count = 1;
        } else if (kick_marks && *p == 'k') {
            player->kicked = true;
        } else if (action_flags && *p == 'f') {
            player->fouled = true;
        } else if (action_flags && (*p == 'y' || *p == 'r')) {
            player->card = *p == 'y' ? 1 : 2;
        } else {
            double dir = 0.0;  // a token that is not a number points at 0
            scan::readReal(p, end, &dir);
            player->point_count = 1;
            player->point_dir = AngleDeg::wrapTo180(dir);
        }
        while (p != end && !scan::isSpace(*p) && *p != ')') {
            ++p;
        }
    }
    return p;
}

}  // namespace

double printedRounding(std::string_view text, double whole_rounding) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        // Hexadecimal numbers are exact as written.
        return 0.0;
    }
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (point) {
                ++decimals;
            }
        } else {
            break;
        }
    }
    const bool exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
    if (!point && !exponent) {
        return whole_rounding;
    }
    int power = 0;
    if (exponent) {
        const std::string digits(text.substr(i + 1, 8));
        power = std::atoi(digits.c_str());
    }
    return halfPowerOfTen(power - decimals);
}

std::ostream& PlayerState::print(std::ostream& os) const {
    os << "Player (" << (side == LEFT ? "l " : "r ") << unum << (goalie ? " g) " : ") ") << '('
       << pos.x << ", " << pos.y << ") (" << vel.x << ", " << vel.y << ") " << body << ' ' << face;
    if (point_count > 0) {
        os << " arm:cycle=" << point_count << "dir=" << point_dir;
    }
    if (tackle_count > 0) {
        os << " tackle=" << tackle_count;
    }
    return os;
}

FieldViewSensor::FieldViewSensor() { M_players.reserve(2 * TEAM_SIZE); }

void FieldViewSensor::parse(const std::string& text, double version, const MatchTime& now) {
    M_time = now;
    M_players.clear();
    M_has_kick_marks = version >= 13.0;
    M_has_action_flags = version >= 14.0;
    M_complete = false;
    parseView(text, version >= 7.0);
}

void FieldViewSensor::parseView(const std::string& text, bool current_format) {
    const char* const end = text.data() + text.size();
    const char* p = skipGoals(text);
    if (!p) return;
    p = readBall(p, end, current_format);
    if (!p) return;

    TeamTokens teams;
    const std::string_view identity_head = current_format ? "((p" : "((player";
    while ((p = scan::find(p, end, '(')) != end) {
        // Read in place; a player that fails to read is taken back.
        PlayerState& player = M_players.emplace_back();
        p = readIdentity(p, end, identity_head, &teams, &player);
        if (p) p = readNumbers(p, end, &player);
        if (!p) {
            M_players.pop_back();
            break;
        }
        if (current_format) {
            p = readMarks(p, end, M_has_kick_marks, M_has_action_flags, &player);
        }

        p = scan::find(p, end, ')');
        if (p == end) {
            // Cut short: the numbers read may be cut too ("123" read as "12").
            M_players.pop_back();
            break;
        }
        const char* const closes = p;
        while (p != end && *p == ')') {
            ++p;
        }
        // The entry's ')' and the message's: nothing was cut after this player.
        M_complete = p - closes >= 2;
    }
    learnTeamNames(teams.first, teams.second, current_format);
}

const char* FieldViewSensor::readBall(const char* p, const char* end, bool current_format) {
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    double rbx = 0.0, rby = 0.0, rbvx = 0.0, rbvy = 0.0;
    const char* q = skipBlanks(p);
    for (const char c : std::string_view(current_format ? "((b)" : "((ball)")) {
        if (*q != c) {
            q = nullptr;  // the NUL at the end matches none of them
            break;
        }
        ++q;
    }
    if (!(q && (q = readWithRounding(q, end, &bx, &rbx)) &&
          (q = readWithRounding(q, end, &by, &rby)) &&
          (q = readWithRounding(q, end, &bvx, &rbvx)) &&
          (q = readWithRounding(q, end, &bvy, &rbvy)))) {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(2) " << Printable{rest(p, end)}
                               << "]" << std::endl;
        return nullptr;
    }
    M_ball_pos = PlaneVector(bx, by);
    M_ball_vel = PlaneVector(bvx, bvy);
    M_ball_pos_rounding = PlaneVector(rbx, rby);
    M_ball_vel_rounding = PlaneVector(rbvx, rbvy);
    // All four numbers make the ball; a missing ')' only stops where the scan stopped.
    return *q == ')' ? skipBlanks(q + 1) : q;
}

void FieldViewSensor::learnTeamNames(std::string_view first, std::string_view second,
                                     bool current_format) {
    if (current_format) {
        learnName(&M_left_team_name, first);
        learnName(&M_right_team_name, second);
    } else {
        if (!first.empty()) {
            M_left_team_name = printable(first);
        }
        if (!second.empty()) {
            M_right_team_name = printable(second);
        }
    }
}

void FieldViewSensor::print(std::ostream& os) const {
    os << "Coach Visual " << M_time << " ball: (" << M_ball_pos.x << ", " << M_ball_pos.y << ")("
       << M_ball_vel.x << ", " << M_ball_vel.y << ")\n";
    for (const PlayerState& player : M_players) {
        player.print(os) << '\n';
    }
    os.flush();
}

}  // namespace zelk
