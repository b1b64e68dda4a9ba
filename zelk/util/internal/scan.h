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
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zelk {
namespace scan {

/// White space as the C locale's isspace: blank, \t, \n, \v, \f, \r.
/// (Anything above the blank, as every character of a number, is told at once.)
constexpr bool isSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || (c >= '\t' && c <= '\r'));
}

/// The first position in [p, end) holding c, or end. A plain loop: the
/// searches in a message end within a few characters, before a call to
/// memchr would have paid off.
inline const char* find(const char* p, const char* end, char c) {
    while (p < end && *p != c) {
        ++p;
    }
    return p < end ? p : end;
}

/// Reads a floating-point number at p exactly as strtod does once leading
/// white space is gone. Returns the position after it, or p when there is
/// no number (value untouched then).
const char* readReal(const char* p, const char* end, double* value);

/// How a plain decimal (an optional sign, digits with at most one point, no
/// exponent) was written, as the reader saw it anyway.
struct DecimalForm {
    int digits = 0;     ///< 0: not a plain decimal the fast path took; form unknown
    int decimals = -1;  ///< digits after the point; -1 without a point
};

/// readReal, also giving the form of a plain decimal; *form is left as it was
/// for every other number (hexadecimal, exponent, over 19 digits, ...).
const char* readReal(const char* p, const char* end, double* value, DecimalForm* form);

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
    /// blank() as a step of a chain, for the blank before a step that does not
    /// skip white space: skipBlank().until(...) reads " %[^c]".
    Scanner& skipBlank() {
        blank();
        return *this;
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
    bool integer(int* value, Overflow overflow = Overflow::SATURATE) {
        // Up to nine digits without a sign, as uniform numbers and cycles come,
        // read inline: they fit an int. Anything else goes to the full reader.
        const char* const end = M_end;
        const char* q = M_pos;
        while (q != end && isSpace(*q)) ++q;
        M_pos = q;
        const char* const first = q;
        int v = 0;
        for (; q != end && isDigit(*q) && q - first < 9; ++q)
            v = v * 10 + static_cast<int>(*q - '0');
        if (q == first || (q != end && isDigit(*q))) {
            return integerSlow(value, overflow);
        }
        *value = v;
        M_pos = q;
        return true;
    }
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
    /// real(), also giving the form of a plain decimal (see readReal). Kept
    /// inline for the numbers of a view: a minus, up to 15 digits and a point.
    bool real(double* value, DecimalForm* form) {
        // Locals rather than members: every character read might alias a member.
        const char* const end = M_end;
        const char* q = M_pos;
        while (q != end && isSpace(*q)) ++q;
        M_pos = q;
        const bool negative = q != end && *q == '-';
        if (negative) ++q;
        std::uint64_t mantissa = 0;
        const char* const first = q;
        q = readDigits(q, end, &mantissa);
        int decimals = -1;
        if (q != end && *q == '.') {
            const char* const fraction = ++q;
            q = readDigits(q, end, &mantissa);
            decimals = static_cast<int>(q - fraction);
        }
        const int digits = static_cast<int>(q - first) - (decimals >= 0 ? 1 : 0);
        // Up to 15 digits the digits and the power of ten are exact doubles, so
        // the one division rounds as readReal does. Anything else goes there.
        if (digits == 0 || digits > 15 || (q != end && isNumberTail(*q))) {
            return realSlow(value, form);
        }
        const double v =
            static_cast<double>(mantissa) / exactPowerOfTen(decimals > 0 ? decimals : 0);
        *value = negative ? -v : v;
        form->digits = digits;
        form->decimals = decimals;
        M_pos = q;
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
    friend const char* readRealBeforeNul(const char* p, const char* end, double* value,
                                         DecimalForm* form);

    static bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
    static unsigned digitOf(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }
    // A character after digits that makes another form of number.
    static bool isNumberTail(char c) { return c == 'e' || c == 'E' || c == 'x' || c == 'X'; }
    // The powers of ten up to 10^15, all exact doubles.
    static constexpr double EXACT_POWERS_OF_TEN[16] = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static double exactPowerOfTen(int n) { return EXACT_POWERS_OF_TEN[n]; }

    // Appends the run of decimal digits at q to *mantissa (wrapping beyond 19
    // digits) and returns the position after it. Two digits a step: one test of
    // the end and one multiplication for both.
    static const char* readDigits(const char* q, const char* end, std::uint64_t* mantissa) {
        std::uint64_t m = *mantissa;
        while (end - q >= 2) {
            const unsigned high = digitOf(q[0]);
            const unsigned low = digitOf(q[1]);
            if (high > 9) break;
            if (low > 9) {
                m = m * 10 + high;
                ++q;
                *mantissa = m;
                return q;
            }
            m = m * 100 + (high * 10 + low);
            q += 2;
        }
        for (; q != end && isDigit(*q); ++q) m = m * 10 + digitOf(*q);
        *mantissa = m;
        return q;
    }
    // readDigits up to a NUL, which ends every run of digits: a character is
    // read only after the one before it was a digit, so never past the NUL.
    static const char* readDigitsBeforeNul(const char* q, std::uint64_t* mantissa) {
        std::uint64_t m = *mantissa;
        for (;;) {
            const unsigned high = digitOf(q[0]);
            if (high > 9) break;
            const unsigned low = digitOf(q[1]);
            if (low > 9) {
                m = m * 10 + high;
                ++q;
                break;
            }
            m = m * 100 + (high * 10 + low);
            q += 2;
        }
        *mantissa = m;
        return q;
    }
    bool realSlow(double* value, DecimalForm* form);
    bool integerSlow(int* value, Overflow overflow);
    // Scanner(p, end).real(value, form), kept out of line so that the inline
    // reader of a view's numbers stays small: the position after, or nullptr.
    static const char* realOutOfLine(const char* p, const char* end, double* value,
                                     DecimalForm* form);

    const char* M_pos;
    const char* M_end;
};

/// Scanner(p, end).real(value, form) for a text with a NUL at end, as the text
/// of a std::string has (REQUIRES: *end == '\0'). No blank, sign, point or
/// digit is a NUL, so the loops over them stop there without a test of the end
/// of their own: the cheapest reader of a view's numbers. Returns the position
/// after the number, or nullptr (value and form untouched) when there is none.
inline const char* readRealBeforeNul(const char* p, const char* end, double* value,
                                     DecimalForm* form) {
    while (isSpace(*p)) ++p;
    const char* q = p;
    const bool negative = *q == '-';
    if (negative) ++q;
    const char* const first = q;
    std::uint64_t mantissa = 0;  // wraps beyond 19 digits, which take the scanner's way
    q = Scanner::readDigitsBeforeNul(q, &mantissa);
    std::ptrdiff_t decimals = -1;
    if (*q == '.') {
        const char* const fraction = ++q;
        q = Scanner::readDigitsBeforeNul(q, &mantissa);
        decimals = q - fraction;
    }
    const std::ptrdiff_t digits = (q - first) - (decimals >= 0 ? 1 : 0);
    // The same plain decimals as Scanner::real's inline reader; the rest goes there.
    if (digits == 0 || digits > 15 || Scanner::isNumberTail(*q)) {
        return Scanner::realOutOfLine(p, end, value, form);
    }
    const double v = static_cast<double>(mantissa) /
                     Scanner::exactPowerOfTen(decimals > 0 ? static_cast<int>(decimals) : 0);
    // A product rather than a branch: half the numbers of a view are negative,
    // in no order a branch could learn. (v x -1 is -v, for zero as well.)
    static constexpr double SIGNS[2] = {1.0, -1.0};
    *value = v * SIGNS[negative ? 1 : 0];
    form->digits = static_cast<int>(digits);
    form->decimals = static_cast<int>(decimals);
    return q;
}

}  // namespace scan
}  // namespace zelk

#endif
