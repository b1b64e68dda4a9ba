#include "zelk/param/cmd_line_parser.h"

#include <iostream>

#include "zelk/param/param_map.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/text.h"
#include "zelk/util/report.h"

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

bool looksLikeOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-'; }

// The option name in arg: after "<namespace>::" or "--" a long name, after
// "-" a short one. False for an argument that names no option.
bool optionName(const std::string& arg, const std::string& ns_prefix, std::string* name,
                bool* long_name) {
    *long_name = true;
    if (!ns_prefix.empty() && startsWith(arg, ns_prefix)) {
        *name = arg.substr(ns_prefix.size());
    } else if (startsWith(arg, "--")) {
        *name = arg.substr(2);
    } else if (looksLikeOption(arg)) {
        *name = arg.substr(1);
        *long_name = false;
    } else {
        return false;
    }
    return true;
}

using ArgList = std::list<std::string>;

// Gives param the option at it: a switch takes none, any other the argument
// after it. A taken option leaves args with its value; a refused value stays,
// and is looked at next as an argument of its own. Returns where to go on,
// or args.end() when the value is missing; counts a mistake in *mistakes.
ArgList::iterator takeOption(ArgList& args, ArgList::iterator it, ParamEntry& param,
                             const std::string& name, int* mistakes) {
    if (param.isSwitch()) {
        param.analyze("");
        return args.erase(it);
    }
    const auto value_it = std::next(it);
    if (value_it == args.end()) {
        reportError() << "***ERROR*** CmdLineParser. Value must be specified for [--" << name << "]"
                      << std::endl;
        ++*mistakes;
        return args.end();
    }
    if (!param.analyze(*value_it)) {
        reportError() << "***ERROR*** CmdLineParser. Invalid option. name=[" << name << "] value=["
                      << Printable{*value_it} << "]" << std::endl;
        ++*mistakes;
        return value_it;
    }
    args.erase(it);
    return args.erase(value_it);
}

}  // namespace

CmdLineParser::CmdLineParser(int argc, const char* const* argv, const std::string& ns)
    : M_namespace(ns) {
    if (!argv) {
        return;
    }
    if (argc > 0 && argv[0]) {
        const std::string path = argv[0];
        const std::string::size_type slash = path.find_last_of('/');
        M_program_name = slash == std::string::npos ? path : path.substr(slash + 1);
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
    const std::string ns_prefix = M_namespace.empty() ? std::string() : M_namespace + "::";

    auto it = M_args.begin();
    while (it != M_args.end()) {
        std::string name;
        bool long_name = true;
        if (!optionName(*it, ns_prefix, &name, &long_name)) {
            ++it;
            continue;
        }
        if (name.empty()) {
            reportErr() << "***ERROR*** CmdLineParser. Empty parameter name" << std::endl;
            ++it;
            continue;
        }
        const ParamPtr param =
            long_name ? param_map.findLongName(name) : param_map.findShortName(name);
        it = param ? takeOption(M_args, it, *param, name, &M_mistakes) : std::next(it);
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
