// The configuration-file parser over the coach options, reading the input from
// memory; the first byte picks delimiters and namespace.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "zelk/coach_agent/coach_config.h"
#include "fuzz_support.h"
#include "zelk/param/conf_file_parser.h"
#include "zelk/param/param_map.h"

namespace {

// The options and their map are built once; every input starts from the defaults.
struct Options {
    zelk::CoachConfig config;
    zelk::ParamMap map{"Coach options"};
    Options() { config.registerOptions(map); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    static Options options;
    options.config.setDefaults();

    static const char* const delims[] = {":=", "=", " ", ""};
    const unsigned mode = data[0] % 4;
    const std::string ns = (data[0] & 4) != 0 ? "coach" : "";
    std::istringstream in(zelk::fuzz::asText(data + 1, size - 1));
    zelk::ConfFileParser parser("fuzz.conf", delims[mode], ns);
    parser.parseStream(in, options.map);
    std::ostringstream os;
    options.map.printValues(os);
    return 0;
}
