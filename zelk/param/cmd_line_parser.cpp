#include "zelk/param/cmd_line_parser.h"

#include <iostream>

#include "zelk/param/param_map.h"

namespace zelk {

namespace {

// "-name=value" and "--name=value" become two arguments unless the '=' ends
// the text or a quote stands before it (then the shell's quoting is kept).
void appendSplit(const std::string& arg, std::list<std::string>* args) {
    if (arg == "=") {
        return;
    }
    const std::string::size_type eq = arg.find('=');
    if (eq != std::string::npos && eq != 0 && eq != arg.size() - 1 && arg[0] == '-' &&
        arg.find_first_of("\"'") >= eq) {
        args->push_back(arg.substr(0, eq));
        args->push_back(arg.substr(eq + 1));
        return;
    }
    args->push_back(arg);
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool looksLikeOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-'; }

}  // namespace

CmdLineParser::CmdLineParser(int argc, const char* const* argv, const std::string& ns)
    : M_namespace(ns) {
    if (!argv) {
        return;
    }
    for (int i = 1; i < argc; ++i) {
        // Some callers hand a vector whose end marker is within argc.
        if (!argv[i]) {
            break;
        }
        appendSplit(argv[i], &M_args);
    }
}

CmdLineParser::CmdLineParser(const std::list<std::string>& args, const std::string& ns)
    : M_args(args), M_namespace(ns) {}

bool CmdLineParser::parse(ParamMap& param_map) {
    const std::string prefix = M_namespace.empty() ? std::string() : M_namespace + "::";

    auto it = M_args.begin();
    while (it != M_args.end()) {
        const std::string& arg = *it;
        std::string name;
        bool long_name = true;
        if (!prefix.empty() && startsWith(arg, prefix)) {
            name = arg.substr(prefix.size());
        } else if (startsWith(arg, "--")) {
            name = arg.substr(2);
        } else if (looksLikeOption(arg)) {
            name = arg.substr(1);
            long_name = false;
        } else {
            ++it;
            continue;
        }

        if (name.empty()) {
            std::cerr << "***ERROR*** CmdLineParser. Empty parameter name" << std::endl;
            ++it;
            continue;
        }

        const ParamPtr param =
            long_name ? param_map.findLongName(name) : param_map.findShortName(name);
        if (!param) {
            ++it;
            continue;
        }

        if (param->isSwitch()) {
            param->analyze("");
            it = M_args.erase(it);
            continue;
        }

        auto value_it = std::next(it);
        if (value_it == M_args.end()) {
            std::cerr << "***ERROR*** CmdLineParser. Value must be specified for [--" << name << "]"
                      << std::endl;
            break;
        }
        if (param->analyze(*value_it)) {
            M_args.erase(it);
            it = M_args.erase(value_it);
        } else {
            std::cerr << "***ERROR*** CmdLineParser. Invalid option. name=[" << name << "] value=["
                      << *value_it << "]" << std::endl;
            it = value_it;
        }
    }

    M_positional_args.clear();
    for (const std::string& arg : M_args) {
        if (!looksLikeOption(arg)) {
            M_positional_args.push_back(arg);
        }
    }
    return M_args.empty();
}

void CmdLineParser::print(std::ostream& os) const {
    for (const std::string& arg : M_args) {
        os << arg << ' ';
    }
    os << std::flush;
}

}  // namespace zelk
