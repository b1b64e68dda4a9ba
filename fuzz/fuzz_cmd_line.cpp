// The command-line parser in both constructions, over the coach's own option
// groups read the way the agent reads them (system options, then coach options).
// Input: one argument per line; the first byte picks the construction and namespace.
#include <cstddef>
#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "zelk/coach_agent/coach_config.h"
#include "fuzz_support.h"
#include "zelk/param/cmd_line_parser.h"
#include "zelk/param/param_map.h"

namespace {

// The option groups are built once (their listing is printed once, as it does
// not depend on the input); every input starts from the defaults.
struct Options {
    bool help = false;
    std::string config_path;
    zelk::ParamMap system_options{"System options"};
    zelk::CoachConfig config;
    zelk::ParamMap coach_options{"Coach options"};

    Options() {
        system_options.add()("help", "", zelk::BoolSwitch(&help), "print help message.")(
            "coach-config", "", &config_path, "specifies coach config file.");
        config.registerOptions(coach_options);
        std::ostringstream os;
        system_options.printHelp(os);
        coach_options.printHelp(os);
    }

    void reset() {
        help = false;
        config_path.clear();
        config.setDefaults();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    static Options options;
    options.reset();

    const unsigned mode = data[0] % 4;
    const std::vector<std::string> args =
        zelk::fuzz::split(zelk::fuzz::asText(data + 1, size - 1), '\n');
    const std::string ns = (mode & 2) != 0 ? "coach" : "";

    auto run = [&](zelk::CmdLineParser& parser) {
        parser.parse(options.system_options);
        parser.parse(options.coach_options);
        (void)parser.positionalArgs().size();
        std::ostringstream os;
        parser.print(os);
        options.coach_options.printValues(os);
    };

    if ((mode & 1) == 0) {
        // argv[0] is the program name, as main passes it.
        std::vector<const char*> argv;
        argv.push_back("sample_coach");
        for (const std::string& a : args) {
            argv.push_back(a.c_str());  // an embedded NUL ends the argument, as in a real argv
        }
        zelk::CmdLineParser parser(static_cast<int>(argv.size()), argv.data(), ns);
        run(parser);
    } else {
        zelk::CmdLineParser parser(std::list<std::string>(args.begin(), args.end()), ns);
        run(parser);
    }
    return 0;
}
