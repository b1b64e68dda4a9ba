// The movement script of one scripted player: a test instrument that makes a player exercise
// every kind of movement the server's physics allows, not a soccer team. Standard library only.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_SCRIPT_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_SCRIPT_H

#include <cstdint>
#include <string>
#include <vector>

#include "scripted_team_world.h"

namespace scripted {

// A small seeded generator of our own, so that a seed means the same script on every platform.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : M_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (M_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }
    // Uniform integer in [0, n); 0 when n is not positive.
    int below(int n) {
        return n > 0 ? static_cast<int>(next() % static_cast<std::uint64_t>(n)) : 0;
    }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

  private:
    std::uint64_t M_state;
};

enum class CommandKind {
    NONE,
    DASH,
    LEG_DASH,
    TURN,
    KICK,
    TACKLE,
    CATCH,
    MOVE,
    TURN_NECK,
    POINTTO
};

// Name used in the summary line: "dash", "leg_dash", "turn", "kick", "tackle", "catch", "move",
// "turn_neck", "pointto".
const char* commandKindName(CommandKind kind);

struct Command {
    CommandKind kind = CommandKind::NONE;
    std::string text;  // empty for NONE
};

// A number for a command: at most `decimals` decimals, no trailing zeros, never "-0" (the
// server reads numbers with strtod anyway).
std::string formatNumber(double v, int decimals);
Command makeCommand(CommandKind kind, std::string text);

class PlayerScript {
  public:
    // The same seed, unum and side always give the same choices for the same states.
    PlayerScript(std::uint64_t seed, int unum, bool goalie);

    // Called once the init reply names the side ('l' or 'r').
    void setSide(char side) { M_side = side; }
    // Teammates that never run (by unum): never counted as nearer to the ball.
    void setStatues(std::vector<int> unums) { M_statues = std::move(unums); }
    // In play on, never go for the ball: another script plays it.
    void setLeaveBall(bool leave) { M_leave_ball = leave; }

    // The body command for this decision; NONE when the player should only say "(done)".
    // world is the latest full state or null without one; play_mode the current mode from
    // the full state or the referee.
    Command decide(const FullState* world, const std::string& play_mode);

    // Now and then a neck turn or a pointing arm, which the server takes besides the body
    // command of the same cycle; NONE most of the time. Its own random stream, so that it
    // leaves the body commands as they are.
    Command decideExtra();

  private:
    enum class Kind { SWEEP, TWO_LEG, TURN_FAST, RUN_BALL, RUN_POST, CROWD, BALL };

    struct Me {
        Vec pos;
        Vec vel;
        double body = 0.0;
        double stamina = 8000.0;
    };
    // The field in this team's frame: own goal at x = -52.5.
    struct View {
        int time = 0;
        Me me;
        Vec ball;
        Vec ball_vel;
        Vec mates[12];
        int mate_count = 0;
        Vec opponents[12];
        int opponent_count = 0;
    };

    Command decideBlind(const std::string& play_mode);
    Command decideKickOffPosition(const View& v, const std::string& play_mode);
    Command decidePlayOn(const View& v);
    Command decideSetPlay(const View& v, bool ours);
    Command decideGoalie(const View& v, const std::string& play_mode);
    Command script(const View& v, Kind kind);
    Command ballPlay(const View& v, bool set_play);
    Command kickTowards(const View& v, Vec target, double power);
    Command goTo(const View& v, Vec target, double power, bool side_dash);
    Command sweep(const View& v, Vec home, double keep_within, double max_power);
    Command twoLegs(const View& v, Vec home, double keep_within, double max_power);
    Command turnFast(const View& v);

    Kind segmentKind(int segment);
    void startSegment(int segment);
    bool nearestToBall(const View& v, int places) const;
    Vec formation() const;
    double powerLimit() const;

    std::uint64_t M_seed;
    int M_unum;
    bool M_goalie;
    char M_side = 'l';
    Rng M_rng;
    Rng M_extra_rng;

    int M_segment = -1;
    Kind M_kind = Kind::SWEEP;
    Vec M_waypoint;
    Vec M_crowd_point;
    bool M_side_dash = false;
    bool M_resting = false;

    double M_last_power = 50.0;
    double M_last_dir = 0.0;

    std::string M_phase_mode;  // the mode whose moves were done
    int M_phase_moves = 0;
    int M_last_catch = -100;
    int M_last_set_kick = -100;
    int M_blind_step = 0;
    std::vector<int> M_statues;
    bool M_leave_ball = false;
};

}  // namespace scripted

#endif
