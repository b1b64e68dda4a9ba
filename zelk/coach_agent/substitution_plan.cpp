/*
 * Plans which of our players to substitute and with which type, returning nothing when our side is
 * neutral, before kick-off, with no substitutions or a zero limit left, or in play on. Each known
 * player's gain is the stamina below the maximum plus the recovery shortfall regained over the
 * cycles left in the half. Players gaining enough are ordered by stamina, lowest first, and each
 * takes the first type in `order` that the server's counts still allow, up to min(limits.most,
 * rules.subs_left) changes.
 */
#include "zelk/coach_agent/substitution_plan.h"

#include <algorithm>

#include "zelk/coach_agent/global_world_model.h"
#include "zelk/coach_agent/internal/condition_step.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {

namespace {

// Cycles from `cycle` to the end of its half: the next recovery of every player (the kick-off
// of a normal half) or the end of the match.
long cyclesLeftInHalf(const ServerParam& sp, long cycle) {
    // Non-positive half lengths give 0 cycles left, so recovery adds no gain.
    const long half = condition::halfTimeCycles(sp);
    if (half <= 0) return 0;
    const long normal = half * std::max(0, sp.nr_normal_halfs());
    // With half = 3000 and two normal halves, cycle 4500 gives (1 + 1) * 3000 - 4500 = 1500
    // cycles.
    if (cycle < normal) return (cycle / half + 1) * half - cycle;
    const long extra = condition::extraHalfTimeCycles(sp);
    if (extra <= 0) return 0;
    // In extra time with extra = 1000 and normal = 6000, cycle 6500 gives (0 + 1) * 1000 + 6000 -
    // 6500 = 500 cycles.
    return (((cycle - normal) / extra) + 1) * extra + normal - cycle;
}

int countOf(const std::vector<int>& counts, int type) {
    // Ids that are negative or beyond the table read as zero.
    return type >= 0 && type < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(type)]
                                                               : 0;
}

void addOne(std::vector<int>& counts, int type) {
    if (type < 0) return;
    // The table grows on demand, so a type counts even if it is not in the player type map.
    if (type >= static_cast<int>(counts.size())) counts.resize(static_cast<size_t>(type) + 1, 0);
    ++counts[static_cast<size_t>(type)];
}

}  // namespace

std::vector<Substitution> planSubstitutions(const CoachWorldState& world,
                                            const PlayerTypeSet& types, const TypePlanRules& rules,
                                            const SubstitutionLimits& limits,
                                            const TypeOrder& order) {
    std::vector<Substitution> plan;
    const Side ours = world.our_side();
    if (ours == NEUTRAL || rules.before_kick_off || rules.subs_left <= 0 || limits.most <= 0 ||
        world.play_mode().type() == PLAY_ON) {
        return plan;
    }
    const ServerParam& sp = ServerParam::instance();
    const long left = cyclesLeftInHalf(sp, world.time().cycle);

    std::vector<Substitution> candidates;
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        const PlayerCondition& c = world.condition(ours, unum);
        if (!c.known) continue;
        const PlayerType* t = nullptr;
        const auto it = types.playerTypeMap().find(world.playerTypeOf(ours, unum));
        if (it != types.playerTypeMap().end()) t = &it->second;
        const double inc = t ? t->stamina_inc_max() : sp.stamina_inc_max();
        const double cycles = static_cast<double>(left);
        Substitution s;
        s.unum = unum;
        s.stamina = c.stamina_estimate;
        s.stamina_high = c.stamina.high;
        // With stamina_max 8000, estimate 5000, recovery 0.8, inc 45 and 1500 cycles left, gain =
        // 3000 + 0.2 * 45 * 1500 = 16500.
        s.gain = std::max(0.0, sp.stamina_max() - c.stamina_estimate) +
                 std::max(0.0, 1.0 - c.recovery_estimate) * inc * cycles;
        // Using the upper bounds of stamina and recovery gives the smallest gain the estimates
        // allow.
        s.sure_gain = std::max(0.0, sp.stamina_max() - c.stamina.high) +
                      std::max(0.0, 1.0 - c.recovery.high) * inc * cycles;
        const double gain = limits.surely ? s.sure_gain : s.gain;
        // A gain of zero or less is dropped even when min_gain is negative.
        if (gain <= 0.0 || gain < limits.min_gain) continue;
        candidates.push_back(s);
    }
    const bool surely = limits.surely;
    // The stable sort keeps shirt-number order among equal staminas.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [surely](const Substitution& a, const Substitution& b) {
                         return surely ? a.stamina_high < b.stamina_high : a.stamina < b.stamina;
                     });
    const int most = std::min(limits.most, rules.subs_left);
    if (!surely) {
        // Clearly below the first player beyond the changes to make, every known one counted.
        std::vector<double> staminas;
        for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
            const PlayerCondition& c = world.condition(ours, unum);
            if (c.known) staminas.push_back(c.stamina_estimate);
        }
        std::sort(staminas.begin(), staminas.end());
        if (static_cast<int>(staminas.size()) > most) {
            // With most = 2, sorted staminas 3000, 4000, 6000, margin 0.1 and stamina_max 8000,
            // below = 5200, so only the 3000 and 4000 players stay. The filter applies only when
            // more players are known than changes allowed.
            const double below =
                staminas[static_cast<size_t>(most)] - limits.margin * sp.stamina_max();
            candidates.erase(
                std::remove_if(candidates.begin(), candidates.end(),
                               [below](const Substitution& s) { return s.stamina > below; }),
                candidates.end());
        }
    }

    std::vector<const PlayerType*> ranked;
    for (const auto& entry : types) ranked.push_back(&entry.second);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&order](const PlayerType* a, const PlayerType* b) { return order(*a, *b); });

    // The server's counts (OnlineCoach::change_player_type): every change uses its type once
    // more, and a type is on the field at most pt_max times.
    std::vector<int> used = rules.used;
    std::vector<int> on_field;
    for (const int type : rules.current) addOne(on_field, type);
    for (Substitution& s : candidates) {
        if (static_cast<int>(plan.size()) >= most) break;
        // rules.current is read by shirt number minus one, for every candidate.
        const int now = rules.current[s.unum - 1];
        for (const PlayerType* t : ranked) {
            const int id = t->id();
            // When several default players are allowed, type 0 ignores pt_max.
            const bool free_default = id == 0 && rules.allow_mult_default_type;
            if (!free_default && (countOf(used, id) >= rules.pt_max ||
                                  countOf(on_field, id) - (id == now ? 1 : 0) >= rules.pt_max)) {
                continue;
            }
            s.type = id;
            addOne(used, id);
            addOne(on_field, id);
            // The replaced player leaves, so his old type loses one on the field.
            if (now >= 0 && now < static_cast<int>(on_field.size()))
                --on_field[static_cast<size_t>(now)];
            plan.push_back(s);
            // A candidate for whom no type is allowed is left out of the plan.
            break;
        }
    }
    return plan;
}

}  // namespace zelk
