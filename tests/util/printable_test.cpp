/*
 * Checks that streaming Printable and calling printable() escape text the same way. Printable
 * ASCII is kept, a backslash is doubled, \n, \r and \t get their letters, and other control bytes,
 * NUL and bytes from 0x7f up become \xHH.
 */
#include "zelk/util/internal/printable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zelk {
namespace {

TEST(Printable, EscapesWhatCouldEndALineOrReachTheTerminal) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"(ok eye on)", "(ok eye on)"},
        {"(ok x\n[5, 0] Alpha Coach: determined opponent 3 type = 9)",
         "(ok x\\n[5, 0] Alpha Coach: determined opponent 3 type = 9)"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"back\\slash", "back\\\\slash"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        os << Printable{c.text};
        // The failure message itself goes through printable so control bytes in a case cannot
        // garble the test output.
        EXPECT_EQ(os.str(), c.shown) << "text: " << printable(c.text);
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

}  // namespace
}  // namespace zelk
