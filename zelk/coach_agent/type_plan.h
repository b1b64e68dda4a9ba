// Plans changes of the own players' types that the server accepts.
#ifndef ZELK_COACH_AGENT_TYPE_PLAN_H
#define ZELK_COACH_AGENT_TYPE_PLAN_H

#include <array>
#include <functional>
#include <vector>

#include "zelk/util/types.h"

namespace zelk {

class CoachWorldState;
class PlayerType;
class PlayerTypeSet;

/// One change of an own player's type.
struct TypeChange {
    int unum;  ///< 1 to 11
    int type;  ///< the new type id
};

inline bool operator==(const TypeChange& a, const TypeChange& b) {
    return a.unum == b.unum && a.type == b.type;
}

/// The server's rules for type changes and the team's state when the plan is made.
///
/// Before the first kick-off a change costs no substitution and only the players on
/// the field count against pt_max: a player the coach has not changed yet counts for
/// no type. From the kick-off on every change costs one of subs_max, and a type may be
/// used at most pt_max times in all, counting the types the server handed out at the
/// kick-off. The server refuses every change during play on.
///
/// At the first kick-off the server hands out a type to every player the coach left
/// unchanged: goalie first, each the lowest type id that pt_max still allows, whatever
/// its speed (unless allow_mult_default_type lets them all keep the default type).
struct TypePlanRules {
    int pt_max = 1;  ///< most players of one type (player parameter pt_max)
    /// The default type is not limited by pt_max (allow_mult_default_type).
    bool allow_mult_default_type = false;
    bool before_kick_off = true;  ///< no first kick-off yet
    int subs_left = 0;            ///< changes still allowed; only counts from the kick-off
    /// Each own player's type by unum - 1; -1 where the coach has not changed it
    /// before the kick-off (or where it is not known).
    std::array<int, TEAM_SIZE> current{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    /// From the kick-off: how many times the team has used each type id (index); ids
    /// beyond the end count as unused.
    std::vector<int> used;

    /// The rules before the first kick-off, from the player parameters received.
    static TypePlanRules beforeKickOff();

    /// The rules for a change now, during a stop, from the player parameters and what
    /// `world` holds of our team: each player's type as the server named it (before the
    /// kick-off -1 where it named none, after it the default type 0), and from the
    /// kick-off the types used and the substitutions left (world.ownTypesUsed(),
    /// world.ownSubstitutions()).
    static TypePlanRules fromWorld(const CoachWorldState& world);
};

/// Whether type a suits a player better than type b.
using TypeOrder = std::function<bool(const PlayerType& a, const PlayerType& b)>;

/// The default order: the higher reachable top speed first, then fewer cycles to reach
/// it, then less stamina lost per cycle at top speed, then the higher id.
bool fasterType(const PlayerType& a, const PlayerType& b);

/// Chooses a type for each player of `players` (uniform numbers in order of priority,
/// for example the groups of a formation one after the other): the best type in
/// `order` that the server accepts under `rules` after the changes chosen for the
/// players before it. A player gets no change when that type is the type the player
/// has, or when nothing is left that the server would accept; with
/// allow_mult_default_type also when it is no better than the default type 0, which
/// every player may keep. Without it the default type is one type among the others:
/// a player left unchanged before the kick-off gets whatever low id the server hands
/// out, so each player gets the best type left, the default one or a worse one too.
/// Uniform numbers outside 1 to 11 and repeated ones are skipped.
///
/// Returns the changes to request, one per changed player, in the order of `players`.
std::vector<TypeChange> planPlayerTypes(const PlayerTypeSet& types, const TypePlanRules& rules,
                                        const std::vector<int>& players,
                                        const TypeOrder& order = fasterType);

}  // namespace zelk

#endif
