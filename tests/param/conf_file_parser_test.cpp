/*
 * Exercises ConfFileParser, which reads name and value lines from a file or stream into the
 * options of a ParamMap. A fixture binds four options to its own fields and writes text to a
 * temporary file named after the process. It parses with ":=" as delimiters and an optional
 * namespace, and captures std::cerr so the exact reports can be compared. The cases cover
 * separators, skipped lines, line numbers in reports, the recorded mistakes list, namespaces, and
 * failures to open or read. They also check that a stream gives the same values and reports as a
 * file with the same text.
 */
#include "zelk/param/conf_file_parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "support/output_capture.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

class ConfFileParserTest : public testing::Test {
  protected:
    ConfFileParserTest() {
        map.add()("port", "p", &port)("team_name", "", &team_name)("use_eye", "", &use_eye)(
            "rate", "", &rate);
    }

    // std::remove's result is ignored, so a case that never wrote the file does no harm.
    ~ConfFileParserTest() override { std::remove(path.c_str()); }

    // Writes text to the fixture's file, parses it and returns std::cerr's text.
    std::string parseText(const std::string& text, const std::string& ns = "") {
        {
            // Binary mode writes "\r" and NUL bytes as given. The inner scope closes the file
            // before it is parsed.
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        return parsePath(path, ns);
    }

    std::string parsePath(const std::string& file, const std::string& ns = "") {
        // Judging by the cases, either ':' or '=' may separate a name from its value, as may plain
        // whitespace.
        ConfFileParser parser(file, ":=", ns);
        test::OutputCapture capture(test::Captured::STDERR);
        result = parser.parse(map);
        return capture.stderrText();
    }

    std::string parseStream(std::istream& in, const std::string& ns = "") {
        // The path is only a name here: for a stream it appears in reports, as the
        // unreadable-stream case shows.
        ConfFileParser parser("memory.conf", ":=", ns);
        test::OutputCapture capture(test::Captured::STDERR);
        result = parser.parseStream(in, map);
        return capture.stderrText();
    }

    // Unique per process: CTest runs the cases of this fixture in parallel.
    const std::string path =
        testing::TempDir() + "conf_file_parser_test_" + std::to_string(::getpid()) + ".conf";
    int port = 6002;
    std::string team_name = "none";
    bool use_eye = true;
    double rate = 1.0;
    ParamMap map;
    bool result = false;
};

struct LineCase {
    const char* line;
    int port;
    const char* report;
};

// The name ends at whitespace or the first delimiter, and the value is the next word only: "6001
// and more words" gives 6001 and a trailing "\r" is dropped. Names must match a long name exactly.
// A refused value is reported, yet parse() still returns true.
TEST_F(ConfFileParserTest, NameAndValueSeparators) {
    const LineCase cases[] = {
        {"port 6001", 6001, ""},
        {"port:6001 and more words", 6001, ""},
        {"port=6001", 6001, ""},
        {"  port = 6001", 6001, ""},
        {"port\t:\t6001", 6001, ""},
        {"port 6001\r", 6001, ""},
        // Only the first delimiter goes.
        {"port=6001=7", 6002,
         "bad lexical cast: source type value could not be interpreted as target  [6001=7]\n"
         "***ERROR*** ConfFileParser. Parse error at line 1 name=[port] value=[6001=7]\n"},
        {"p 6001", 6002, ""},  // short names are not looked up
        {"Port 6001", 6002, ""},
        {"unknown:1", 6002, ""},
        {":6001", 6002, ""},
        {"port:=6001", 6002,
         "bad lexical cast: source type value could not be interpreted as target  [=6001]\n"
         "***ERROR*** ConfFileParser. Parse error at line 1 name=[port] value=[=6001]\n"},
        {"port", 6002,
         "bad lexical cast: source type value could not be interpreted as target  []\n"
         "***ERROR*** ConfFileParser. Parse error at line 1 name=[port] value=[]\n"},
    };
    for (const LineCase& c : cases) {
        // Reset for each case because a case that refuses its value must leave 6002.
        port = 6002;
        EXPECT_EQ(parseText(std::string(c.line) + "\n"), c.report) << "line: " << c.line;
        EXPECT_TRUE(result) << "line: " << c.line;
        EXPECT_EQ(port, c.port) << "line: " << c.line;
    }
}

TEST_F(ConfFileParserTest, SkippedLinesStillCountForLineNumbers) {
    EXPECT_EQ(parseText("\n"
                        " \t \n"
                        "# port 1\n"
                        "  ; port 2\n"
                        "\t// port 3\n"
                        "/ port 4\n"
                        "port x\n"
                        "port 5"),
              "bad lexical cast: source type value could not be interpreted as target  [x]\n"
              "***ERROR*** ConfFileParser. Parse error at line 7 name=[port] value=[x]\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(port, 5);
}

// Lines the parser cannot use are kept with their place; told with the file and the line
// on request, a mistyped name with the option it most likely meant.
TEST_F(ConfFileParserTest, MistakesKeepTheirLineAndAreToldWithThePlaceOnRequest) {
    {
        std::ofstream out(path);
        // The file has two unknown names, "prot" and "frobnicate", and two refused values, "abc"
        // and "maybe". "team_name x" is accepted.
        out << "# options\nprot 6001\nport: abc\n\nteam_name x\nfrobnicate 1\nuse_eye maybe\n";
    }
    // This parser is not asked to tell mistakes with their place, so its reports must not contain
    // the path.
    ConfFileParser quiet(path, ":=", "");
    {
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_TRUE(quiet.parse(map));
        EXPECT_EQ(capture.stderrText().find(path), std::string::npos) << "silent unless asked";
    }
    // mistakes() keeps the order of the file and records each line number. unknown_name tells an
    // unknown name apart from a refused value.
    ASSERT_EQ(quiet.mistakes().size(), 4u);
    const std::tuple<int, std::string, std::string, bool> expected[] = {
        {2, "prot", "6001", true},
        {3, "port", "abc", false},
        {6, "frobnicate", "1", true},
        {7, "use_eye", "maybe", false},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const ConfFileParser::Mistake& m = quiet.mistakes()[i];
        EXPECT_EQ(std::make_tuple(m.line, m.name, m.value, m.unknown_name), expected[i]) << i;
    }

    ConfFileParser told(path, ":=", "");
    // Asked before parse(), this adds a path:line report for each mistake. An unknown name close
    // to a known one gets a suggestion, as with prot and port.
    told.tellMistakesWithPlace();
    test::OutputCapture capture(test::Captured::STDERR);
    told.parse(map);
    const std::string err = capture.stderrText();
    EXPECT_NE(err.find(path + ":2: ***WARNING*** no option is named [prot] (did you mean port?); "
                              "the line is skipped\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Parse error at line 3 name=[port] value=[abc]\n" + path +
                       ":3: ***ERROR*** the option port cannot take the value [abc]\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(path + ":6: ***WARNING*** no option is named [frobnicate]; the line is "
                              "skipped\n"),
              std::string::npos)
        << err;
}

TEST_F(ConfFileParserTest, LaterLinesWinAndRejectedLinesChangeNothing) {
    // "use_eye off" applies, and the later "maybe" and the valueless "use_eye" are refused without
    // changing it. "1e400" overflows a double, so rate keeps 0.5.
    const std::string err = parseText(
        "# comment\n"
        "team_name abc\n"
        "use_eye off\n"
        "use_eye maybe\n"
        "use_eye\n"
        "rate 0.5\n"
        "rate 1e400\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(team_name, "abc");
    EXPECT_FALSE(use_eye);
    EXPECT_EQ(rate, 0.5);
    const std::string expected_tail =
        " ***ERROR*** Unexpected value string: type bool. [maybe]\n"
        "***ERROR*** ConfFileParser. Parse error at line 4 name=[use_eye] value=[maybe]\n"
        "***ERROR*** ConfFileParser. Parse error at line 5 name=[use_eye] value=[]\n"
        "bad lexical cast: source type value could not be interpreted as target  [1e400]\n"
        "***ERROR*** ConfFileParser. Parse error at line 7 name=[rate] value=[1e400]\n";
    ASSERT_GE(err.size(), expected_tail.size());
    EXPECT_EQ(err.substr(err.size() - expected_tail.size()), expected_tail);
    // The report starts with a param_map.cpp source location, written by the bool conversion for
    // "maybe".
    EXPECT_EQ(err.rfind("param_map.cpp:", 0), 0u) << err;
}

TEST_F(ConfFileParserTest, MissingFileIsReportedAndReturnsFalse) {
    const std::string missing = testing::TempDir() + "no/such/file.conf";
    // A file that cannot be opened is the one failure that makes parse() return false.
    EXPECT_EQ(parsePath(missing),
              "***ERROR*** ConfFileParser. Failed to open config file [" + missing + "]\n");
    EXPECT_FALSE(result);
}

TEST_F(ConfFileParserTest, ReadErrorIsReportedAndReturnsTrue) {
    // A directory opens but cannot be read.
    const std::string dir = testing::TempDir();
    // A directory opens but fails on read. This is reported, yet parse() returns true.
    EXPECT_EQ(parsePath(dir),
              "***ERROR*** ConfFileParser. Parser did not reach the end of file. [" + dir + "]\n");
    EXPECT_TRUE(result);
}

TEST_F(ConfFileParserTest, NamespaceSelectsItsOwnLines) {
    // Only lines prefixed with the namespace and "::" apply, with spaces allowed around "::".
    // Unprefixed lines, other namespaces, "coachx::" and a single ':' after the namespace are all
    // ignored, so rate keeps 1.0.
    EXPECT_EQ(parseText("coach::port 1\n"
                        "other :: team_name x\n"
                        "rate 3\n"
                        "  coach  ::  team_name=abc\n"
                        "coach :: use_eye : off\n"
                        "coachx::port 2\n"
                        "coach:port 3\n",
                        "coach"),
              "");
    EXPECT_EQ(port, 1);
    EXPECT_EQ(team_name, "abc");
    EXPECT_FALSE(use_eye);
    EXPECT_EQ(rate, 1.0);
}

TEST_F(ConfFileParserTest, StreamReadsLikeTheFile) {
    struct Case {
        std::string text;
        const char* ns;
    };
    // The last text is 15 bytes long, so the NUL inside "port 8" is kept in both the file and the
    // stream.
    const Case cases[] = {
        {"port 6001\nteam_name=abc\nuse_eye off\nrate 0.5", ""},
        {"# c\nport x\n\nport 7\nrate\n", ""},
        {"coach::port 1\nport 2\ncoach :: rate=2", "coach"},
        {std::string("port 8\0\nrate 9", 15), ""},  // a NUL inside a line
    };
    for (const Case& c : cases) {
        // Both runs start from the same field values, so any difference comes from the source
        // alone.
        port = 6002;
        team_name = "none";
        use_eye = true;
        rate = 1.0;
        const std::string from_file = parseText(c.text, c.ns);
        const auto file_values = std::make_tuple(result, port, team_name, use_eye, rate);

        port = 6002;
        team_name = "none";
        use_eye = true;
        rate = 1.0;
        std::istringstream in(c.text);
        EXPECT_EQ(parseStream(in, c.ns), from_file) << c.text;
        EXPECT_EQ(std::make_tuple(result, port, team_name, use_eye, rate), file_values) << c.text;
    }
}

TEST_F(ConfFileParserTest, UnreadableStreamIsReportedUnderThePath) {
    std::istringstream in("port 6001\n");
    // badbit makes the stream unreadable from the start. The failure is reported under the given
    // path, nothing is applied, and parse() still returns true.
    in.setstate(std::ios::badbit);
    EXPECT_EQ(parseStream(in),
              "***ERROR*** ConfFileParser. Parser did not reach the end of file. [memory.conf]\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(port, 6002);
}

}  // namespace
}  // namespace zelk
