// Substitutions that spend the changes well: the own players who are surely the most tired,
// and the type each should get from the types still free.
#ifndef ZELK_COACH_AGENT_SUBSTITUTION_PLAN_H
#define ZELK_COACH_AGENT_SUBSTITUTION_PLAN_H

#include <vector>

#include "zelk/coach_agent/type_plan.h"

namespace zelk {

class CoachWorldState;

/// One substitution to request with doChangePlayerType(unum, type).
struct Substitution {
    int unum = 0;               ///< 1 to 11
    int type = 0;               ///< the type the player should get
    double stamina_high = 0.0;  ///< the upper bound of the player's stamina now
    /// The stamina the change surely gives back over the rest of the half: what the player
    /// surely lacks now, and what its lost recovery would surely cost it until the half ends.
    double gain = 0.0;
};

/// What a coach allows itself at one stop.
struct SubstitutionLimits {
    int most = 3;           ///< players to change at most at this stop
    double min_gain = 0.0;  ///< a change worth less than this stamina is not made
};

/// At a stop where the server takes changes (any play mode but play on, before the time is
/// up) and `rules.subs_left` changes are left: the own players whose stamina is surely lowest
/// (by the upper bound of their stamina), each with its gain weighed by the cycles left in
/// the half, and for each in turn the best type in `order` that the server still accepts
/// under `rules` (after the kick-off: `used` and `current` as the team stands). A player
/// whose condition is not known, whose gain is below `limits.min_gain` or for whom no type
/// is left is not named. Nothing during play on, before the first kick-off (changes then cost
/// no substitution: use planPlayerTypes) or with no changes left.
std::vector<Substitution> planSubstitutions(const CoachWorldState& world,
                                            const PlayerTypeSet& types, const TypePlanRules& rules,
                                            const SubstitutionLimits& limits = {},
                                            const TypeOrder& order = fasterType);

}  // namespace zelk

#endif
