/*
 * Parses the coach's full-field view into the ball's position and velocity and a list of player
 * states, learning the team names from the identity tokens. parse empties the list and picks the
 * format by version. From 7.0 on it reads the short tags (b) and (p, quoted team tokens and
 * optional pointing and tackle tokens; before that, the long tags. parseView walks the text with
 * pointers, stops at the first malformed entry after reporting it on standard error, and keeps the
 * players read before it.
 */
#include "coach_agent/global_visual_sensor.h"

#include <iostream>
#include <string_view>

#include "geom/angle_deg.h"
#include "util/scan.h"

namespace zelk {

namespace {

// The widest team token the identity scan takes ("%31[^ ]").
constexpr std::size_t TEAM_TOKEN_WIDTH = 31;

std::ostream& reportPrefix(int line) { return std::cerr << "global_visual_sensor " << line; }

// The unparsed remainder, used only as context in error reports.
std::string_view rest(const char* from, const char* end) {
    return std::string_view(from, static_cast<std::size_t>(end - from));
}

// Assigns the name carried by a quoted team token, once.
void learnName(std::string* name, std::string_view token) {
    // Strips the first and last characters as quotes. A name already learned is never replaced,
    // and a token of two characters or fewer leaves the name empty so a later view can still set
    // it.
    if (name->empty() && token.size() > 2) {
        name->assign(token.data() + 1, token.size() - 2);
    }
}

}  // namespace

// The pointing and tackle parts appear only when their counts are positive, and the side prints l
// for LEFT and r otherwise.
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

// Room for both full teams, so a usual view does not reallocate.
FieldViewSensor::FieldViewSensor() { M_players.reserve(2 * TEAM_SIZE); }

void FieldViewSensor::parse(const std::string& text, double version, const MatchTime& now) {
    M_time = now;
    M_players.clear();
    parseView(text, version >= 7.0);
}

void FieldViewSensor::parseView(const std::string& text, bool current_format) {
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

    // The ball follows the goals directly; a failure here keeps the previous ball values and
    // leaves the player list empty.
    scan::Scanner ball(p, end);
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    ball.blank();
    const bool ball_ok = ball.literal(current_format ? "((b)" : "((ball)") && ball.real(&bx) &&
                         ball.real(&by) && ball.real(&bvx) && ball.real(&bvy);
    if (!ball_ok) {
        reportPrefix(__LINE__) << "***ERROR*** invalide message(2) " << rest(p, end) << "]"
                               << std::endl;
        return;
    }
    M_ball_pos = PlaneVector(bx, by);
    M_ball_vel = PlaneVector(bvx, bvy);
    // All four numbers make the ball; a missing ')' only stops where the scan stopped.
    if (ball.literal(")")) {
        ball.blank();
    }
    p = ball.pos();

    const std::string_view identity_head = current_format ? "((p" : "((player";
    // first and second view into text, so they are valid only during this call, and the names are
    // copied into strings before it returns.
    std::string_view first;
    std::string_view second;
    while (true) {
        // Each player entry begins at the next '(', and the loop ends without a report when none
        // is left.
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

        // The first distinct team token met becomes LEFT and the second RIGHT; a third distinct
        // token ends the parse as malformed.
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
        // The goalie mark is the character right after the number and its blanks.
        if (!id.atEnd() && *id.pos() == 'g') {
            player.goalie = true;
        }

        // The identity ends at the next ')', and six numbers follow it: position, velocity, body
        // angle and neck angle, with the face taken as body plus neck.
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
        if (!(nums.real(&x) && nums.real(&y) && nums.real(&vx) && nums.real(&vy) &&
              nums.real(&body) && nums.real(&neck))) {
            reportPrefix(__LINE__)
                << "***ERROR*** invalide message(5) [" << rest(p, end) << "]" << std::endl;
            break;
        }
        nums.blank();
        player.pos = PlaneVector(x, y);
        player.vel = PlaneVector(vx, vy);
        player.body = AngleDeg::wrapTo180(body);
        player.face = AngleDeg::wrapTo180(player.body + neck);
        p = nums.pos();

        // Any tokens before the entry's ')' are extras: one starting with 't' marks a tackle, and
        // any other is read as a pointing direction; each only sets its count to 1.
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

        // Steps over the ')' closing this entry and any run after it, such as the one closing the
        // whole view.
        p = scan::find(p, end, ')');
        while (p != end && *p == ')') {
            ++p;
        }
    }

    if (current_format) {
        learnName(&M_left_team_name, first);
        learnName(&M_right_team_name, second);
    } else {
        // In the old format the tokens are taken as they are and replace the names on every view
        // that shows the team.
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
