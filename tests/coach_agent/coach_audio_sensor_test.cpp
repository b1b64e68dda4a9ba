/*
 * Tests CoachAudioSensor: how it reads own-team "hear" messages, keeps their text per game time,
 * reports bad input on stderr, hands text to SayMessageParser objects registered per uniform
 * number and header character, and reads trainer messages. The fixture opens the process-wide
 * debug log on a temporary file at level 2 with a fixture-owned time, so dispatch records can be
 * read back through pending(). TearDown resets that shared log so the next test starts clean.
 * Stderr is captured per call with OutputCapture, and FakeParser returns scripted consumed counts
 * while recording each call.
 */
#include "zelk/coach_agent/coach_audio_sensor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "zelk/util/debug_log.h"

namespace zelk {
namespace {

// Drops the "coach_audio_sensor:<line>" location so the rest can be compared
// exactly; the line number is the implementation's own.
std::string withoutLocation(const std::string& line) {
    // A line without the prefix is returned marked rather than as is, so a failing comparison
    // shows what went wrong.
    const std::string module = "coach_audio_sensor:";
    if (line.compare(0, module.size(), module) != 0) {
        return "missing location: " + line;
    }
    // Skips the digits after the prefix; for example "coach_audio_sensor:42  x" gives "  x".
    std::size_t p = module.size();
    const std::size_t digits = p;
    while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
        ++p;
    }
    // At least one digit is required; "coach_audio_sensor:x" is reported as missing its number.
    if (p == digits) {
        return "missing line number: " + line;
    }
    return line.substr(p);
}

// One recorded parse() call; msg is built from the char pointer at call time, so the text can be
// checked after the call returns.
struct Call {
    int sender;
    double dir;
    std::string msg;
    MatchTime time;
};

// Returns the given results one after another (then -1) and records calls.
class FakeParser : public SayMessageParser {
  public:
    FakeParser(char header, std::vector<int> results) : M_header(header), M_results(results) {}
    char header() const override { return M_header; }
    int parse(int sender, double dir, const char* msg, const MatchTime& current) override {
        calls.push_back(Call{sender, dir, msg, current});
        // The n-th call returns results[n-1], and later calls return -1; with results {2}, the
        // first call returns 2 and the second returns -1.
        return calls.size() <= M_results.size() ? M_results[calls.size() - 1] : -1;
    }
    std::vector<Call> calls;

  private:
    char M_header;
    std::vector<int> M_results;
};

// A sensor for team "Zelk"; the process-wide debug log is opened on a
// temporary file with level 2 so that dispatch records can be read back.
class CoachAudioSensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        M_log_path = test::tempPath();
        ASSERT_TRUE(debug_log.open(M_log_path));
        // The log keeps a pointer to M_log_time, so the member must outlive the open log; TearDown
        // clears the pointer before the fixture is destroyed.
        debug_log.setTime(&M_log_time);
        debug_log.setLevelFlags(2);
    }
    void TearDown() override {
        // Unread records are dropped and the level is reset to 0, so nothing from this test leaks
        // into the shared log of the next one.
        debug_log.discardPending();
        debug_log.close();
        debug_log.setTime(nullptr);
        debug_log.setLevelFlags(0);
        std::remove(M_log_path.c_str());
    }

    // Parses one message at now and returns what went to std::cerr.
    std::string hear(const std::string& message, MatchTime now = MatchTime(120, 0)) {
        // The capture is read before it goes out of scope, so only output from this one call is
        // returned.
        test::OutputCapture err(test::Captured::STDERR);
        sensor.parsePlayerMessage(message, now);
        return err.stderrText();
    }

    std::vector<std::string> storedTexts() const {
        std::vector<std::string> texts;
        for (const PlayerMessage& m : sensor.player_messages()) {
            texts.push_back(m.text);
        }
        return texts;
    }

    // Tests that need an empty registry or an empty store build their own sensor instead of using
    // this one.
    CoachAudioSensor sensor{"Zelk"};
    MatchTime M_log_time{120, 0};
    std::string M_log_path;
};

