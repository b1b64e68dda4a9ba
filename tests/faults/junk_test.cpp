// The practice server's junk generator: reproducible from its seed, and every kind is junk of
// the promised sort, never a message the coach must obey.
#include "junk.h"

#include <gtest/gtest.h>

#include <string>

#include "transport.h"

namespace {

using practice::JunkKind;
using practice::JunkMaker;

// Five remembered messages give the maker material to draw on; three of them are the kinds
// obeyed() checks for.
JunkMaker withMaterial(std::uint64_t seed) {
    JunkMaker maker(seed);
    maker.remember("(see_global 12 ((g r) 52.5 0) ((b) 1.5 -2.25 0 0))");
    maker.remember("(hear 12 referee play_on)");
    maker.remember("(init l ok)");
    maker.remember("(ok compression 6)");
    maker.remember("(hear 3000 referee time_over)");
    return maker;
}

// True for an init, an "ok compression" reply or any mention of time_over, which are the messages
// junk must never pass for.
bool obeyed(const std::string& text) {
    return text.rfind("(init", 0) == 0 || text.rfind("(ok compression", 0) == 0 ||
           text.find("time_over") != std::string::npos;
}

// Fifty draws from two makers with the same seed must match; seed 10 must differ from seed 9 at
// least once.
TEST(JunkMaker, SameSeedSameFloodOtherSeedOtherFlood) {
    JunkMaker a = withMaterial(9);
    JunkMaker b = withMaterial(9);
    JunkMaker c = withMaterial(10);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        const std::string x = a.next(nullptr);
        EXPECT_EQ(x, b.next(nullptr));
        differs = differs || x != c.next(nullptr);
    }
    EXPECT_TRUE(differs);
}

TEST(JunkMaker, EachKindIsJunkOfItsSort) {
    JunkMaker maker = withMaterial(3);
    for (int i = 0; i < 200; ++i) {
        const std::string huge = maker.make(JunkKind::HUGE_DATAGRAM);
        // A huge datagram is at least 8192 bytes and holds no NUL, so its size, not a NUL, is what
        // makes it junk.
        EXPECT_GE(huge.size(), 8192u);
        EXPECT_EQ(std::string::npos, huge.find('\0'));
        EXPECT_NE(std::string::npos, maker.make(JunkKind::NULS).find('\0'));
        const std::string truncated = maker.make(JunkKind::TRUNCATED);
        EXPECT_FALSE(truncated.empty());
        // 60 is longer than every remembered material line, so a truncated message is a real cut.
        EXPECT_LT(truncated.size(), 60u);  // shorter than the longest material
        for (const JunkKind kind :
             {JunkKind::RANDOM_BYTES, JunkKind::TRUNCATED, JunkKind::GARBLED, JunkKind::NULS,
              JunkKind::UNKNOWN_KEYWORD, JunkKind::BROKEN_BODY}) {
            EXPECT_FALSE(obeyed(maker.make(kind))) << static_cast<int>(kind);
        }
    }
}

TEST(JunkMaker, CompressedLinkGetsBrokenAndValidZlib) {
    JunkMaker maker = withMaterial(4);
    practice::ZlibCodec codec(6);
    int inflated = 0;
    int broken = 0;
    for (int i = 0; i < 200; ++i) {
        JunkKind kind = JunkKind::RANDOM_BYTES;
        // With a codec, next reports the kind it made. Output that is not BROKEN_ZLIB and inflates
        // to non-empty text must not be obeyed, and over 20 of the 200 draws must be of each sort.
        const std::string bytes = maker.next(&codec, &kind);
        std::string text;
        if (kind != JunkKind::BROKEN_ZLIB && codec.decompress(bytes, &text) && !text.empty()) {
            EXPECT_FALSE(obeyed(text)) << text;
            ++inflated;
        }
        broken += kind == JunkKind::BROKEN_ZLIB ? 1 : 0;
    }
    EXPECT_GT(inflated, 20);
    EXPECT_GT(broken, 20);
}

}  // namespace
