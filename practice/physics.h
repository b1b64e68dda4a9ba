// The simulator's physics, one step per cycle, as the real server computes it: dash, turn and
// kick take effect as accelerations or turns, noise proportional to speed is added to every
// velocity, objects move, collisions push them apart, and velocities decay.
#ifndef ZELK_PRACTICE_PHYSICS_H
#define ZELK_PRACTICE_PHYSICS_H

#include <vector>

#include "geometry.h"
#include "params.h"
#include "rng.h"

namespace practice {

struct Ball {
    Vec2 pos;
    Vec2 vel;
};

struct SimPlayer {
    char side = 'l';
    int unum = 0;
    bool goalie = false;
    int type = 0;
    Vec2 pos;
    Vec2 vel;
    double body = 0.0;
    double neck = 0.0;
    double stamina = 8000.0;
    double effort = 1.0;
    double recovery = 1.0;
    int point_cycles = 0;  // cycles left pointing
    double point_dir = 0.0;
    bool kicked = false;  // kicked in the last step
};

// One body command per player and cycle: a player dashes, turns or kicks, never two of them.
struct Action {
    enum Kind { NONE, DASH, TURN, KICK };
    Kind kind = NONE;
    double power = 0.0;  // dash and kick power
    double angle = 0.0;  // turn moment; kick direction relative to the body
};

// How the movement noise of one step is drawn; its bound is rand × speed either way.
enum class NoiseModel {
    POLAR,  // length uniform in [0, rand × speed], direction uniform (what recorded games show)
    BOX     // each component uniform in [-rand × speed, rand × speed]
};

class Physics {
  public:
    Physics(const ParamSet& server, const std::vector<PlayerTypeSpec>& types,
            NoiseModel noise = NoiseModel::POLAR);

    const PlayerTypeSpec& typeOf(const SimPlayer& p) const;
    double ballSize() const { return M_ball_size; }
    double kickableArea(const SimPlayer& p) const;
    // The share of the kick power that reaches the ball; 0 when the ball is out of reach.
    double kickRate(const SimPlayer& p, const Ball& ball) const;
    // The body turn that a turn command with this moment gives at the player's speed.
    double turnAngle(const SimPlayer& p, double moment) const;
    // The moment that turns the body by `angle` degrees, limited to the moment range.
    double momentFor(const SimPlayer& p, double angle) const;
    // The acceleration that a dash of this power gives the player now.
    double dashAccel(const SimPlayer& p, double power) const;
    double maxPower() const { return M_maxpower; }
    double ballDecay() const { return M_ball_decay; }
    double ballSpeedMax() const { return M_ball_speed_max; }

    // Resets stamina and effort to the start of a half.
    void refresh(SimPlayer* p) const;

    // One simulation step; actions[i] belongs to players[i]. Returns the indices of the
    // players whose kick reached the ball. Outside play on a ball that a player runs into stays
    // where it is.
    std::vector<int> step(std::vector<SimPlayer>& players, const std::vector<Action>& actions,
                          Ball& ball, Rng& rng, bool play_on = true) const;

  private:
    // Returns the stamina the dash uses.
    double dash(SimPlayer* p, double power) const;
    // Adds the kick's acceleration to ball_accel; false when the ball is out of reach.
    bool kick(const SimPlayer& p, const Action& a, const Ball& ball, Rng& rng,
              Vec2* ball_accel) const;
    // Every object moves with noise, then slows down.
    void move(std::vector<SimPlayer>& players, Ball& ball, Rng& rng) const;
    void updateStamina(SimPlayer* p, double power) const;
    class Proposals;
    void resolveCollisions(std::vector<SimPlayer>& players, Ball& ball, bool play_on) const;
    // These propose new places for the overlaps of the ball with players, and of players with
    // each other, and mark who was hit; true when there was any.
    bool proposeBallMoves(const std::vector<SimPlayer>& players, const Ball& ball, bool play_on,
                          std::vector<bool>* hit, Proposals* proposals) const;
    bool proposePlayerMoves(const std::vector<SimPlayer>& players, std::vector<bool>* hit,
                            Proposals* proposals) const;

    std::vector<PlayerTypeSpec> M_types;
    NoiseModel M_noise;
    double M_ball_size;
    double M_ball_decay;
    double M_ball_rand;
    double M_ball_speed_max;
    double M_ball_accel_max;
    double M_player_rand;
    double M_player_accel_max;
    double M_maxpower;
    double M_minpower;
    double M_min_dash_power;
    double M_max_dash_power;
    double M_maxmoment;
    double M_minmoment;
    double M_stamina_max;
    double M_recover_dec_thr;
    double M_recover_dec;
    double M_recover_min;
    double M_effort_dec_thr;
    double M_effort_dec;
    double M_effort_inc_thr;
    double M_effort_inc;
};

}  // namespace practice

#endif
