#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace practice {

namespace {

template <typename T>
bool parseNumber(const std::string& text, T* out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

bool parseFraction(const std::string& text, double* out) {
    return parseNumber(text, out) && *out >= 0.0 && *out <= 1.0;
}

bool parsePair(const std::string& text, std::vector<std::pair<std::string, std::string>>* out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        return false;
    }
    out->emplace_back(text.substr(0, eq), text.substr(eq + 1));
    return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> valued = {
        {"--host",
         [o](const std::string& v) {
             o->host = v;
             return !v.empty();
         }},
        {"--port",
         [o](const std::string& v) {
             return parseNumber(v, &o->port) && o->port >= 0 && o->port < 65536;
         }},
        {"--side",
         [o](const std::string& v) {
             o->side = v.empty() ? '?' : v[0];
             return v == "l" || v == "r";
         }},
        {"--opponent",
         [o](const std::string& v) {
             o->opponent = v;
             return !v.empty() && v.size() < 32 && v.find_first_of(" ()\"") == std::string::npos;
         }},
        {"--seed", [o](const std::string& v) { return parseNumber(v, &o->seed); }},
        {"--ms-per-cycle",
         [o](const std::string& v) {
             return parseNumber(v, &o->ms_per_cycle) && o->ms_per_cycle >= 0;
         }},
        {"--synch-timeout",
         [o](const std::string& v) {
             return parseNumber(v, &o->synch_timeout_ms) && o->synch_timeout_ms > 0;
         }},
        {"--half-cycles",
         [o](const std::string& v) {
             return parseNumber(v, &o->half_cycles) && o->half_cycles > 0;
         }},
        {"--before-kick-off-views",
         [o](const std::string& v) {
             return parseNumber(v, &o->before_kick_off_views) && o->before_kick_off_views > 0;
         }},
        {"--opponent-notice-view",
         [o](const std::string& v) {
             return parseNumber(v, &o->opponent_notice_view) && o->opponent_notice_view > 0;
         }},
        {"--silent-from",
         [o](const std::string& v) {
             return parseNumber(v, &o->silent_from) && o->silent_from >= 0;
         }},
        {"--linger",
         [o](const std::string& v) {
             return parseNumber(v, &o->linger_seconds) && o->linger_seconds >= 0;
         }},
        {"--drop", [o](const std::string& v) { return parseFraction(v, &o->faults.drop); }},
        {"--duplicate",
         [o](const std::string& v) { return parseFraction(v, &o->faults.duplicate); }},
        {"--reorder", [o](const std::string& v) { return parseFraction(v, &o->faults.reorder); }},
        {"--junk",
         [o](const std::string& v) {
             return parseNumber(v, &o->faults.junk) && o->faults.junk >= 0 &&
                    o->faults.junk <= 1000;
         }},
        {"--noise",
         [o](const std::string& v) {
             o->box_noise = v == "box";
             return v == "box" || v == "polar";
         }},
        {"--dump",
         [o](const std::string& v) {
             o->dump = v;
             return !v.empty();
         }},
        {"--replay",
         [o](const std::string& v) {
             o->replay = v;
             return !v.empty();
         }},
        {"--param", [o](const std::string& v) { return parsePair(v, &o->server_params); }},
        {"--player-param", [o](const std::string& v) { return parsePair(v, &o->player_params); }},
        {"--player-types",
         [o](const std::string& v) {
             int n = 0;
             return parseNumber(v, &n) && n >= 1 &&
                    parsePair("player_types=" + v, &o->player_params);
         }},
        {"--pt-max",
         [o](const std::string& v) {
             int n = 0;
             return parseNumber(v, &n) && n >= 1 && parsePair("pt_max=" + v, &o->player_params);
         }},
        {"--subs-max",
         [o](const std::string& v) {
             int n = 0;
             return parseNumber(v, &n) && n >= 0 && parsePair("subs_max=" + v, &o->player_params);
         }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        const size_t eq = name.find('=');
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        if (name == "--help" || name == "-h") {
            o->help = true;
            continue;
        }
        if (name == "--synch") {
            o->synch = true;
            continue;
        }
        if (name == "--verbose") {
            o->verbose = true;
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
