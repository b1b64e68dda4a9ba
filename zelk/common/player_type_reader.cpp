/*
 * Builds a PlayerType from a server "(player_type" message. The constructor loads the default
 * type's parameters, resets the id and the read bits, then hands the text to the named reader
 * (version 8.0 on) or the positional one, and computes derived values last. The named reader scans
 * the head and then parameter pairs, matching each name through a table of field pointers, and
 * markRead records which of the eleven basic parameters arrived. Both readers stop at the first
 * error and keep whatever they had already set.
 */
#include <ostream>
#include <sstream>
#include <string_view>

#include "zelk/common/player_type.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The reader's name buffer: longer names are never taken as parameter names.
constexpr std::size_t NAME_BUFFER_LENGTH = 31;

// Where a scanner over msg's characters stands, as an index into msg.
std::size_t offsetIn(const std::string& msg, const scan::Scanner& scan) {
    // Valid because parseNamed builds its scanner over msg.c_str(), which points at the same
    // characters as msg.data().
    return static_cast<std::size_t>(scan.pos() - msg.data());
}

// " ( player_type ( %s %d ) %n": the head up to the first parameter pair. A
// name longer than the name buffer and a negative id are refused.
bool readTypeHead(scan::Scanner& scan, int* id) {
    std::string_view name;
    scan.blank();
    bool ok = scan.literal("(");
    if (ok) {
        scan.blank();
        ok = scan.literal("player_type");
    }
    if (ok) {
        scan.blank();
        ok = scan.literal("(") && scan.word(std::string_view::npos, &name) &&
             name.size() <= NAME_BUFFER_LENGTH;
    }
    if (ok) {
        scan.blank();
        ok = scan.integer(id, scan::Overflow::REFUSE);
    }
    if (ok) {
        scan.blank();
        // A negative id fails the whole head, so the constructor's -1 stays and
        // PlayerTypeSet::insert refuses the type.
        ok = scan.literal(")") && *id >= 0;
    }
    if (ok) {
        // The trailing blank leaves the scanner on the first pair's "(", since readParameterPair
        // takes that literal without skipping blanks first.
        scan.blank();
    }
    return ok;
}

// " ( %s %lf ) %n": one parameter pair, its name not yet checked.
bool readParameterPair(scan::Scanner& scan, std::string_view* name, double* value) {
    bool ok = scan.literal("(") && scan.word(std::string_view::npos, name);
    if (ok) {
        scan.blank();
        ok = scan.real(value);
    }
    if (ok) {
        scan.blank();
        ok = scan.literal(")");
    }
    if (ok) {
        // Skipping blanks here puts the scanner on the next pair's "(" or on the message's closing
        // ")" that parseNamed's loop stops at.
        scan.blank();
    }
    return ok;
}

struct NamedField {
    std::string_view name;  // sized, so matching a name needs no strlen
    double* value;
};

// The field of this name, or null; a name longer than the name buffer is none.
template <std::size_t N>
double* findField(const NamedField (&fields)[N], std::string_view name) {
    if (name.size() > NAME_BUFFER_LENGTH) {
        return nullptr;
    }
    for (const NamedField& f : fields) {
        if (name == f.name) {
            return f.value;
        }
    }
    return nullptr;
}

}  // namespace

PlayerType::PlayerType(const ServerParam& sp, const std::string& msg, double version) {
    // Defaults come first so that a field the message leaves out keeps the default type's value.
    setDefaultParameters(sp);
    M_id = -1;
    // The id is set after the defaults so an unreadable head leaves -1; zeroed bits mean only what
    // a reader actually marks counts as read.
    M_fields_read = 0;
    if (version >= 8.0) {
        parseNamed(msg);
    } else {
        parsePositional(msg);
    }
    computeDerivedValues(sp);
}