TEST_F(CoachAudioSensorTest, TeamNameIsKeptQuoted) {
    EXPECT_EQ(sensor.quoted_team_name(), "\"Zelk\"");
    // Before anything is heard, both message times are MatchTime(-1, 0).
    EXPECT_EQ(sensor.player_message_time(), MatchTime(-1, 0));
    EXPECT_EQ(sensor.trainer_message_time(), MatchTime(-1, 0));
}

// Only the outer quotes are removed ("a" "b" keeps its inner quotes), unquoted text runs to the
// closing bracket, extra spaces are allowed, and "player" is read like "p".
TEST_F(CoachAudioSensorTest, OwnTeamTextIsStoredWithoutItsDelimiters) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {R"((hear 120 (p "Zelk" 7) "hello"))", "hello"},
        {R"((hear 120 (p "Zelk" 7) hello))", "hello"},
        {R"((hear 120 (p "Zelk" 7) "a" "b"))", R"(a" "b)"},
        {"(hear 120 (p \"Zelk\" 7) \"x(y)\")", "x(y)"},
        {R"((hear 120 (p "Zelk" 7) a)b))", "a)b"},
        {R"((hear 120 (player "Zelk" 7) "hi"))", "hi"},
        {R"(  ( hear 120 ( p   "Zelk"   7 )   "spaced"))", "spaced"},
    };
    for (const auto& c : cases) {
        // A fresh sensor per case keeps exactly one message stored, because messages from one game
        // time accumulate.
        CoachAudioSensor fresh("Zelk");
        test::OutputCapture err(test::Captured::STDERR);
        fresh.parsePlayerMessage(c.message, MatchTime(120, 0));
        EXPECT_EQ(err.stderrText(), "") << "message: " << c.message;
        ASSERT_EQ(fresh.player_messages().size(), 1u) << "message: " << c.message;
        const PlayerMessage& m = fresh.player_messages().front();
        EXPECT_EQ(m.text, c.text) << "message: " << c.message;
        EXPECT_EQ(m.unum, 7) << "message: " << c.message;
        EXPECT_EQ(m.dir, 0.0);
        EXPECT_EQ(fresh.player_message_time(), MatchTime(120, 0));
    }
}

TEST_F(CoachAudioSensorTest, OpponentMessagesAreIgnoredSilently) {
    // A team name that only begins with "Zelk" counts as another team, and another team's message
    // without text is not reported either.
    EXPECT_EQ(hear(R"((hear 120 (p "Other" 3) "hello"))"), "");
    EXPECT_EQ(hear(R"((hear 120 (p "Other" 3)))"), "");
    EXPECT_EQ(hear(R"((hear 120 (p "Zelkish" 3) "x"))"), "");
    EXPECT_TRUE(sensor.player_messages().empty());
    EXPECT_EQ(sensor.player_message_time(), MatchTime(-1, 0));
    // Ignored messages write nothing to the debug log.
    EXPECT_EQ(debug_log.pending(), "");
}

TEST_F(CoachAudioSensorTest, EmptyTextIsNotStored) {
    // Both a quoted "" and no text at all leave the store and its time unchanged.
    EXPECT_EQ(hear(R"((hear 120 (p "Zelk" 7) ""))"), "");
    EXPECT_EQ(hear(R"((hear 120 (p "Zelk" 7) ))"), "");
    EXPECT_TRUE(sensor.player_messages().empty());
    EXPECT_EQ(sensor.player_message_time(), MatchTime(-1, 0));
}

TEST_F(CoachAudioSensorTest, MessagesAreKeptPerGameTime) {
    hear(R"((hear 120 (p "Zelk" 2) "one"))", MatchTime(120, 0));
    hear(R"((hear 120 (p "Zelk" 5) "two"))", MatchTime(120, 0));
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"one", "two"}));

    // A different cycle replaces the stored list instead of adding to it.
    hear(R"((hear 121 (p "Zelk" 2) "three"))", MatchTime(121, 0));
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"three"}));
    EXPECT_EQ(sensor.player_message_time(), MatchTime(121, 0));

    // A stopped clock gives a new game time within the same cycle.
    hear(R"((hear 121 (p "Zelk" 2) "four"))", MatchTime(121, 1));
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"four"}));
    EXPECT_EQ(sensor.player_message_time(), MatchTime(121, 1));
}

