/*
 * Tests TeamGraphic, which cuts an XPM image, given as lines, into 8 x 8 tiles keyed by (column,
 * row), and which can also rebuild itself one tile message at a time. The helpers build the
 * inputs: image() makes XPM lines, tileMessage() makes a team_graphic message, and tileText() and
 * printed() turn tile output into strings. Tiles hold pointers to colour lines that the graphic
 * stores once, so the tests compare pointers as well as text. The error tests capture stderr and
 * compare each report byte for byte. They also check that a failed load or message leaves the
 * earlier state as it was.
 */
#include "zelk/coach_agent/team_graphic.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/output_capture.h"

namespace zelk {
namespace {

// Single-character keys a, b and c. With mixed(), every 8 x 8 tile uses all three, so each tile's
// colour list matches the image's list.
const std::vector<std::string> kColors = {"a c #ff0000", "b c #00ff00", "c c #0000ff"};

// XPM lines of a width x height image whose pixel (x, y) is pixel(x, y).
std::vector<std::string> image(int width, int height, const std::vector<std::string>& colors,
                               const std::function<char(int, int)>& pixel) {
    // The header line is "width height colours 1", then the colour lines, then one string per
    // pixel row. For example, image(16, 8, kColors, ...) gives 1 + 3 + 8 = 12 lines.
    std::vector<std::string> lines;
    lines.push_back(std::to_string(width) + " " + std::to_string(height) + " " +
                    std::to_string(colors.size()) + " 1");
    lines.insert(lines.end(), colors.begin(), colors.end());
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += pixel(x, y);
        }
        lines.push_back(row);
    }
    return lines;
}

// Cycles through a, b and c by pixel, so every tile holds all three.
char mixed(int x, int y) { return "abc"[(x + 2 * y) % 3]; }

// A tile's own printed form: its quoted header, then its colour lines, then its rows.
std::string tileText(const XpmTile& tile) {
    std::ostringstream os;
    tile.print(os);
    return os.str();
}

// An empty graphic prints "", as StartsEmpty checks.
std::string printed(const TeamGraphic& graphic) {
    std::ostringstream os;
    graphic.printTiles(os);
    return os.str();
}

// A tile message for (col, row) with the given colour lines and eight rows.
std::string tileMessage(const std::string& index, const std::vector<std::string>& colors,
                        const std::string& row = "aaaaaaaa") {
    // tileMessage("3 1", {"a c red"}) gives (team_graphic_l (3 1 "8 8 1 1" "a c red" followed by
    // eight quoted copies of row and then "))". The header's colour count always follows
    // colors.size().
    std::string msg =
        "(team_graphic_l (" + index + " \"8 8 " + std::to_string(colors.size()) + " 1\"";
    for (const std::string& c : colors) {
        msg += " \"" + c + "\"";
    }
    for (int i = 0; i < 8; ++i) {
        msg += " \"" + row + "\"";
    }
    return msg + "))";
}

// The unsupported-image reports must equal this text exactly, including its spelling, because the
// comparison is byte for byte.
const std::string kUnsupportedTail =
    "\n  Width must be 8 x N and less then equal 256"
    "\n  Height must be 8 x N and less then equel 64"
    "\n  The number of color must be less than equal 256"
    "\n  And, characters per pixel must be 1.\n";

// A new graphic is 0 x 0 with one character per pixel and has no colours or tiles.
TEST(TeamGraphic, StartsEmpty) {
    TeamGraphic g;
    EXPECT_EQ(g.width(), 0);
    EXPECT_EQ(g.height(), 0);
    EXPECT_EQ(g.chars_per_pixel(), 1);
    EXPECT_TRUE(g.colors().empty());
    EXPECT_TRUE(g.tiles().empty());
    EXPECT_EQ(printed(g), "");
}

