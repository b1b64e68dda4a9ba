// Small text helpers of the practice programs (standard library only, so that the standalone
// ones can use them too).
#ifndef ZELK_PRACTICE_TEXT_H
#define ZELK_PRACTICE_TEXT_H

#include <charconv>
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

// The blanks the server passes over between the words of a command.
constexpr const char* COMMAND_BLANKS = " \t\n";

inline void skipBlanks(const std::string& s, size_t* pos, const char* blanks = COMMAND_BLANKS) {
    while (*pos < s.size() &&
           std::char_traits<char>::find(blanks, std::char_traits<char>::length(blanks), s[*pos]) !=
               nullptr) {
        ++*pos;
    }
}

// Passes over blanks and the character c; false when c does not follow.
inline bool expectChar(const std::string& s, size_t* pos, char c) {
    skipBlanks(s, pos);
    if (*pos < s.size() && s[*pos] == c) {
        ++*pos;
        return true;
    }
    return false;
}

// Reads a decimal int after any of `blanks`, moving pos past it; false (pos past the blanks
// only) when no int starts there or it does not fit.
inline bool readInt(const std::string& s, size_t* pos, int* out,
                    const char* blanks = COMMAND_BLANKS) {
    skipBlanks(s, pos, blanks);
    const char* begin = s.data() + *pos;
    const auto result = std::from_chars(begin, s.data() + s.size(), *out);
    if (result.ec != std::errc() || result.ptr == begin) {
        return false;
    }
    *pos = static_cast<size_t>(result.ptr - s.data());
    return true;
}

}  // namespace practice

#endif
