#ifndef ZELK_PARAM_CONF_FILE_PARSER_H
#define ZELK_PARAM_CONF_FILE_PARSER_H

#include <iosfwd>
#include <string>
#include <vector>

#include "zelk/param/param_parser.h"

namespace zelk {

/// Configuration file option source: one "name value" per line, where the first
/// of the delimiter characters may stand between them; blank lines and lines
/// starting with '#', ';' or "//" are skipped. With a non-empty namespace only
/// lines of the form "ns :: name value" are read.
class ConfFileParser : public ParamParser {
  public:
    /// A line that named no option of the map, or whose value the option refused.
    struct Mistake {
        int line;           ///< counted from 1, skipped lines included
        std::string name;   ///< the name as written
        std::string value;  ///< the value as written
        bool unknown_name;  ///< true: no such option; false: the value was refused
    };

    ConfFileParser(const std::string& path, const std::string& delims, const std::string& ns = "");

    /// False only when the file cannot be opened; refused values and read
    /// errors are reported on reportErr() and parse still returns true.
    bool parse(ParamMap& param_map) override;

    /// Reads the lines of `in` as the file's content (reports still name the
    /// path), so that text already in memory needs no file. Always true.
    bool parseStream(std::istream& in, ParamMap& param_map);

    const std::string& path() const { return M_path; }

    /// From now on each line the parser cannot use is also told with the file and the
    /// line: "coach.conf:3: ***ERROR*** the option port cannot take the value [abc]",
    /// and a name no option has, "coach.conf:2: ***WARNING*** no option is named [prot]
    /// (did you mean port?); the line is skipped".
    void tellMistakesWithPlace() { M_tell_place = true; }

    /// The lines that parses so far could not apply, in file order; the refused values
    /// are reported as they are found, the unknown names are left to the caller.
    const std::vector<Mistake>& mistakes() const { return M_mistakes; }

  private:
    void tellWithPlace(const Mistake& mistake, const ParamMap& param_map) const;

    bool M_tell_place = false;
    std::vector<Mistake> M_mistakes;
    std::string M_path;
    std::string M_delims;
    std::string M_namespace;
};

}  // namespace zelk

#endif
