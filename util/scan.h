// Bounded, in-place scanning of server message text.
//
// A Scanner walks the characters [begin, end) and never reads at or past end:
// no strlen, no NUL terminator needed. Each step accepts exactly what the
// matching scanf directive of the protocol's scan patterns accepts:
//   blank()        a blank in a pattern: any run of white space, possibly empty
//   literal(s)     ordinary pattern characters, matched one by one
//   integer(&i)    %d  (white space, optional sign, decimal digits; saturates
//                       at the int range instead of overflowing)
//   real(&d)       %lf (white space, optional sign, decimal or hexadecimal
//                       number, "inf", "infinity", "nan", "nan(...)"; out of
//                       range gives +-HUGE_VAL or the underflowed value, as strtod)
//   token(w, &sv)  %w[^ ] (1 to w characters other than a blank or a NUL; does
//                       not skip leading white space)
// On a mismatch a step returns false and the position is left where matching
// stopped, so a caller can mirror scanf's conversion count and %n.
#ifndef ZELK_UTIL_SCAN_H
#define ZELK_UTIL_SCAN_H

#include <cstddef>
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

class Scanner {
  public:
    Scanner(const char* begin, const char* end) : M_pos(begin), M_end(end) {}

    const char* pos() const { return M_pos; }
    const char* end() const { return M_end; }
    bool atEnd() const { return M_pos == M_end; }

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
    bool integer(int* value);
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

  private:
    const char* M_pos;
    const char* M_end;
};

}  // namespace scan
}  // namespace zelk

#endif
