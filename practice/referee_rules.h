// What the server allows an online coach: its messages to the players, its substitutions, and the
// types the server itself gives at the first kick-off. The rules answer with the server's reply
// texts; sending them is the session's.
#ifndef ZELK_PRACTICE_REFEREE_RULES_H
#define ZELK_PRACTICE_REFEREE_RULES_H

#include <map>
#include <string>
#include <vector>

#include "match_source.h"

namespace practice {

struct SessionRecord;

// A player's type as the server set it.
struct TypeChange {
    char side = 'l';
    int unum = 0;
    int type = 0;
};

class RefereeRules {
  public:
    // REQUIRES: source outlives the rules.
    RefereeRules(MatchSource* source, char coach_side);

    // A coach joined: its count of free-form messages starts again.
    void coachJoined() { M_freeforms_said = 0; }
    // The referee announced play on at this cycle.
    void playOnFrom(long cycle) { M_play_on_start = cycle; }

    // The reply to "(say ...)" of a coach of that protocol version, `args` where the text goes
    // on after the word; refusals and accepted messages go into record.
    std::string say(const std::string& text, size_t args, double version, const Frame& frame,
                    SessionRecord* record);

    // The reply to "(change_player_type UNUM TYPE)". When the change is made, *made is set and
    // the change is in record and the source; its notice is due before the reply.
    std::string changePlayerType(int unum, int type, const Frame& frame, SessionRecord* record,
                                 bool* made);

    // The server's own choice at the first kick-off for every player no coach gave a type: the
    // lowest type still free under pt_max, the goalie first. Returns the changes in the order
    // they were made, each already in frame, the source and (for the coach's team) record.
    std::vector<TypeChange> assignTypesAtKickOff(Frame* frame, SessionRecord* record);

  private:
    std::string clangSay(const std::string& text, size_t args, const Frame& frame,
                         SessionRecord* record);
    std::string sayFreeform(const std::string& text, size_t pos, const Frame& frame,
                            SessionRecord* record);
    std::string sayRestricted(const std::string& kind, const Frame& frame, SessionRecord* record);
    std::string oldSay(const std::string& text, size_t args, const Frame& frame,
                       SessionRecord* record);
    bool freeformAllowed(const Frame& frame) const;

    void assignTypesAtKickOff(char side, int type_count, int pt_max, Frame* frame,
                              SessionRecord* record, std::vector<TypeChange>* changes);
    // Gives the player the lowest type that `used` (type -> players) still has room for.
    void giveFreeType(char side, int unum, int old_type, int type_count, int pt_max,
                      std::map<int, int>* used, Frame* frame, SessionRecord* record,
                      std::vector<TypeChange>* changes);
    int typeCount(int type) const;

    MatchSource* M_source;
    char M_coach_side;
    int M_subs_used = 0;
    long M_play_on_start = 0;
    // The coach's players that were given a type, by the coach or at the kick-off; the others
    // still play the default type.
    std::map<int, int> M_own_types;
    std::map<int, int> M_used_types;  // types used since the kick-off, with repeats
    int M_freeforms_said = 0;
    long M_clang_window = -1;  // the window of clang_win_size cycles the counts below are for
    std::map<std::string, int> M_clang_left;
};

}  // namespace practice

#endif
