#include "messages.h"

#include <cmath>

namespace practice {

namespace {

constexpr int POSITION_DECIMALS = 4;
constexpr int ANGLE_DECIMALS = 3;

std::string pos(double v) { return formatNumber(v, POSITION_DECIMALS); }
std::string ang(double v) { return formatNumber(v, ANGLE_DECIMALS); }

std::string viewBody(const Frame& f, double version, const std::string& left_name,
                     const std::string& right_name) {
    const bool current = version >= 7.0;
    std::string out = std::to_string(f.cycle);
    out += current ? " ((g l) -52.5 0) ((g r) 52.5 0)" : " ((goal l) -52.5 0) ((goal r) 52.5 0)";
    out += current ? " ((b) " : " ((ball) ";
    out += pos(f.ball_pos.x) + " " + pos(f.ball_pos.y) + " " + pos(f.ball_vel.x) + " " +
           pos(f.ball_vel.y) + ")";
    for (const PlayerView& p : f.players) {
        out += current ? " ((p \"" : " ((player \"";
        out += p.side == 'l' ? left_name : right_name;
        out += "\" " + std::to_string(p.unum);
        if (p.goalie) {
            out += " goalie";
        }
        out += ") " + pos(p.pos.x) + " " + pos(p.pos.y) + " " + pos(p.vel.x) + " " + pos(p.vel.y) +
               " " + ang(normalizeDeg(p.body)) + " " + ang(p.neck);
        if (current && p.pointing) {
            out += " " + ang(normalizeDeg(p.point_dir));
        }
        if (current && p.tackling) {
            out += " t";
        }
        out += ")";
    }
    out += ")";
    return out;
}

}  // namespace

std::string seeGlobal(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name) {
    return "(see_global " + viewBody(frame, version, left_name, right_name);
}

std::string lookReply(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name) {
    return "(ok look " + viewBody(frame, version, left_name, right_name);
}

std::string refereeHear(long cycle, const std::string& text) {
    return "(hear " + std::to_string(cycle) + " referee " + text + ")";
}

std::string checkBallReply(const Frame& frame) {
    const Vec2& b = frame.ball_pos;
    const char* where = "in_field";
    if (std::fabs(b.x) > 52.5 && std::fabs(b.y) < 7.01) {
        where = b.x < 0.0 ? "goal_l" : "goal_r";
    } else if (std::fabs(b.x) > 52.5 || std::fabs(b.y) > 34.0) {
        where = "out_of_field";
    }
    return "(ok check_ball " + std::to_string(frame.cycle) + " " + where + ")";
}

std::string teamNamesReply(const std::string& left_name, const std::string& right_name) {
    std::string out = "(ok team_names";
    if (!left_name.empty()) {
        out += " (team l " + left_name + ")";
    }
    if (!right_name.empty()) {
        out += " (team r " + right_name + ")";
    }
    return out + ")";
}

}  // namespace practice
