/*
 * Tests scan::Scanner, which reads from a [begin, end) range with no terminator. It takes reals as
 * %lf would and integers that saturate or refuse on overflow, plus tokens, words, text up to a
 * character, single characters and literals; the file also covers the free functions readReal and
 * find. Each input is copied to a heap block of exactly its size, so an overread shows in a
 * sanitizer build. A randomized test compares the fast decimal readers with from_chars bit for
 * bit.
 */
#include "zelk/util/internal/scan.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace zelk {
namespace {

// Each case is scanned from an exactly sized heap copy so that any read past
// the end shows up in the sanitizer build.
struct Text {
    // One byte is allocated for empty text, but size stays 0, so the scanner's range is still
    // empty.
    explicit Text(const std::string& s) : buf(new char[s.size() ? s.size() : 1]), size(s.size()) {
        s.copy(buf, s.size());
    }
    ~Text() { delete[] buf; }
    // The scanner only points into buf, so the Text must outlive it.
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
    // The parenthesised part of nan(...) is taken with it, leaving the scanner on 'x'.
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

TEST(ScanTest, IntegerOverflowEitherSaturatesOrRefuses) {
    const struct {
        const char* text;
        // SATURATE is the default mode; REFUSE returns false on overflow instead of clamping.
        bool saturated_ok;  // what SATURATE accepts ...
        long saturated;     // ... and gives
        bool refused_ok;    // whether REFUSE accepts (with the same value then)
    } int_cases[] = {
        {"2147483647", true, INT_MAX, true},
        {"-2147483648", true, INT_MIN, true},
        {"2147483648", true, INT_MAX, false},
        {"-2147483649", true, INT_MIN, false},
        {"-0", true, 0, true},
        {"+-5", false, 0, false},
        {"-+5", false, 0, false},
    };
    for (const auto& c : int_cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        int v = 0;
        EXPECT_EQ(s.integer(&v), c.saturated_ok) << "input: '" << c.text << "'";
        if (c.saturated_ok) {
            EXPECT_EQ(v, c.saturated) << "input: '" << c.text << "'";
            // atEnd shows that saturation still consumes every digit.
            EXPECT_TRUE(s.atEnd()) << "input: '" << c.text << "'";
        }
        scan::Scanner r = t.scanner();
        v = 0;
        EXPECT_EQ(r.integer(&v, scan::Overflow::REFUSE), c.refused_ok)
            << "input: '" << c.text << "'";
        if (c.refused_ok) {
            EXPECT_EQ(v, c.saturated) << "input: '" << c.text << "'";
        }
    }

    // The limits written here assume a 64-bit long.
    const struct {
        const char* text;
        bool refused_ok;
        long value;  // as SATURATE gives it
    } long_cases[] = {
        {"9223372036854775807", true, LONG_MAX},  {"-9223372036854775808", true, LONG_MIN},
        {"9223372036854775808", false, LONG_MAX}, {"-99999999999999999999)", false, LONG_MIN},
        {" 2147483648", true, 2147483648L},
    };
    for (const auto& c : long_cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        long v = 0;
        // With SATURATE every case succeeds, even the 20-digit one; only REFUSE tells overflow
        // apart.
        EXPECT_TRUE(s.integer(&v)) << "input: '" << c.text << "'";
        EXPECT_EQ(v, c.value) << "input: '" << c.text << "'";
        scan::Scanner r = t.scanner();
        EXPECT_EQ(r.integer(&v, scan::Overflow::REFUSE), c.refused_ok)
            << "input: '" << c.text << "'";
    }
}

// Plain decimals (the numbers of every view) are read without from_chars, by
// readReal and by the scanner's inline reader of a view's numbers (which also
// tells how the number was written); the value and the end must still be
// from_chars' own to the last bit, for every length of digits and decimals
// around the limits of those shortcuts and of the eight-character steps.
TEST(ScanTest, RealOfDecimalsIsFromCharsToTheLastBit) {
    // A fixed seed makes any failing text reproducible.
    std::mt19937_64 random(20261214);
    // The first four tails leave the number a plain decimal: nothing, ')', a blank, or '.', which
    // either ends a number that already has a point or becomes its point.
    const char* const tails[] = {"", ")", " 1", ".", "e", "e5", "E-3", "x"};
    constexpr std::size_t PLAIN_TAILS = 4;  // the tails that leave the number a plain decimal
    // form: the digits and decimals the number was written with, when the
    // inline reader must tell them (digits 0: not checked).
    auto check = [](const std::string& text, scan::DecimalForm form = {}) {
        const Text t(text);
        double got = 0.0;
        // want is from_chars' value of the text after any leading '-', negated afterwards.
        const char* stop = scan::readReal(t.buf, t.buf + t.size, &got);
        const bool negative = !text.empty() && text[0] == '-';
        const char* begin = t.buf + (negative ? 1 : 0);
        double want = 0.0;
        const std::from_chars_result r = std::from_chars(begin, t.buf + t.size, want);
        ASSERT_EQ(r.ptr, stop) << "input: '" << text << "'";
        if (negative) want = -want;
        // memcmp compares the bits, so -0.0 against 0.0 or a last-bit difference fails where ==
        // would pass.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << "input: '" << text << "' got " << got << " want " << want;

        scan::Scanner scanner = t.scanner();
        scan::DecimalForm seen;
        double inline_got = 0.0;
        // The scanner's inline reader must match the same value and end, and it also reports the
        // digits and decimals it saw.
        ASSERT_TRUE(scanner.real(&inline_got, &seen)) << "input: '" << text << "'";
        EXPECT_EQ(scanner.pos(), stop) << "input: '" << text << "'";
        EXPECT_EQ(std::memcmp(&inline_got, &want, sizeof inline_got), 0)
            << "input: '" << text << "' got " << inline_got << " want " << want;
        if (form.digits > 0) {
            EXPECT_EQ(seen.digits, form.digits) << "input: '" << text << "'";
            EXPECT_EQ(seen.decimals, form.decimals) << "input: '" << text << "'";
        }
    };
    for (int n = 0; n < 200000; ++n) {
        std::string text = (random() & 1) ? "-" : "";
        // Up to 18 whole digits and 26 decimals straddle the 15-digit form limit and the
        // eight-character steps.
        const int whole = static_cast<int>(random() % 19);
        const int decimals = static_cast<int>(random() % 27);
        for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + random() % 10);
        // A point comes with any decimals, or one time in four without them, so forms like "123."
        // appear.
        const bool point = decimals > 0 || (random() & 3) == 0;
        if (point) text += '.';
        for (int i = 0; i < decimals; ++i) text += static_cast<char>('0' + random() % 10);
        const bool zero_added = whole + decimals == 0;
        // With no digits at all a '0' is added, so "-" becomes "-0" and "." becomes ".0".
        if (zero_added) text += '0';
        const std::size_t tail = random() % (sizeof tails / sizeof *tails);
        text += tails[tail];
        scan::DecimalForm form;
        const int digits = whole + decimals + (zero_added ? 1 : 0);
        // The form is checked only for plain tails and at most 15 digits.
        if (tail < PLAIN_TAILS && digits <= 15) {
            form.digits = digits;
            const bool tail_is_point = tails[tail][0] == '.';  // read as the point when none came
            // decimals -1 means no point was written. Examples: "12" with tail " 1" gives digits
            // 2, decimals -1; "12" with tail "." gives decimals 0; ".0" with the added zero gives
            // digits 1, decimals 1.
            form.decimals = point ? decimals + (zero_added ? 1 : 0) : tail_is_point ? 0 : -1;
        }
        check(text, form);
    }
    // Fixed edges: 2^53 and 2^53 + 1 test rounding, 15 against 16 digits, tiny values near the
    // smallest decimals, and a leading or trailing point; their form is not checked.
    for (const char* text : {"0.1", "-0", "-0.0", "0.3000", "9007199254740992", "9007199254740993",
                             "900719925474099.3", "9007199254740.995", "999999999999999.9",
                             "0.0000000000000000000001", "0.00000000000000000000001", "1.", ".5",
                             "-.5e1", "123456789012345", "1234567890123456"}) {
        check(text);
    }
}

TEST(ScanTest, RealOfAVeryLongNumberIsStrtods) {
    // Out of range only after more digits than any small buffer holds.
    const std::string big = "1" + std::string(400, '0');
    const Text t(big + ")");
    scan::Scanner s = t.scanner();
    double v = 0;
    ASSERT_TRUE(s.real(&v));
    EXPECT_EQ(v, HUGE_VAL);
    EXPECT_EQ(*s.pos(), ')');

    // 200 leading zeros before "1p4" still give 1 × 2^4 = 16.
    const std::string hex = "0x" + std::string(200, '0') + "1p4";
    const Text h(hex + " ");
    scan::Scanner hs = h.scanner();
    ASSERT_TRUE(hs.real(&v));
    EXPECT_EQ(v, 16.0);
    EXPECT_EQ(*hs.pos(), ' ');
}

// A token skips no leading blank (" abc" is refused) and stops only at a space, width or end, so a
// tab stays inside it.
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

TEST(ScanTest, WordUntilAndCharacterTakeWhatTheirDirectivesTake) {
    const struct {
        const char* text;
        std::size_t width;
        bool ok;
        // Unlike a token, a word skips leading white space and stops at a tab too.
        const char* word;  // %ws: skips white space, stops at any
    } word_cases[] = {
        {" \t(p \"A\"", 31, true, "(p"}, {"abcdef", 3, true, "abc"}, {"a\tb", 31, true, "a"},
        {" \n", 31, false, ""},          {"", 31, false, ""},
    };
    for (const auto& c : word_cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        std::string_view w;
        EXPECT_EQ(s.word(c.width, &w), c.ok) << "input: '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(w, c.word) << "input: '" << c.text << "'";
        }
    }

