/*
 * Writes each coach command as its exact server text on an output stream, checking arguments
 * first. Player type ids are checked against the server's player parameters and the described
 * types, unums are checked against the team range, and graphic lines are cut to the allowed size
 * at construction. A command that refuses its arguments reports on standard error and returns the
 * stream without writing to it. Change-type pairs are gathered through add, so every constructor
 * applies the same checks and duplicate handling.
 */
#include "zelk/coach_agent/coach_command.h"

#include <iostream>

#include "zelk/coach_agent/team_graphic.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/util/report.h"
#include "zelk/util/types.h"

namespace zelk {

namespace {

// Both limits are applied in CoachTeamGraphicCommand's constructor, not when writing.
constexpr std::size_t MAX_GRAPHIC_LINES = 8;
constexpr std::size_t MAX_GRAPHIC_LINE_LENGTH = 8;

}  // namespace

// For example, with 18 types in the player parameters, type 20 still passes if a player_type
// message described it. Type -1 passes only when such a message described it.
bool serverHasPlayerType(int type) {
    // Without a player parameter message the count is the built-in one, but a
    // type the server described is one it has.
    return (type >= 0 && type < PlayerParam::instance().player_types()) ||
           PlayerTypeSet::instance().playerTypeMap().count(type) > 0;
}

CoachInitCommand::CoachInitCommand(const std::string& team_name, double version,
                                   const std::string& coach_name)
    : M_team_name(team_name), M_version(version), M_coach_name(coach_name) {}

// For example, team "zelk", version 15 and no coach name write "(init zelk (version 15))". The
// double is printed with the stream's current formatting.
std::ostream& CoachInitCommand::toStr(std::ostream& os) const {
    os << "(init " << M_team_name;
    if (!M_coach_name.empty()) {
        os << ' ' << M_coach_name;
    }
    return os << " (version " << M_version << "))";
}

std::ostream& CoachEyeCommand::toStr(std::ostream& os) const {
    return os << (M_on ? "(eye on)" : "(eye off)");
}

std::ostream& CoachChangePlayerTypeCommand::toStr(std::ostream& os) const {
    // The type is checked when the command is written, not when it is built, so a type described
    // in between is accepted. The unum is not checked here.
    if (!serverHasPlayerType(M_type)) {
        reportErr() << "CoachChangePlayerTypeCommand: illegal type Id" << M_type << std::endl;
        return os;
    }
    return os << "(change_player_type " << M_unum << ' ' << M_type << ')';
}

// The single pair goes through add, so it gets the same checks. A refused pair leaves the command
// empty, and toStr then writes nothing.
CoachChangePlayerTypesCommand::CoachChangePlayerTypesCommand(int unum, int type) {
    add(unum, type);
}

CoachChangePlayerTypesCommand::CoachChangePlayerTypesCommand(
    const std::vector<std::pair<int, int>>& types) {
    M_types.reserve(types.size());
    for (const auto& p : types) {
        add(p.first, p.second);
    }
}

// The unum is checked before the type, so a pair with both wrong is reported once. A repeated unum
// is found by a linear search and overwritten in place. For example, add(3,1), add(5,2), add(3,4)
// writes "(change_player_types (3 4)(5 2))".
void CoachChangePlayerTypesCommand::add(int unum, int type) {
    if (!isUnum(unum)) {
        reportErr() << "CoachChangePlayerTypesCommand::add() Illegal player number " << unum
                    << std::endl;
        return;
    }
    if (!serverHasPlayerType(type)) {
        reportErr() << "CoachChangePlayerTypesCommand::add() Illegal player type id " << type
                    << std::endl;
        return;
    }
    for (auto& p : M_types) {
        if (p.first == unum) {
            reportErr() << "CoachChangePlayerTypesCommand::add() unum " << unum
                        << " is already registered. overwritten." << std::endl;
            p.second = type;
            return;
        }
    }
    M_types.emplace_back(unum, type);
}

std::ostream& CoachChangePlayerTypesCommand::toStr(std::ostream& os) const {
    // Empty when nothing was given or every pair was refused by add.
    if (M_types.empty()) {
        reportErr() << "CoachChangePlayerTypesCommand::toStr()  Empty data!" << std::endl;
        return os;
    }
    os << "(change_player_types ";
    for (const auto& p : M_types) {
        os << '(' << p.first << ' ' << p.second << ')';
    }
    return os << ')';
}

std::ostream& CoachSayCommand::toStr(std::ostream& os) const {
    return os << "(say " << M_message << ')';
}

std::ostream& CoachFreeformCommand::toStr(std::ostream& os) const {
    return os << "(say (freeform \"" << M_message << "\"))";
}

CoachTeamGraphicCommand::CoachTeamGraphicCommand(unsigned int x, unsigned int y,
                                                 const std::vector<std::string>& lines)
    : M_x(x), M_y(y), M_lines(lines) {
    // Extra lines are dropped before lengths are checked. For example, 10 lines of 12 characters
    // leave 8 lines of 8, with one line-count report and 8 length reports.
    if (M_lines.size() > MAX_GRAPHIC_LINES) {
        reportErr() << "team_graphic: xpm over flow" << std::endl;
        M_lines.resize(MAX_GRAPHIC_LINES);
    }
    for (auto& line : M_lines) {
        if (line.size() > MAX_GRAPHIC_LINE_LENGTH) {
            reportErr() << "team_graphic: xpm line over flow" << std::endl;
            line.resize(MAX_GRAPHIC_LINE_LENGTH);
        }
    }
}

std::ostream& CoachTeamGraphicCommand::toStr(std::ostream& os) const {
    // For example, x 2, y 3 and lines "ab", "cd" write (team_graphic (2 3 "ab" "cd")).
    os << "(team_graphic (" << M_x << ' ' << M_y;
    for (const auto& line : M_lines) {
        os << " \"" << line << '"';
    }
    return os << "))";
}

std::ostream& CoachTeamGraphicTileCommand::toStr(std::ostream& os) const {
    os << "(team_graphic (" << M_x << ' ' << M_y << ' ';
    // The tile is borrowed by reference, so it must still exist when the command is written.
    M_tile.print(os);
    return os << "))";
}

std::ostream& CoachCompressionCommand::toStr(std::ostream& os) const {
    // The level is written as given, with no range check.
    return os << "(compression " << M_level << ')';
}

}  // namespace zelk
