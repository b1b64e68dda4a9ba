/*
 * Turns the command-line words after the program name into an Options value. Each option that
 * takes a value maps to a setter closure in a table built on every call. The closure writes
 * straight into the fields of the Options it was built for and reports whether the text is
 * acceptable. The four switches are matched by a plain chain of comparisons before that table is
 * consulted. parseOptions walks the words once, takes each value either from splitInlineValue or
 * from the following word, and stops at the first unknown option, missing value or rejected value,
 * keeping the fields already set.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>

#include "text.h"

namespace practice {

namespace {

// Succeeds only when std::from_chars reads the whole text without error, so "", " 5", "+5", "5x"
// and values outside T's range all fail; a readable prefix, such as the 5 of "5x", may still have
// been written to *out.
template <typename T>
bool parseNumber(const std::string& text, T* out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

// Splits at the first '=', so "a=b=c" gives ("a", "b=c") and "a=" gives an empty value; an empty
// name or a missing '=' is refused. Pairs are appended, so a repeated name is kept twice, in
// order.
bool parsePair(const std::string& text, std::vector<std::pair<std::string, std::string>>* out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        return false;
    }
    out->emplace_back(text.substr(0, eq), text.substr(eq + 1));
    return true;
}

// Stores an option's value and says whether it is valid.
using Setter = std::function<bool(const std::string&)>;
using Overrides = std::vector<std::pair<std::string, std::string>>;

// Bounds are inclusive: with number(&o->port, 0, 65535), "65535" is accepted, while "70000" parses
// but fails the check. The field is written before the range test, so a rejected value stays in
// it.
template <typename T>
Setter number(T* field, T lo = std::numeric_limits<T>::lowest(),
              T hi = std::numeric_limits<T>::max()) {
    return [field, lo, hi](const std::string& v) {
        return parseNumber(v, field) && *field >= lo && *field <= hi;
    };
}

// The text is stored even when empty; only the returned validity sets an empty value apart.
Setter nonEmpty(std::string* field) {
    return [field](const std::string& v) {
        *field = v;
        return !v.empty();
    };
}

Setter paramOverride(Overrides* overrides) {
    return [overrides](const std::string& v) { return parsePair(v, overrides); };
}

// A count option that stands for the player parameter of the same meaning.
Setter countOverride(Overrides* overrides, const std::string& name, int lo) {
    // The count is checked as an int no lower than lo, yet the text as given is what goes into the
    // overrides: "--pt-max 2" appends ("pt_max", "2"). Because name is never empty here, parsePair
    // cannot refuse the joined text.
    return [overrides, name, lo](const std::string& v) {
        int n = 0;
        return parseNumber(v, &n) && n >= lo && parsePair(name + "=" + v, overrides);
    };
}

// "all", or uniform numbers separated by commas ("3,7").
Setter withheldNotices(FaultConfig* faults) {
    return [faults](const std::string& v) {
        if (v == "all") {
            faults->withhold_all_notices = true;
            return true;
        }
        // Clamping a missing comma to v.size() makes the last field end at the text's end and then
        // ends the loop. For "3,7", "3" spans 0 to 1 and "7" spans 2 to 3, after which begin is 4
        // and the loop stops. An empty text, or an empty field as in "3,", fails, and numbers
        // inserted before a failing field stay in the set.
        size_t begin = 0;
        while (begin <= v.size()) {
            const size_t comma = std::min(v.find(',', begin), v.size());
            int unum = 0;
            if (!parseNumber(v.substr(begin, comma - begin), &unum) || unum < 1 || unum > 11) {
                return false;
            }
            faults->withheld_notices.insert(unum);
            begin = comma + 1;
        }
        return true;
    };
}

// Every setter captures o, so the map is usable only while that Options lives.
std::map<std::string, Setter> valuedOptions(Options* o) {
    return {
        {"--host", nonEmpty(&o->host)},
        {"--port", number(&o->port, 0, 65535)},
        {"--side",
         [o](const std::string& v) {
             // The first character is stored whatever the text, so "left" leaves side at 'l' yet
             // is reported invalid; an empty text stores '?'.
             o->side = v.empty() ? '?' : v[0];
             return v == "l" || v == "r";
         }},
        {"--opponent",
         [o](const std::string& v) {
             o->opponent = v;
             // Refused when empty, 32 characters or longer, or holding a space, a parenthesis or a
             // double quote, the characters that delimit words, lists and quoted team names in the
             // protocol's messages.
             return !v.empty() && v.size() < 32 && v.find_first_of(" ()\"") == std::string::npos;
         }},
        {"--seed", number(&o->seed)},
        {"--ms-per-cycle", number(&o->ms_per_cycle, 0)},
        {"--synch-timeout", number(&o->synch_timeout_ms, 1)},
        {"--half-cycles", number(&o->half_cycles, 1)},
        {"--before-kick-off-views", number(&o->before_kick_off_views, 1)},
        {"--opponent-notice-view", number(&o->opponent_notice_view, 1)},
        {"--silent-from", number(&o->silent_from, 0L)},
        {"--linger", number(&o->linger_seconds, 0)},
        {"--drop", number(&o->faults.drop, 0.0, 1.0)},
        {"--duplicate", number(&o->faults.duplicate, 0.0, 1.0)},
        {"--reorder", number(&o->faults.reorder, 0.0, 1.0)},
        {"--junk", number(&o->faults.junk, 0, 1000)},
        {"--withhold-notices", withheldNotices(&o->faults)},
        {"--withhold-notice-share", number(&o->faults.withheld_notice_share, 0.0, 1.0)},
        {"--noise",
         [o](const std::string& v) {
             // Any text other than "box" leaves box_noise false, so "polar" selects the default
             // draw and every other text is refused.
             o->box_noise = v == "box";
             return v == "box" || v == "polar";
         }},
        {"--dump", nonEmpty(&o->dump)},
        {"--replay", nonEmpty(&o->replay)},
        {"--param", paramOverride(&o->server_params)},
        {"--player-param", paramOverride(&o->player_params)},
        {"--player-types", countOverride(&o->player_params, "player_types", 1)},
        {"--pt-max", countOverride(&o->player_params, "pt_max", 1)},
        {"--subs-max", countOverride(&o->player_params, "subs_max", 0)},
    };
}

// The options that take no value; false for any other name.
bool setSwitch(const std::string& name, Options* o) {
    // Tried before the valued options, so a switch never consumes the following word.
    if (name == "--help" || name == "-h") {
        o->help = true;
    } else if (name == "--synch") {
        o->synch = true;
    } else if (name == "--verbose") {
        o->verbose = true;
    } else if (name == "--strangers") {
        o->faults.strangers = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Options apply in order: for single-valued options the last occurrence wins, while --param,
// --player-param and the count options accumulate overrides. A value is taken from the next word
// whatever it looks like, so "--host --verbose" sets host to "--verbose".
bool parseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    const std::map<std::string, Setter> valued = valuedOptions(o);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        const bool has_value = splitInlineValue(&name, &value);
        if (setSwitch(name, o)) {
            continue;
        }
        const auto it = valued.find(name);
        if (it == valued.end()) {
            *error = "unknown option " + args[i];
            return false;
        }
        if (!has_value) {
            if (i + 1 >= args.size()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The pre-increment skips the consumed value so it is not read as an option on the
            // next round.
            value = args[++i];
        }
        if (!it->second(value)) {
            *error = "invalid value for " + name + ": " + value;
            return false;
        }
    }
    return true;
}

void printUsage(std::ostream& out) {
    // The defaults in parentheses restate the initializers of Options and the default parameters;
    // change them together.
    out << "Usage: practice_server [options]\n"
           "Stands in for the soccer simulator on 127.0.0.1 for one online coach: simulates a\n"
           "match (or replays a recorded game log) and prints a report at the end.\n"
           "\n"
           "Connection:\n"
           "  --host ADDR               address to listen on (127.0.0.1)\n"
           "  --port N                  port of the coach's init (6002); 0 picks a free port.\n"
           "                            The first line on stdout is always\n"
           "                            \"practice_server: listening on ADDR:PORT\".\n"
           "  --side l|r                the coach's side (l)\n"
           "Match:\n"
           "  --seed N                  seed of every random choice (1)\n"
           "  --opponent NAME           the simulated opponent's team name (Practice)\n"
           "  --half-cycles N           cycles per half (3000)\n"
           "  --before-kick-off-views N views while the clock stands at cycle 0 (30)\n"
           "  --opponent-notice-view N  the view before which opponents' changes are told (3)\n"
           "  --player-types N          number of player types (18)\n"
           "  --pt-max N                most players of one non-default type per team (1)\n"
           "  --subs-max N              substitutions allowed after the kick-off (3)\n"
           "  --param NAME=VALUE        override a server parameter (repeatable)\n"
           "  --player-param NAME=VALUE override a player parameter (repeatable)\n"
           "  --noise polar|box         movement noise: length up to rand x speed in a random\n"
           "                            direction (polar, as recorded games show), or each\n"
           "                            component uniform within +-rand x speed (box)\n"
           "  --replay FILE             play a recorded game log (version 5 or 6, gzip or plain)\n"
           "Pace:\n"
           "  --ms-per-cycle N          milliseconds per cycle (100); small values for tests\n"
           "  --synch                   synchronous mode: (think) after each view, wait for "
           "(done)\n"
           "  --synch-timeout MS        longest wait for (done) (2000)\n"
           "Faults:\n"
           "  --drop F                  share of datagrams dropped (0..1)\n"
           "  --duplicate F             share of datagrams sent twice\n"
           "  --reorder F               share of datagrams held back behind the next one\n"
           "  --junk N                  N junk datagrams per cycle from the server's address\n"
           "  --withhold-notices WHICH  opponents' change notices never sent: all, or those of\n"
           "                            the uniform numbers listed with commas (3,7)\n"
           "  --withhold-notice-share F share of the other opponents' change notices never sent\n"
           "  --strangers               the first init is refused as before the team's players\n"
           "                            came, and strangers on this host send the coach an init\n"
           "                            reply, a refusal and the end of the match before the next\n"
           "                            one: from 127.0.0.2 and another port of 127.0.0.1\n"
           "  --silent-from CYCLE       send nothing from this cycle on\n"
           "  --linger SECONDS          how long a silent server waits before it ends (30)\n"
           "Other:\n"
           "  --verbose                 log every received command on stderr\n"
           "  --dump FILE               write every message sent to the coach to FILE, one a line\n"
           "  --help                    this text\n"
           "\n"
           "Exit status: 0 when the match ended (time over, the coach's bye, or silence),\n"
           "1 when stopped by SIGINT or SIGTERM (the report is still printed), 2 on bad options\n"
           "or a failure to start.\n";
}

}  // namespace practice
