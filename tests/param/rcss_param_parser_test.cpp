/*
 * Tests RCSSParamParser in two stages: constructing it tokenizes a message into a type name and
 * (name, value) pairs and reports problems on std::cerr, and parse(map) then applies the pairs to
 * the variables registered in a ParamMap. The token tests compare the pairs and the captured
 * stderr text with hand-made tables and with an independent regex reading of recorded server
 * messages. The apply tests use a fixture whose four variables start at known values, so any
 * variable left unchanged shows which pair was refused. In every failing table case the parser
 * keeps no pairs, and parse then returns false without touching the map.
 */
#include "zelk/param/rcss_param_parser.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

using Pairs = std::vector<RCSSParamParser::Pair>;

// Tokenizes msg; returns the pairs and stores std::cerr's text in *err.
Pairs tokenize(const std::string& msg, std::string* err) {
    // The capture has to exist before the parser is built, because the constructor is what writes
    // the reports, and it is read while still alive.
    test::OutputCapture capture(test::Captured::STDERR);
    RCSSParamParser parser(msg);
    *err = capture.stderrText();
    return parser.pairs();
}

TEST(RCSSParamParserTokens, RealServerParamMessageIsFullyTokenized) {
    const std::string msg = test::readFile(test::dataPath("server_param_v19.txt"));
    // Guards against a missing or unreadable data file, which would otherwise turn every
    // comparison below into an empty one.
    ASSERT_FALSE(msg.empty());

    // Independent reading: every "(name value)" where the value is a quoted
    // text or runs to the next ')'.
    static const std::regex kPair("\\(([a-z_0-9]+) (\"[^\"]*\"|[^()\"]*)\\)");
    Pairs expected;
    for (std::sregex_iterator it(msg.begin(), msg.end(), kPair), end; it != end; ++it) {
        std::string value = (*it)[2];
        // A quoted value loses its two quotes, so "\"abc\"" becomes abc and "\"\"" becomes the
        // empty string.
        if (value.size() >= 2 && value.front() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        expected.emplace_back((*it)[1], value);
    }
    // Pins the count, so that a data file or regex matching fewer pairs cannot let the comparison
    // below pass on a short list.
    ASSERT_EQ(expected.size(), 202u);

    std::string err;
    RCSSParamParser parser(msg);
    EXPECT_EQ(parser.type_name(), "server_param");
    EXPECT_EQ(parser.pairs(), expected);

    // Returns the value of the first pair with that name, or "<absent>", so a missing name is told
    // apart from a present empty value such as coach_msg_file's.
    auto valueOf = [&parser](const std::string& name) {
        for (const auto& p : parser.pairs()) {
            if (p.first == name) return p.second;
        }
        return std::string("<absent>");
    };
    EXPECT_EQ(valueOf("audio_cut_dist"), "50");
    EXPECT_EQ(valueOf("coach_msg_file"), "");
    EXPECT_EQ(valueOf("wind_random"), "0");
}

TEST(RCSSParamParserTokens, RealPlayerParamMessageAppliesToAMap) {
    const std::string msg = test::readFile(test::dataPath("player_param_v19.txt"));
    int player_types = 0;
    int subs_max = 0;
    double effort = 0.0;
    ParamMap map;
    map.add()("player_types", "", &player_types)("subs_max", "", &subs_max)(
        "effort_max_delta_factor", "", &effort);

    RCSSParamParser parser(msg);
    // 29 pairs are tokenized but the map knows only three of them, which is where the 26 reports
    // counted below come from.
    EXPECT_EQ(parser.pairs().size(), 29u);
    // Captures only around parse, so only the reports written while applying are counted.
    test::OutputCapture capture(test::Captured::STDERR);
    // Unknown names do not make parse fail; it still returns true with 26 of 29 pairs refused.
    EXPECT_TRUE(parser.parse(map));
    const std::string err = capture.stderrText();
    EXPECT_EQ(player_types, 18);
    EXPECT_EQ(subs_max, 3);
    // An exact double comparison, so the text must convert to the same double as the literal
    // -0.004.
    EXPECT_EQ(effort, -0.004);
    // One report per pair the map does not know.
    std::istringstream lines(err);
    int reports = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 returning 0 is a prefix test: each stderr line must begin with the
        // report text.
        EXPECT_EQ(line.rfind("***ERROR*** RCSSParamParser. unknown parameter name or invalid "
                             "value. name=[",
                             0),
                  0u)
            << line;
        ++reports;
    }
    EXPECT_EQ(reports, 26);
}

struct TokenCase {
    const char* msg;
    Pairs pairs;
    // The expected stderr is this text followed by the whole input message and a newline; an empty
    // report means nothing may be written.
    const char* report;  // without the trailing message echo
};

