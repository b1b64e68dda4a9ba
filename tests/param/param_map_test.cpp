/*
 * Tests ParamMap and its entry types: the help and value listings, the rules for registering names
 * and pointers, and how ParamGeneric and ParamSwitch convert text through analyze(). Reports are
 * captured from std::cerr and compared exactly, after maskLines replaces the line number in each
 * param_map.cpp location. analyze() returns whether the text was accepted, and the tables check
 * that a refused text leaves the bound variable as it was. Each table pairs an input with its
 * expected outcome for every entry kind.
 */
#include "zelk/param/param_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "support/output_capture.h"

namespace zelk {
namespace {

// The line number of a source location is an implementation detail; tests
// compare the rest of the text exactly.
std::string maskLines(const std::string& text) {
    // Compiled once. It matches the file name, a colon, digits and the following space, so the
    // rest of the report stays compared exactly.
    static const std::regex kLocation("param_map\\.cpp:[0-9]+ ");
    return std::regex_replace(text, kLocation, "param_map.cpp:N ");
}

// The common start of a conversion report. Each case appends the input text and "]".
const char* const kCastError =
    "bad lexical cast: source type value could not be interpreted as target  [";

// The listing has the group name with a colon, then each entry indented four spaces with its
// default in quotes. A switch shows no <Value>. A description goes on its own line, indented eight
// spaces.
TEST(ParamMapHelp, SystemOptionsListingIsExact) {
    bool help = false;
    std::string config;
    ParamMap map("System options");
    map.add()("help", "", BoolSwitch(&help), "print help message.")("coach-config", "", &config,
                                                                    "specifies coach config file.");

    std::ostringstream os;
    map.printHelp(os);
    EXPECT_EQ(os.str(),
              "System options:\n"
              "    --help : (DefaultValue=\"off\")\n"
              "        print help message.\n"
              "    --coach-config <Value> : (DefaultValue=\"\")\n"
              "        specifies coach config file.\n");
}

// A short name appears in brackets. A switch shows its default as "on" or "off", while a bool
// option shows "false". Passing false drops the defaults.
TEST(ParamMapHelp, ShortNamesValuesAndDefaultsByKind) {
    bool sw = true;
    bool flag = false;
    int port = 6002;
    double rate = 0.25;
    ParamMap map("Coach options");
    map.add()("verbose", "v", BoolSwitch(&sw))("use_eye", "", &flag)("port", "p", &port)("rate", "",
                                                                                         &rate);

    std::ostringstream with;
    map.printHelp(with);
    EXPECT_EQ(with.str(),
              "Coach options:\n"
              "    --verbose [ -v ] : (DefaultValue=\"on\")\n"
              "    --use_eye <Value> : (DefaultValue=\"false\")\n"
              "    --port [ -p ] <Value> : (DefaultValue=\"6002\")\n"
              "    --rate <Value> : (DefaultValue=\"0.25\")\n");

    std::ostringstream without;
    map.printHelp(without, false);
    EXPECT_EQ(without.str(),
              "Coach options:\n"
              "    --verbose [ -v ]\n"
              "    --use_eye <Value>\n"
              "    --port [ -p ] <Value>\n"
              "    --rate <Value>\n");
}

// The help shows the value in force beside the default once a source changed it.
TEST(ParamMapHelp, ValueInForceFollowsTheDefaultWhenItDiffers) {
    // The current value appears only when it differs from the default. Setting team to "Base"
    // again shows nothing extra, while port changed to 6000 does.
    bool sw = false;
    int port = 6002;
    std::string name = "Base";
    ParamMap map("Coach options");
    map.add()("help", "", BoolSwitch(&sw))("port", "", &port, "the port")("team", "", &name);
    ASSERT_TRUE(map.findLongName("port")->analyze("6000"));
    ASSERT_TRUE(map.findLongName("team")->analyze("Base"));  // the default again

    std::ostringstream os;
    map.printHelp(os);
    EXPECT_EQ(os.str(),
              "Coach options:\n"
              "    --help : (DefaultValue=\"off\")\n"
              "    --port <Value> : (DefaultValue=\"6002\") (CurrentValue=\"6000\")\n"
              "        the port\n"
              "    --team <Value> : (DefaultValue=\"Base\")\n");
    EXPECT_EQ(map.findLongName("port")->defaultText(), "6002");
    EXPECT_EQ(map.findLongName("port")->valueText(), "6000");
}

// A map with no name and no entries prints nothing. A named one prints only its header.
TEST(ParamMapHelp, EmptyMapsPrintAtMostTheHeader) {
    std::ostringstream unnamed;
    ParamMap().printHelp(unnamed);
    EXPECT_EQ(unnamed.str(), "");

    std::ostringstream named;
    ParamMap("Group").printHelp(named);
    EXPECT_EQ(named.str(), "Group:\n");
}

// A line breaks at the first space at or after column 66. Spaces fall at columns 9, 19, … 69, so
// each of the first two lines keeps 69 characters and drops that space. The remaining 60
// characters keep their trailing space.
TEST(ParamMapHelp, LongDescriptionBreaksAtFirstSpaceBeyond66Columns) {
    std::string description;
    for (int i = 0; i < 20; ++i) {
        description += "123456789 ";  // 200 characters, a space every 10
    }
    std::string s;
    ParamMap map;
    map.add()("name", "", &s, description.c_str());

    std::ostringstream os;
    map.printHelp(os, false);
    const std::string word = "123456789 ";
    const std::string first = word + word + word + word + word + word + "123456789";
    const std::string rest = word + word + word + word + word + word;
    EXPECT_EQ(os.str(), "    --name <Value>\n        " + first + "\n        " + first +
                            "\n        " + rest + "\n");
    EXPECT_EQ(first.size(), 69u);
}

// With no space to break at, all 150 characters stay on one line.
TEST(ParamMapHelp, DescriptionWithoutSpacesStaysOnePiece) {
    const std::string description(150, 'x');
    int i = 0;
    ParamMap map;
    map.add()("n", "", &i, description.c_str());
    std::ostringstream os;
    map.printHelp(os, false);
    EXPECT_EQ(os.str(), "    --n <Value>\n        " + description + "\n");
}

// Each entry prints as name, tab and value in registration order. The double uses six significant
// digits, a bool prints true, and a switch prints off.
TEST(ParamMapValues, PrintValuesListsNameTabValue) {
    int i = -4;
    double d = 1.0 / 3.0;
    bool b = true;
    bool sw = false;
    std::string s = "abc";
    ParamMap map;
    map.add()("i", "", &i)("d", "", &d)("b", "", &b)("sw", "", BoolSwitch(&sw))("s", "", &s);
    std::ostringstream os;
    map.printValues(os);
    EXPECT_EQ(os.str(), "i\t-4\nd\t0.333333\nb\ttrue\nsw\toff\ns\tabc\n");
}

struct RegistrationCase {
    const char* what;
    const char* long_name;
    const char* short_name;
    const char* report;
};

// Each refused name leaves the map with only port, still found by both of its names. Every case
// starts with a fresh map.
TEST(ParamMapRegistration, RefusedNamesAreReportedAndNotAdded) {
    const RegistrationCase cases[] = {
        {"'=' in long name", "a=b", "",
         " ***ERROR***  the option name [a=b] or [] contains an "
         "illegal character '='.\n"},
        {"'=' in short name", "x", "=",
         " ***ERROR***  the option name [x] or [=] contains an "
         "illegal character '='.\n"},
        {"long name taken", "port", "q",
         " ***ERROR***  the option name [port] or [q] has already been registered.\n"},
        {"short name taken", "other", "p",
         " ***ERROR***  the option name [other] or [p] has already been registered.\n"},
        {"empty long name", "", "z",
         "param_map.cpp:N ***ERROR*** ParamMap::add(). Empty parameter name! parameter was "
         "not registered.\n"},
    };
    for (const RegistrationCase& c : cases) {
        int port = 1;
        int second = 2;
        ParamMap map;
        map.add()("port", "p", &port);

        test::OutputCapture capture(test::Captured::STDERR);
        map.add()(c.long_name, c.short_name, &second);
        EXPECT_EQ(maskLines(capture.stderrText()), c.report) << c.what;

        ASSERT_EQ(map.entries().size(), 1u) << c.what;
        EXPECT_EQ(map.findLongName("port"), map.findShortName("p")) << c.what;
        std::ostringstream help;
        map.printHelp(help, false);
        EXPECT_EQ(help.str(), "    --port [ -p ] <Value>\n") << c.what;
    }
}

TEST(ParamMapRegistration, NullPointersAreReported) {
    ParamMap map;
    test::OutputCapture capture(test::Captured::STDERR);
    // A null pointer is reported by name when the entry is built, and a null ParamPtr is reported
    // by add(). The map ends up empty.
    map.add()("a", "", static_cast<int*>(nullptr))("b", "", static_cast<std::string*>(nullptr));
    map.add(ParamPtr());
    EXPECT_EQ(maskLines(capture.stderrText()),
              "***ERROR*** detected null pointer for the option a\n"
              "***ERROR*** detected null pointer for the option b\n"
              "param_map.cpp:N ***ERROR*** ParamMap::add(). detected null ParamPtr.\n");
    EXPECT_TRUE(map.entries().empty());
}

// Empty short names never collide with each other and cannot be looked up. Long names are case
// sensitive.
TEST(ParamMapRegistration, EmptyShortNamesNeverCollideNorAreFound) {
    int a = 0;
    int b = 0;
    ParamMap map;
    test::OutputCapture capture(test::Captured::STDERR);
    map.add()("a", "", &a)("b", "", &b);
    EXPECT_EQ(maskLines(capture.stderrText()), "");
    EXPECT_EQ(map.entries().size(), 2u);
    EXPECT_FALSE(map.findShortName(""));
    EXPECT_FALSE(map.findLongName("A"));
}

TEST(ParamMapRegistration, AddingAnotherMapChecksEveryEntry) {
    int a = 0;
    int b = 0;
    int c = 0;
    ParamMap target;
    target.add()("a", "x", &a);
    ParamMap source;
    source.add()("b", "x", &b)("c", "", &c);

    test::OutputCapture capture(test::Captured::STDERR);
    // Each entry of source is checked on its own: b is refused for reusing x, and c is added.
    // Adding target to itself produces no report and adds nothing.
    target.add(source);
    target.add(target);
    EXPECT_EQ(maskLines(capture.stderrText()),
              " ***ERROR***  the option name [b] or [x] has already been registered.\n");
    ASSERT_EQ(target.entries().size(), 2u);
    EXPECT_EQ(target.entries()[1]->longName(), "c");
    // The added entry is the same object that source holds, not a copy.
    EXPECT_EQ(target.findLongName("c"), source.findLongName("c"));
}

TEST(ParamMapRegistration, RemoveDropsBothNames) {
    int a = 0;
    int b = 0;
    ParamMap map;
    map.add()("a", "x", &a)("b", "y", &b);
    // remove() takes a long name and frees the short name too. An unknown name is ignored.
    map.remove("a");
    map.remove("unknown");
    EXPECT_FALSE(map.findLongName("a"));
    EXPECT_FALSE(map.findShortName("x"));
    ASSERT_EQ(map.entries().size(), 1u);
    EXPECT_EQ(map.entries()[0]->longName(), "b");
    // The freed names can be registered again.
    map.add()("a", "x", &a);
    EXPECT_EQ(map.entries().size(), 2u);
}

struct NumberCase {
    const char* text;
    bool int_ok;
    int int_value;
    bool double_ok;
    double double_value;
};

TEST(ParamGenericNumbers, WholeTextMustConvert) {
    // The whole text must convert. 2147483648 is out of int range but fits a double, and 1e400
    // overflows even a double. Whitespace, hex, inf and nan are refused by both types.
    const NumberCase cases[] = {
        {"12", true, 12, true, 12.0},
        {"-3", true, -3, true, -3.0},
        {"+7", true, 7, true, 7.0},
        {"0.5", false, 0, true, 0.5},
        {"1e3", false, 0, true, 1000.0},
        {"5.0", false, 0, true, 5.0},
        {"2147483647", true, 2147483647, true, 2147483647.0},
        {"2147483648", false, 0, true, 2147483648.0},
        {"-2147483649", false, 0, true, -2147483649.0},
        {"1e400", false, 0, false, 0},
        {"", false, 0, false, 0},
        {" 12", false, 0, false, 0},
        {"12 ", false, 0, false, 0},
        {"\t12", false, 0, false, 0},
        {"12abc", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"nan", false, 0, false, 0},
        {"1e", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"ten", false, 0, false, 0},
    };
    for (const NumberCase& c : cases) {
        int i = 99;
        double d = 99.5;
        ParamGeneric<int> int_entry("i", "", &i);
        ParamGeneric<double> double_entry("d", "", &d);
        // The report quotes the text with its control characters escaped.
        const std::string shown = c.text == std::string("\t12") ? "\\t12" : c.text;
        const std::string report = std::string(kCastError) + shown + "]\n";

        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_EQ(int_entry.analyze(c.text), c.int_ok) << "input: [" << c.text << "]";
        EXPECT_EQ(maskLines(capture.stderrText()), c.int_ok ? "" : report)
            << "input: [" << c.text << "]";
        EXPECT_EQ(i, c.int_ok ? c.int_value : 99) << "input: [" << c.text << "]";

        // Cleared so that the double's report is compared on its own.
        capture.clear();
        EXPECT_EQ(double_entry.analyze(c.text), c.double_ok) << "input: [" << c.text << "]";
        EXPECT_EQ(maskLines(capture.stderrText()), c.double_ok ? "" : report)
            << "input: [" << c.text << "]";
        EXPECT_EQ(d, c.double_ok ? c.double_value : 99.5) << "input: [" << c.text << "]";
    }
}

struct WordCase {
    const char* text;
    bool bool_ok;    // accepted by ParamGeneric<bool>
    bool switch_ok;  // accepted by ParamSwitch
    bool value;      // stored value when accepted
    bool reported;   // ParamGeneric<bool> prints a report
};

TEST(ParamBoolAndSwitch, ExactWordsOnly) {
    // Only the eight exact lowercase words are accepted. An empty text sets a switch to true but
    // is refused silently by a bool. Any other text is refused with a report.
    const WordCase cases[] = {
        {"true", true, true, true, false},   {"on", true, true, true, false},
        {"1", true, true, true, false},      {"yes", true, true, true, false},
        {"false", true, true, false, false}, {"off", true, true, false, false},
        {"0", true, true, false, false},     {"no", true, true, false, false},
        {"", false, true, true, false},      {"True", false, false, false, true},
        {"OFF", false, false, false, true},  {" on", false, false, false, true},
        {"2", false, false, false, true},
    };
    for (const WordCase& c : cases) {
        // Both start values are run to show that "" turns a switch on from either state, and that
        // a refused text leaves both variables as they were.
        for (const bool start : {false, true}) {
            bool b = start;
            bool sw = start;
            ParamGeneric<bool> bool_entry("b", "", &b);
            ParamSwitch switch_entry("s", "", &sw);

            test::OutputCapture capture(test::Captured::STDERR);
            EXPECT_EQ(bool_entry.analyze(c.text), c.bool_ok) << "input: [" << c.text << "]";
            EXPECT_EQ(maskLines(capture.stderrText()),
                      c.reported ? "param_map.cpp:N ***ERROR*** Unexpected value string: type "
                                   "bool. [" +
                                       std::string(c.text) + "]\n"
                                 : "")
                << "input: [" << c.text << "]";
            EXPECT_EQ(b, c.bool_ok ? c.value : start) << "input: [" << c.text << "]";

            capture.clear();
            EXPECT_EQ(switch_entry.analyze(c.text), c.switch_ok) << "input: [" << c.text << "]";
            EXPECT_EQ(maskLines(capture.stderrText()),
                      c.switch_ok ? ""
                                  : "param_map.cpp:N ***ERROR*** Unexpected value string: "
                                    "type switch. [" +
                                        std::string(c.text) + "]\n")
                << "input: [" << c.text << "]";
            EXPECT_EQ(sw, c.switch_ok ? c.value : start) << "input: [" << c.text << "]";
        }
    }
}

TEST(ParamGenericString, StoresAnyTextUnchanged) {
    std::string s = "old";
    ParamGeneric<std::string> entry("s", "", &s);
    // Empty, blank-padded, quoted and dash texts are all stored exactly as given.
    for (const char* text : {"", " with  blanks ", "(x \"y\")", "-"}) {
        EXPECT_TRUE(entry.analyze(text));
        EXPECT_EQ(s, text);
    }
}

TEST(ParamEntryKinds, OnlySwitchesAreSwitches) {
    bool b = false;
    ParamMap map;
    // Both entries bind the same bool, but only the BoolSwitch entry is a switch. The fourth
    // argument becomes the description.
    map.add()("g", "", &b)("s", "", BoolSwitch(&b), "d");
    EXPECT_FALSE(map.findLongName("g")->isSwitch());
    EXPECT_TRUE(map.findLongName("s")->isSwitch());
    EXPECT_EQ(map.findLongName("s")->description(), "d");
}

}  // namespace
}  // namespace zelk
