// Stamina styles of the scripted team: players that spend and regain stamina in the ways a
// coach's condition model must follow. Standard library only.
//
// - sprint: run at full power (at the speed cap where the type reaches it) until the stamina
//   is nearly gone and the effort falls, then rest until it is back near the maximum.
// - paced: run at measured powers below the cap, forward, sideways and backwards.
// - legs: dash with unequal legs (different powers, now and then different directions), so
//   that the body turns while the player runs.
// - stamina: the three above and resting players in one team, by uniform number.
// In every style the goalie and the two players nearest to the ball play as in "moves", so
// the ball keeps moving and the referee stops play now and then.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_CONDITION_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_CONDITION_H

#include <cstdint>
#include <string>

#include "scripted_team_script.h"
#include "scripted_team_world.h"

namespace scripted {

enum class StaminaRole { NONE, SPRINT, PACED, LEGS, REST };

// "sprint", "paced", "legs" or "stamina"; false, out unchanged, for any other name.
bool parseStaminaStyle(const std::string& name, std::string* out);

// The role of player unum in the style ("" for none).
StaminaRole staminaRoleOf(const std::string& style, int unum);

class StaminaScript {
  public:
    StaminaScript(const std::string& style, std::uint64_t seed, int unum);

    void setSide(char side) { M_side = side; }

    // True and the body command (NONE to rest) when the style decides this step, false to
    // leave it to the movement script.
    bool decide(const FullState* world, const std::string& play_mode, Command* out);

  private:
    Command run(const FieldPlayer& me, double power, bool allow_side);
    Command legs(const FieldPlayer& me);
    void nextWaypoint();

    StaminaRole M_role;
    int M_unum;
    char M_side = 'l';
    Rng M_rng;
    Vec M_waypoint;
    bool M_resting = false;
    double M_power = 60.0;
    double M_dir = 0.0;
    int M_segment_left = 0;
};

}  // namespace scripted

#endif
