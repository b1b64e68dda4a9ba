// What the session with the coach needs from a match, whether simulated or replayed: the
// parameter sets, the team names and types, and one frame per simulation step.
#ifndef ZELK_PRACTICE_MATCH_SOURCE_H
#define ZELK_PRACTICE_MATCH_SOURCE_H

#include <string>
#include <vector>

#include "geometry.h"
#include "params.h"

namespace practice {

constexpr int TEAM_SIZE = 11;

// One player as a full-field view shows it.
struct PlayerView {
    char side = 'l';  // 'l' or 'r'
    int unum = 0;
    bool goalie = false;
    int type = 0;  // heterogeneous type id
    Vec2 pos;
    Vec2 vel;
    double body = 0.0;  // global, degrees
    double neck = 0.0;  // relative to the body, degrees
    bool pointing = false;
    double point_dir = 0.0;  // global, degrees
    bool tackling = false;
    bool kicked = false;  // a kick in this step, hit or miss
    bool fouled = false;  // held after a foul charge
    bool yellow_card = false;
    bool red_card = false;
    // From a game log only (its "(s STAMINA EFFORT RECOVERY CAPACITY)"); -1 where it has none.
    double stamina = -1.0;
    double effort = -1.0;
    double recovery = -1.0;
    double capacity = -1.0;
};

// The state after one simulation step. The cycle repeats while the clock stands still.
struct Frame {
    long cycle = 0;
    std::vector<std::string> announcements;  // referee texts of this step, in order
    // How many of the first announcements came before the step, with a player's kick or a
    // kick-off: the server tells those at the cycle before this frame's.
    int early_announcements = 0;
    std::string play_mode = "before_kick_off";
    int score_l = 0;
    int score_r = 0;
    Vec2 ball_pos;
    Vec2 ball_vel;
    std::vector<PlayerView> players;  // left team first, by unum
};

class MatchSource {
  public:
    virtual ~MatchSource() = default;

    virtual const ParamSet& serverParams() const = 0;
    virtual const ParamSet& playerParams() const = 0;
    virtual const std::vector<PlayerTypeSpec>& playerTypes() const = 0;

    // The parameter messages as the given protocol version reads them.
    virtual std::vector<std::string> parameterMessages(double version) const;

    virtual std::string teamName(char side) const = 0;
    // The coach of `side` introduced itself with this team name.
    virtual void coachJoined(char side, const std::string& team_name) = 0;

    // The type that a player truly has (the ground truth for the report).
    virtual int trueType(char side, int unum) const = 0;
    // The coach's confirmed change of one of its own players.
    virtual void setType(char side, int unum, int type) = 0;

    // Whether the server gives the players no coach gave a type one of its own at the first
    // kick-off; a recorded match already shows the types the players had.
    virtual bool assignsTypesAtKickOff() const { return true; }

    // The frame shown while the clock stands at cycle 0 before the kick-off.
    virtual Frame kickOffFrame() const = 0;
    // Advances one step; false once the match is over (no frame then).
    virtual bool step(Frame* out) = 0;
};

}  // namespace practice

#endif
