// Simple team play that drives the simulation: players hold formation positions, the best placed
// player of each team goes for the ball, the one who has it dribbles, passes or shoots, the
// others turn to watch the ball. Every player gives at most one body command per cycle.
#ifndef ZELK_PRACTICE_TEAM_PLAY_H
#define ZELK_PRACTICE_TEAM_PLAY_H

#include <vector>

#include "physics.h"
#include "rng.h"

namespace practice {

enum class Mode {
    BEFORE_KICK_OFF,
    KICK_OFF,
    PLAY_ON,
    KICK_IN,
    CORNER_KICK,
    GOAL_KICK,
    AFTER_GOAL,
    HALF_TIME,
    TIME_OVER
};

// The play mode as the players see it. `side` is the team that takes a set play.
struct Situation {
    Mode mode = Mode::BEFORE_KICK_OFF;
    char side = 'l';
    int mode_steps = 0;  // steps since the mode began
};

class TeamPlay {
  public:
    // REQUIRES: physics outlives this object.
    explicit TeamPlay(const Physics& physics) : M_physics(physics) {}

    // One action per player (same order as players); also sets necks and pointing arms.
    std::vector<Action> decide(std::vector<SimPlayer>& players, const Ball& ball,
                               const Situation& situation, Rng& rng) const;

    // Where a player stands for a kick-off, in the coordinates of the left team (attacking
    // towards positive x); the taker stands next to the centre spot.
    static Vec2 kickOffPosition(int unum, bool taker);

  private:
    // Of one side: the player who may kick now and the one who goes for the ball (-1: none),
    // with the point where the chaser meets the ball.
    struct BallRoles {
        int holder = -1;
        int chaser = -1;
        Vec2 chase_point;
    };

    BallRoles ballRoles(const std::vector<SimPlayer>& players, const Ball& ball, const Situation& s,
                        char side) const;
    Action holderAction(SimPlayer& p, const std::vector<SimPlayer>& players, const Ball& ball,
                        const Situation& s, Rng& rng) const;
    Action passTo(SimPlayer& p, const std::vector<const SimPlayer*>& options, const Ball& ball,
                  double ball_speed, Rng& rng) const;
    Action kickTowards(const SimPlayer& p, const Ball& ball, const Vec2& desired_vel) const;
    Action moveTo(const SimPlayer& p, const Vec2& target, double tolerance, const Ball& ball,
                  double power) const;
    Action watchBall(const SimPlayer& p, const Ball& ball) const;
    int interceptSteps(const SimPlayer& p, const Ball& ball, Vec2* point) const;
    Vec2 formationTarget(const SimPlayer& p, const Ball& ball, const Situation& s) const;

    const Physics& M_physics;
};

}  // namespace practice

#endif
