// Substitutions that spend the changes well: the own players who are the most tired, and the
// type each should get from the types still free.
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
    double stamina = 0.0;       ///< the player's stamina now, as the estimate has it
    double stamina_high = 0.0;  ///< the upper bound of the player's stamina now
    /// The stamina the change gives back over the rest of the half, by the estimate: what the
    /// player lacks now, and what its lost recovery would cost it until the half ends.
    double gain = 0.0;
    /// The same, surely: from the upper bounds of the stamina and the recovery.
    double sure_gain = 0.0;
};

/// What a coach allows itself at one stop.
struct SubstitutionLimits {
    int most = 3;           ///< players to change at most at this stop
    double min_gain = 0.0;  ///< a change worth less than this stamina is not made
    /// How far (a share of stamina_max) a named player's estimated stamina must lie below
    /// that of the first player beyond `most` (and below the changes left): closer than that,
    /// the estimate cannot tell who is more tired, and the change is kept for a surer one.
    double margin = 0.125;
    /// Rank and weigh by the sound bounds (the upper bound of the stamina, sure_gain) instead
    /// of the estimate. The upper bound lags the truth by the movement noise of every running
    /// step, more for players who run more, so it ranks the tired poorly; it names only what
    /// is certain. The margin does not apply then.
    bool surely = false;
};

/// At a stop where the server takes changes (any play mode but play on, before the time is
/// up) and `rules.subs_left` changes are left: the own players whose stamina is lowest (by the
/// estimate, clearly below the rest by `limits.margin`; or with `limits.surely` by the upper
/// bound), each with the stamina the change gives back weighed by the cycles left in the half,
/// and for each in turn the best type in `order` that the server still accepts under `rules`
/// (after the kick-off: `used` and `current` as the team stands), lowest first. A player whose
/// condition is not known, whose gain is below `limits.min_gain` or for whom no type is left is
/// not named. Nothing during play on, before the first kick-off (changes then cost no
/// substitution: use planPlayerTypes) or with no changes left.
std::vector<Substitution> planSubstitutions(const CoachWorldState& world,
                                            const PlayerTypeSet& types, const TypePlanRules& rules,
                                            const SubstitutionLimits& limits = {},
                                            const TypeOrder& order = fasterType);

}  // namespace zelk

#endif
