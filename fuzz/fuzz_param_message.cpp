// The server's parameter messages: the tokenizer on its own, and the server and
// player parameter sets in their named (version 8 and later) and positional forms.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"
#include "zelk/param/rcss_param_parser.h"

namespace {

// A map holding every kind of entry, under names the seeds use; built once,
// its values back to zero before every input.
struct Kinds {
    int i = 0;
    double d = 0.0;
    bool b = false;
    bool sw = false;
    std::string s;
    zelk::ParamMap map{"fuzz"};

    Kinds() {
        map.add()("port", "p", &i)("ball_size", "", &d)("synch_mode", "", &b)(
            "coach_msg_file", "", &s)("verbose", "v", zelk::BoolSwitch(&sw));
    }
};

void tokenizeAndApply(const std::string& msg) {
    static Kinds kinds;
    kinds.i = 0;
    kinds.d = 0.0;
    kinds.b = false;
    kinds.sw = false;
    kinds.s.clear();

    zelk::RCSSParamParser parser(msg);
    for (const auto& pair : parser.pairs()) {
        (void)pair.first.size();
        (void)pair.second.size();
    }
    parser.parse(kinds.map);
    std::ostringstream os;
    kinds.map.printValues(os);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    // First byte: which reader and which protocol version; the rest is the message.
    const unsigned mode = zelk::fuzz::pick(data[0], 5);
    const std::string msg = zelk::fuzz::asText(data + 1, size - 1);

    zelk::ServerParam& sp = zelk::ServerParam::instance();
    zelk::PlayerParam& pp = zelk::PlayerParam::instance();
    switch (mode) {
        case 0:
            tokenizeAndApply(msg);
            break;
        case 1:
        case 2:
            sp.parse(msg, mode == 1 ? 19.0 : 7.0);
            // The derived values and the default type are what the agent builds next.
            (void)zelk::PlayerType(sp);
            zelk::resetServerParam();
            break;
        default:
            pp.parse(msg, mode == 3 ? 19.0 : 7.0);
            zelk::resetPlayerParam();
            break;
    }
    return 0;
}
