#include "messages.h"

#include <cmath>

namespace practice {

namespace {

// The views as each protocol writes them: before 7 the long names with body and neck (cut to
// whole degrees) ahead of the velocity; from 7 the short names with rounded degrees after it;
// from 8 the pointing direction and the tackle mark; from 13 the kick mark; from 14 the foul
// mark and the cards.
enum class PlayerForm { OLD, V7, V8, V13, V14 };

PlayerForm formFor(double version) {
    if (version < 7.0) {
        return PlayerForm::OLD;
    }
    if (version < 8.0) {
        return PlayerForm::V7;
    }
    if (version < 13.0) {
        return PlayerForm::V8;
    }
    return version < 14.0 ? PlayerForm::V13 : PlayerForm::V14;
}

int roundedDegrees(double deg) { return static_cast<int>(std::rint(normalizeDeg(deg))); }

int truncatedDegrees(double deg) { return static_cast<int>(normalizeDeg(deg)); }

std::string num(double v) { return formatSignificant(v); }

std::string pair(const Vec2& v) { return num(v.x) + " " + num(v.y); }

void appendPlayer(const PlayerView& p, PlayerForm form, bool look, const std::string& team,
                  std::string* out) {
    if (form == PlayerForm::OLD) {
        *out += " ((player " + team + " " + std::to_string(p.unum) + ") " + pair(p.pos) + " " +
                std::to_string(truncatedDegrees(p.body)) + " " +
                std::to_string(truncatedDegrees(p.neck)) + " " + pair(p.vel) + ")";
        return;
    }
    *out += " ((p \"" + team + "\" " + std::to_string(p.unum) + (p.goalie ? " goalie" : "") + ") " +
            pair(p.pos) + " " + pair(p.vel) + " " + std::to_string(roundedDegrees(p.body)) + " " +
            std::to_string(roundedDegrees(p.neck));
    if (form == PlayerForm::V7 || (look && form == PlayerForm::V8)) {
        *out += ")";
        return;
    }
    if (p.pointing) {
        *out += " " + std::to_string(roundedDegrees(p.point_dir));
    }
    // A look from 13 on keeps the older marks: the tackle alone.
    if (form == PlayerForm::V8 || look) {
        *out += p.tackling ? " t)" : ")";
        return;
    }
    if (p.tackling) {
        *out += " t";
    } else if (p.kicked) {
        *out += " k";
    } else if (form == PlayerForm::V14 && p.fouled && !p.pointing) {
        *out += " f";
    }
    if (form == PlayerForm::V14) {
        if (p.red_card) {
            *out += " r";
        } else if (p.yellow_card) {
            *out += " y";
        }
    }
    *out += ")";
}

std::string viewBody(const Frame& f, double version, bool look, const std::string& left_name,
                     const std::string& right_name) {
    const PlayerForm form = formFor(version);
    const bool old = form == PlayerForm::OLD;
    std::string out = std::to_string(f.cycle);
    out += old ? " ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) "
               : " ((g r) 52.5 0) ((g l) -52.5 0) ((b) ";
    out += pair(f.ball_pos) + " " + pair(f.ball_vel) + ")";
    for (const PlayerView& p : f.players) {
        appendPlayer(p, form, look, p.side == 'l' ? left_name : right_name, &out);
    }
    out += ")";
    return out;
}

}  // namespace

std::string seeGlobal(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name) {
    return (version < 7.0 ? "(see " : "(see_global ") +
           viewBody(frame, version, false, left_name, right_name);
}

std::string lookReply(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name) {
    return "(ok look " + viewBody(frame, version, true, left_name, right_name);
}

std::string refereeHear(long cycle, const std::string& text) {
    return "(hear " + std::to_string(cycle) + " referee " + text + ")";
}

std::string checkBallReply(const Frame& frame) {
    // The server's areas: a goal is the box 2.44 deep behind the line, as wide as the goal and
    // its posts, moved out by the ball's size; the field reaches a ball's size beyond the lines.
    constexpr double BALL_SIZE = 0.085;
    constexpr double GOAL_DEPTH = 2.44;
    constexpr double GOAL_HALF_WIDTH = (14.02 + 0.06) / 2.0;
    const Vec2& b = frame.ball_pos;
    const double goal_near = 52.5 + BALL_SIZE;
    const bool in_goal_box = std::fabs(b.x) >= goal_near &&
                             std::fabs(b.x) <= goal_near + GOAL_DEPTH &&
                             std::fabs(b.y) <= GOAL_HALF_WIDTH;
    const char* where = "in_field";
    if (in_goal_box) {
        where = b.x < 0.0 ? "goal_l" : "goal_r";
    } else if (std::fabs(b.x) > 52.5 + BALL_SIZE || std::fabs(b.y) > 34.0 + BALL_SIZE) {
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
    // The server ends this one reply with a line break inside the datagram.
    return out + ")\n";
}

}  // namespace practice
