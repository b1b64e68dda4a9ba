// The coach's announcement of the opponents' player types, for both ends: the coach
// writes it, a player reads it. Header only, C++11 or later, and it needs no other part
// of the library, so that a team's player code (often another code base) can include this
// one file alone.
#ifndef ZELK_UTIL_PLAYER_TYPES_MESSAGE_H
#define ZELK_UTIL_PLAYER_TYPES_MESSAGE_H

#include <array>
#include <cstddef>
#include <string>

namespace zelk {

/// A type id for each uniform number 1 to 11, at index unum - 1: 0 the default type, 1 and
/// above the heterogeneous types, -1 a type not known.
typedef std::array<int, 11> PlayerTypeIds;

/// The announcement: "(player_types (1 t1)(2 t2)...(11 t11))", the pairs in uniform
/// number order with nothing between them.
inline std::string writePlayerTypesMessage(const PlayerTypeIds& types) {
    std::string text = "(player_types ";
    for (std::size_t i = 0; i < types.size(); ++i) {
        text += '(';
        text += std::to_string(i + 1);
        text += ' ';
        text += std::to_string(types[i]);
        text += ')';
    }
    text += ')';
    return text;
}

namespace player_types_message_detail {

inline std::size_t skipBlanks(const std::string& s, std::size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

// An optional '-' and one to nine digits at s[*i]; moves *i past them.
inline bool readInt(const std::string& s, std::size_t* i, int* value) {
    std::size_t p = *i;
    const bool negative = p < s.size() && s[p] == '-';
    if (negative) ++p;
    const std::size_t digits_begin = p;
    long v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - digits_begin < 9) {
        v = v * 10 + (s[p] - '0');
        ++p;
    }
    if (p == digits_begin || (p < s.size() && s[p] >= '0' && s[p] <= '9')) return false;
    *value = static_cast<int>(negative ? -v : v);
    *i = p;
    return true;
}

}  // namespace player_types_message_detail

/// Reads the announcement from `text`: the announcement itself, or a message that
/// carries it as a player hears it, for example
/// (hear 120 online_coach_left (freeform "(player_types (1 0)(2 3)...(11 -1))")).
/// Blanks between the parts are allowed. True, with *types set, when text holds
/// "(player_types" followed by exactly eleven pairs for the uniform numbers 1 to 11 in
/// that order, each with a type id of -1 or more, and the closing parenthesis; anything
/// else (a message cut short, a pair missing or out of order) gives false and leaves
/// *types as it was. Only the first "(player_types" of the text is read. Check the sender
/// yourself: only your own coach ("online_coach_left" or "online_coach_right" for your
/// side) speaks for your team.
inline bool readPlayerTypesMessage(const std::string& text, PlayerTypeIds* types) {
    namespace d = player_types_message_detail;
    static const char HEAD[] = "(player_types";
    const std::size_t head = text.find(HEAD);
    if (head == std::string::npos || types == nullptr) return false;
    std::size_t i = head + sizeof(HEAD) - 1;
    if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '(') return false;
    PlayerTypeIds read;
    for (std::size_t k = 0; k < read.size(); ++k) {
        i = d::skipBlanks(text, i);
        if (i >= text.size() || text[i] != '(') return false;
        i = d::skipBlanks(text, i + 1);
        int unum = 0;
        if (!d::readInt(text, &i, &unum) || unum != static_cast<int>(k) + 1) return false;
        const std::size_t blank = i;
        i = d::skipBlanks(text, i);
        int type = 0;
        if (i == blank || !d::readInt(text, &i, &type) || type < -1) return false;
        i = d::skipBlanks(text, i);
        if (i >= text.size() || text[i] != ')') return false;
        ++i;
        read[k] = type;
    }
    i = d::skipBlanks(text, i);
    if (i >= text.size() || text[i] != ')') return false;
    *types = read;
    return true;
}

}  // namespace zelk

#endif
