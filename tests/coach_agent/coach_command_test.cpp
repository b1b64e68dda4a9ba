/*
 * Checks the text each coach command writes through toStr, its kind and its keyword, and what it
 * reports on standard error when an argument is out of range. Before each test the fixture sets
 * the player parameter "player_types" to 18, so the valid type ids are 0 to 17. The write helper
 * runs toStr under a standard error capture, so each check sees both the command's text and its
 * messages from that one call.
 */
#include "zelk/coach_agent/coach_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "zelk/coach_agent/team_graphic.h"
#include "zelk/common/player_param.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

// Commands check type ids against the player parameter "player_types";
// every test runs with the 18 types of a recent server.
class CoachCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { test::setPlayerTypes(18); }

    test::DefaultParameters M_defaults;

    // The command's text and what it reported on standard error.
    static std::pair<std::string, std::string> write(const CoachCommand& com) {
        std::ostringstream os;
        // The capture starts just before toStr and is read before it goes out of scope, so it
        // collects only this call's messages.
        test::OutputCapture capture(test::Captured::STDERR);
        com.toStr(os);
        const std::string err = capture.stderrText();
        return {os.str(), err};
    }
};

TEST_F(CoachCommandTest, FixedCommandsWriteTheirTextKindAndKeyword) {
    struct Case {
        std::unique_ptr<CoachCommand> com;
        CoachCommand::Kind kind;
        const char* keyword;
        const char* text;
    };
    // A tile of two pixels in one row, as a TeamGraphic holds it; the command borrows it.
    XpmTile tile(2, 1, 1);
    // The tile below is expected to write its header as "2 1 1 1", then this color line and then
    // the row, each quoted.
    tile.addColor(std::make_shared<const std::string>("a c #ffffff"));
    tile.addRow("aa");
    std::vector<Case> cases;
    // The first three cases show the version format: an empty coach name is left out, a non-empty
    // one goes between the team name and the version, and 13.0 is written as "13" with no trailing
    // zeros.
    cases.push_back({std::make_unique<CoachInitCommand>("TALVEN_base", 9.4, ""), CoachCommand::INIT,
                     "init", "(init TALVEN_base (version 9.4))"});
    cases.push_back({std::make_unique<CoachInitCommand>("TALVEN_base", 9.4, "Coach_base"),
                     CoachCommand::INIT, "init", "(init TALVEN_base Coach_base (version 9.4))"});
    cases.push_back({std::make_unique<CoachInitCommand>("T", 13.0, ""), CoachCommand::INIT, "init",
                     "(init T (version 13))"});
    cases.push_back({std::make_unique<CoachByeCommand>(), CoachCommand::BYE, "bye", "(bye)"});
    cases.push_back({std::make_unique<CoachCheckBallCommand>(), CoachCommand::CHECK_BALL,
                     "check_ball", "(check_ball)"});
    cases.push_back({std::make_unique<CoachLookCommand>(), CoachCommand::LOOK, "look", "(look)"});
    cases.push_back({std::make_unique<CoachTeamNamesCommand>(), CoachCommand::TEAM_NAMES,
                     "team_names", "(team_names)"});
    cases.push_back(
        {std::make_unique<CoachEyeCommand>(true), CoachCommand::EYE, "eye", "(eye on)"});
    cases.push_back(
        {std::make_unique<CoachEyeCommand>(false), CoachCommand::EYE, "eye", "(eye off)"});
    cases.push_back({std::make_unique<CoachChangePlayerTypeCommand>(5, 3),
                     CoachCommand::CHANGE_PLAYER_TYPE, "change_player_type",
                     "(change_player_type 5 3)"});
    // Even a single unum and type pair gets its own parentheses inside the outer list.
    cases.push_back({std::make_unique<CoachChangePlayerTypesCommand>(7, 0),
                     CoachCommand::CHANGE_PLAYER_TYPES, "change_player_types",
                     "(change_player_types (7 0))"});
    cases.push_back({std::make_unique<CoachSayCommand>("(freeform \"x y\")"), CoachCommand::SAY,
                     "say", "(say (freeform \"x y\"))"});
    // The freeform command wraps its text in (freeform "...") inside a say, so its text, kind and
    // keyword match the plain say command above.
    cases.push_back({std::make_unique<CoachFreeformCommand>("x y"), CoachCommand::SAY, "say",
                     "(say (freeform \"x y\"))"});
    // The two numbers come first, then each line is quoted and separated by a space.
    cases.push_back({std::make_unique<CoachTeamGraphicCommand>(
                         3, 4, std::vector<std::string>{"8 8 1 1", "a c #fff", "aaaaaaaa"}),
                     CoachCommand::TEAM_GRAPHIC, "team_graphic",
                     "(team_graphic (3 4 \"8 8 1 1\" \"a c #fff\" \"aaaaaaaa\"))"});
    // Beyond the line limits of the command above: a tile goes out whole.
    cases.push_back({std::make_unique<CoachTeamGraphicTileCommand>(3, 4, tile),
                     CoachCommand::TEAM_GRAPHIC, "team_graphic",
                     "(team_graphic (3 4 \"2 1 1 1\" \"a c #ffffff\" \"aa\"))"});
    cases.push_back({std::make_unique<CoachCompressionCommand>(6), CoachCommand::COMPRESSION,
                     "compression", "(compression 6)"});
    cases.push_back({std::make_unique<CoachDoneCommand>(), CoachCommand::DONE, "done", "(done)"});

    // Every case must match its text exactly and write nothing to standard error; the streamed
    // text names the failing case.
    for (const auto& c : cases) {
        const auto out = write(*c.com);
        EXPECT_EQ(c.text, out.first);
        EXPECT_EQ("", out.second) << "text: " << c.text;
        EXPECT_EQ(c.kind, c.com->kind()) << "text: " << c.text;
        EXPECT_EQ(c.keyword, c.com->keyword()) << "text: " << c.text;
    }
}

