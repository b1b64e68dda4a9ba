#include "zelk/coach_agent/global_visual_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "zelk/geom/angle_deg.h"
#include "zelk/util/scan.h"

namespace zelk {

namespace {

// The widest team token the identity scan takes ("%31[^ ]").
constexpr std::size_t TEAM_TOKEN_WIDTH = 31;

std::ostream& reportPrefix(int line) { return std::cerr << "global_visual_sensor " << line; }

std::string_view rest(const char* from, const char* end) {
    return std::string_view(from, static_cast<std::size_t>(end - from));
}

// Assigns the name carried by a quoted team token, once.
void learnName(std::string* name, std::string_view token) {
    if (name->empty() && token.size() > 2) {
        name->assign(token.data() + 1, token.size() - 2);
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

double wholeNumberRounding(std::string_view text) {
    int digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') ++digits;
    }
    // Six significant digits, as the server prints, and never finer than the four
    // decimals of game logs, whose printer also drops trailing zeros.
    return std::max(0.5e-4, halfPowerOfTen(digits - 6));
}

// Reads one position or velocity number and how far its printed form may be from
// the value printed.
bool realWithRounding(scan::Scanner& scanner, double* value, double* rounding) {
    scanner.blank();
    const char* start = scanner.pos();
    if (!scanner.real(value)) {
        return false;
    }
    const std::string_view text = rest(start, scanner.pos());
    *rounding = printedRounding(text, wholeNumberRounding(text));
    return true;
}

// Reads a direction: the server rounds it to whole degrees.
bool directionWithRounding(scan::Scanner& scanner, double* value, double* rounding) {
    scanner.blank();
    const char* start = scanner.pos();
    if (!scanner.real(value)) {
        return false;
    }
    *rounding = printedRounding(rest(start, scanner.pos()), 0.5);
    return true;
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
    M_has_action_flags = version >= 14.0;
    parseView(text, version >= 7.0, version >= 14.0);
}

void FieldViewSensor::parseView(const std::string& text, bool current_format, bool action_flags) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();

    // The head, the time and the two goal entries hold four ')' between them.
    const char* p = begin;
    for (int i = 0; i < 4; ++i) {
        p = scan::find(p, end, ')');
        if (p == end) {
            // The goals never closed: the whole text is the evidence.
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(2) " << text << "]" << std::endl;
            return;
        }
        ++p;
    }

    scan::Scanner ball(p, end);
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    double rbx = 0.0, rby = 0.0, rbvx = 0.0, rbvy = 0.0;
    ball.blank();
    const bool ball_ok = ball.literal(current_format ? "((b)" : "((ball)") &&
                         realWithRounding(ball, &bx, &rbx) && realWithRounding(ball, &by, &rby) &&
                         realWithRounding(ball, &bvx, &rbvx) && realWithRounding(ball, &bvy, &rbvy);
    if (!ball_ok) {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(2) " << rest(p, end) << "]"
                               << std::endl;
        return;
    }
    M_ball_pos = PlaneVector(bx, by);
    M_ball_vel = PlaneVector(bvx, bvy);
    M_ball_pos_rounding = PlaneVector(rbx, rby);
    M_ball_vel_rounding = PlaneVector(rbvx, rbvy);
    // All four numbers make the ball; a missing ')' only stops where the scan stopped.
    if (ball.literal(")")) {
        ball.blank();
    }
    p = ball.pos();

    const std::string_view identity_head = current_format ? "((p" : "((player";
    std::string_view first;
    std::string_view second;
    while (true) {
        p = scan::find(p, end, '(');
        if (p == end) {
            break;
        }
        PlayerState player;

        scan::Scanner id(p, end);
        std::string_view token;
        int unum = -1;
        id.blank();
        const bool id_ok = id.literal(identity_head) &&
                           (id.blank(), id.token(TEAM_TOKEN_WIDTH, &token)) && id.integer(&unum);
        if (!id_ok) {
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(3) [" << rest(p, end) << "]" << std::endl;
            break;
        }
        id.blank();

        if (token == first) {
            player.side = LEFT;
        } else if (token == second) {
            player.side = RIGHT;
        } else if (first.empty()) {
            first = token;
            player.side = LEFT;
        } else if (second.empty()) {
            second = token;
            player.side = RIGHT;
        } else {
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(4) [" << rest(p, end) << "]" << std::endl;
            break;
        }

        player.unum = unum;
        if (!id.atEnd() && *id.pos() == 'g') {
            player.goalie = true;
        }

        const char* close = scan::find(id.pos(), end, ')');
        if (close == end) {
            // The identity never closed: report what was left to search.
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(5) [" << rest(id.pos(), end) << "]" << std::endl;
            break;
        }
        p = close + 1;

        scan::Scanner nums(p, end);
        double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0, neck = 0.0;
        double rx = 0.0, ry = 0.0, rvx = 0.0, rvy = 0.0;
        if (!(realWithRounding(nums, &x, &rx) && realWithRounding(nums, &y, &ry) &&
              realWithRounding(nums, &vx, &rvx) && realWithRounding(nums, &vy, &rvy) &&
              directionWithRounding(nums, &body, &player.body_rounding) && nums.real(&neck))) {
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(5) [" << rest(p, end) << "]" << std::endl;
            break;
        }
        nums.blank();
        player.pos = PlaneVector(x, y);
        player.vel = PlaneVector(vx, vy);
        player.pos_rounding = PlaneVector(rx, ry);
        player.vel_rounding = PlaneVector(rvx, rvy);
        player.body = AngleDeg::wrapTo180(body);
        player.face = AngleDeg::wrapTo180(player.body + neck);
        p = nums.pos();

        if (current_format) {
            while (p != end && *p != ')') {
                while (p != end && scan::isSpace(*p)) {
                    ++p;
                }
                if (p == end || *p == ')') {
                    break;
                }
                if (*p == 't') {
                    player.tackle_count = 1;
                } else if (action_flags && *p == 'k') {
                    player.kicked = true;
                } else if (action_flags && *p == 'f') {
                    player.fouled = true;
                } else if (action_flags && (*p == 'y' || *p == 'r')) {
                    player.card = *p == 'y' ? 1 : 2;
                } else {
                    double dir = 0.0;  // a token that is not a number points at 0
                    scan::readReal(p, end, &dir);
                    player.point_count = 1;
                    player.point_dir = AngleDeg::wrapTo180(dir);
                }
                while (p != end && !scan::isSpace(*p) && *p != ')') {
                    ++p;
                }
            }
        }

        M_players.push_back(player);

        p = scan::find(p, end, ')');
        while (p != end && *p == ')') {
            ++p;
        }
    }

    if (current_format) {
        learnName(&M_left_team_name, first);
        learnName(&M_right_team_name, second);
    } else {
        if (!first.empty()) {
            M_left_team_name.assign(first.data(), first.size());
        }
        if (!second.empty()) {
            M_right_team_name.assign(second.data(), second.size());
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
