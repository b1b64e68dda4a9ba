/*
 * Keeps the parameter tables and turns parameter sets and player types into the messages a coach
 * receives. The tables come from repeated inclusions of params_table.def, each defining one row
 * macro. Some rows carry a kind and default text for the positional forms; others carry a named
 * default with the first protocol version that is told it. ParamSet holds name and value text in
 * insertion order and parses numbers only when read. namedMessage sorts by name and filters by
 * version. The positional builders instead walk a fixed order of rows and take each value from the
 * set or the row's default, normalised by kind.
 */
#include "params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace practice {

namespace {

// BOOL and SWITCH are written alike; TEXT values pass through unchanged.
enum Kind { REAL, INT, BOOL, SWITCH, TEXT };

struct ParamDef {
    const char* name;
    Kind kind;
    // The default text, used when the set being written lacks this name.
    const char* value;
};

// The tables are in params_table.def, which says what each holds.
const ParamDef SERVER_PARAMS[] = {
#define PRACTICE_SERVER_PARAM(name, kind, value) {#name, kind, value},
#include "params_table.def"
};

struct NamedDef {
    const char* name;
    const char* value;
    int version;  // the first protocol version whose coach is told this parameter
};

const NamedDef NAMED_SERVER_PARAMS[] = {
#define PRACTICE_NAMED_SERVER_PARAM(name, value, version) {#name, value, version},
#include "params_table.def"
};

const NamedDef NAMED_PLAYER_PARAMS[] = {
#define PRACTICE_NAMED_PLAYER_PARAM(name, value, version) {#name, value, version},
#include "params_table.def"
};

// Any tag other than "player_param" is looked up among the server parameters, by a linear search
// on the name.
int firstVersion(const std::string& tag, const std::string& name) {
    const NamedDef* begin = NAMED_SERVER_PARAMS;
    const NamedDef* end = begin + sizeof(NAMED_SERVER_PARAMS) / sizeof(NAMED_SERVER_PARAMS[0]);
    if (tag == "player_param") {
        begin = NAMED_PLAYER_PARAMS;
        end = begin + sizeof(NAMED_PLAYER_PARAMS) / sizeof(NAMED_PLAYER_PARAMS[0]);
    }
    for (const NamedDef* d = begin; d != end; ++d) {
        if (name == d->name) {
            return d->version;
        }
    }
    return 0;  // a parameter of another server: told as it came
}

// The first 97 server parameters, then these six, make the positional form.
const char* const POSITIONAL_TAIL[] = {"send_vi_step", "start_goal_l", "start_goal_r",
                                       "fullstate_l",  "fullstate_r",  "drop_ball_time"};
// 97 rows taken by position plus the six tail names give the 103 values of the positional message,
// so reordering the first rows of params_table.def changes that message.
constexpr int POSITIONAL_HEAD = 97;

const ParamDef PLAYER_PARAMS[] = {
#define PRACTICE_PLAYER_PARAM(name, kind, value) {#name, kind, value},
#include "params_table.def"
};
// Likewise the first 19 player rows, by position, make up the whole positional player message.
constexpr int PLAYER_POSITIONAL_COUNT = 19;

const ParamDef* findDef(const ParamDef* begin, const ParamDef* end, const std::string& name) {
    for (const ParamDef* d = begin; d != end; ++d) {
        if (name == d->name) {
            return d;
        }
    }
    return nullptr;
}

// Accepts only text that strtod consumes entirely and that is finite: "1e999", "nan" and "3 "
// fail, while " 3" passes because strtod skips leading whitespace.
bool readDouble(const std::string& text, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

// The positional form writes flags as 0 or 1 and integers without decimals.
std::string positionalValue(Kind kind, const std::string& text) {
    double v = 0.0;
    switch (kind) {
        case BOOL:
        case SWITCH:
            // A number gives "1" unless it is zero; words other than "true" and "on" that are not
            // numbers, including "false" and "off", give "0".
            if (text == "true" || text == "on") {
                return "1";
            }
            if (readDouble(text, &v)) {
                return v != 0.0 ? "1" : "0";
            }
            return "0";
        case INT:
            if (readDouble(text, &v)) {
                // std::lround rounds halves away from zero: "2.5" becomes "3", "-2.5" becomes
                // "-3", and "7.0" becomes "7".
                return std::to_string(static_cast<long>(std::lround(v)));
            }
            return "0";
        case REAL:
            if (readDouble(text, &v)) {
                // For example "0.100000" becomes "0.1" and "1e-6" becomes "1e-06".
                return formatSignificant(v);
            }
            return "0";
        case TEXT:
            break;
    }
    return text;
}

std::string positionalFrom(const std::string& tag, const ParamSet& set,
                           const std::vector<const ParamDef*>& order) {
    std::string out = "(" + tag;
    for (const ParamDef* def : order) {
        out += ' ';
        const std::string name = def->name;
        if (name == "half_time") {
            // This form gives the half in cycles.
            const double step = set.real("simulator_step", 100.0);
            // half_time × 1000 / simulator_step: the fallbacks 300 and 100 give 3000. A step that
            // is zero or negative is replaced by 100 so the division stays finite.
            out += std::to_string(
                std::lround(set.real("half_time", 300.0) * 1000.0 / (step > 0.0 ? step : 100.0)));
        } else if (name.compare(0, 19, "quantize_step_dist_") == 0 ||
                   name.compare(0, 18, "quantize_step_dir_") == 0) {
            // Retired parameters that a recent server writes as -1.
            out += "-1";
        } else {
            // The value comes from the set or else from the row's default text, then is normalised
            // by the row's kind.
            out += positionalValue(def->kind, set.text(def->name, def->value));
        }
    }
    out += ')';
    return out;
}

}  // namespace

// Linear search; an existing name keeps its first position, so the pairs stay in order of first
// insertion and each name occurs once.
void ParamSet::set(const std::string& name, const std::string& value) {
    for (auto& p : M_pairs) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    M_pairs.emplace_back(name, value);
}

bool ParamSet::has(const std::string& name) const {
    for (const auto& p : M_pairs) {
        if (p.first == name) {
            return true;
        }
    }
    return false;
}

std::string ParamSet::text(const std::string& name, const std::string& fallback) const {
    for (const auto& p : M_pairs) {
        if (p.first == name) {
            return p.second;
        }
    }
    return fallback;
}

double ParamSet::real(const std::string& name, double fallback) const {
    double v = 0.0;
    // text() gives "" for a missing name, which readDouble refuses, so a missing value and a
    // non-numeric one both yield fallback.
    return readDouble(text(name), &v) ? v : fallback;
}

int ParamSet::integer(const std::string& name, int fallback) const {
    double v = 0.0;
    // Rounded to nearest, so "2.6" gives 3.
    return readDouble(text(name), &v) ? static_cast<int>(std::lround(v)) : fallback;
}

bool ParamSet::flag(const std::string& name, bool fallback) const {
    const std::string t = text(name);
    // Besides numbers, where any non-zero value is true, the words "true", "on", "false" and "off"
    // are understood; any other word, such as "yes", gives fallback.
    if (t == "true" || t == "on") {
        return true;
    }
    if (t == "false" || t == "off") {
        return false;
    }
    double v = 0.0;
    return readDouble(t, &v) ? v != 0.0 : fallback;
}

std::string ParamSet::namedMessage(double version) const {
    // Sorted on a copy so the set keeps its insertion order; since names are unique, the unstable
    // sort still gives one fixed order. The default version 1000 lets every parameter through.
    std::vector<std::pair<std::string, std::string>> sorted = M_pairs;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "(" + M_tag + " ";
    for (const auto& p : sorted) {
        if (firstVersion(M_tag, p.first) > version) {
            continue;
        }
        // Pairs are joined without spaces, "(server_param (a 1)(b 2))"; an empty set gives
        // "(server_param )".
        out += '(';
        out += p.first;
        out += ' ';
        out += p.second;
        out += ')';
    }
    out += ')';
    return out;
}

bool ParamSet::parseNamed(const std::string& message, ParamSet* out) {
    size_t pos = message.find('(');
    if (pos == std::string::npos) {
        return false;
    }
    // The tag runs from the first '(' to the next space or '('; an empty tag, or nothing after it,
    // is refused.
    size_t tag_end = message.find_first_of(" (", pos + 1);
    if (tag_end == std::string::npos || tag_end == pos + 1) {
        return false;
    }
    ParamSet result(message.substr(pos + 1, tag_end - pos - 1));
    pos = tag_end;
    while (true) {
        const size_t open = message.find('(', pos);
        if (open == std::string::npos) {
            break;
        }
        // Each later '(' opens a pair whose name runs to the next space.
        const size_t space = message.find(' ', open + 1);
        if (space == std::string::npos) {
            return false;
        }
        const std::string name = message.substr(open + 1, space - open - 1);
        size_t value_end = space + 1;
        // A value starting with a double quote ends at the closing quote and keeps both quotes, so
        // (name "a b") stores "a b" in its quotes, space included. Any other value runs to the
        // next ')'. After a quoted value the search resumes behind the quote, so its closing ')'
        // is passed over.
        if (value_end < message.size() && message[value_end] == '"') {
            value_end = message.find('"', value_end + 1);
            if (value_end == std::string::npos) {
                return false;
            }
            ++value_end;
        } else {
            value_end = message.find(')', value_end);
            if (value_end == std::string::npos) {
                return false;
            }
        }
        // Through set(), a name seen twice keeps its last value.
        result.set(name, message.substr(space + 1, value_end - space - 1));
        pos = value_end;
    }
    *out = std::move(result);
    return true;
}

ParamSet defaultServerParams() {
    ParamSet set("server_param");
    // Pairs follow the table's order; set() collapses any repeated name.
    for (const NamedDef& d : NAMED_SERVER_PARAMS) {
        set.set(d.name, d.value);
    }
    return set;
}

ParamSet defaultPlayerParams() {
    ParamSet set("player_param");
    for (const NamedDef& d : NAMED_PLAYER_PARAMS) {
        set.set(d.name, d.value);
    }
    return set;
}

std::string positionalServerParam(const ParamSet& server) {
    std::vector<const ParamDef*> order;
    for (int i = 0; i < POSITIONAL_HEAD; ++i) {
        order.push_back(&SERVER_PARAMS[i]);
    }
    const ParamDef* end = SERVER_PARAMS + sizeof(SERVER_PARAMS) / sizeof(SERVER_PARAMS[0]);
    for (const char* name : POSITIONAL_TAIL) {
        // The tail rows are found by name anywhere in the table, not by position.
        order.push_back(findDef(SERVER_PARAMS, end, name));
    }
    return positionalFrom("server_param", server, order);
}

std::string positionalPlayerParam(const ParamSet& player) {
    std::vector<const ParamDef*> order;
    for (int i = 0; i < PLAYER_POSITIONAL_COUNT; ++i) {
        order.push_back(&PLAYER_PARAMS[i]);
    }
    return positionalFrom("player_param", player, order);
}

namespace {

// The fields of a type message beyond the first eleven, by the protocol that added them. The
// observation lengths reach across the whole field: the length of its diagonal.
struct TypeField {
    const char* name;
    int version;
};
// Index-aligned with the array later in playerTypeMessage: a field added here needs a value at the
// same position there.
const TypeField LATER_TYPE_FIELDS[] = {{"kick_power_rate", 14},
                                       {"foul_detect_probability", 14},
                                       {"catchable_area_l_stretch", 14},
                                       {"unum_far_length", 18},
                                       {"unum_too_far_length", 18},
                                       {"team_far_length", 18},
                                       {"team_too_far_length", 18},
                                       {"player_max_observation_length", 18},
                                       {"ball_vel_far_length", 18},
                                       {"ball_vel_too_far_length", 18},
                                       {"ball_max_observation_length", 18},
                                       {"flag_chg_far_length", 18},
                                       {"flag_chg_too_far_length", 18},
                                       {"flag_max_observation_length", 18},
                                       {"dist_noise_rate", 19},
                                       {"focus_dist_noise_rate", 19},
                                       {"land_dist_noise_rate", 19},
                                       {"land_focus_dist_noise_rate", 19}};

// Names not listed, id and the first eleven fields among them, get 0 and are kept for every
// version.
int typeFieldVersion(const std::string& name) {
    for (const TypeField& f : LATER_TYPE_FIELDS) {
        if (name == f.name) {
            return f.version;
        }
    }
    return 0;
}

// A heterogeneous type's deviation in one attribute: uniform within the player parameters
// NAME_delta_min and NAME_delta_max.
double drawDelta(Rng& rng, const ParamSet& pp, const std::string& name) {
    return rng.uniform(pp.real(name + "_delta_min", 0.0), pp.real(name + "_delta_max", 0.0));
}

}  // namespace

std::string formatSignificant(double value) {
    char buf[32];
    // %g gives six significant digits; 32 bytes hold the longest %g text of a double, such as
    // "-1.79769e+308".
    std::snprintf(buf, sizeof(buf), "%g", value);
    return buf;
}

std::string playerTypeMessage(const PlayerTypeSpec& t, double version) {
    // sqrt(105² + 68²) = sqrt(15649) ≈ 125.096.
    const double diagonal = std::sqrt(105.0 * 105.0 + 68.0 * 68.0);
    const double values[] = {t.player_speed_max, t.stamina_inc_max, t.player_decay,
                             t.inertia_moment,   t.dash_power_rate, t.player_size,
                             t.kickable_margin,  t.kick_rand,       t.extra_stamina,
                             t.effort_max,       t.effort_min};
    static const char* const names[] = {"player_speed_max", "stamina_inc_max", "player_decay",
                                        "inertia_moment",   "dash_power_rate", "player_size",
                                        "kickable_margin",  "kick_rand",       "extra_stamina",
                                        "effort_max",       "effort_min"};
    const double later[] = {t.kick_power_rate,
                            t.foul_detect_probability,
                            t.catchable_area_l_stretch,
                            20.0,
                            40.0,
                            diagonal,
                            diagonal,
                            diagonal,
                            20.0,
                            40.0,
                            diagonal,
                            20.0,
                            40.0,
                            diagonal,
                            0.0125,
                            0.0125,
                            0.00125,
                            0.00125};
    std::string out = "(player_type";
    if (version >= 8.0) {
        out += " (id " + std::to_string(t.id) + ")";
        // Lists are joined without spaces, "(player_type (id 3)(player_speed_max 1.05)...". At
        // version 14 only the first three later fields follow; 18 adds the eleven observation
        // lengths and 19 the four noise rates.
        for (int i = 0; i < 11; ++i) {
            out += std::string("(") + names[i] + " " + formatSignificant(values[i]) + ")";
        }
        for (size_t i = 0; i < sizeof(later) / sizeof(later[0]); ++i) {
            if (LATER_TYPE_FIELDS[i].version <= version) {
                out += std::string("(") + LATER_TYPE_FIELDS[i].name + " " +
                       formatSignificant(later[i]) + ")";
            }
        }
    } else {
        // Below 8 the form is "(player_type 3 1.05 45 ...)", with the eleven values alone in the
        // order of names.
        out += " " + std::to_string(t.id);
        for (double v : values) {
            out += " " + formatSignificant(v);
        }
    }
    out += ")";
    return out;
}

std::string playerTypeForVersion(const std::string& message, double version) {
    std::string out;
    size_t pos = 0;
    while (pos < message.size()) {
        // Searching from one past pos keeps the message's own opening parenthesis at position 0
        // from being taken for a field.
        const size_t open = message.find('(', pos + 1);
        if (open == std::string::npos) {
            out += message.substr(pos);
            break;
        }
        const size_t close = message.find(')', open);
        if (close == std::string::npos) {
            out += message.substr(pos);
            break;
        }
        out += message.substr(pos, open - pos);
        const size_t space = message.find(' ', open);
        // A field's name ends at its first space, or at its ')' when it carries no value.
        const std::string name =
            message.substr(open + 1, (space < close ? space : close) - open - 1);
        if (typeFieldVersion(name) <= version) {
            out += message.substr(open, close + 1 - open);
        }
        pos = close + 1;
    }
    return out;
}

bool parsePlayerType(const std::string& message, PlayerTypeSpec* out) {
    ParamSet set;
    if (!ParamSet::parseNamed(message, &set) || set.tag() != "player_type" || !set.has("id")) {
        return false;
    }
    PlayerTypeSpec t;
    // An id that is not a number falls back to -1 and, like any negative id, is refused.
    t.id = set.integer("id", -1);
    if (t.id < 0) {
        return false;
    }
    // An attribute missing from the message keeps the PlayerTypeSpec default;
    // foul_detect_probability and catchable_area_l_stretch are never read and always keep theirs.
    t.player_speed_max = set.real("player_speed_max", t.player_speed_max);
    t.stamina_inc_max = set.real("stamina_inc_max", t.stamina_inc_max);
    t.player_decay = set.real("player_decay", t.player_decay);
    t.inertia_moment = set.real("inertia_moment", t.inertia_moment);
    t.dash_power_rate = set.real("dash_power_rate", t.dash_power_rate);
    t.player_size = set.real("player_size", t.player_size);
    t.kickable_margin = set.real("kickable_margin", t.kickable_margin);
    t.kick_rand = set.real("kick_rand", t.kick_rand);
    t.extra_stamina = set.real("extra_stamina", t.extra_stamina);
    t.effort_max = set.real("effort_max", t.effort_max);
    t.effort_min = set.real("effort_min", t.effort_min);
    t.kick_power_rate = set.real("kick_power_rate", t.kick_power_rate);
    *out = t;
    return true;
}

std::vector<PlayerTypeSpec> generatePlayerTypes(const ParamSet& sp, const ParamSet& pp, Rng& rng) {
    // Type 0 mirrors the server parameters, except that effort_max comes from effort_init and
    // extra_stamina is fixed at 50. The later types never vary player_size or kick_power_rate.
    PlayerTypeSpec base;
    base.id = 0;
    base.player_speed_max = sp.real("player_speed_max", 1.05);
    base.stamina_inc_max = sp.real("stamina_inc_max", 45.0);
    base.player_decay = sp.real("player_decay", 0.4);
    base.inertia_moment = sp.real("inertia_moment", 5.0);
    base.dash_power_rate = sp.real("dash_power_rate", 0.006);
    base.player_size = sp.real("player_size", 0.3);
    base.kickable_margin = sp.real("kickable_margin", 0.7);
    base.kick_rand = sp.real("kick_rand", 0.1);
    base.extra_stamina = 50.0;
    base.effort_max = sp.real("effort_init", 1.0);
    base.effort_min = sp.real("effort_min", 0.6);
    base.kick_power_rate = sp.real("kick_power_rate", 0.027);

    std::vector<PlayerTypeSpec> types{base};
    // A count of 1 or less yields type 0 alone.
    const int count = pp.integer("player_types", 18);
    for (int id = 1; id < count; ++id) {
        PlayerTypeSpec t = base;
        t.id = id;
        // Each type makes five draws in this order, so one seed reproduces the same types only
        // while the order and number of draws stay as they are.
        t.player_speed_max += drawDelta(rng, pp, "player_speed_max");
        // Each drawn delta moves a pair of attributes together, trading one for the other.
        const double decay = drawDelta(rng, pp, "player_decay");
        t.player_decay += decay;
        // For example, a decay delta of -0.1 with the factor 25 turns 0.4 and 5 into 0.3 and 2.5.
        t.inertia_moment += decay * pp.real("inertia_moment_delta_factor", 25.0);
        const double dash = drawDelta(rng, pp, "new_dash_power_rate");
        t.dash_power_rate += dash;
        t.stamina_inc_max += dash * pp.real("new_stamina_inc_max_delta_factor", 0.0);
        const double margin = drawDelta(rng, pp, "kickable_margin");
        t.kickable_margin += margin;
        // For example, a margin delta of 0.1 with factor 1 raises kickable_margin from 0.7 to 0.8
        // and kick_rand from 0.1 to 0.2.
        t.kick_rand += margin * pp.real("kick_rand_delta_factor", 1.0);
        const double extra = drawDelta(rng, pp, "extra_stamina");
        t.extra_stamina += extra;
        t.effort_max += extra * pp.real("effort_max_delta_factor", 0.0);
        t.effort_min += extra * pp.real("effort_min_delta_factor", 0.0);
        types.push_back(t);
    }
    return types;
}

}  // namespace practice