    const struct {
        const char* text;
        std::size_t width;
        bool ok;
        // An empty result is refused, so text starting with ')' fails.
        const char* taken;  // %w[^)]: skips nothing, stops at ')'
    } until_cases[] = {
        {"play on)", 31, true, "play on"}, {" x)", 31, true, " x"}, {"abcdef)", 4, true, "abcd"},
        {"abc", 31, true, "abc"},          {")", 31, false, ""},    {"", 31, false, ""},
    };
    for (const auto& c : until_cases) {
        const Text t(c.text);
        scan::Scanner s = t.scanner();
        std::string_view u;
        EXPECT_EQ(s.until(')', c.width, &u), c.ok) << "input: '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(u, c.taken) << "input: '" << c.text << "'";
        }
    }

    // character takes blanks as well; at the end it returns false and leaves c as it was.
    const Text t(" r");
    scan::Scanner s = t.scanner();
    char c = 'x';
    EXPECT_TRUE(s.character(&c));
    EXPECT_EQ(c, ' ');
    EXPECT_TRUE(s.character(&c));
    EXPECT_EQ(c, 'r');
    EXPECT_FALSE(s.character(&c));
    EXPECT_EQ(c, 'r');
}

TEST(ScanTest, WordsAreLiteralsEachAfterABlank) {
    const Text t("(ok  team_graphic\t(1 2)");
    scan::Scanner s = t.scanner();
    // Several blanks before a literal are skipped, but the blank after the last literal is left in
    // rest().
    EXPECT_TRUE(s.words({"(ok", "team_graphic"}));
    EXPECT_EQ(s.rest(), "\t(1 2)");
    EXPECT_FALSE(scan::Scanner(std::string_view("(ok team")).words({"(ok", "team_graphic"}));
    // Each later literal needs a blank before it, so "(okteam" is refused.
    EXPECT_FALSE(scan::Scanner(std::string_view("(okteam")).words({"(ok", "(team"}));
}

TEST(ScanTest, LiteralBlankAndFindStayInBounds) {
    const Text t(" ((b) 1");
    scan::Scanner s = t.scanner();
    s.blank();
    EXPECT_TRUE(s.literal("((b)"));
    // A literal that runs past the end is refused, and the scanner is left at the end.
    EXPECT_FALSE(s.literal(" 1 2"));  // runs into the end
    EXPECT_TRUE(s.atEnd());
    // find returns a pointer to the first match, or end when there is none, including on an empty
    // range.
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, '1'), t.buf + 6);
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, ')'), t.buf + 4);
    EXPECT_EQ(scan::find(t.buf, t.buf + t.size, 'z'), t.buf + t.size);
    EXPECT_EQ(scan::find(t.buf + t.size, t.buf + t.size, 'z'), t.buf + t.size);
}

}  // namespace
}  // namespace zelk
