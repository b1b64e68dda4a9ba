// The process-wide set of the player types the server sent.
#ifndef ZELK_COMMON_PLAYER_TYPE_SET_H
#define ZELK_COMMON_PLAYER_TYPE_SET_H

#include <cstddef>
#include <iosfwd>
#include <map>
#include <vector>

#include "zelk/common/player_type.h"

namespace zelk {

class ServerParam;

/// All player types received from the server, by ascending id, plus the
/// fastest type answered for the unknown id -1. One per process.
class PlayerTypeSet {
  public:
    using Map = std::map<int, PlayerType>;
    using const_iterator = Map::const_iterator;

    static PlayerTypeSet& instance();

    PlayerTypeSet(const PlayerTypeSet&) = delete;
    PlayerTypeSet& operator=(const PlayerTypeSet&) = delete;

    /// -1: the fastest type; a stored id: that type; else reported
    /// ("PlayerTypeSet: get : player type id error ") and null. The pointer
    /// lives until the next insert, rebuild or clear.
    const PlayerType* get(int id) const;

    /// Stores a type under its id; an id already stored keeps the stored type.
    /// Refused and reported when the set already holds the player_types a player
    /// parameter message told ("player types over flow"), and for a negative id, an
    /// id of PlayerParam::MAX_PLAYER_TYPES or more, or one at or beyond a told
    /// player_types ("PlayerTypeSet: insert : player type id error "). While no
    /// message told the count, ids beyond the built-in one are stored: they show
    /// that the server has more types. Holding player_types types rebuilds the
    /// fastest type. Returns true when the type was stored.
    bool insert(const PlayerType& type);

    /// What keeps the set from being the server's whole set of types.
    struct Gaps {
        bool count_unknown = false;  ///< no player parameter message told player_types
        std::vector<int> missing;    ///< ids 0 .. player_types - 1 without all parameters
        std::vector<int> beyond;     ///< ids at or beyond player_types the server sent
        bool none() const { return !count_unknown && missing.empty() && beyond.empty(); }
    };

    /// The gaps against the player parameters as they stand. The set is complete,
    /// and only then fit to reason about every type, when there are none.
    Gaps gaps() const;

    /// Whether the server sent a type id at or beyond player_types (stored or
    /// refused): gaps().beyond is not empty. Constant time.
    bool sentBeyondCount() const;

    /// The fastest stored type, compared with the current fastest type.
    void rebuildFastestType();

    /// Inserts the default type and makes it the fastest type.
    void rebuildDefaultType(const ServerParam& sp);

    const PlayerType& fastest_type() const { return M_fastest_type; }
    const Map& playerTypeMap() const { return M_types; }
    const_iterator begin() const { return M_types.begin(); }
    const_iterator end() const { return M_types.end(); }
    std::size_t size() const { return M_types.size(); }

    /// Every stored type in id order.
    std::ostream& print(std::ostream& os) const;

  private:
    friend void resetPlayerTypeSet();

    PlayerTypeSet();
    void clear();

    Map M_types;
    PlayerType M_fastest_type;
    std::vector<int> M_refused_beyond;  ///< ids refused as beyond a told player_types
};

}  // namespace zelk

#endif