// 256 / 8 = 32 columns and 64 / 8 = 8 rows give 256 tiles. The map is ordered, so its first key is
// (0, 0) and its last is (31, 7).
TEST(TeamGraphic, FullSizeImageIsCutInto256Tiles) {
    TeamGraphic g;
    const std::vector<std::string> lines = image(256, 64, kColors, mixed);
    ASSERT_TRUE(g.loadXpm(lines));
    EXPECT_EQ(g.width(), 256);
    EXPECT_EQ(g.height(), 64);
    ASSERT_EQ(g.tiles().size(), 256u);
    EXPECT_EQ(g.tiles().begin()->first, TeamGraphic::Index(0, 0));
    EXPECT_EQ(g.tiles().rbegin()->first, TeamGraphic::Index(31, 7));
    ASSERT_EQ(g.colors().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*g.colors()[i], kColors[i]);
    }

    // Tile (5, 3) holds pixel columns 40..47 of pixel rows 24..31.
    const XpmTile& tile = *g.tiles().at({5, 3});
    EXPECT_EQ(tile.width(), 8);
    EXPECT_EQ(tile.height(), 8);
    EXPECT_EQ(tile.chars_per_pixel(), 1);
    ASSERT_EQ(tile.rows().size(), 8u);
    for (int y = 0; y < 8; ++y) {
        // Skip the header line and the three colour lines, then take pixel row 24 + y and its
        // columns 40 to 47.
        EXPECT_EQ(tile.rows()[y], lines[1 + 3 + 24 + y].substr(40, 8)) << "row " << y;
    }
    ASSERT_EQ(tile.colors().size(), 3u);
    // The same pointer in tile and graphic shows that the colour line is shared, not copied.
    EXPECT_EQ(tile.colors()[0].get(), g.colors()[0].get()) << "colour lines are shared";
}

