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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "coach/sample_coach.h"
#include "fuzz_support.h"
#include "net/basic_client.h"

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

struct RealMessages {
    std::string server_param;
    std::string player_param;
    std::vector<std::string> player_types;
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

const RealMessages& realMessages() {
    static const RealMessages m = [] {
        RealMessages r;
        r.server_param = firstLine(zelk::fuzz::readDataFile("server_param_v19.txt"));
        r.player_param = firstLine(zelk::fuzz::readDataFile("player_param_v19.txt"));
        r.player_types = zelk::fuzz::split(zelk::fuzz::readDataFile("player_types_v19.txt"), '\n');
        return r;
    }();
    return m;
}

void enterState(zelk::SampleCoach& coach, int state) {
    if (state >= 1) {
        coach.parseMessage("(init l ok)");
        coach.handleMessage();
    }
    if (state >= 2) {
        const RealMessages& m = realMessages();
        coach.parseMessage(m.server_param);
        coach.parseMessage(m.player_param);
        for (const std::string& t : m.player_types) {
            coach.parseMessage(t);
        }
        coach.handleMessage();
    }
    if (state >= 3) {
        for (int i = 0; i < 12; ++i) {
            coach.parseMessage(kView0);
            coach.parseMessage("(think)");  // the real server runs in synchronous mode
            coach.handleMessage();
        }
    }
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    zelk::fuzz::resetParameterSingletons();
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

    zelk::BasicClient client;
    zelk::SampleCoach coach;
    if (!coach.init(&client, static_cast<int>(argv.size()), argv.data())) {
        return 0;  // "help": the program would stop here
    }

    if (next < lines.size() && startsWith(lines[next], "#state ")) {
        const long state = std::strtol(lines[next].c_str() + 7, nullptr, 10);
        enterState(coach, state >= 1 && state <= 3 ? static_cast<int>(state) : 0);
        ++next;
    }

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
