// What a scripted player reads from the real server: the init reply, the referee's calls and
// the full state of the field. Standard library only, so that the scripted team builds alone.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_WORLD_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_WORLD_H

#include <string>
#include <vector>

namespace scripted {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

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