TEST_F(CoachAudioSensorTest, BadMessagesAreReportedAndChangeNothing) {
    // "kept" at (100, 0) is the baseline that every bad message below must leave in place.
    hear(R"((hear 100 (p "Zelk" 4) "kept"))", MatchTime(100, 0));
    const std::string unsupported =
        "[120, 3] ***ERROR*** CoachAudioSensor::parsePlayerMessage() heard unsupported message. [";
    // Reports begin with the current time [120, 3] passed to hear().
    const std::string parse_error = "[120, 3] ***ERROR*** CoachAudioSensor::parsePlayerMessage.";
    const struct {
        std::string message;
        std::string report;
    } cases[] = {
        {R"((hear 120 (c "Zelk" 7) "x"))", unsupported + R"((hear 120 (c "Zelk" 7) "x")])"
                                                         "\n"},
        {R"((hear 120 (p "Zelk") "x"))", unsupported + R"((hear 120 (p "Zelk") "x")])"
                                                       "\n"},
        {R"((hear 120 (p "Zelk" 7)))", unsupported + R"((hear 120 (p "Zelk" 7))])"
                                                     "\n"},
        {R"((hear 120 (p "Zelk" 7))", unsupported + R"((hear 120 (p "Zelk" 7)])"
                                                    "\n"},
        {"(hear 120", unsupported + "(hear 120]\n"},
        {"", unsupported + "]\n"},
        {R"((hear 120 (p "Zelk" 12) "x"))", parse_error + " Illegal player number = 12\n"},
        {R"((hear 120 (p "Zelk" 0) "x"))", parse_error + " Illegal player number = 0\n"},
        {R"((hear 120 (p "Other" -3) "x"))", parse_error + " Illegal player number = -3\n"},
        {R"((hear 120 (p "Zelk" 99999999999) "x"))",
         parse_error + " Illegal player number = 2147483647\n"},
        {R"((hear 120 (p "Zelk" 7) "abc)", parse_error + " Illegal quated message. [abc]\n"},
        {R"((hear 120 (p "Zelk" 7) abc)", parse_error + " Illegal quated message. [abc]\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hear(c.message, MatchTime(120, 3)), c.report) << "message: " << c.message;
        EXPECT_EQ(storedTexts(), (std::vector<std::string>{"kept"})) << "message: " << c.message;
        EXPECT_EQ(sensor.player_message_time(), MatchTime(100, 0)) << "message: " << c.message;
    }
}

TEST_F(CoachAudioSensorTest, WithoutParsersEveryMessageIsLoggedAsUnsupported) {
    // With no parser registered, the whole text is logged once, as the unconsumed rest and as the
    // full message.
    hear(R"((hear 120 (p "Zelk" 7) "hello world"))");
    EXPECT_EQ(debug_log.pending(),
              "120 2 T CoachAudioSensor: unsupported message [hello world] in [hello world]\n");
}

// Trace of "a1b22c9": parser a gets the whole text and returns 2, leaving "b22c9". Parser b gets
// that and returns 3, leaving "c9". Nothing is registered for 'c', so "c9" is logged as
// unsupported.
TEST_F(CoachAudioSensorTest, PartsAreHandedToTheirParsersInTurn) {
    auto a = std::make_shared<FakeParser>('a', std::vector<int>{2});
    auto b = std::make_shared<FakeParser>('b', std::vector<int>{3});
    ASSERT_TRUE(sensor.addParser(7, a));
    ASSERT_TRUE(sensor.addParser(7, b));

    hear(R"((hear 120 (p "Zelk" 7) "a1b22c9"))", MatchTime(120, 1));

    ASSERT_EQ(a->calls.size(), 1u);
    EXPECT_EQ(a->calls[0].msg, "a1b22c9");
    EXPECT_EQ(a->calls[0].sender, 7);
    EXPECT_EQ(a->calls[0].dir, 0.0);
    EXPECT_EQ(a->calls[0].time, MatchTime(120, 1));
    ASSERT_EQ(b->calls.size(), 1u);
    EXPECT_EQ(b->calls[0].msg, "b22c9");
    EXPECT_EQ(debug_log.pending(),
              "120 2 T CoachAudioSensor: unsupported message [c9] in [a1b22c9]\n");
}

// Each parser call gets "aaaa" and returns the same count. -1 or 0 stops after one call, 4 or 100
// use up the text, and 1 consumes one character per call, giving four calls. No case writes a log
// record.
TEST_F(CoachAudioSensorTest, DispatchEndsOnFailureNoProgressOrEndOfText) {
    const struct {
        const char* name;
        int result;
        std::size_t calls;
    } cases[] = {
        {"failure", -1, 1},          {"consumed nothing", 0, 1},
        {"consumed the rest", 4, 1}, {"consumed past the end", 100, 1},
        {"consumed one each", 1, 4},
    };
    for (const auto& c : cases) {
        CoachAudioSensor fresh("Zelk");
        // Ten scripted results cover the most calls any case makes.
        auto a = std::make_shared<FakeParser>('a', std::vector<int>(10, c.result));
        ASSERT_TRUE(fresh.addParser(3, a));
        // Records left by earlier cases are dropped so that only this case's dispatch is checked.
        debug_log.discardPending();
        fresh.parsePlayerMessage(R"((hear 120 (p "Zelk" 3) "aaaa"))", MatchTime(120, 0));
        EXPECT_EQ(a->calls.size(), c.calls) << "case: " << c.name;
        EXPECT_EQ(debug_log.pending(), "") << "case: " << c.name;
    }
}

TEST_F(CoachAudioSensorTest, ParsersBelongToOneSender) {
    auto a = std::make_shared<FakeParser>('a', std::vector<int>{1});
    ASSERT_TRUE(sensor.addParser(3, a));
    // Sender 7 has no parsers, so a parser registered for unum 3 is not called.
    hear(R"((hear 120 (p "Zelk" 7) "a"))");
    EXPECT_TRUE(a->calls.empty());
    EXPECT_EQ(debug_log.pending(), "120 2 T CoachAudioSensor: unsupported message [a] in [a]\n");
}

// Each refused call returns false and reports on stderr. Afterwards the registry still holds only
// the first parser for unum 11.
TEST_F(CoachAudioSensorTest, RegistryRefusalsAreReported) {
    auto a = std::make_shared<FakeParser>('a', std::vector<int>{});
    ASSERT_TRUE(sensor.addParser(11, a));
    const struct {
        const char* name;
        std::function<bool()> call;
        std::string report;
    } cases[] = {
        {"add unum 0", [&] { return sensor.addParser(0, a); },
         "  ***ERROR*** CoachAudioSensor::addParser() Illega uniform number = 0\n"},
        {"add unum 12", [&] { return sensor.addParser(12, a); },
         "  ***ERROR*** CoachAudioSensor::addParser() Illega uniform number = 12\n"},
        {"add null", [&] { return sensor.addParser(1, nullptr); },
         "  ***ERROR*** CoachAudioSensor::addParser() NULL parser object.\n"},
        {"add taken header",
         [&] {
             return sensor.addParser(11, std::make_shared<FakeParser>('a', std::vector<int>{}));
         },
         "  ***ERROR*** CoachAudioSensor::addParser() parser for [a] is already registered.\n"},
        {"remove unum 0", [&] { return sensor.removeSayMessageParser(0, 'a'); },
         "  ***ERROR*** CoachAudioSensor::removeSayMessageParser() Illega uniform number = 0\n"},
    };
    for (const auto& c : cases) {
        test::OutputCapture err(test::Captured::STDERR);
        EXPECT_FALSE(c.call()) << "case: " << c.name;
        EXPECT_EQ(withoutLocation(err.stderrText()), c.report) << "case: " << c.name;
    }
    // Slots are indexed by uniform number minus one, so unum 11 is slot 10.
    EXPECT_EQ(sensor.say_message_parsers()[10].size(), 1u);
    EXPECT_EQ(sensor.say_message_parsers()[10].at('a'), a);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(sensor.say_message_parsers()[i].empty()) << "unum " << i + 1;
    }
}