void PlayerType::parseNamed(const std::string& msg) {
    // A NUL ends the text as it ends a server datagram.
    scan::Scanner scan(std::string_view(msg.c_str()));
    int id = -1;
    if (!readTypeHead(scan, &id)) {
        reportErr() << "PlayerType id read error. " << Printable{msg} << std::endl;
        return;
    }
    M_id = id;

    const NamedField fields[] = {
        {"player_speed_max", &M_player_speed_max},
        {"stamina_inc_max", &M_stamina_inc_max},
        {"player_decay", &M_player_decay},
        {"inertia_moment", &M_inertia_moment},
        {"dash_power_rate", &M_dash_power_rate},
        {"player_size", &M_player_size},
        {"kickable_margin", &M_kickable_margin},
        {"kick_rand", &M_kick_rand},
        {"extra_stamina", &M_extra_stamina},
        {"effort_max", &M_effort_max},
        {"effort_min", &M_effort_min},
        {"kick_power_rate", &M_kick_power_rate},
        {"foul_detect_probability", &M_foul_detect_probability},
        {"catchable_area_l_stretch", &M_catchable_area_l_stretch},
        {"unum_far_length", &M_unum_far_length},
        {"unum_too_far_length", &M_unum_too_far_length},
        {"team_far_length", &M_team_far_length},
        {"team_too_far_length", &M_team_too_far_length},
        {"player_max_observation_length", &M_player_max_observation_length},
        {"ball_vel_far_length", &M_ball_vel_far_length},
        {"ball_vel_too_far_length", &M_ball_vel_too_far_length},
        {"ball_max_observation_length", &M_ball_max_observation_length},
        {"flag_chg_far_length", &M_flag_chg_far_length},
        {"flag_chg_too_far_length", &M_flag_chg_too_far_length},
        {"flag_max_observation_length", &M_flag_max_observation_length},
        {"dist_noise_rate", &M_dist_noise_rate},
        {"focus_dist_noise_rate", &M_focus_dist_noise_rate},
        {"land_dist_noise_rate", &M_land_dist_noise_rate},
        {"land_focus_dist_noise_rate", &M_land_focus_dist_noise_rate},
    };
    // A repeated name overwrites the earlier value, so the last one wins.
    while (!scan.atEnd() && *scan.pos() != ')') {
        const std::size_t pair_start = offsetIn(msg, scan);
        std::string_view name;
        double value = 0.0;
        // A malformed pair stops reading; the error shows the text from that pair on.
        if (!readParameterPair(scan, &name, &value)) {
            reportErr() << "PlayerType parameter read error: "
                        << Printable{std::string_view(msg).substr(pair_start)} << std::endl;
            return;
        }
        double* const target = findField(fields, name);
        // An unknown name also stops reading. E.g. "(player_type (id 3) (player_speed_max 1.05)
        // (foo 2))" sets id 3 and the speed, marks bit 0, reports ")", and fully_read() is then
        // false.
        if (target == nullptr) {
            reportErr() << "player_type: param name error "
                        << Printable{std::string_view(msg).substr(offsetIn(msg, scan))}
                        << std::endl;
            return;
        }
        *target = value;
        // For the later-protocol names markRead finds no bit, so they never affect fully_read().
        markRead(target);
    }
}

void PlayerType::parsePositional(const std::string& msg) {
    std::istringstream is(msg);
    std::string tag;
    int id = 0;
    // The first whitespace-separated token is not checked; if it or the id cannot be read, the id
    // stays -1 and no field is read.
    if (!(is >> tag) || !(is >> id)) {
        return;
    }
    M_id = id;
    double* const fields[] = {&M_player_speed_max, &M_stamina_inc_max, &M_player_decay,
                              &M_inertia_moment,   &M_dash_power_rate, &M_player_size,
                              &M_kickable_margin,  &M_kick_rand,       &M_extra_stamina,
                              &M_effort_max,       &M_effort_min};
    // The first number that fails stops the loop, leaving it and every later field at its default.
    for (double* field : fields) {
        double v = 0.0;
        if (!(is >> v)) {
            return;
        }
        *field = v;
    }
    // Without the closing parenthesis the last number may have been cut short.
    char close = '\0';
    // Extraction skips whitespace, so "0.6 )" also counts; a positional type is therefore either
    // fully read or not read at all.
    if (is >> close && close == ')') M_fields_read = ALL_FIELDS_READ;
}

void PlayerType::markRead(const double* field) {
    const double* const fields[] = {&M_player_speed_max, &M_stamina_inc_max, &M_player_decay,
                                    &M_inertia_moment,   &M_dash_power_rate, &M_player_size,
                                    &M_kickable_margin,  &M_kick_rand,       &M_extra_stamina,
                                    &M_effort_max,       &M_effort_min};
    // Bit i stands for the i-th of the eleven, in the same order as the positional and binary
    // forms; any other pointer sets no bit.
    for (unsigned i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        if (fields[i] == field) M_fields_read |= 1u << i;
    }
}

}  // namespace zelk
