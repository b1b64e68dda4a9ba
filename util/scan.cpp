#include "util/scan.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zelk {
namespace scan {

const char* find(const char* p, const char* end, char c) {
    const void* hit = (p < end) ? std::memchr(p, c, static_cast<std::size_t>(end - p)) : nullptr;
    return hit ? static_cast<const char*>(hit) : end;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// strtod on a bounded copy, for the rare forms from_chars leaves to it
// (hexadecimal, out of range). Returns the number of characters used.
std::size_t strtodBounded(const char* p, const char* end, double* value) {
    char buf[128];
    std::size_t n = 0;
    // Copy only characters that can belong to a number; nothing longer is sent.
    while (p + n != end && n + 1 < sizeof(buf)) {
        const char c = p[n];
        if (!(isHexDigit(c) || c == '.' || c == '+' || c == '-' || c == 'x' || c == 'X' ||
              c == 'p' || c == 'P')) {
            break;
        }
        buf[n] = c;
        ++n;
    }
    buf[n] = '\0';
    char* stop = nullptr;
    const double v = std::strtod(buf, &stop);
    const std::size_t used = static_cast<std::size_t>(stop - buf);
    if (used > 0) {
        *value = v;
    }
    return used;
}

}  // namespace

const char* readReal(const char* p, const char* end, double* value) {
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

bool Scanner::integer(int* value) {
    blank();
    const char* q = M_pos;
    bool negative = false;
    if (q != M_end && (*q == '+' || *q == '-')) {
        negative = (*q == '-');
        ++q;
    }
    if (q == M_end || *q < '0' || *q > '9') {
        return false;
    }
    long long v = 0;
    for (; q != M_end && *q >= '0' && *q <= '9'; ++q) {
        if (v <= INT_MAX) {
            v = v * 10 + (*q - '0');
        }
    }
    if (negative) {
        v = -v;
    }
    *value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    M_pos = q;
    return true;
}

bool Scanner::token(std::size_t width, std::string_view* value) {
    const char* q = M_pos;
    while (q != M_end && static_cast<std::size_t>(q - M_pos) < width && *q != ' ' && *q != '\0') {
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
