// Small tests on message and option text.
#ifndef ZELK_UTIL_TEXT_H
#define ZELK_UTIL_TEXT_H

#include <string_view>

namespace zelk {

/// Whether text begins with prefix, byte for byte (a NUL included); an empty
/// prefix always matches.
constexpr bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

/// Whether a parameter message ends as a whole one does, before any trailing blanks and
/// NULs: with its last pair's ')' and its own (named form), or its own ')' (positional
/// form). A datagram cut short ends otherwise.
constexpr bool endsWhole(std::string_view text, bool named) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\0' || text[end - 1] == ' ' || text[end - 1] == '\t' ||
                       text[end - 1] == '\n' || text[end - 1] == '\r')) {
        --end;
    }
    if (end == 0 || text[end - 1] != ')') return false;
    return !named || (end >= 2 && text[end - 2] == ')');
}

}  // namespace zelk

#endif
