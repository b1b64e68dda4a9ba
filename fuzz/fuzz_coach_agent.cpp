// The coach agent's whole message dispatch, with the sample coach's decisions,
// without a network: a client that was never connected is attached, so the
// agent's commands are built and then dropped by the client.
//
// Input, one item per line:
//   "#opts <args...>"    (first line only) the command line given to init;
//   "#state <n>"         (first or second line) start from a later state of the
//                        session: 1 after "(init l ok)", 2 after the real server
//                        parameters, player parameters and player types (v19),
//                        3 after that and twelve views of cycle 0 (the first
//                        substitution has run);
//   ""                   an empty line ends a wake-up: handleMessage decides;
//   "#timeout <n> <ms>"  a time-out of the client loop;
//   anything else        one datagram, given to parseMessage.
// A final wake-up follows the last line, then finishSession.
//
// The parameter sets and the 18 player types of state 2 are built once and kept
// between inputs as long as no input sends parameter messages of its own; the
// agent does nothing with those messages but fill these sets (the real server's
// slow_down_factor is 1), so it starts from them already filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "coach/sample_coach.h"
#include "fuzz_support.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/util/internal/text.h"

namespace {

// A realistic view of cycle 0 before the kick-off (from the recorded match).
const char* const kView0 =
    "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0)"
    " ((p \"Orcas\" 1 goalie) -49 0 0 0 144.902 0)"
    " ((p \"Orcas\" 2) -25 -15 0 0 -22.88 0) ((p \"Orcas\" 3) -25 15 0 0 1.253 0)"
    " ((p \"Orcas\" 4) -12 -23 0 0 -16.851 0) ((p \"Orcas\" 5) -12 23 0 0 8.867 0)"
    " ((p \"Orcas\" 6) -25 0 0 0 51.286 0) ((p \"Orcas\" 7) -12 -8 0 0 -35.848 0)"
    " ((p \"Orcas\" 8) -12 8 0 0 7.401 0) ((p \"Orcas\" 9) -3 -24 0 0 -31.898 0)"
    " ((p \"Orcas\" 10) -3 24 0 0 -78.357 0) ((p \"Orcas\" 11) -0.385 0 0 0 52.79 0)"
    " ((p \"Lynxes\" 1 goalie) 49 0 0 0 160.507 0)"
    " ((p \"Lynxes\" 2) 12.5 5 0 0 108.606 0) ((p \"Lynxes\" 3) 12.5 -5 0 0 126.45 0)"
    " ((p \"Lynxes\" 4) 11.6 15.8 0 0 -51 0) ((p \"Lynxes\" 5) 11.6 -15.8 0 0 -157.002 0)"
    " ((p \"Lynxes\" 6) 9.2839 2.6328 0 0 153.315 0) ((p \"Lynxes\" 7) 10 10.8 0 0 -21.121 0)"
    " ((p \"Lynxes\" 8) 10 -10.8 0 0 -136.96 0) ((p \"Lynxes\" 9) 0.5 23.8 0 0 167.382 0)"
    " ((p \"Lynxes\" 10) 0.5 -23.8 0 0 1.095 0) ((p \"Lynxes\" 11) 9.65 0 0 0 -155.263 0))";

// The same without the players.
const char* const kBallOnly0 = "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0))";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

using zelk::startsWith;

// What the process-wide parameter sets hold between inputs.
enum class Params { UNKNOWN, DEFAULTS, REAL };
Params g_params = Params::UNKNOWN;

// The real v19 parameters: the messages, and the player types as parsed once.
struct RealParams {
    std::string server_param;
    std::string player_param;
    std::vector<zelk::PlayerType> player_types;
};

void parseRealParams(const RealParams& real) {
    zelk::fuzz::resetParameterSingletons();
    zelk::ServerParam::instance().parse(real.server_param, 19.0);
    zelk::PlayerParam::instance().parse(real.player_param, 19.0);
}

const RealParams& realParams() {
    static const RealParams r = [] {
        RealParams p;
        p.server_param = firstLine(zelk::fuzz::readDataFile("server_param_v19.txt"));
        p.player_param = firstLine(zelk::fuzz::readDataFile("player_param_v19.txt"));
        parseRealParams(p);
        for (const std::string& t :
             zelk::fuzz::split(zelk::fuzz::readDataFile("player_types_v19.txt"), '\n')) {
            p.player_types.emplace_back(zelk::ServerParam::instance(), t, 19.0);
        }
        return p;
    }();
    return r;
}

void prepareParams(Params wanted) {
    if (g_params == wanted) {
        return;
    }
    if (wanted == Params::REAL) {
        const RealParams& real = realParams();
        parseRealParams(real);
        for (const zelk::PlayerType& t : real.player_types) {
            zelk::PlayerTypeSet::instance().insert(t);
        }
    } else {
        zelk::fuzz::resetParameterSingletons();
    }
    g_params = wanted;
}

// True when the input itself may change the parameter sets.
bool sendsParams(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (startsWith(line, "(server_param") || startsWith(line, "(player_param") ||
            startsWith(line, "(player_type")) {
            return true;
        }
    }
    return false;
}

void enterState(zelk::SampleCoach& coach, int state) {
    if (state >= 1) {
        coach.parseMessage("(init l ok)");
        coach.handleMessage();
    }
    if (state >= 2) {
        // Where the parameter messages would arrive.
        coach.handleMessage();
    }
    if (state >= 3) {
        // Twelve views of cycle 0 pass the substitution's wait; only the last two
        // need the players (the world and the analyzer see them standing).
        for (int i = 0; i < 12; ++i) {
            coach.parseMessage(i < 10 ? kBallOnly0 : kView0);
            coach.parseMessage("(think)");  // the real server runs in synchronous mode
            coach.handleMessage();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    zelk::SampleCoach::resetFirstSubstitution();

    std::vector<std::string> lines = zelk::fuzz::split(zelk::fuzz::asText(data, size), '\n');
    std::size_t next = 0;

    std::vector<std::string> args{"sample_coach"};
    if (next < lines.size() && startsWith(lines[next], "#opts")) {
        std::istringstream is(lines[next].substr(5));
        for (std::string a; is >> a;) {
            args.push_back(a);
        }
        ++next;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }

    int state = 0;
    if (next < lines.size() && startsWith(lines[next], "#state ")) {
        const long n = std::strtol(lines[next].c_str() + 7, nullptr, 10);
        state = n >= 1 && n <= 3 ? static_cast<int>(n) : 0;
        ++next;
    }
    prepareParams(state >= 2 ? Params::REAL : Params::DEFAULTS);
    if (sendsParams(lines)) {
        g_params = Params::UNKNOWN;  // whatever the input leaves behind is not reused
    }

    zelk::BasicClient client;
    zelk::SampleCoach coach;
    if (!coach.init(&client, static_cast<int>(argv.size()), argv.data())) {
        return 0;  // "help": the program would stop here
    }
    enterState(coach, state);

    for (; next < lines.size(); ++next) {
        const std::string& line = lines[next];
        if (line.empty()) {
            coach.handleMessage();
        } else if (startsWith(line, "#timeout ")) {
            std::istringstream is(line.substr(9));
            int count = 0;
            int msec = 0;
            is >> count >> msec;
            coach.handleTimeout(count, msec);
        } else {
            coach.parseMessage(line);
        }
    }
    coach.handleMessage();
    coach.finishSession();
    return 0;
}
