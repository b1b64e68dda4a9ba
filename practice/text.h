// Small text helpers of the practice programs (standard library only, so that the standalone
// ones can use them too).
#ifndef ZELK_PRACTICE_TEXT_H
#define ZELK_PRACTICE_TEXT_H

#include <string>

namespace practice {

inline bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Splits a command-line argument "--name=value" into its name and value; false (and nothing
// changed) when the argument carries no value of its own.
inline bool splitInlineValue(std::string* name, std::string* value) {
    const size_t eq = name->find('=');
    if (name->compare(0, 2, "--") != 0 || eq == std::string::npos) {
        return false;
    }
    *value = name->substr(eq + 1);
    name->resize(eq);
    return true;
}

}  // namespace practice

#endif
