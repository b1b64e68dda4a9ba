#include "util/scan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace zelk {
namespace {

// Each case is scanned from an exactly sized heap copy so that any read past
// the end shows up in the sanitizer build.
struct Text {
    explicit Text(const std::string& s) : buf(new char[s.size() ? s.size() : 1]), size(s.size()) {
        s.copy(buf, s.size());
    }
    ~Text() { delete[] buf; }
    scan::Scanner scanner() const { return scan::Scanner(buf, buf + size); }
    char* buf;
    std::size_t size;
};

TEST(ScanTest, RealAcceptsWhatPercentLfAccepts) {
    const struct {
        const char* text;
        bool ok;
        double value;
        std::size_t used;
    } cases[] = {
        {"12.5)", true, 12.5, 4},
        {"  -3", true, -3, 4},
        {"+7e1 ", true, 70, 4},
        {".5", true, 0.5, 2},
        {"1.", true, 1, 2},
        {"1e", true, 1, 1},
        {"0x10", true, 16, 4},
        {"-0x1p1", true, -2, 6},
        {"1e999", true, HUGE_VAL, 5},
        {"-1e999", true, -HUGE_VAL, 6},
        {"inf", true, HUGE_VAL, 3},
        {"-Infinity", true, -HUGE_VAL, 9},
        {"+-1", false, 0, 0},
        {"-", false, 0, 0},
        {"", false, 0, 0},
        {"x", false, 0, 0},
        {" \t\n", false, 0, 0},
        {")", false, 0, 0},
    };
    for (const auto& c : cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        double v = 0;
        EXPECT_EQ(s.real(&v), c.ok) << "input: '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "input: '" << c.text << "'";
            EXPECT_EQ(static_cast<std::size_t>(s.pos() - t.buf), c.used)
                << "input: '" << c.text << "'";
        }
    }
    const Text nan_text("nan(1)x");
    scan::Scanner s = nan_text.scanner();
    double v = 0;
    EXPECT_TRUE(s.real(&v));
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(*s.pos(), 'x');
}

TEST(ScanTest, IntegerSkipsBlanksTakesSignAndSaturates) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {" 42)", true, 42},
        {"-7", true, -7},
        {"+3x", true, 3},
        {"99999999999999", true, INT_MAX},
        {"-99999999999999", true, INT_MIN},
        {"x1", false, 0},
        {"-", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        int v = 0;
        EXPECT_EQ(s.integer(&v), c.ok) << "input: '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "input: '" << c.text << "'";
        }
    }
}

TEST(ScanTest, TokenStopsAtBlankWidthOrEnd) {
    const struct {
        const char* text;
        std::size_t width;
        bool ok;
        const char* token;
    } cases[] = {
        {"\"Orcas\" 1", 31, true, "\"Orcas\""},
        {"abcdef", 3, true, "abc"},
        {"a\tb c", 31, true, "a\tb"},
        {"abc", 31, true, "abc"},
        {" abc", 31, false, ""},
        {"", 31, false, ""},
    };
    for (const auto& c : cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        std::string_view tok;
        EXPECT_EQ(s.token(c.width, &tok), c.ok) << "input: '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(tok, c.token) << "input: '" << c.text << "'";
        }
    }
}

TEST(ScanTest, LiteralBlankAndFindStayInBounds) {
    const Text t(" ((b) 1");
    scan::Scanner s = t.scanner();
    s.blank();
    EXPECT_TRUE(s.literal("((b)"));
    EXPECT_FALSE(s.literal(" 1 2"));  // runs into the end
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, '1'), t.buf + 6);
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, ')'), t.buf + 4);
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, 'z'), t.buf + t.size);
    EXPECT_EQ(scan::find(t.buf + t.size, t.buf + t.size, 'z'), t.buf + t.size);
}

}  // namespace
}  // namespace zelk