// 24 x 16 gives 3 columns and 2 rows. The expected order shows that keys sort by column first,
// then by row.
TEST(TeamGraphic, NarrowImageGivesThreeColumns) {
    TeamGraphic g;
    ASSERT_TRUE(g.loadXpm(image(24, 16, kColors, mixed)));
    std::vector<TeamGraphic::Index> indices;
    for (const auto& entry : g.tiles()) {
        indices.push_back(entry.first);
    }
    EXPECT_EQ(indices,
              (std::vector<TeamGraphic::Index>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
}

TEST(TeamGraphic, TileListsOnlyItsOwnColoursInImageOrder) {
    TeamGraphic g;
    // Left tile: 'c' before 'a' in its pixels; right tile: only 'b'.
    ASSERT_TRUE(g.loadXpm(
        image(16, 8, kColors, [](int x, int y) { return x >= 8 ? 'b' : (y == 0 ? 'c' : 'a'); })));
    // Pixel row 0 uses 'c' before any 'a', yet the tile lists 'a' first, so a tile's colours
    // follow the image's colour order. Blue 'b' appears nowhere in this tile, so it is left out.
    EXPECT_EQ(tileText(*g.tiles().at({0, 0})),
              "\"8 8 2 1\" \"a c #ff0000\" \"c c #0000ff\" \"cccccccc\" \"aaaaaaaa\" \"aaaaaaaa\" "
              "\"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\"");
    // Each printed line is "(column row <tile text>)" followed by a newline. The right tile, made
    // only of 'b', carries one colour.
    EXPECT_EQ(printed(g),
              "(0 0 " + tileText(*g.tiles().at({0, 0})) + ")\n" +
                  "(1 0 \"8 8 1 1\" \"b c #00ff00\" \"bbbbbbbb\" \"bbbbbbbb\" \"bbbbbbbb\" "
                  "\"bbbbbbbb\" \"bbbbbbbb\" \"bbbbbbbb\" \"bbbbbbbb\" \"bbbbbbbb\")\n");
}

TEST(TeamGraphic, RejectedImagesAreReportedAndLeaveTheGraphicUnchanged) {
    // Builds images of n colours whose keys start at '!'. Every pixel is '!', so only the sizes
    // decide whether the image is accepted.
    auto valid = [](int w, int h, int n) {
        std::vector<std::string> colors;
        for (int i = 0; i < n; ++i) {
            colors.push_back(std::string(1, static_cast<char>('!' + i % 90)) + " c #000000");
        }
        return image(w, h, colors, [](int, int) { return '!'; });
    };
    auto unsupported = [](const std::string& values) {
        return "Unsupported xpm data. \n  " + values + kUnsupportedTail;
    };
    std::vector<std::string> short_row = valid(16, 8, 2);
    // Index 3 is the first pixel row, after the header and two colour lines. It loses one
    // character, so it is seven wide.
    short_row[3].pop_back();
    std::vector<std::string> missing_row = valid(16, 8, 2);
    missing_row.pop_back();
    // The header promises three colour lines, but only two follow and there are no rows.
    std::vector<std::string> missing_color = {"8 8 3 1", "a c red", "b c blue"};
    std::vector<std::string> cpp2 = valid(8, 8, 1);
    // The header now says two characters per pixel, while the rows stay one character per pixel.
    cpp2[0] = "8 8 1 2";

    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string report;
    } cases[] = {
        {"no lines", {}, ""},
        {"width 20", valid(20, 8, 1), unsupported("width=20 height=8 nr_colors=1 cpp=1")},
        {"width 264", valid(264, 8, 1), unsupported("width=264 height=8 nr_colors=1 cpp=1")},
        {"height 72", valid(8, 72, 1), unsupported("width=8 height=72 nr_colors=1 cpp=1")},
        {"height 12", valid(8, 12, 1), unsupported("width=8 height=12 nr_colors=1 cpp=1")},
        {"257 colours", valid(8, 8, 257), unsupported("width=8 height=8 nr_colors=257 cpp=1")},
        {"2 chars per pixel", cpp2, unsupported("width=8 height=8 nr_colors=1 cpp=2")},
        {"0 colours", {"8 8 0 1"}, "Illegal xpm header line [8 8 0 1]\n"},
        {"negative width", {"-8 8 1 1"}, "Illegal xpm header line [-8 8 1 1]\n"},
        {"three numbers", {"8 8 1"}, "Illegal xpm header line [8 8 1]\n"},
        {"quoted values", {"\"8 8 1 1\""}, "Illegal xpm header line [\"8 8 1 1\"]\n"},
        {"huge width",
         {"99999999999 8 1 1"},
         unsupported("width=2147483647 height=8 nr_colors=1 cpp=1")},
        {"missing colour line", missing_color,
         "Illegal xpm data. The number of color is not valid.\n"},
        {"short row", short_row, "Illegal xpm data format.\n"},
        {"missing row", missing_row, "Illegal xpm data format.\n"},
    };
    // A valid 16 x 8 image is loaded first, so every rejected case can be checked against it.
    TeamGraphic g;
    ASSERT_TRUE(g.loadXpm(image(16, 8, kColors, mixed)));
    const std::string before = printed(g);
    for (const auto& c : cases) {
        // A new capture for each case, so the text compared holds only that case's report.
        test::OutputCapture err(test::Captured::STDERR);
        // Every case must fail. "no lines" fails with no report at all. The huge width appears in
        // its report as 2147483647.
        EXPECT_FALSE(g.loadXpm(c.lines)) << "case: " << c.name;
        EXPECT_EQ(err.stderrText(), c.report) << "case: " << c.name;
        EXPECT_EQ(g.width(), 16) << "case: " << c.name;
        EXPECT_EQ(g.height(), 8) << "case: " << c.name;
        EXPECT_EQ(g.colors().size(), 3u) << "case: " << c.name;
        EXPECT_EQ(printed(g), before) << "case: " << c.name;
    }
}

// A second successful load drops every old tile and colour. clear() then returns the graphic to
// its empty state.
TEST(TeamGraphic, LoadingReplacesTheOldImage) {
    TeamGraphic g;
    ASSERT_TRUE(g.loadXpm(image(64, 16, kColors, mixed)));
    ASSERT_TRUE(g.loadXpm(image(8, 8, {"z c #123456"}, [](int, int) { return 'z'; })));
    EXPECT_EQ(g.width(), 8);
    EXPECT_EQ(g.height(), 8);
    ASSERT_EQ(g.colors().size(), 1u);
    EXPECT_EQ(g.tiles().size(), 1u);
    g.clear();
    EXPECT_EQ(g.width(), 0);
    EXPECT_EQ(g.height(), 0);
    EXPECT_TRUE(g.colors().empty());
    EXPECT_TRUE(g.tiles().empty());
}

// Each printed line "(c r ...)" is wrapped into "(team_graphic_r (c r ...))", so right-side
// messages are also accepted. The copy's size comes only from the tiles it is given: 4 x 2 tiles
// make it 32 x 16.
TEST(TeamGraphic, PrintedTilesReadBackAsTheSameGraphic) {
    TeamGraphic source;
    ASSERT_TRUE(source.loadXpm(
        image(32, 16, kColors, [](int x, int y) { return "abc"[(x / 3 + y / 5) % 3]; })));
    TeamGraphic copy;
    std::istringstream lines(printed(source));
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(copy.parseTileMessage("(team_graphic_r " + line + ")")) << line;
    }
    EXPECT_EQ(printed(copy), printed(source));
    EXPECT_EQ(copy.width(), 32);
    EXPECT_EQ(copy.height(), 16);
}

