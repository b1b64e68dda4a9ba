/*
 * Tests DebugLog records: each is one line "cycle level kind ..." with four-decimal numbers and a
 * colour name or #rrggbb, gathered in a pending buffer. That buffer reaches the file on flush or
 * close, or when a text record takes it past 24576 characters; raw text goes straight to the file.
 * A record is dropped unless a file is open, a time is bound and its level shares a bit with the
 * level flags. The fixture opens a temporary file, binds cycle 12 and enables level 1.
 */
#include "zelk/util/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files.h"

namespace zelk {
namespace {

// A log opened on a fresh temporary file, bound to cycle 12, level 1 enabled.
class DebugLogTest : public ::testing::Test {
  protected:
    // All three steps are needed before any record is kept; the test of required conditions drops
    // each in turn.
    void SetUp() override {
        M_path = test::tempPath();
        ASSERT_TRUE(log.open(M_path));
        log.setTime(&time);
        log.setLevelFlags(1);
    }
    void TearDown() override {
        log.close();
        std::remove(M_path.c_str());
    }

    std::string fileText() const { return test::readFile(M_path); }

    // The log keeps a pointer to this object, so assigning to it later changes the cycle of later
    // records.
    MatchTime time{12, 0};
    DebugLog log;
    std::string M_path;
};

TEST_F(DebugLogTest, RedCircleIsOneExactLine) {
    log.drawCircle(1, 1.0, -2.5, 3.25, 255, 0, 0);
    log.flush();
    // 255,0,0 is written as #ff0000 and the radius 3.25 as 3.2500; after flush the pending buffer
    // is empty.
    EXPECT_EQ(fileText(), "12 1 c 1.0000 -2.5000 3.2500 #ff0000\n");
    EXPECT_EQ(log.pending(), "");
}

// name labels a failing case, write makes the call, line is the exact pending text expected.
struct RecordCase {
    const char* name;
    std::function<void(DebugLog&)> write;
    std::string line;
};

TEST_F(DebugLogTest, EveryRecordKindHasItsLine) {
    const std::vector<RecordCase> cases = {
        {"text", [](DebugLog& l) { l.writeText(1, "x=%d %s", 5, "ab"); }, "12 1 T x=5 ab\n"},
        {"message named", [](DebugLog& l) { l.drawMessage(1, 1.5, 2, "hi", "red"); },
         "12 1 m 1.5000 2.0000 (c red) hi\n"},
        {"message no colour", [](DebugLog& l) { l.drawMessage(1, 1.5, 2, "hi"); },
         "12 1 m 1.5000 2.0000 hi\n"},
        {"message rgb", [](DebugLog& l) { l.drawMessage(1, 0, 0, "hi", 1, 2, 171); },
         "12 1 m 0.0000 0.0000 (c #0102ab) hi\n"},
        {"point named", [](DebugLog& l) { l.drawPoint(1, -1, 2, "blue"); },
         "12 1 p -1.0000 2.0000 blue\n"},
        {"point no colour", [](DebugLog& l) { l.drawPoint(1, -1, 2); }, "12 1 p -1.0000 2.0000 \n"},
        {"point rgb clamped", [](DebugLog& l) { l.drawPoint(1, 0, 0, 300, -5, 16); },
         "12 1 p 0.0000 0.0000 #ff0010\n"},
        {"line", [](DebugLog& l) { l.drawLine(1, 1, 2, 3, 4, "white"); },
         "12 1 l 1.0000 2.0000 3.0000 4.0000 white\n"},
        {"line rgb", [](DebugLog& l) { l.drawLine(1, 1, 2, 3, 4, 0, 255, 0); },
         "12 1 l 1.0000 2.0000 3.0000 4.0000 #00ff00\n"},
        {"triangle", [](DebugLog& l) { l.drawTriangle(1, 1, 2, 3, 4, 5, 6, "red"); },
         "12 1 t 1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 red\n"},
        {"triangle rgb", [](DebugLog& l) { l.drawTriangle(1, 1, 2, 3, 4, 5, 6, 0, 0, 0); },
         "12 1 t 1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 #000000\n"},
        {"rect", [](DebugLog& l) { l.drawRect(1, -1, -2, 3, 4, "gray"); },
         "12 1 r -1.0000 -2.0000 3.0000 4.0000 gray\n"},
        {"rect rgb", [](DebugLog& l) { l.drawRect(1, -1, -2, 3, 4, 16, 32, 48); },
         "12 1 r -1.0000 -2.0000 3.0000 4.0000 #102030\n"},
        {"circle named", [](DebugLog& l) { l.drawCircle(1, 0.5, -0.25, 1, "red"); },
         "12 1 c 0.5000 -0.2500 1.0000 red\n"},
    };
    for (const RecordCase& c : cases) {
        // Discarding first leaves only the current case's line in pending.
        log.discardPending();
        c.write(log);
        EXPECT_EQ(log.pending(), c.line) << "record: " << c.name;
    }
}

TEST_F(DebugLogTest, HugeCoordinatesAreWrittenWhole) {
    log.drawPoint(1, 1e300, -1e300, "red");
    const std::string& line = log.pending();
    // 1e300 in %.4f has 301 digits plus ".0000", and two such coordinates exceed 600 characters,
    // so the line is not cut to a fixed size.
    ASSERT_GT(line.size(), 600u);
    EXPECT_EQ(line.substr(0, 8), "12 1 p 1");
    EXPECT_EQ(line.substr(line.size() - 5), " red\n");
}

TEST_F(DebugLogTest, RecordsNeedFileTimeAndSharedLevelBit) {
    DebugLog closed;
    closed.setTime(&time);
    closed.setLevelFlags(~0);
    closed.writeText(1, "x");
    closed.drawPoint(1, 0, 0, "red");
    EXPECT_EQ(closed.pending(), "");

    log.setTime(nullptr);
    log.writeText(1, "x");
    log.drawCircle(1, 0, 0, 1, "red");
    EXPECT_EQ(log.pending(), "");

    log.setTime(&time);
    // 6 is binary 110: levels 2 and 4 share a bit with it, 1 and 8 do not.
    log.setLevelFlags(6);
    for (int level : {1, 2, 4, 8}) {
        log.writeText(level, "level %d", level);
    }
    EXPECT_EQ(log.pending(), "12 2 T level 2\n12 4 T level 4\n");
}

TEST_F(DebugLogTest, RecordsFollowTheBoundTime) {
    log.writeText(1, "a");
    // Only the cycle (13) appears in the line; the second MatchTime number is not written.
    time = MatchTime(13, 4);
    log.writeText(1, "b");
    EXPECT_EQ(log.pending(), "12 1 T a\n13 1 T b\n");
}

TEST_F(DebugLogTest, LongTextIsCutAt2047Characters) {
    const std::string text(3000, 'a');
    log.writeText(1, "%s", text.c_str());
    // The cut applies to the formatted text alone; the "12 1 T " prefix and the newline come on
    // top.
    EXPECT_EQ(log.pending(), "12 1 T " + std::string(2047, 'a') + "\n");
}

TEST_F(DebugLogTest, TextRecordFlushesOnlyPast24576Characters) {
    // Each line is exactly 1024 characters: "12 1 T " + 1016 + "\n".
    const std::string text(1016, 'x');
    // 24 lines of 1024 characters make exactly 24576, which is not past the limit, so nothing is
    // written yet.
    for (int i = 0; i < 24; ++i) {
        log.writeText(1, "%s", text.c_str());
    }
    EXPECT_EQ(log.pending().size(), 24576u);
    EXPECT_EQ(fileText(), "");

    // The 25th line takes pending past the limit and the whole buffer, that line included, goes to
    // the file.
    log.writeText(1, "%s", text.c_str());
    EXPECT_EQ(log.pending(), "");
    EXPECT_EQ(fileText().size(), 25u * 1024u);
}

TEST_F(DebugLogTest, DrawingRecordsNeverFlush) {
    // Drawing records pass 30000 characters without a flush; only an explicit flush writes them.
    while (log.pending().size() <= 30000) {
        log.drawLine(1, 1, 2, 3, 4, "red");
    }
    EXPECT_EQ(fileText(), "");
    const std::string pending = log.pending();
    log.flush();
    EXPECT_EQ(fileText(), pending);
}

TEST_F(DebugLogTest, RawTextBypassesPendingAndCloseFlushes) {
    log.writeText(1, "pending");
    // Raw text goes to the file at once, so it lands ahead of the earlier pending line.
    log.writeRaw("raw\n");
    log.flush();
    log.writeText(1, "late");
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(fileText(), "raw\n12 1 T pending\n12 1 T late\n");
    EXPECT_FALSE(log.isOpen());
    // A second close still returns 0; writes after close are dropped.
    EXPECT_EQ(log.close(), 0);

    log.writeRaw("after close\n");
    log.writeText(1, "after close");
    EXPECT_EQ(log.pending(), "");
}

TEST_F(DebugLogTest, DiscardedPendingNeverReachesTheFile) {
    log.writeText(1, "dropped");
    log.discardPending();
    log.writeText(1, "kept");
    log.close();
    EXPECT_EQ(fileText(), "12 1 T kept\n");
}

TEST_F(DebugLogTest, OpenReplacesEarlierContent) {
    log.writeText(1, "first");
    log.close();
    // Reopening the same path truncates it, so only the second record survives.
    ASSERT_TRUE(log.open(M_path));
    log.writeText(1, "second");
    log.close();
    EXPECT_EQ(fileText(), "12 1 T second\n");
}

TEST_F(DebugLogTest, OpenOnAnUnwritablePathFails) {
    EXPECT_FALSE(log.open("/nonexistent-dir/zelk/log.txt"));
    EXPECT_FALSE(log.isOpen());
    log.writeText(1, "x");
    EXPECT_EQ(log.pending(), "");
}

// The process-wide debug_log keeps every record away until something opens it, binds a time and
// sets flags.
TEST(ProcessDebugLog, StartsClosedUnboundAndSilent) {
    EXPECT_FALSE(debug_log.isOpen());
    EXPECT_EQ(debug_log.time(), nullptr);
    EXPECT_EQ(debug_log.level_flags(), 0);
    debug_log.writeText(2, "nothing");
    EXPECT_EQ(debug_log.pending(), "");
}

}  // namespace
}  // namespace zelk
