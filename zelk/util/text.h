// Internal to the library: not installed, so no program outside zelk may include it.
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

}  // namespace zelk

#endif