// Size grows to cover the largest index seen and never shrinks. Tile (3, 1) gives (3 + 1) * 8 = 32
// by (1 + 1) * 8 = 16. Tile (1, 2) then raises only the height, to 24. Tile (31, 7) gives the full
// 256 x 64.
TEST(TeamGraphic, TileMessageGrowsTheGraphic) {
    TeamGraphic g;
    ASSERT_TRUE(g.parseTileMessage(tileMessage("3 1", {"a c red"})));
    EXPECT_EQ(g.width(), 32);
    EXPECT_EQ(g.height(), 16);
    ASSERT_TRUE(g.parseTileMessage(tileMessage("1 2", {"a c red"})));
    EXPECT_EQ(g.width(), 32);
    EXPECT_EQ(g.height(), 24);
    ASSERT_TRUE(g.parseTileMessage(tileMessage("31 7", {"a c red"})));
    EXPECT_EQ(g.width(), 256);
    EXPECT_EQ(g.height(), 64);
    EXPECT_EQ(g.tiles().size(), 3u);
}

// A second message for an index already stored still returns true, but the first tile stays. Its
// colour line "b c blue" is stored before the duplicate is dropped, so the colour count becomes
// two.
TEST(TeamGraphic, RepeatedIndexKeepsTheStoredTile) {
    TeamGraphic g;
    ASSERT_TRUE(g.parseTileMessage(tileMessage("2 0", {"a c red"}, "aaaaaaaa")));
    const XpmTile* stored = g.tiles().at({2, 0}).get();
    EXPECT_TRUE(g.parseTileMessage(tileMessage("2 0", {"b c blue"}, "bbbbbbbb")));
    EXPECT_EQ(g.tiles().size(), 1u);
    EXPECT_EQ(g.tiles().at({2, 0}).get(), stored);
    EXPECT_EQ(g.tiles().at({2, 0})->rows()[0], "aaaaaaaa");
    EXPECT_EQ(g.width(), 24);
    EXPECT_EQ(g.height(), 8);
    // The dropped tile's new colour line was still taken.
    EXPECT_EQ(g.colors().size(), 2u);
}