TEST_F(CoachAudioSensorTest, RemovingReleasesTheSensorsShare) {
    auto a = std::make_shared<FakeParser>('a', std::vector<int>{});
    ASSERT_TRUE(sensor.addParser(5, a));
    // A use count of 2 shows that the sensor holds its own shared_ptr next to the test's.
    EXPECT_EQ(a.use_count(), 2);

    {
        test::OutputCapture err(test::Captured::STDERR);
        EXPECT_FALSE(sensor.removeSayMessageParser(5, 'b'));
        // A header registered under a different number counts as not registered. These warnings
        // have no location prefix.
        EXPECT_FALSE(sensor.removeSayMessageParser(4, 'a'));
        EXPECT_EQ(err.stderrText(),
                  " ***WARNING*** CoachAudioSensor::removeSayMessageParser() header [b] is not "
                  "registered.\n"
                  " ***WARNING*** CoachAudioSensor::removeSayMessageParser() header [a] is not "
                  "registered.\n");
    }
    EXPECT_TRUE(sensor.removeSayMessageParser(5, 'a'));
    // After removal, the test's pointer is the only owner left.
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_TRUE(sensor.say_message_parsers()[4].empty());
}

TEST_F(CoachAudioSensorTest, TrainerMessageIsStoredWithoutDelimiters) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {R"((hear 50 referee "go team"))", "go team"},
        {"(hear 50 online_coach_left hello there)", "hello there"},
        {R"((hear 50 referee "a" "b"))", R"(a" "b)"},
        {R"((hear 50 referee ""))", ""},
    };
    // The same sensor is reused; each message replaces the previous text and time.
    for (const auto& c : cases) {
        test::OutputCapture err(test::Captured::STDERR);
        sensor.readTrainerMessage(c.message, MatchTime(50, 2));
        EXPECT_EQ(err.stderrText(), "") << "message: " << c.message;
        EXPECT_EQ(sensor.trainer_message(), c.text) << "message: " << c.message;
        EXPECT_EQ(sensor.trainer_message_time(), MatchTime(50, 2));
    }
}

