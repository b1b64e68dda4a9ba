/*
 * Judges a coach's say and change_player_type commands, returns the reply text, and assigns player
 * types at kick-off. say chooses by protocol version. From version 7 the coach-language kind is
 * read: freeform texts are checked for form, timing and a total count, and the other kinds are
 * checked against a budget per window of cycles during play on. Older versions take plain text
 * outside play on. Counters and the coach's own type assignments persist in members across calls,
 * and accepted messages and refusals go into the SessionRecord.
 */
#include "referee_rules.h"

#include <algorithm>

#include "session.h"
#include "text.h"

namespace practice {

namespace {

// The play mode is compared as an exact string.
bool isPlayOn(const Frame& frame) { return frame.play_mode == "play_on"; }

// The KIND of "(say (KIND ...))", with pos moved past it; empty when no "(" follows.
std::string sayKind(const std::string& text, size_t* pos) {
    if (!expectChar(text, pos, '(')) {
        return "";
    }
    size_t kind_pos = *pos;
    skipBlanks(text, &kind_pos);
    // The kind ends at the first blank, paren or quote. If none follows, the kind comes back empty
    // and pos moves to the end of the text. For "(freeform \"hi\"))" the kind is "freeform" and
    // pos stops at the blank before the quote.
    const size_t kind_end = text.find_first_of(" ()\"", kind_pos);
    *pos = kind_end == std::string::npos ? text.size() : kind_end;
    return text.substr(kind_pos, kind_end == std::string::npos ? 0 : kind_end - kind_pos);
}

}  // namespace

// The source is used on every call, so it must stay valid for as long as these rules are used.
RefereeRules::RefereeRules(MatchSource* source, char coach_side)
    : M_source(source), M_coach_side(coach_side) {}

std::string RefereeRules::say(const std::string& text, size_t args, double version,
                              const Frame& frame, SessionRecord* record) {
    if (version >= 7.0) {
        return clangSay(text, args, frame, record);
    }
    return oldSay(text, args, frame, record);
}

// args is the position after "say"; sayKind moves it past the kind, so sayFreeform scans from
// there. An empty or unknown kind goes on to sayRestricted and is refused there.
std::string RefereeRules::clangSay(const std::string& text, size_t args, const Frame& frame,
                                   SessionRecord* record) {
    // "(say (KIND ...))" in the coach language; of it, only free-form texts are read in full.
    const std::string kind = sayKind(text, &args);
    if (kind == "freeform") {
        return sayFreeform(text, args, frame, record);
    }
    return sayRestricted(kind, frame, record);
}

// The message is the text between the next two quotes, and two ')' must follow it. The checks run
// in this order: form and length, then timing, then count, and each refusal adds one to
// refused_says. With a size of 128, a 129-character message is refused as unparsable. A negative
// count limit means no limit, and only accepted messages are counted.
std::string RefereeRules::sayFreeform(const std::string& text, size_t pos, const Frame& frame,
                                      SessionRecord* record) {
    const ParamSet& sp = M_source->serverParams();
    const size_t open = text.find('"', pos);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    size_t after = close == std::string::npos ? text.size() : close + 1;
    const bool closed = close != std::string::npos && expectChar(text, &after, ')') &&
                        expectChar(text, &after, ')');
    const std::string message = closed ? text.substr(open + 1, close - open - 1) : std::string();
    if (!closed || static_cast<int>(message.size()) > sp.integer("say_coach_msg_size", 128)) {
        ++record->refused_says;
        return "(error could_not_parse_say)";
    }
    const int allowed = sp.integer("say_coach_cnt_max", 128);
    if (!freeformAllowed(frame)) {
        ++record->refused_says;
        return "(error cannot_say_freeform_while_playon)";
    }
    if (allowed >= 0 && M_freeforms_said >= allowed) {
        ++record->refused_says;
        return "(error said_too_many_freeform_messages)";
    }
    ++M_freeforms_said;
    record->freeforms.push_back({frame.cycle, message});
    return "(ok say)";
}

// KINDS maps each kind to the name used in its parameter and error text, so "delete" becomes
// "del". Outside play on any known kind is accepted without spending budget.
std::string RefereeRules::sayRestricted(const std::string& kind, const Frame& frame,
                                        SessionRecord* record) {
    // The other kinds of message are limited only during play on, to a number per window.
    static const std::map<std::string, std::string> KINDS = {
        {"meta", "meta"},     {"info", "info"},  {"advice", "advice"},
        {"define", "define"}, {"delete", "del"}, {"rule", "rule"}};
    const auto found = KINDS.find(kind);
    if (found == KINDS.end()) {
        ++record->refused_says;
        return "(error could_not_parse_say)";
    }
    if (!isPlayOn(frame)) {
        return "(ok say)";
    }
    const ParamSet& sp = M_source->serverParams();
    // The window is at least 1 cycle long, which keeps the division defined. Entering a new window
    // resets the budgets of all kinds.
    const long window_size = std::max(1, sp.integer("clang_win_size", 300));
    if (frame.cycle / window_size != M_clang_window) {
        M_clang_window = frame.cycle / window_size;
        M_clang_left.clear();
    }
    // The budget of a kind is read from clang_<name>_win the first time it is needed in a window.
    // With size 300 and a budget of 1, info at cycle 310 is accepted, info at 350 is refused, and
    // at 600 a new window begins.
    auto left = M_clang_left.find(found->second);
    if (left == M_clang_left.end()) {
        left = M_clang_left.emplace(found->second, sp.integer("clang_" + found->second + "_win", 1))
                   .first;
    }
    if (left->second > 0) {
        --left->second;
        return "(ok say)";
    }
    ++record->refused_says;
    return "(error said_too_many_" + found->second + "_messages)";
}

// args is the position after "say".
std::string RefereeRules::oldSay(const std::string& text, size_t args, const Frame& frame,
                                 SessionRecord* record) {
    // Before protocol 7 a coach says plain text, and only while the ball is not in play.
    if (isPlayOn(frame)) {
        ++record->refused_says;
        return "(warning cannot_say_while_playon)";
    }
    const ParamSet& sp = M_source->serverParams();
    const int allowed = sp.integer("say_coach_cnt_max", 128);
    if (allowed >= 0 && M_freeforms_said >= allowed) {
        ++record->refused_says;
        return "(error said_too_many_messages)";
    }
    skipBlanks(text, &args);
    // The message is the rest of the text after blanks, with one trailing ')' removed, so "hello)"
    // becomes "hello".
    std::string message = text.substr(args);
    if (!message.empty() && message.back() == ')') {
        message.pop_back();
    }
    if (message.empty()) {
        ++record->refused_says;
        return "(error illegal_command_form)";
    }
    // A negative size converts to a very large size_t, so nothing is cut.
    message = message.substr(0, static_cast<size_t>(sp.integer("say_coach_msg_size", 128)));
    // Such messages are never counted against the limit.
    record->freeforms.push_back({frame.cycle, message});
    return "(ok say)";
}

// During play on, d counts the cycles since play on began. Messages are allowed only once d
// exceeds wait, and then only in the first period cycles of each wait-long stretch. With 600 and
// 20, d from 601 to 619 and from 1200 to 1219 is allowed. A wait of 0 or less never allows them,
// which also avoids a modulo by zero.
bool RefereeRules::freeformAllowed(const Frame& frame) const {
    if (!isPlayOn(frame)) {
        return true;
    }
    const ParamSet& sp = M_source->serverParams();
    const int wait = sp.integer("freeform_wait_period", 600);
    const int period = sp.integer("freeform_send_period", 20);
    const long d = frame.cycle - M_play_on_start;
    return wait > 0 && d > wait && d % wait < period;
}

// Counts the coach's own players currently set to this type.
int RefereeRules::typeCount(int type) const {
    int count = 0;
    for (const auto& entry : M_own_types) {
        count += entry.second == type ? 1 : 0;
    }
    return count;
}

// The checks run in order and the first failure is the reply. Refusals here do not touch
// refused_says, and made becomes true only on success. With a step of 100 there are 10 cycles a
// second, so halves of 300 and 100 seconds give a last cycle of 3000 × 2 + 1000 × 2 = 8000. That
// check is skipped when half_time is negative.
std::string RefereeRules::changePlayerType(int unum, int type, const Frame& frame,
                                           SessionRecord* record, bool* made) {
    *made = false;
    const ParamSet& sp = M_source->serverParams();
    const ParamSet& pp = M_source->playerParams();
    const int type_count = pp.integer("player_types", 18);
    const int pt_max = pp.integer("pt_max", 1);
    const bool many_defaults = pp.flag("allow_mult_default_type", false);
    // Substitutions end with the normal and extra halves, where penalty shoot-outs would begin;
    // half times are in seconds, each of 1000 / simulator_step cycles, rounded as the server does.
    const int step = sp.integer("simulator_step", 100);
    const double cycles_per_second = step > 0 ? 1000.0 / step : 10.0;
    const auto cycles = [&](int seconds) {
        return static_cast<long>(seconds * cycles_per_second + 0.5);
    };
    const long last_cycle =
        cycles(sp.integer("half_time", 300)) * sp.integer("nr_normal_halfs", 2) +
        cycles(sp.integer("extra_half_time", 100)) * sp.integer("nr_extra_halfs", 2);
    if (isPlayOn(frame)) {
        return "(warning cannot_sub_while_playon)";
    }
    if (sp.integer("half_time", 300) >= 0 && frame.cycle >= last_cycle) {
        return "(warning cannot_sub_while_penalty_shootouts)";
    }
    if (M_subs_used >= pp.integer("subs_max", 3)) {
        return "(warning no_subs_left)";
    }
    if (type < 0 || type >= type_count) {
        return "(error out_of_range_player_type)";
    }
    // Type 0 is unlimited only when allow_mult_default_type is set.
    const bool limited = type != 0 || !many_defaults;
    const auto used = M_used_types.find(type);
    // M_used_types counts substitutions into a type; once that count reaches pt_max the type is
    // refused.
    if (limited && used != M_used_types.end() && used->second > 0 && used->second >= pt_max) {
        return "(warning no_left_of_that_type)";
    }
    if (unum < 1 || unum > TEAM_SIZE) {
        return "(warning no_such_player)";
    }
    const auto current = M_own_types.find(unum);
    // Giving a player the type it already has skips the check of how many are on the field.
    const bool already = current != M_own_types.end() && current->second == type;
    if (limited && typeCount(type) >= pt_max && !already) {
        return "(warning max_of_that_type_on_field)";
    }
    M_own_types[unum] = type;
    record->own_types[unum] = type;
    M_source->setType(M_coach_side, unum, type);
    if (frame.cycle > 0) {
        // Changes before the first kick-off are free and use nothing up.
        ++M_subs_used;
        ++M_used_types[type];
    }
    *made = true;
    return "(ok change_player_type " + std::to_string(unum) + " " + std::to_string(type) + ")";
}

// With allow_mult_default_type set, nothing is assigned. Otherwise it returns every change made on
// both sides.
std::vector<TypeChange> RefereeRules::assignTypesAtKickOff(Frame* frame, SessionRecord* record) {
    std::vector<TypeChange> changes;
    const ParamSet& pp = M_source->playerParams();
    if (pp.flag("allow_mult_default_type", false)) {
        return changes;
    }
    const int type_count = pp.integer("player_types", 18);
    const int pt_max = pp.integer("pt_max", 1);
    // The left team first, as the server does.
    for (const char side : {'l', 'r'}) {
        assignTypesAtKickOff(side, type_count, pt_max, frame, record, &changes);
    }
    return changes;
}

// The goalie is put at the front of order. Own types come from M_own_types, and opponent types
// from the frame when nonzero. used counts players per given type, with −1 for players without
// one. A player whose type is held by more than pt_max players is moved only while that count is
// still over: with pt_max 1 and two players of type 3, the first in order is moved and the second
// keeps type 3.
void RefereeRules::assignTypesAtKickOff(char side, int type_count, int pt_max, Frame* frame,
                                        SessionRecord* record, std::vector<TypeChange>* changes) {
    const bool own = side == M_coach_side;
    std::map<int, int> given;  // unum -> type of players some coach gave a type
    std::vector<int> order;    // the goalie, then the others by number
    for (const PlayerView& p : frame->players) {
        if (p.side != side) {
            continue;
        }
        if (own) {
            const auto it = M_own_types.find(p.unum);
            if (it != M_own_types.end()) {
                given[p.unum] = it->second;
            }
        } else if (p.type != 0) {
            // The simulated opponent's coach gives its field players their types.
            given[p.unum] = p.type;
        }
        if (p.goalie) {
            order.insert(order.begin(), p.unum);
        } else {
            order.push_back(p.unum);
        }
    }
    std::map<int, int> used;  // type -> players; -1 for those still on the default
    for (const int unum : order) {
        const auto it = given.find(unum);
        ++used[it == given.end() ? -1 : it->second];
    }
    for (const int unum : order) {
        const auto it = given.find(unum);
        const int old_type = it == given.end() ? -1 : it->second;
        if (old_type < 0 || used[old_type] > pt_max) {
            giveFreeType(side, unum, old_type, type_count, pt_max, &used, frame, record, changes);
        }
    }
    // After kick-off every own type on the field counts as used, so later substitutions are
    // measured against that.
    if (own) {
        // From now on every type on the field counts as used.
        M_used_types.clear();
        for (const auto& entry : M_own_types) {
            ++M_used_types[entry.second];
        }
    }
}

// Takes the lowest type whose count is below pt_max and moves one count from the old type, which
// may be −1, to the new one. No change is sent when a player without a type receives type 0,
// because max(−1, 0) equals 0. If every type is full, the player is left unchanged.
void RefereeRules::giveFreeType(char side, int unum, int old_type, int type_count, int pt_max,
                                std::map<int, int>* used, Frame* frame, SessionRecord* record,
                                std::vector<TypeChange>* changes) {
    const bool own = side == M_coach_side;
    for (int type = 0; type < type_count; ++type) {
        if ((*used)[type] >= pt_max) {
            continue;
        }
        ++(*used)[type];
        --(*used)[old_type];
        if (std::max(old_type, 0) != type) {
            M_source->setType(side, unum, type);
            for (PlayerView& p : frame->players) {
                if (p.side == side && p.unum == unum) {
                    p.type = type;
                }
            }
            changes->push_back({side, unum, type});
            if (own) {
                record->server_types[unum] = type;
            }
        }
        if (own) {
            M_own_types[unum] = type;
        }
        return;
    }
}

}  // namespace practice
