#include "zelk/util/internal/scan.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace zelk {
namespace scan {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNumberChar(char c) {
    return isHexDigit(c) || c == '.' || c == '+' || c == '-' || c == 'x' || c == 'X' || c == 'p' ||
           c == 'P';
}

// strtod on a bounded copy, for the rare forms from_chars leaves to it
// (hexadecimal, out of range). Returns the number of characters used.
std::size_t strtodBounded(const char* p, const char* end, double* value) {
    // strtod uses no character outside this run, so the copy ends there.
    std::size_t n = 0;
    while (p + n != end && isNumberChar(p[n])) {
        ++n;
    }
    char small[128];
    std::string large;
    char* buf = small;
    if (n >= sizeof(small)) {
        large.assign(p, n);  // only for a number of over a hundred characters
        buf = large.data();
    } else {
        std::memcpy(small, p, n);
        small[n] = '\0';
    }
    char* stop = nullptr;
    const double v = std::strtod(buf, &stop);
    const std::size_t used = static_cast<std::size_t>(stop - buf);
    if (used > 0) {
        *value = v;
    }
    return used;
}

// The powers of ten that are exact doubles.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t MAX_EXACT_INTEGER = std::uint64_t(1) << 53;

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The numbers of a view, digits with at most one point and no exponent, read
// without from_chars: when the digits make an integer up to 2^53 and there are
// at most 22 decimals, the digits and the power of ten are both exact doubles,
// so the one division rounds exactly as from_chars does. False (nothing read)
// for any other form.
bool readPlainDecimal(const char* p, const char* end, double* value, const char** stop,
                      DecimalForm* form) {
    std::uint64_t mantissa = 0;
    const char* const begin = p;
    for (; p != end && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    std::ptrdiff_t digits = p - begin;
    std::ptrdiff_t decimals = 0;
    const bool point = p != end && *p == '.';
    if (point) {
        const char* const fraction = ++p;
        for (; p != end && isDigit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        decimals = p - fraction;
        digits += decimals;
    }
    // Up to 19 digits the mantissa has not wrapped, so its bound is its own.
    if (digits == 0 || digits > 19 || mantissa > MAX_EXACT_INTEGER || decimals > 22 ||
        (p != end && (*p == 'e' || *p == 'E'))) {
        return false;
    }
    *value = static_cast<double>(mantissa) / EXACT_POWERS_OF_TEN[decimals];
    *stop = p;
    form->digits = static_cast<int>(digits);
    form->decimals = point ? static_cast<int>(decimals) : -1;
    return true;
}

// %d / %ld on [*pos, end) after the white space: see Scanner::integer.
template <typename Int>
bool readInteger(const char** pos, const char* end, Int* value, Overflow overflow) {
    const char* q = *pos;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
        negative = (*q == '-');
        ++q;
    }
    if (q == end || *q < '0' || *q > '9') {
        return false;
    }
    using Magnitude = unsigned long long;
    const Magnitude max = static_cast<Magnitude>(std::numeric_limits<Int>::max());
    const Magnitude limit = negative ? max + 1 : max;  // |min| is max + 1
    Magnitude magnitude = 0;
    bool overflowed = false;
    for (; q != end && *q >= '0' && *q <= '9'; ++q) {
        const unsigned digit = static_cast<unsigned>(*q - '0');
        if (overflowed || magnitude > (limit - digit) / 10) {
            overflowed = true;  // the remaining digits are still part of the number
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (overflowed) {
        if (overflow == Overflow::REFUSE) {
            return false;
        }
        magnitude = limit;
    }
    if (!negative) {
        *value = static_cast<Int>(magnitude);
    } else {
        // Written so that the magnitude of the minimum never passes through Int.
        *value = magnitude == 0 ? 0 : static_cast<Int>(-static_cast<Int>(magnitude - 1) - 1);
    }
    *pos = q;
    return true;
}

}  // namespace

const char* readReal(const char* p, const char* end, double* value) {
    DecimalForm unused;
    return readReal(p, end, value, &unused);
}

const char* readReal(const char* p, const char* end, double* value, DecimalForm* form) {
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
        negative = (*q == '-');
        ++q;
    }
    // from_chars takes no '+' and no second sign; strtod takes neither either.
    if (q == end || *q == '+' || *q == '-') {
        return p;
    }
    if (*q == '0' && q + 1 != end && (q[1] == 'x' || q[1] == 'X')) {
        const std::size_t used = strtodBounded(p, end, value);
        return p + used;
    }
    double v = 0.0;
    const char* stop = nullptr;
    if (readPlainDecimal(q, end, &v, &stop, form)) {
        *value = negative ? -v : v;
        return stop;
    }
    const std::from_chars_result r = std::from_chars(q, end, v, std::chars_format::general);
    if (r.ptr == q) {
        return p;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars matched the same characters strtod would; only the value
        // (HUGE_VAL or the underflowed one) comes from strtod.
        strtodBounded(p, end, value);
        return r.ptr;
    }
    *value = negative ? -v : v;
    return r.ptr;
}

bool Scanner::realSlow(double* value, DecimalForm* form) {
    const char* next = readReal(M_pos, M_end, value, form);
    if (next == M_pos) {
        return false;
    }
    M_pos = next;
    return true;
}

const char* Scanner::realOutOfLine(const char* p, const char* end, double* value,
                                   DecimalForm* form) {
    Scanner scanner(p, end);
    return scanner.real(value, form) ? scanner.pos() : nullptr;
}

bool Scanner::integerSlow(int* value, Overflow overflow) {
    return readInteger(&M_pos, M_end, value, overflow);
}

bool Scanner::integer(long* value, Overflow overflow) {
    blank();
    return readInteger(&M_pos, M_end, value, overflow);
}

bool Scanner::token(std::size_t width, std::string_view* value) {
    const char* const limit =
        static_cast<std::size_t>(M_end - M_pos) < width ? M_end : M_pos + width;
    const char* q = M_pos;
    while (q != limit && *q != ' ' && *q != '\0') {
        ++q;
    }
    if (q == M_pos) {
        return false;
    }
    *value = std::string_view(M_pos, static_cast<std::size_t>(q - M_pos));
    M_pos = q;
    return true;
}

bool Scanner::word(std::size_t width, std::string_view* value) {
    blank();
    const char* q = M_pos;
    while (q != M_end && static_cast<std::size_t>(q - M_pos) < width && !isSpace(*q)) {
        ++q;
    }
    if (q == M_pos) {
        return false;
    }
    *value = std::string_view(M_pos, static_cast<std::size_t>(q - M_pos));
    M_pos = q;
    return true;
}

bool Scanner::until(char stop, std::size_t width, std::string_view* value) {
    const char* q = M_pos;
    while (q != M_end && static_cast<std::size_t>(q - M_pos) < width && *q != stop) {
        ++q;
    }
    if (q == M_pos) {
        return false;
    }
    *value = std::string_view(M_pos, static_cast<std::size_t>(q - M_pos));
    M_pos = q;
    return true;
}

}  // namespace scan
}  // namespace zelk
