// The simulated match: the referee's play modes and the clock around the physics and the team
// play. Both teams are simulated; the coach changes the types of its own team's players.
#ifndef ZELK_PRACTICE_SIMULATOR_H
#define ZELK_PRACTICE_SIMULATOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "match_source.h"
#include "physics.h"
#include "rng.h"
#include "team_play.h"

namespace practice {

struct SimulatorConfig {
    std::uint64_t seed = 1;
    std::string left_name = "left";
    std::string right_name = "right";
    char coach_side = 'l';      // the other team gets heterogeneous types of its own
    int half_cycles = 3000;     // cycles per half
    int after_goal_steps = 20;  // views while the clock stands after a goal
    int half_time_steps = 10;   // views while the clock stands at half time
    NoiseModel noise = NoiseModel::POLAR;
    ParamSet server = defaultServerParams();
    ParamSet player = defaultPlayerParams();
};

class Simulator : public MatchSource {
  public:
    explicit Simulator(const SimulatorConfig& config);

    const ParamSet& serverParams() const override { return M_config.server; }
    const ParamSet& playerParams() const override { return M_config.player; }
    const std::vector<PlayerTypeSpec>& playerTypes() const override { return M_types; }
    std::string teamName(char side) const override;
    void coachJoined(char side, const std::string& team_name) override;
    int trueType(char side, int unum) const override;
    void setType(char side, int unum, int type) override;
    Frame kickOffFrame() const override;
    bool step(Frame* out) override;

  private:
    SimPlayer* find(char side, int unum);
    const SimPlayer* find(char side, int unum) const;
    void placeForKickOff(char kicking_side);
    void setMode(Mode mode, char side, const std::string& text);
    // A step of the stopped clock after a goal or at half time, up to the kick-off.
    void stepStopped();
    void refereeAfterStep(const std::vector<int>& kickers);
    // A goal (true), a corner kick or a goal kick for a ball beyond a goal line.
    bool ballOverGoalLine();
    Frame makeFrame() const;

    SimulatorConfig M_config;
    std::vector<PlayerTypeSpec> M_types;
    Physics M_physics;
    TeamPlay M_play;
    Rng M_motion_rng;
    Rng M_play_rng;
    std::vector<SimPlayer> M_players;
    Ball M_ball;
    long M_cycle = 0;
    Situation M_situation;
    int M_stopped_steps = 0;
    char M_last_touch = 'l';
    int M_score_l = 0;
    int M_score_r = 0;
    bool M_second_half = false;
    bool M_over = false;
    char M_next_kick_off = 'l';
    std::vector<std::string> M_announcements;
    int M_early_announcements = 0;
    std::string M_mode_text = "before_kick_off";
};

}  // namespace practice

#endif
