/*
 * Exercises CmdLineParser with GoogleTest: how its argv constructor splits dashed name=value
 * words, how parse() consumes options registered in a ParamMap and leaves everything else in
 * args(), and what it reports on std::cerr. A fixture binds five options to its own fields, builds
 * a fresh parser for each parse() call, and captures std::cerr so each case can compare the exact
 * report text. Some cases parse twice, or with two maps, and rely on args() shrinking after each
 * call so that options taken by one map are never offered to the next.
 */
#include "zelk/param/cmd_line_parser.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/output_capture.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

using Strings = std::vector<std::string>;

// Builds a C-style argv with a leading program word, because the argv constructor treats the first
// word as the program and keeps only the rest in args(). The pointers refer into words, which
// outlives the parser.
std::list<std::string> splitArgs(const Strings& words) {
    std::vector<const char*> argv{"program"};
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    CmdLineParser parser(static_cast<int>(argv.size()), argv.data());
    return parser.args();
}

struct SplitCase {
    Strings argv;
    std::list<std::string> expected;
};

// Only a word that starts with a dash and has a non-empty value after its first '=' is split. For
// example, "--a=b=c" gives "--a" and "b=c", and "-=x" gives "-" and "x". A quoted name or an empty
// value keeps the word whole, and a lone "=" word is dropped.
TEST(CmdLineSplitting, OnlyDashedNameEqualsValueIsSplit) {
    const SplitCase cases[] = {
        {{"--port=6001"}, {"--port", "6001"}},
        {{"-p=6001"}, {"-p", "6001"}},
        {{"--a=b=c"}, {"--a", "b=c"}},
        {{"--name="}, {"--name="}},
        {{"name=value"}, {"name=value"}},
        {{"="}, {}},
        {{"--x", "=", "1"}, {"--x", "1"}},
        {{"--t='a=b'"}, {"--t", "'a=b'"}},
        {{"--'t=b'"}, {"--'t=b'"}},
        {{"-\"a=b\""}, {"-\"a=b\""}},
        {{"-=x"}, {"-", "x"}},
        {{"", "-"}, {"", "-"}},
    };
    for (const SplitCase& c : cases) {
        // Brackets every word so that empty words stay visible in a failure message.
        std::string input;
        for (const std::string& a : c.argv) {
            input += "<" + a + ">";
        }
        EXPECT_EQ(splitArgs(c.argv), c.expected) << "input: " << input;
    }
}

// Unlike the argv constructor, the list constructor takes no program word and splits nothing, so
// even a bare "=" survives.
TEST(CmdLineSplitting, ListConstructorKeepsArgumentsWhole) {
    CmdLineParser parser(std::list<std::string>{"--port=6001", "="});
    EXPECT_EQ(parser.args(), (std::list<std::string>{"--port=6001", "="}));
}

class CmdLineParseTest : public testing::Test {
  protected:
    CmdLineParseTest() {
        // use_eye and rate have no short name, and verbose is a switch, so it takes no value word.
        map.add()("port", "p", &port)("team_name", "t", &team_name)(
            "verbose", "v", BoolSwitch(&verbose))("use_eye", "", &use_eye)("rate", "", &rate);
    }

    // Parses args and returns what was written to std::cerr.
    std::string parse(const Strings& args) {
        const std::list<std::string> list(args.begin(), args.end());
        // A fresh parser for each call keeps args() from an earlier case out of the next one.
        parser.reset(new CmdLineParser(list));
        // The capture starts after the parser is built, so only the text written by parse() is
        // returned.
        test::OutputCapture capture(test::Captured::STDERR);
        result = parser->parse(map);
        return capture.stderrText();
    }

    std::list<std::string> left() const { return parser->args(); }
    Strings positional() const { return parser->positionalArgs(); }

    // Initial values that the cases compare against to tell whether an option was applied.
    int port = 6002;
    std::string team_name = "none";
    bool verbose = false;
    bool use_eye = true;
    double rate = 1.0;
    ParamMap map{"Coach options"};
    std::unique_ptr<CmdLineParser> parser;
    bool result = false;
};

TEST_F(CmdLineParseTest, ConsumesLongShortAndJoinedOptions) {
    // The count of 7 includes the program word. "-0.5" starts with a dash yet becomes rate's
    // value, because a value-taking option consumes the word after it.
    const char* argv[] = {"coach", "--port", "6001", "--team_name=abc", "-v", "--rate", "-0.5"};
    parser.reset(new CmdLineParser(7, argv));
    EXPECT_TRUE(parser->parse(map));
    EXPECT_TRUE(parser->args().empty());
    EXPECT_EQ(port, 6001);
    EXPECT_EQ(team_name, "abc");
    EXPECT_TRUE(verbose);
    EXPECT_EQ(rate, -0.5);
}

