// Hazard styles of the scripted team: scenes staged on the real server that an opponent type
// analysis must not take for evidence. Both teams run the same style and agree on every scene
// from the full state they both see. Standard library only.
//
// - still: a few players never run; they stand where they were put before the kick-off and
//   only turn, so their movement tells nothing about their type.
// - failed kicks: a player that never runs tries to kick a ball just beyond its kickable area
//   (the server marks the attempt all the same) while a teammate holds the ball within reach
//   and an opponent foul-tackles it in the same step: the foul tackle pushes the ball and leaves
//   its tackler unmarked. The ball is brought beside the kicker first.
// - punches: shots at the goalie, who catches and, with a catch probability below one, fails
//   and punches the ball, unmarked; a teammate that never runs stands beside the goalie and
//   tries to kick the ball just beyond its reach in the same step.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_HAZARD_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_HAZARD_H

#include <cstdint>
#include <string>
#include <vector>

#include "scripted_team_script.h"
#include "scripted_team_world.h"

namespace scripted {

struct Style {
    bool still = false;
    bool failed_kicks = false;  // needs players that never run
    bool punches = false;

    bool any() const { return still || failed_kicks || punches; }
};

// "moves" (no hazard), "still", "failed-kicks", "punches" or "hazards" (all three); false for
// any other name, out unchanged.
bool parseStyle(const std::string& name, Style* out);

// The unums of the players that never run in this style, none without one.
std::vector<int> statuesOf(const Style& style);

// The players of one failed kick beside a foul tackle, or of one failed kick beside a catch.
struct Scene {
    const FieldPlayer* kicker = nullptr;  // never runs; the ball is beyond its reach
    const FieldPlayer* holder = nullptr;  // the ball within its reach (a failed kick's scene)
    const FieldPlayer* pusher = nullptr;  // the foul tackler, or the goalie who catches
};

// Where the ball should be for a failed kick of this kicker: beyond its reach, and between
// the two largest kickable areas of the types its running teammates do not have, when its own
// is well below those (then only the largest such type seems to reach it). The window is
// (lo, hi] from the kicker.
void failedKickWindow(const FullState& world, const Physics& physics, const Style& style,
                      const FieldPlayer& kicker, double* lo, double* hi);
bool inFailedKickWindow(const FullState& world, const Physics& physics, const Style& style,
                        const FieldPlayer& kicker);

// The failed kick beside a foul tackle, all in place in this state: play on, the ball at rest
// beyond the reach of a player of side X that never runs (inFailedKickWindow), a teammate of
// it with the ball within reach, and an opponent with the ball in front within a sure tackle.
// Both teams find the same scene in the same state.
bool failedKickReady(const FullState& world, const Physics& physics, const Style& style,
                     Scene* scene);

// The goalie of side `side` catches now: play on, the ball in its penalty area within its
// catchable area, no catch within the ban, and either the teammate that never runs beside it
// with the ball just beyond its reach, or the ball nearest to the goalie now (it rests, leaves
// the catchable area or moves away next step). last_catch is the cycle of the last catch.
bool goalieCatches(const FullState& world, const Physics& physics, const Style& style, char side,
                   int last_catch, Scene* scene);

// The kick that makes a ball at rest or rolling stop at target, from a kicker of this type at
// this place and body direction; power capped at 100.
Command kickToStop(const FieldPlayer& kicker, const Physics& physics, Vec ball, Vec ball_vel,
                   Vec target);

// One player's part in the hazard styles; the movement script plays the rest.
class HazardScript {
  public:
    HazardScript(const Style& style, const Physics* physics, std::uint64_t seed, int unum,
                 bool goalie);

    void setSide(char side) { M_side = side; }

    // True and the body command when the style decides this step for this player, false to
    // leave it to the movement script (which must then leave the ball alone in play on when
    // ballLeftToHazards()). world is the latest full state, null without one.
    bool decide(const FullState* world, const std::string& play_mode, Command* out);
    bool ballLeftToHazards() const { return M_style.failed_kicks || M_style.punches; }

    // The scene this player's last decision tried a failed kick in.
    enum class SceneKind { NONE, FOUL_TACKLE, CATCH };
    SceneKind lastScene() const { return M_scene; }

  private:
    enum class Episode { FAILED_KICK, SHOT };

    void follow(const FullState& w);
    bool decideStatue(const FullState& w, const FieldPlayer& me, const std::string& mode,
                      Command* out);
    bool decideGoalie(const FullState& w, const FieldPlayer& me, Command* out);
    Command carry(const FullState& w, const FieldPlayer& me, Vec goal, double near);
    Command holder(const FullState& w, const FieldPlayer& me);
    Command shooter(const FullState& w, const FieldPlayer& me);
    Command tackler(const FullState& w, const FieldPlayer& me);
    Command keepAway(const FullState& w, const FieldPlayer& me) const;
    Episode episode() const;
    const FieldPlayer* ballPlayer(const FullState& w, char side) const;
    const FieldPlayer* targetStatue(const FullState& w, char side) const;
    Vec ownToGlobal(Vec v) const;

    const Style M_style;
    const Physics* M_physics;
    const int M_unum;
    const bool M_goalie;
    const bool M_statue;
    char M_side = 'l';
    Rng M_rng;

    char M_possession = 'l';
    int M_possession_since = -1;  // the cycle the ball went to M_possession; -1 before any
    std::string M_last_mode;
    bool M_was_ready = false;
    int M_last_catch = -100;
    // The taker of the last set play must not touch the ball again first.
    char M_hands_off_side = '?';
    int M_hands_off_unum = 0;
    int M_hands_off_until = -1;
    std::string M_phase_mode;  // the mode whose moves were done
    int M_moves = 0;
    SceneKind M_scene = SceneKind::NONE;
};

}  // namespace scripted

#endif
