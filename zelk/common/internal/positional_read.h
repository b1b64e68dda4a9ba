// One value of a parameter message's positional form (protocol below 8).
#ifndef ZELK_COMMON_POSITIONAL_READ_H
#define ZELK_COMMON_POSITIONAL_READ_H

#include <istream>
#include <string>

namespace zelk {

/// Reads the next number (int or double) into value. False, with value
/// unchanged, when the next text is not one: a value is taken only when the
/// whole extraction succeeds.
template <typename Number>
bool readPositional(std::istream& is, Number& value) {
    Number v{};
    if (!(is >> v)) {
        return false;
    }
    value = v;
    return true;
}

/// Booleans travel as the integers 0 and 1 only.
inline bool readPositional(std::istream& is, bool& value) {
    int v = 0;
    if (!(is >> v) || (v != 0 && v != 1)) {
        return false;
    }
    value = (v == 1);
    return true;
}

/// No string travels in the positional form: always false.
inline bool readPositional(std::istream&, std::string&) { return false; }

}  // namespace zelk

#endif