TEST(RCSSParamParserTokens, TokenizingTable) {
    // Quoted values may hold parentheses; leading blanks, tabs and newlines are skipped; an
    // unquoted value keeps its spaces (" 1 "), and a quoted part inside it wins (x"q"y gives q).
    // Single or double quotes with backslash escapes are accepted. A tab does not end a name, so
    // "a\t1)(b" becomes one name. The 32-character type name (26 letters plus 6 digits) is
    // refused. Every error case ends with no pairs at all, even when earlier pairs were well
    // formed.
    const TokenCase cases[] = {
        {"(server_param (goal_width 14.02)(team_l_start \"a (b) c\"))",
         {{"goal_width", "14.02"}, {"team_l_start", "a (b) c"}},
         ""},
        {"  (  server_param\t\n(a 1)", {{"a", "1"}}, ""},
        {"(server_param)", {}, ""},
        {"(p (a  1 )(b x\"q\"y)(c ''))", {{"a", " 1 "}, {"b", "q"}, {"c", ""}}, ""},
        {"(p (a 'it\\'s')(b \"x\\\")(c 'z\\\\\\'')(d ')(e \"'\")",
         {{"a", "it's"}, {"b", "x\\"}, {"c", "z'"}, {"d", "'"}, {"e", "'"}},
         ""},
        {"(p (a\t1)(b 2))", {{"a\t1)(b", "2"}}, ""},
        {"", {}, "***ERROR*** RCSSParamParser. Failed to parse parameter type name. "},
        {"server_param (a 1)",
         {},
         "***ERROR*** RCSSParamParser. Failed to parse parameter type name. "},
        {"(  ", {}, "***ERROR*** RCSSParamParser. Failed to parse parameter type name. "},
        {"(abcdefghijklmnopqrstuvwxyz012345 (a 1))",
         {},
         "***ERROR*** RCSSParamParser. Failed to parse parameter type name. "},
        {"(p (a 1)(b))", {}, "***ERROR*** RCSSParamParser. Failed to parse parameter name. "},
        {"(p (a 1)(b", {}, "***ERROR*** RCSSParamParser. Failed to parse parameter name. "},
        {"(p (a 1)(b 2",
         {},
         "***ERROR*** RCSSParamParser. Failed to parse parameter value for [b] in "},
        {"(p (a 1)(s \"open))",
         {},
         "***ERROR*** RCSSParamParser. Failed to parse string parameter value for [s] in "},
    };
    for (const TokenCase& c : cases) {
        std::string err;
        EXPECT_EQ(tokenize(c.msg, &err), c.pairs) << "input: " << c.msg;
        // A non-empty report gets the message and a newline appended; for the "" input the
        // expected stderr is just the report text followed by "\n".
        const std::string report = *c.report ? std::string(c.report) + c.msg + "\n" : "";
        EXPECT_EQ(err, report) << "input: " << c.msg;
    }
}

// Together with the refused 32-character name in the table, this places the type-name limit at 31
// characters.
TEST(RCSSParamParserTokens, TypeNameOf31CharactersIsAccepted) {
    const std::string name(31, 'n');
    std::string err;
    EXPECT_EQ(tokenize("(" + name + " (a 1))", &err), (Pairs{{"a", "1"}}));
    EXPECT_EQ(err, "");
}

// Registers four variables of different types in the map; their starting values are the ones the
// apply tests expect to survive refused pairs.
class RCSSParamParserApply : public testing::Test {
  protected:
    RCSSParamParserApply() {
        map.add()("goal_width", "", &goal_width)("half_time", "", &half_time)(
            "synch_mode", "", &synch_mode)("team_l_start", "", &team_l_start);
    }

    // Returns what the parser wrote on stderr while tokenizing and applying, and leaves parse's
    // return value in result.
    std::string parse(const std::string& msg) {
        test::OutputCapture capture(test::Captured::STDERR);
        RCSSParamParser parser(msg);
        result = parser.parse(map);
        return capture.stderrText();
    }

    double goal_width = 14.02;
    int half_time = 300;
    bool synch_mode = false;
    std::string team_l_start = "old";
    ParamMap map;
    bool result = false;
};

TEST_F(RCSSParamParserApply, BadPairsAreReportedAndTheRestApplied) {
    // Traced pair by pair: unknown is refused; goal_width 20 is applied; half_time 1.5 fails the
    // integer conversion, whose own message comes before the report; synch_mode true is applied
    // and the later empty synch_mode is refused without undoing it; the quoted "x y" is applied
    // with its space.
    EXPECT_EQ(parse("(server_param (unknown 1)(goal_width 20)(half_time 1.5)(synch_mode true)"
                    "(synch_mode )(team_l_start \"x y\"))"),
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[unknown] value=[1]\n"
              "bad lexical cast: source type value could not be interpreted as target  [1.5]\n"
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[half_time] value=[1.5]\n"
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[synch_mode] value=[]\n");
    // Refused pairs do not make parse fail as long as tokenizing succeeded.
    EXPECT_TRUE(result);
    EXPECT_EQ(goal_width, 20.0);
    EXPECT_EQ(half_time, 300);
    EXPECT_TRUE(synch_mode);
    EXPECT_EQ(team_l_start, "x y");
}

TEST_F(RCSSParamParserApply, FailedTokenizingAppliesNothing) {
    // The message ends inside a pair, so tokenizing fails, and the well-formed goal_width and
    // half_time pairs before it are not applied either.
    const std::string msg = "(server_param (goal_width 20)(half_time 10)(synch_mode";
    EXPECT_EQ(parse(msg),
              "***ERROR*** RCSSParamParser. Failed to parse parameter name. " + msg + "\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(goal_width, 14.02);
    EXPECT_EQ(half_time, 300);
}

TEST_F(RCSSParamParserApply, TypeNameAloneIsNothingToApply) {
    // Yields no pairs and writes no report, yet parse returns false, so an empty pair list counts
    // as nothing applied.
    EXPECT_EQ(parse("(server_param )"), "");
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace zelk