TEST_F(CoachCommandTest, ChangePlayerTypeRefusesTypeOutsideTheServersTypes) {
    EXPECT_EQ("(change_player_type 5 17)", write(CoachChangePlayerTypeCommand(5, 17)).first);
    // With 18 types, 17 is the last valid id, so 18 and -1 are refused: nothing is written, and
    // the id is appended directly after "Id" with no space.
    for (int type : {18, -1}) {
        const auto out = write(CoachChangePlayerTypeCommand(5, type));
        EXPECT_EQ("", out.first) << "type: " << type;
        EXPECT_EQ("CoachChangePlayerTypeCommand: illegal type Id" + std::to_string(type) + "\n",
                  out.second);
    }
}

TEST_F(CoachCommandTest, ChangePlayerTypesOverwritesInPlaceAndRefusesBadPairs) {
    // One capture spans all the add calls, so the messages must appear in call order.
    test::OutputCapture capture(test::Captured::STDERR);
    CoachChangePlayerTypesCommand com(2, 3);
    com.add(5, 1);
    // Unum 2 is already held from the constructor, so this call overwrites it in its first place,
    // which is why 2 is written before 5. Unums 12 and 0 fall outside 1 to 11, and types 18 and -1
    // fall outside 0 to 17.
    com.add(2, 4);
    com.add(12, 0);
    com.add(0, 0);
    com.add(3, 18);
    com.add(3, -1);
    EXPECT_EQ(
        "CoachChangePlayerTypesCommand::add() unum 2 is already registered. overwritten.\n"
        "CoachChangePlayerTypesCommand::add() Illegal player number 12\n"
        "CoachChangePlayerTypesCommand::add() Illegal player number 0\n"
        "CoachChangePlayerTypesCommand::add() Illegal player type id 18\n"
        "CoachChangePlayerTypesCommand::add() Illegal player type id -1\n",
        capture.stderrText());
    EXPECT_EQ("(change_player_types (2 4)(5 1))", write(com).first);
}

TEST_F(CoachCommandTest, ChangePlayerTypesFromPairsKeepsOrderAndWritesNothingWhenEmpty) {
    const CoachChangePlayerTypesCommand com({{9, 2}, {1, 0}, {4, 17}});
    EXPECT_EQ("(change_player_types (9 2)(1 0)(4 17))", write(com).first);

    // This outer capture keeps any message from building with unum 12 off the test output; only
    // toStr's message is checked.
    test::OutputCapture capture(test::Captured::STDERR);
    const CoachChangePlayerTypesCommand none({{12, 1}});
    const auto out = write(none);
    EXPECT_EQ("", out.first);
    EXPECT_EQ("CoachChangePlayerTypesCommand::toStr()  Empty data!\n", out.second);
}

TEST_F(CoachCommandTest, TeamGraphicKeepsEightLinesOfEightCharacters) {
    const std::vector<std::string> nine(9, "0123456789");
    test::OutputCapture capture(test::Captured::STDERR);
    // The limits apply when the command is built, not when it is written. The ninth line gives one
    // "xpm over flow", and each of the eight kept lines is cut from ten characters to eight, with
    // one "line over flow" each.
    const CoachTeamGraphicCommand com(3, 4, nine);
    const std::string err = capture.stderrText();

    std::string expected_err = "team_graphic: xpm over flow\n";
    for (int i = 0; i < 8; ++i) {
        expected_err += "team_graphic: xpm line over flow\n";
    }
    EXPECT_EQ(expected_err, err);
    EXPECT_EQ(std::vector<std::string>(8, "01234567"), com.lines());
    std::string text = "(team_graphic (3 4";
    for (int i = 0; i < 8; ++i) {
        text += " \"01234567\"";
    }
    EXPECT_EQ(text + "))", write(com).first);
}

}  // namespace
}  // namespace zelk