// findColor matches the whole line exactly. A shorter line or one with a trailing blank finds
// nothing.
TEST(TeamGraphic, SameColourLineIsStoredOnceAndShared) {
    TeamGraphic g;
    ASSERT_TRUE(g.parseTileMessage(tileMessage("0 0", {"a c red", "b c blue"})));
    ASSERT_TRUE(g.parseTileMessage(tileMessage("1 0", {"b c blue"}, "bbbbbbbb")));
    ASSERT_EQ(g.colors().size(), 2u);
    const XpmColorPtr blue = g.findColor("b c blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(g.tiles().at({0, 0})->colors()[1], blue);
    EXPECT_EQ(g.tiles().at({1, 0})->colors()[0], blue);
    EXPECT_EQ(g.findColor("b c blu"), nullptr);
    EXPECT_EQ(g.findColor("b c blue "), nullptr);
}

// Column 32 and row 8 fall just outside a 256 x 64 image. 99999999999 is reported as 2147483647.
// For 268435456 and 536870912, times 8 would exceed 2147483647. No tile or colour is kept from a
// rejected message.
TEST(TeamGraphic, TileMessagesOutsideTheImageAreReported) {
    const struct {
        const char* index;
        const char* report;
    } cases[] = {
        {"32 0", "Unsupported xpm tile index [32,0]\n"},
        {"0 8", "Unsupported xpm tile index [0,8]\n"},
        {"99999999999 0", "Unsupported xpm tile index [2147483647,0]\n"},
        {"268435456 0", "Unsupported xpm tile index [268435456,0]\n"},
        {"0 536870912", "Unsupported xpm tile index [0,536870912]\n"},
    };
    for (const auto& c : cases) {
        TeamGraphic g;
        test::OutputCapture err(test::Captured::STDERR);
        EXPECT_FALSE(g.parseTileMessage(tileMessage(c.index, {"a c red"}))) << c.index;
        EXPECT_EQ(err.stderrText(), c.report) << c.index;
        EXPECT_TRUE(g.tiles().empty());
        EXPECT_TRUE(g.colors().empty());
    }
}

// The report repeats, between brackets, all the text after the index, including the closing "))".
// Each header here is rejected: the wrong size, zero or negative colours, two characters per
// pixel, no quotes, an extra token, three numbers, or nothing at all.
TEST(TeamGraphic, BadTileHeadersAreReportedWithTheRestOfTheText) {
    const char* const headers[] = {
        "\"16 8 1 1\" \"a c red\"))",
        "\"8 16 1 1\"))",
        "\"8 8 0 1\"))",
        "\"8 8 1 2\"))",
        "\"8 8 -1 1\"))",
        "8 8 1 1))",
        "\"8 8 1 1 a\"))",
        "\"8 8 1\"))",
        "",
    };
    for (const char* header : headers) {
        TeamGraphic g;
        test::OutputCapture err(test::Captured::STDERR);
        EXPECT_FALSE(g.parseTileMessage(std::string("(team_graphic_l (0 0 ") + header)) << header;
        EXPECT_EQ(err.stderrText(), std::string("Illegal xpm header [") + header + "]\n") << header;
        EXPECT_TRUE(g.tiles().empty());
    }
}

// Unlike bad headers, these messages fail without writing anything to stderr, and the graphic
// keeps a width of 0.
TEST(TeamGraphic, MalformedTileMessagesAreRefusedSilently) {
    // Eight quoted rows of 11 characters each, then the closing "))".
    const std::string rows8 =
        " \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" "
        "\"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\"))";
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"side x", "(team_graphic_x (0 0 \"8 8 1 1\" \"a c red\"" + rows8},
        {"no side", "(team_graphic_"},
        {"negative column", "(team_graphic_l (-1 0 \"8 8 1 1\" \"a c red\"" + rows8},
        {"negative row", "(team_graphic_l (0 -1 \"8 8 1 1\" \"a c red\"" + rows8},
        {"one number", "(team_graphic_l (0))"},
        {"other command", "(team_graphic (0 0 \"8 8 1 1\" \"a c red\"" + rows8},
        {"leading blank", " (team_graphic_l (0 0 \"8 8 1 1\" \"a c red\"" + rows8},
        {"missing colour", "(team_graphic_l (0 0 \"8 8 2 1\" \"a c red\"" + rows8},
        {"empty colour", "(team_graphic_l (0 0 \"8 8 1 1\" \"\"" + rows8},
        {"unclosed colour", "(team_graphic_l (0 0 \"8 8 1 1\" \"a c red"},
        {"short row", tileMessage("0 0", {"a c red"}, "aaaaaaa")},
        {"long row", tileMessage("0 0", {"a c red"}, "aaaaaaaaa")},
        {"empty row", tileMessage("0 0", {"a c red"}, "")},
        {"seven rows", "(team_graphic_l (0 0 \"8 8 1 1\" \"a c red\"" +
                           rows8.substr(0, rows8.size() - 13) + "))"},
        {"unclosed row", "(team_graphic_l (0 0 \"8 8 1 1\" \"a c red\" \"aaaa"},
        {"colour of 8192 characters",
         "(team_graphic_l (0 0 \"8 8 1 1\" \"" + std::string(8192, 'a') + "\"" + rows8},
    };
    // The cases include a wrong side letter, a leading blank, negative indices, missing or
    // unclosed strings, and rows that are not eight wide or not eight in number. Removing the last
    // 13 characters drops one row and the "))", which are then added back for the seven-row case.
    for (const auto& c : cases) {
        TeamGraphic g;
        test::OutputCapture err(test::Captured::STDERR);
        EXPECT_FALSE(g.parseTileMessage(c.message)) << "case: " << c.name;
        EXPECT_EQ(err.stderrText(), "") << "case: " << c.name;
        EXPECT_TRUE(g.tiles().empty()) << "case: " << c.name;
        EXPECT_EQ(g.width(), 0) << "case: " << c.name;
    }
}

// The five-character rows fail the message, but both colour lines read before the rows stay
// stored.
TEST(TeamGraphic, ColourLinesBeforeAFailureStay) {
    TeamGraphic g;
    EXPECT_FALSE(g.parseTileMessage(tileMessage("0 0", {"a c red", "b c blue"}, "short")));
    ASSERT_EQ(g.colors().size(), 2u);
    EXPECT_EQ(*g.colors()[1], "b c blue");
    EXPECT_TRUE(g.tiles().empty());
}

// 1 + 8190 = 8191 characters are accepted whole. The 8192-character colour in the malformed cases
// is refused.
TEST(TeamGraphic, ColourOf8191CharactersIsAccepted) {
    TeamGraphic g;
    const std::string color = "a" + std::string(8190, 'x');
    ASSERT_TRUE(g.parseTileMessage(tileMessage("0 0", {color})));
    EXPECT_EQ(*g.tiles().at({0, 0})->colors()[0], color);
}

// The colour count in the header follows the colours actually added, so a new tile prints "8 8 0
// 1".
TEST(XpmTile, PrintsValuesColoursAndRows) {
    XpmTile tile(8, 8, 1);
    EXPECT_EQ(tileText(tile), "\"8 8 0 1\"");
    tile.addColor(std::make_shared<const std::string>("a c red"));
    tile.addRow("aaaaaaaa");
    EXPECT_EQ(tileText(tile), "\"8 8 1 1\" \"a c red\" \"aaaaaaaa\"");
}

}  // namespace
}  // namespace zelk
