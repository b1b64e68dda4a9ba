// What a scripted player reads from the real server: the init reply, the referee's calls and
// the full state of the field. Standard library only, so that the scripted team builds alone.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_WORLD_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_WORLD_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace scripted {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

constexpr double PI = 3.14159265358979323846;

// An angle in degrees wrapped into (-180, 180].
inline double normDeg(double a) {
    a = std::fmod(a, 360.0);
    if (a > 180.0) {
        a -= 360.0;
    } else if (a <= -180.0) {
        a += 360.0;
    }
    return a;
}
inline double degOf(Vec v) { return std::atan2(v.y, v.x) * 180.0 / PI; }
inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec scale(Vec a, double k) { return {a.x * k, a.y * k}; }
inline double length(Vec a) { return std::hypot(a.x, a.y); }
inline double dist(Vec a, Vec b) { return length(sub(a, b)); }
inline Vec polar(double r, double deg) {
    return {r * std::cos(deg * PI / 180.0), r * std::sin(deg * PI / 180.0)};
}
inline double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

// One player as the full state shows it, in the server's global frame (left team's view).
struct FieldPlayer {
    char side = '?';  // 'l' or 'r'
    int unum = 0;
    bool goalie = false;
    int type = -1;  // -1 where the message shows none (a goalie in older protocols)
    Vec pos;
    Vec vel;
    double body = 0.0;  // degrees
    double neck = 0.0;  // degrees, relative to the body
    double stamina = 0.0;
    bool tackling = false;
    bool kicked = false;
};

struct FullState {
    int time = -1;
    std::string play_mode;
    int score_l = 0;
    int score_r = 0;
    Vec ball;
    Vec ball_vel;
    std::vector<FieldPlayer> players;

    // The entry of side and unum, or null.
    const FieldPlayer* find(char side, int unum) const;
};

// The numbers of the match that the hazard styles reckon with, from the server's parameter
// messages; the server's defaults until those come.
struct TypeBody {
    double player_size = 0.3;
    double kickable_margin = 0.7;
    double kick_power_rate = 0.027;
};

struct Physics {
    double ball_size = 0.085;
    double ball_decay = 0.94;
    double ball_speed_max = 3.0;
    double catchable_area_l = 1.2;
    double catchable_area_w = 1.0;
    double tackle_dist = 2.0;
    double tackle_width = 1.25;
    double foul_exponent = 10.0;
    TypeBody default_type;
    std::vector<TypeBody> types;  // by id; those never told keep the default type's numbers

    const TypeBody& type(int id) const;
    // Player size, ball size and margin: the ball is kickable within this distance.
    double kickableArea(int type_id) const;
};

// Takes the numbers it uses from "(server_param ...)" (the default type's too) or
// "(player_type (id K) ...)"; false, and physics unchanged, for any other message or a type
// message without its id.
bool readParameters(const std::string& msg, Physics* physics);

// "(fullstate T (pmode M) ... ((b) X Y VX VY) ((p S U [g] T) X Y VX VY B N [A D] ...) ...)".
// Returns false and leaves out unchanged when the text is not a well-formed full state.
bool parseFullState(const std::string& msg, FullState* out);

// "(init SIDE UNUM PLAYMODE)". Returns false for anything else ("(error ...)" included).
bool parseInitReply(const std::string& msg, char* side, int* unum, std::string* play_mode);

// "(hear T referee MODE)": the referee's call. Returns false for other speakers.
bool parseRefereeCall(const std::string& msg, int* time, std::string* call);

// The cycle that opens "(sense_body T ...)", "(see T ...)" and "(fullstate T ...)"; -1 if none.
int messageTime(const std::string& msg);

// The play mode a referee call leaves the match in: "goal_l_3" is the mode "goal_l";
// anything else is its own mode.
std::string playModeOfCall(const std::string& call);

}  // namespace scripted

#endif
