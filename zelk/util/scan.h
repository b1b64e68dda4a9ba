// Internal to the library: not installed, so no program outside zelk may include it.
// Bounded, in-place scanning of server message text.
//
// A Scanner walks the characters [begin, end) and never reads at or past end:
// no strlen, no NUL terminator needed. Each step accepts exactly what the
// matching scanf directive of the protocol's scan patterns accepts:
//   blank()        a blank in a pattern: any run of white space, possibly empty
//   literal(s)     ordinary pattern characters, matched one by one
//   words({...})   " w1 w2 ...": each word a literal after a blank
//   integer(&i)    %d / %ld (white space, optional sign, decimal digits); a
//                       number beyond the type's range saturates at its
//                       nearest end, or with Overflow::REFUSE is not converted
//   real(&d)       %lf (white space, optional sign, decimal or hexadecimal
//                       number, "inf", "infinity", "nan", "nan(...)"; out of
//                       range gives +-HUGE_VAL or the underflowed value, as strtod)
//   token(w, &sv)  %w[^ ] (1 to w characters other than a blank or a NUL; does
//                       not skip leading white space)
//   word(w, &sv)   %ws (white space, then 1 to w characters other than white space)
//   until(c, w, &sv) %w[^c] (1 to w characters other than c; does not skip
//                       leading white space)
//   character(&c)  %c (any one character; does not skip white space)
// Texts read as string_views point into [begin, end): nothing is allocated.
// A NUL is an ordinary character except for token(); a text that ends at its
// first NUL, as a C string does, is given to a Scanner bounded there.
// On a mismatch a step returns false and the position is left where matching
// stopped (before the number for an integer refused for its range), so a
// caller can mirror scanf's conversion count and %n.
#ifndef ZELK_UTIL_SCAN_H
#define ZELK_UTIL_SCAN_H

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace zelk {
namespace scan {

/// White space as the C locale's isspace: blank, \t, \n, \v, \f, \r.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// The first position in [p, end) holding c, or end.
const char* find(const char* p, const char* end, char c);

/// Reads a floating-point number at p exactly as strtod does once leading
/// white space is gone. Returns the position after it, or p when there is
/// no number (value untouched then).
const char* readReal(const char* p, const char* end, double* value);

/// What integer() does with a number beyond the range of its type.
enum class Overflow {
    SATURATE,  ///< the nearest end of the range
    REFUSE,    ///< no conversion (false)
};

class Scanner {
  public:
    Scanner(const char* begin, const char* end) : M_pos(begin), M_end(end) {}
    explicit Scanner(std::string_view text) : Scanner(text.data(), text.data() + text.size()) {}

    const char* pos() const { return M_pos; }
    const char* end() const { return M_end; }
    bool atEnd() const { return M_pos == M_end; }
    std::string_view rest() const {
        return std::string_view(M_pos, static_cast<std::size_t>(M_end - M_pos));
    }

    void blank() {
        while (M_pos != M_end && isSpace(*M_pos)) {
            ++M_pos;
        }
    }
    bool literal(std::string_view s) {
        for (const char c : s) {
            if (M_pos == M_end || *M_pos != c) {
                return false;
            }
            ++M_pos;
        }
        return true;
    }
    bool words(std::initializer_list<std::string_view> ws) {
        for (const std::string_view w : ws) {
            blank();
            if (!literal(w)) {
                return false;
            }
        }
        return true;
    }
    bool integer(int* value, Overflow overflow = Overflow::SATURATE);
    bool integer(long* value, Overflow overflow = Overflow::SATURATE);
    bool real(double* value) {
        blank();
        const char* next = readReal(M_pos, M_end, value);
        if (next == M_pos) {
            return false;
        }
        M_pos = next;
        return true;
    }
    bool token(std::size_t width, std::string_view* value);
    bool word(std::size_t width, std::string_view* value);
    bool until(char stop, std::size_t width, std::string_view* value);
    bool character(char* value) {
        if (M_pos == M_end) {
            return false;
        }
        *value = *M_pos++;
        return true;
    }

  private:
    const char* M_pos;
    const char* M_end;
};

}  // namespace scan
}  // namespace zelk

#endif