TEST_F(CmdLineParseTest, LaterOccurrenceWins) {
    EXPECT_EQ(parse({"-p", "1", "--port", "2", "-t", "x", "-t", "y"}), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(team_name, "y");
}

// An option with no word after it is reported under a double-dash form of the name it was given.
// It stays in args() and port keeps 6002. print() then writes each remaining word followed by a
// space.
TEST_F(CmdLineParseTest, MissingValueIsReportedAndOptionKept) {
    EXPECT_EQ(parse({"word", "-p"}),
              "***ERROR*** CmdLineParser. Value must be specified for [--p]\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(left(), (std::list<std::string>{"word", "-p"}));
    EXPECT_EQ(positional(), (Strings{"word"}));
    EXPECT_EQ(port, 6002);

    std::ostringstream os;
    parser->print(os);
    EXPECT_EQ(os.str(), "word -p ");
}

// "off" is not read as the switch's value, so verbose still turns on and "off" stays as a
// positional word.
TEST_F(CmdLineParseTest, SwitchNeverTakesTheNextArgument) {
    verbose = false;
    EXPECT_EQ(parse({"-v", "off"}), "");
    EXPECT_TRUE(verbose);
    EXPECT_EQ(left(), (std::list<std::string>{"off"}));
    EXPECT_EQ(positional(), (Strings{"off"}));
}

// Unknown options stay in args() with no report, but parse() returns false. "5", "-" and "" count
// as positional, while "-x" does not.
TEST_F(CmdLineParseTest, UnknownOptionStaysSilentlyAndItsValueIsPositional) {
    EXPECT_EQ(parse({"--unknown", "5", "-x", "-", ""}), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(left(), (std::list<std::string>{"--unknown", "5", "-x", "-", ""}));
    EXPECT_EQ(positional(), (Strings{"5", "-", ""}));
}

TEST_F(CmdLineParseTest, EmptyNameIsReported) {
    // A bare "--" is reported and kept in args(), yet parsing goes on, so the later "--port 7"
    // still applies.
    EXPECT_EQ(parse({"--", "--port", "7"}), "***ERROR*** CmdLineParser. Empty parameter name\n");
    EXPECT_EQ(left(), (std::list<std::string>{"--"}));
    EXPECT_EQ(port, 7);
}

// A refused or missing value of a known option is a mistake the caller can stop on; an
// unknown option or a lone "--" is not.
TEST_F(CmdLineParseTest, CountsTheMistakesInKnownOptions) {
    // Each missing or refused value of a known option counts once. The third case has two refused
    // values and a trailing "-p" with nothing after it, which gives 3.
    const struct {
        Strings args;
        int mistakes;
    } cases[] = {
        {{"--port", "6001", "-t", "x"}, 0},
        {{"--port", "abc"}, 1},
        {{"--port", "abc", "--rate", "x", "-p"}, 3},
        {{"--unknown", "5", "--"}, 0},
    };
    for (const auto& c : cases) {
        parse(c.args);
        EXPECT_EQ(parser->mistakes(), c.mistakes) << ::testing::PrintToString(c.args);
    }
}

// Folders are stripped from the first word. With a count of 0 and a null argv, the name is empty.
TEST(CmdLineProgramName, IsTheFirstArgumentWithoutItsFolders) {
    const char* with_path[] = {"/usr/local/bin/sample_coach", "--help"};
    EXPECT_EQ(CmdLineParser(2, with_path).programName(), "sample_coach");
    const char* plain[] = {"my_coach"};
    EXPECT_EQ(CmdLineParser(1, plain).programName(), "my_coach");
    EXPECT_EQ(CmdLineParser(0, nullptr).programName(), "");
}

// A refused value is not consumed. "-v" fails as an int, so it is then read as the verbose switch.
// The refused "abc" stays as a positional word, and both "--port" words remain.
TEST_F(CmdLineParseTest, RejectedValueIsExaminedAsTheNextArgument) {
    EXPECT_EQ(parse({"--port", "-v", "--port", "abc"}),
              "bad lexical cast: source type value could not be interpreted as target  [-v]\n"
              "***ERROR*** CmdLineParser. Invalid option. name=[port] value=[-v]\n"
              "bad lexical cast: source type value could not be interpreted as target  [abc]\n"
              "***ERROR*** CmdLineParser. Invalid option. name=[port] value=[abc]\n");
    EXPECT_TRUE(verbose);
    EXPECT_EQ(port, 6002);
    EXPECT_EQ(left(), (std::list<std::string>{"--port", "--port", "abc"}));
    EXPECT_EQ(positional(), (Strings{"abc"}));
}

// The empty word is refused for a bool option with only the parser's report, and use_eye keeps
// true.
TEST_F(CmdLineParseTest, EmptyBoolValueIsRefusedByTheParser) {
    EXPECT_EQ(parse({"--use_eye", ""}),
              "***ERROR*** CmdLineParser. Invalid option. name=[use_eye] value=[]\n");
    EXPECT_TRUE(use_eye);
    EXPECT_EQ(left(), (std::list<std::string>{"--use_eye", ""}));
}

// The first parse takes only --help and returns false because other words are left. The second map
// then sees just "--port 9 --bogus".
TEST_F(CmdLineParseTest, OptionsConsumedByOneMapAreGoneForTheNext) {
    bool help = false;
    ParamMap system("System options");
    system.add()("help", "", BoolSwitch(&help));

    const char* argv[] = {"coach", "--help", "--port", "9", "--bogus"};
    CmdLineParser p(5, argv);
    EXPECT_FALSE(p.parse(system));
    EXPECT_TRUE(help);
    EXPECT_EQ(p.args(), (std::list<std::string>{"--port", "9", "--bogus"}));
    EXPECT_EQ(p.positionalArgs(), (Strings{"9"}));

    help = false;
    EXPECT_FALSE(p.parse(map));
    EXPECT_FALSE(help);
    EXPECT_EQ(port, 9);
    EXPECT_EQ(p.args(), (std::list<std::string>{"--bogus"}));
    EXPECT_TRUE(p.positionalArgs().empty());
}

// With "coach" given as the namespace, "coach::port" is read as the long name port, while a plain
// "--rate" still works.
TEST_F(CmdLineParseTest, NamespacePrefixMarksLongNames) {
    parser.reset(
        new CmdLineParser(std::list<std::string>{"coach::port", "5", "--rate", "2"}, "coach"));
    EXPECT_TRUE(parser->parse(map));
    EXPECT_EQ(port, 5);
    EXPECT_EQ(rate, 2.0);
}

}  // namespace
}  // namespace zelk
