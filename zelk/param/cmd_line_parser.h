#ifndef ZELK_PARAM_CMD_LINE_PARSER_H
#define ZELK_PARAM_CMD_LINE_PARSER_H

#include <iosfwd>
#include <list>
#include <string>
#include <vector>

#include "zelk/param/param_parser.h"

namespace zelk {

/// Command-line option source. Every parse() consumes the arguments that name
/// an option of the given map (and their values); the rest stays for later
/// parses and for the caller's "invalid options" check.
class CmdLineParser : public ParamParser {
  public:
    /// Takes argv[1..argc-1]; "=" alone is dropped and "-name=value" /
    /// "--name=value" (no quote before the '=') is split in two. argv[0] is kept as the
    /// program's name.
    CmdLineParser(int argc, const char* const* argv, const std::string& ns = "");

    /// Takes args unchanged (no splitting).
    explicit CmdLineParser(const std::list<std::string>& args, const std::string& ns = "");

    /// Returns true when no argument is left afterwards. Reports an empty
    /// option name, a missing value and a refused value on reportErr().
    bool parse(ParamMap& param_map) override;

    /// Arguments not consumed yet.
    const std::list<std::string>& args() const { return M_args; }

    /// Remaining arguments that do not look like options (rebuilt by parse()).
    const std::vector<std::string>& positionalArgs() const { return M_positional_args; }

    /// Writes every remaining argument followed by one space; flushes.
    void print(std::ostream& os) const;

    /// The program's name: argv[0] without its folders; empty when none was given.
    const std::string& programName() const { return M_program_name; }

    /// How many mistakes in known options the parses so far reported: an option without
    /// its value, a value the option refused.
    int mistakes() const { return M_mistakes; }

  private:
    std::string M_program_name;
    int M_mistakes = 0;
    std::list<std::string> M_args;
    std::string M_namespace;
    std::vector<std::string> M_positional_args;
};

}  // namespace zelk

#endif
