// The commands the coach sends to the server, each writing its exact text.
#ifndef ZELK_COACH_AGENT_COACH_COMMAND_H
#define ZELK_COACH_AGENT_COACH_COMMAND_H

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zelk {

class XpmTile;

/// Whether the server has player type `type`: one below the player_types of the
/// player parameters, or one a player_type message described (when the player
/// parameters were lost, the count is the built-in one). A change to any other
/// type is refused before it is sent.
bool serverHasPlayerType(int type);

/// One command for one send. toStr writes the text with no line end and no
/// terminator; a command that refuses its arguments writes nothing.
class CoachCommand {
  public:
    enum Kind {
        INIT = 0,
        BYE = 1,
        CHECK_BALL = 2,
        LOOK = 3,
        TEAM_NAMES = 4,
        EYE = 5,
        CHANGE_PLAYER_TYPE = 6,
        CHANGE_PLAYER_TYPES = 7,
        SAY = 8,
        TEAM_GRAPHIC = 9,
        COMPRESSION = 10,
        DONE = 11,
    };

    virtual ~CoachCommand() = default;
    virtual Kind kind() const = 0;
    virtual std::ostream& toStr(std::ostream& os) const = 0;
    virtual std::string keyword() const = 0;
};

/// "(init <team>[ <coach>] (version <v>))"; the coach name is left out when empty.
class CoachInitCommand : public CoachCommand {
  public:
    CoachInitCommand(const std::string& team_name, double version, const std::string& coach_name);
    Kind kind() const override { return INIT; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "init"; }

  private:
    std::string M_team_name;
    double M_version;
    std::string M_coach_name;
};

/// "(bye)"
class CoachByeCommand : public CoachCommand {
  public:
    Kind kind() const override { return BYE; }
    std::ostream& toStr(std::ostream& os) const override { return os << "(bye)"; }
    std::string keyword() const override { return "bye"; }
};

/// "(check_ball)"
class CoachCheckBallCommand : public CoachCommand {
  public:
    Kind kind() const override { return CHECK_BALL; }
    std::ostream& toStr(std::ostream& os) const override { return os << "(check_ball)"; }
    std::string keyword() const override { return "check_ball"; }
};

/// "(look)"
class CoachLookCommand : public CoachCommand {
  public:
    Kind kind() const override { return LOOK; }
    std::ostream& toStr(std::ostream& os) const override { return os << "(look)"; }
    std::string keyword() const override { return "look"; }
};

/// "(team_names)"
class CoachTeamNamesCommand : public CoachCommand {
  public:
    Kind kind() const override { return TEAM_NAMES; }
    std::ostream& toStr(std::ostream& os) const override { return os << "(team_names)"; }
    std::string keyword() const override { return "team_names"; }
};

/// "(eye on)" or "(eye off)"
class CoachEyeCommand : public CoachCommand {
  public:
    explicit CoachEyeCommand(bool on) : M_on(on) {}
    bool on() const { return M_on; }
    Kind kind() const override { return EYE; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "eye"; }

  private:
    bool M_on;
};

/// "(change_player_type <unum> <type>)"; an unknown type id writes nothing
/// and reports on standard error. The unum is the caller's to check.
class CoachChangePlayerTypeCommand : public CoachCommand {
  public:
    CoachChangePlayerTypeCommand(int unum, int type) : M_unum(unum), M_type(type) {}
    int unum() const { return M_unum; }
    int type() const { return M_type; }
    Kind kind() const override { return CHANGE_PLAYER_TYPE; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "change_player_type"; }

  private:
    int M_unum;
    int M_type;
};

/// "(change_player_types (<unum> <type>)...)"; with no valid pair writes
/// nothing and reports on standard error.
class CoachChangePlayerTypesCommand : public CoachCommand {
  public:
    CoachChangePlayerTypesCommand(int unum, int type);
    explicit CoachChangePlayerTypesCommand(const std::vector<std::pair<int, int>>& types);
    Kind kind() const override { return CHANGE_PLAYER_TYPES; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "change_player_types"; }

    /// Adds a pair, or replaces the type of an already registered unum (its
    /// position kept). Bad unums and type ids are reported and not added.
    void add(int unum, int type);
    /// The pairs taken, in their order.
    const std::vector<std::pair<int, int>>& types() const { return M_types; }

  private:
    std::vector<std::pair<int, int>> M_types;
};

/// "(say <message>)", the message written as it is.
class CoachSayCommand : public CoachCommand {
  public:
    explicit CoachSayCommand(const std::string& msg) : M_message(msg) {}
    Kind kind() const override { return SAY; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "say"; }

  private:
    std::string M_message;
};

/// "(say (freeform \"<message>\"))", the free-form form from protocol 7 on; the
/// message is written as it is, not escaped.
class CoachFreeformCommand : public CoachCommand {
  public:
    explicit CoachFreeformCommand(const std::string& msg) : M_message(msg) {}
    Kind kind() const override { return SAY; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "say"; }

  private:
    std::string M_message;
};

/// "(team_graphic (<x> <y> \"line\"...))"; at most 8 lines of at most 8
/// characters are kept, each cut reported on standard error.
class CoachTeamGraphicCommand : public CoachCommand {
  public:
    CoachTeamGraphicCommand(unsigned int x, unsigned int y, const std::vector<std::string>& lines);
    Kind kind() const override { return TEAM_GRAPHIC; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "team_graphic"; }

    const std::vector<std::string>& lines() const { return M_lines; }
    unsigned int x() const { return M_x; }
    unsigned int y() const { return M_y; }

  private:
    unsigned int M_x;
    unsigned int M_y;
    std::vector<std::string> M_lines;
};

/// "(team_graphic (<x> <y> <tile text>))" for one tile of a TeamGraphic, its
/// text as XpmTile::print writes it. Borrows the tile for the command's life.
class CoachTeamGraphicTileCommand : public CoachCommand {
  public:
    CoachTeamGraphicTileCommand(int x, int y, const XpmTile& tile) : M_x(x), M_y(y), M_tile(tile) {}
    int x() const { return M_x; }
    int y() const { return M_y; }
    Kind kind() const override { return TEAM_GRAPHIC; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "team_graphic"; }

  private:
    int M_x;
    int M_y;
    const XpmTile& M_tile;
};

/// "(compression <level>)"
class CoachCompressionCommand : public CoachCommand {
  public:
    explicit CoachCompressionCommand(int level) : M_level(level) {}
    int level() const { return M_level; }
    Kind kind() const override { return COMPRESSION; }
    std::ostream& toStr(std::ostream& os) const override;
    std::string keyword() const override { return "compression"; }

  private:
    int M_level;
};

/// "(done)"
class CoachDoneCommand : public CoachCommand {
  public:
    Kind kind() const override { return DONE; }
    std::ostream& toStr(std::ostream& os) const override { return os << "(done)"; }
    std::string keyword() const override { return "done"; }
};

}  // namespace zelk

#endif
