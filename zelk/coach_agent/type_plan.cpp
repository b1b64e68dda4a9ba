/*
 * Plans type changes the server would accept. fasterType ranks the types, and TeamCounts mirrors
 * what the server counts: types on the field, types used and changes spent. planPlayerTypes walks
 * the players in priority order and gives each the first ranked type the counts accept. It records
 * every change in the counts, so later players see the slots taken. TypePlanRules gathers the
 * limits from the player parameters and, through fromWorld, the team's state.
 */
#include "zelk/coach_agent/type_plan.h"

#include <algorithm>

#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"

namespace zelk {

namespace {

// The stamina a player of type t loses per cycle while holding its top speed.
double netCost(const PlayerType& t) {
    // Dash power needed for top speed at full effort, less the recovery per cycle; for example 100
    // - 45 gives a net loss of 55.
    return t.dashPowerForTopSpeed(t.effort_max()) - t.stamina_inc_max();
}

// What the server counts for one plan: the types on the field and, from the
// kick-off, the types used and the changes left (as OnlineCoach::change_player_type
// checks them).
class TeamCounts {
  public:
    // An entry of -1 (unchanged before the kick-off) counts for no type, so it takes up no pt_max
    // slot.
    explicit TeamCounts(const TypePlanRules& rules) : M_rules(rules), M_used(rules.used) {
        for (const int type : rules.current) {
            if (type >= 0) ++onField(type);
        }
    }

    // Before the kick-off changes are free; after it only the changes planned in this call count
    // against subs_left.
    bool changesLeft() const { return M_rules.before_kick_off || M_rules.subs_left > M_changes; }

    bool accepts(int type) const {
        if (type == 0 && M_rules.allow_mult_default_type) return true;
        // From the kick-off the team's total uses also bound a type, including types handed out at
        // the kick-off and later replaced.
        if (!M_rules.before_kick_off && count(M_used, type) >= M_rules.pt_max) return false;
        return count(M_on_field, type) < M_rules.pt_max;
    }

    void change(int from, int to) {
        // A player at -1 frees no slot when changed.
        if (from >= 0) --onField(from);
        ++onField(to);
        if (!M_rules.before_kick_off) {
            ++at(M_used, to);
            ++M_changes;
        }
    }

  private:
    static int count(const std::vector<int>& counts, int type) {
        return type < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(type)] : 0;
    }
    static int& at(std::vector<int>& counts, int type) {
        // Counts grow on demand, so ids beyond the end read as zero and can still be written.
        if (type >= static_cast<int>(counts.size())) counts.resize(static_cast<std::size_t>(type) + 1, 0);
        return counts[static_cast<std::size_t>(type)];
    }
    int& onField(int type) { return at(M_on_field, type); }

    // A reference: the rules must outlive these counts, which holds because planPlayerTypes keeps
    // them local.
    const TypePlanRules& M_rules;
    std::vector<int> M_on_field;
    std::vector<int> M_used;
    int M_changes = 0;
};

}  // namespace

TypePlanRules TypePlanRules::beforeKickOff() {
    TypePlanRules rules;
    const PlayerParam& pp = PlayerParam::instance();
    rules.pt_max = pp.pt_max();
    rules.allow_mult_default_type = pp.allow_mult_default_type();
    rules.subs_left = pp.subs_max();
    return rules;
}

TypePlanRules TypePlanRules::fromWorld(const CoachWorldState& world) {
    TypePlanRules rules = beforeKickOff();
    const bool assigned = world.kickOffTypesAssigned();
    rules.before_kick_off = !assigned;
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        const TypeBelief held = world.belief(world.our_side(), unum);
        // A type the server never named is the default 0 once the kick-off has assigned types, and
        // -1 (no type) before it.
        rules.current[unum - 1] = held.kind == TypeBelief::TOLD ? held.type : (assigned ? 0 : -1);
    }
    if (assigned) {
        rules.used = world.ownTypesUsed();
        // Clamped at zero so more substitutions than subs_max give no negative allowance.
        rules.subs_left = std::max(0, rules.subs_left - world.ownSubstitutions());
    }
    return rules;
}

bool fasterType(const PlayerType& a, const PlayerType& b) {
    if (a.reachable_speed_max() != b.reachable_speed_max()) {
        return a.reachable_speed_max() > b.reachable_speed_max();
    }
    if (a.cycles_to_top_speed() != b.cycles_to_top_speed()) {
        return a.cycles_to_top_speed() < b.cycles_to_top_speed();
    }
    const double cost_a = netCost(a);
    const double cost_b = netCost(b);
    if (cost_a != cost_b) return cost_a < cost_b;
    // The final tie goes to the higher id, so two types with different ids never tie.
    return a.id() > b.id();
}

std::vector<TypeChange> planPlayerTypes(const PlayerTypeSet& types, const TypePlanRules& rules,
                                        const std::vector<int>& players, const TypeOrder& order) {
    std::vector<const PlayerType*> ranked;
    const PlayerType* default_type = nullptr;
    for (const auto& entry : types) {
        ranked.push_back(&entry.second);
        if (entry.first == 0) default_type = &entry.second;
    }
    // stable_sort keeps the set's iteration order among types the order ranks equal.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&order](const PlayerType* a, const PlayerType* b) { return order(*a, *b); });

    TeamCounts counts(rules);
    std::array<int, TEAM_SIZE> current = rules.current;
    std::array<bool, TEAM_SIZE> seen{};
    std::vector<TypeChange> plan;
    for (const int unum : players) {
        if (!isUnum(unum) || seen[unum - 1]) continue;
        seen[unum - 1] = true;
        // With no changes left no later player can be changed either.
        if (!counts.changesLeft()) break;
        int& now = current[unum - 1];
        for (const PlayerType* t : ranked) {
            // The list is ordered: nothing after a type no better than the default is,
            // where every player may keep the default type.
            if (rules.allow_mult_default_type && default_type && !order(*t, *default_type)) {
                break;
            }
            // Reaching the player's own type means every better type was refused, so the player
            // keeps it.
            if (t->id() == now) break;
            if (!counts.accepts(t->id())) continue;
            counts.change(now, t->id());
            now = t->id();
            plan.push_back(TypeChange{unum, t->id()});
            break;
        }
    }
    return plan;
}

}  // namespace zelk
