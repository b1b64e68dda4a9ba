// The configuration-file parser over the coach options. The input is written to
// a file (the parser reads a path); the first byte picks delimiters and namespace.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "coach_agent/coach_config.h"
#include "fuzz_support.h"
#include "param/conf_file_parser.h"
#include "param/param_map.h"

namespace {

const std::string& scratchPath() {
    static const std::string path =
        "/tmp/zelk-fuzz-conf-" + std::to_string(static_cast<long>(getpid())) + ".conf";
    return path;
}

struct RemoveAtExit {
    ~RemoveAtExit() { ::unlink(scratchPath().c_str()); }
} remove_at_exit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    const unsigned mode = data[0] % 4;
    {
        std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    static const char* const delims[] = {":=", "=", " ", ""};
    const std::string ns = (data[0] & 4) != 0 ? "coach" : "";

    zelk::CoachConfig config;
    zelk::ParamMap coach_options("Coach options");
    config.registerOptions(coach_options);
    zelk::ConfFileParser parser(scratchPath(), delims[mode], ns);
    parser.parse(coach_options);
    std::ostringstream os;
    coach_options.printValues(os);
    return 0;
}
