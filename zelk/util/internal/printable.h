// Outside text made safe to quote in a report line.
#ifndef ZELK_UTIL_INTERNAL_PRINTABLE_H
#define ZELK_UTIL_INTERNAL_PRINTABLE_H

#include <ostream>
#include <string>
#include <string_view>

namespace zelk {

/// Text quoted in a report: written with every byte that is not printable ASCII escaped
/// (\n, \r, \t, \xHH) and the backslash doubled, so that what a peer sends can neither
/// end a report line, start one that looks like the coach's own, nor reach the terminal
/// as a control sequence. Borrows the text for the length of the expression.
struct Printable {
    std::string_view text;
};

/// Writes p.text escaped as above.
std::ostream& operator<<(std::ostream& os, Printable p);

/// The escaped form of text.
std::string printable(std::string_view text);

}  // namespace zelk

#endif