TEST_F(CoachAudioSensorTest, UnclosedTrainerTextIsReportedAndKeptUncut) {
    test::OutputCapture err(test::Captured::STDERR);
    // An unclosed quote is reported, but the text after the quote is still stored and the time
    // updated. The report carries the parsePlayerMessage name.
    sensor.readTrainerMessage(R"((hear 50 referee "abc)", MatchTime(50, 0));
    EXPECT_EQ(err.stderrText(),
              "[50, 0] ***ERROR*** CoachAudioSensor::parsePlayerMessage. Illegal quated message. "
              "[abc]\n");
    EXPECT_EQ(sensor.trainer_message(), "abc");
    EXPECT_EQ(sensor.trainer_message_time(), MatchTime(50, 0));
}

TEST_F(CoachAudioSensorTest, UnreadableTrainerMessageIsReportedAndChangesNothing) {
    sensor.readTrainerMessage(R"((hear 40 referee "old"))", MatchTime(40, 0));
    // A non-numeric time, a missing end, a command other than hear, and empty input each leave the
    // earlier "old" text and its time (40, 0) in place.
    for (const char* message : {"(hear x)", "(hear 50", "(see 50 referee \"x\")", ""}) {
        test::OutputCapture err(test::Captured::STDERR);
        sensor.readTrainerMessage(message, MatchTime(50, 0));
        EXPECT_EQ(err.stderrText(),
                  std::string("[50, 0] ***ERRORR*** failed to parse trainer message. [") + message +
                      "]\n")
            << "message: " << message;
        EXPECT_EQ(sensor.trainer_message(), "old");
        EXPECT_EQ(sensor.trainer_message_time(), MatchTime(40, 0));
    }
}

}  // namespace
}  // namespace zelk
