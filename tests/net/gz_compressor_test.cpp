/*
 * Checks the zlib compressor and decompressor used on the wire: each compress call yields a whole
 * stream on its own that ends in a sync flush, levels above 9 act as 9, the decompressor's output
 * buffer grows by halves and is kept, and after corrupt, cut or empty input the next message still
 * decodes.
 */
#include "zelk/net/gz_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace zelk {
namespace {

// The message with its NUL, 7 bytes, as the client sends it.
const std::string kDone("(done)\0", 7);

// Returns only the output; the status code is dropped.
std::string compressed(GZCompressor& c, const std::string& bytes) {
    std::string out;
    c.compress(bytes.data(), static_cast<int>(bytes.size()), out);
    return out;
}

// A new decompressor per call, so what decodes here needs no state from earlier messages.
std::string inflatedAlone(const std::string& bytes) {
    GZDecompressor fresh;
    std::string out;
    fresh.decompress(bytes.data(), static_cast<int>(bytes.size()), out);
    return out;
}

unsigned byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

TEST(GZCompressorTest, DoneWithItsNulRoundTrips) {
    GZCompressor deflater(9);
    std::string out;
    // Z_BUF_ERROR is what a whole message returns here; the output ends with 00 00 FF FF, the
    // empty stored block a zlib sync flush writes.
    EXPECT_EQ(deflater.compress(kDone.data(), 7, out), Z_BUF_ERROR);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out.substr(out.size() - 4), std::string("\0\0\xff\xff", 4)) << "ends in a sync flush";

    GZDecompressor inflater;
    std::string back;
    EXPECT_EQ(inflater.decompress(out.data(), static_cast<int>(out.size()), back), Z_BUF_ERROR);
    EXPECT_EQ(back, kDone);
}

TEST(GZCompressorTest, EveryMessageIsAFreshZlibStream) {
    GZCompressor deflater(6);
    const std::string first = compressed(deflater, kDone);
    const std::string second = compressed(deflater, kDone);
    const std::string third = compressed(deflater, std::string("(ear on)\0", 9));

    for (const std::string* s : {&first, &second, &third}) {
        ASSERT_GE(s->size(), 2u);
        EXPECT_EQ(byteAt(*s, 0), 0x78u);
        // In a zlib header the first two bytes read as a 16-bit number are a multiple of 31; equal
        // output for equal input shows no history carried over.
        EXPECT_EQ((byteAt(*s, 0) * 256 + byteAt(*s, 1)) % 31, 0u) << "zlib header check bits";
    }
    EXPECT_EQ(second, first) << "no history carried over";
    EXPECT_EQ(inflatedAlone(second), kDone);
    EXPECT_EQ(inflatedAlone(third), std::string("(ear on)\0", 9));
}

TEST(GZCompressorTest, LevelAboveNineActsAsNine) {
    GZCompressor twelve(12);
    GZCompressor nine(9);
    const std::string text(300, 'x');
    const std::string a = compressed(twelve, text);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, compressed(nine, text));
    // 0xDA after 0x78 is the header for maximum compression, 0x01 the one for the fastest level.
    EXPECT_EQ(byteAt(a, 1), 0xDAu) << "header says maximum compression";
}

TEST(GZCompressorTest, SetLevelChangesTheFollowingMessages) {
    GZCompressor deflater(1);
    EXPECT_EQ(byteAt(compressed(deflater, kDone), 1), 0x01u);
    EXPECT_EQ(deflater.setLevel(12), Z_OK);
    EXPECT_EQ(byteAt(compressed(deflater, kDone), 1), 0xDAu);
}

// The expected capacity repeats the growth rule: start at twice the compressed size and add half
// while it is at most the 4001-byte text; a 40-byte input would go 80, 120, 180 and so on.
TEST(GZDecompressorTest, OutputBufferGrowsByHalvesAndIsKept) {
    GZCompressor deflater(9);
    const std::string big = std::string(4000, 'a') + '\0';
    const std::string packed = compressed(deflater, big);

    GZDecompressor inflater;
    std::string back;
    inflater.decompress(packed.data(), static_cast<int>(packed.size()), back);
    EXPECT_EQ(back, big);

    std::size_t expected = packed.size() * 2;
    while (expected <= big.size()) {
        expected += expected / 2;
    }
    EXPECT_EQ(inflater.capacity(), expected);

    // A smaller message reuses the buffer as it is.
    const std::string small = compressed(deflater, kDone);
    inflater.decompress(small.data(), static_cast<int>(small.size()), back);
    EXPECT_EQ(back, kDone);
    // A smaller message leaves the buffer's capacity as it was.
    EXPECT_EQ(inflater.capacity(), expected);
}

TEST(GZDecompressorTest, CorruptDatagramReportsAndTheNextOneStillWorks) {
    GZDecompressor inflater;
    std::string out = "old";
    const std::string junk = "(see_global 12 ((b) 0 0 0 0))";
    // Plain text is not a zlib stream: the call returns Z_DATA_ERROR and empties the output.
    EXPECT_EQ(inflater.decompress(junk.data(), static_cast<int>(junk.size()), out), Z_DATA_ERROR);
    EXPECT_EQ(out, "");

    GZCompressor deflater(3);
    const std::string good = compressed(deflater, kDone);
    // Cut short: what was produced so far is kept, the stream is reset after.
    inflater.decompress(good.data(), 3, out);
    EXPECT_LT(out.size(), kDone.size());
    inflater.decompress(good.data(), static_cast<int>(good.size()), out);
    EXPECT_EQ(out, kDone);
}

TEST(GZDecompressorTest, EmptyDatagramGivesEmptyTextAndLeavesTheStreamUsable) {
    GZDecompressor inflater;
    std::string out = "old";
    // No input empties the output, and the next message still decodes.
    inflater.decompress("", 0, out);
    EXPECT_EQ(out, "");

    GZCompressor deflater(5);
    const std::string good = compressed(deflater, std::string(100, 'z'));
    inflater.decompress(good.data(), static_cast<int>(good.size()), out);
    EXPECT_EQ(out, std::string(100, 'z'));
}

}  // namespace
}  // namespace zelk
