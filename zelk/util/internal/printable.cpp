/*
 * Escapes report text byte by byte. Printable ASCII other than the backslash is copied as is,
 * newline, carriage return and tab get two-character escapes, the backslash is doubled, and any
 * other byte becomes \x with two lowercase hex digits. The stream operator scans first and builds
 * an escaped copy only when some byte needs one.
 */
#include "zelk/util/internal/printable.h"

namespace zelk {

namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c >= 0x7f || c == '\\'; }

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 0x0f];
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The cast keeps bytes of 0x80 and up from being negative, so they are escaped and index
        // HEX correctly; 0xe9 becomes \xe9.
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            appendEscaped(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, Printable p) {
    for (const char ch : p.text) {
        if (needsEscape(static_cast<unsigned char>(ch))) {
            return os << printable(p.text);
        }
    }
    return os << p.text;
}

}  // namespace zelk
