#ifndef ZELK_PARAM_CONF_FILE_PARSER_H
#define ZELK_PARAM_CONF_FILE_PARSER_H

#include <iosfwd>
#include <string>

#include "zelk/param/param_parser.h"

namespace zelk {

/// Configuration file option source: one "name value" per line, where the first
/// of the delimiter characters may stand between them; blank lines and lines
/// starting with '#', ';' or "//" are skipped. With a non-empty namespace only
/// lines of the form "ns :: name value" are read.
class ConfFileParser : public ParamParser {
  public:
    ConfFileParser(const std::string& path, const std::string& delims, const std::string& ns = "");

    /// False only when the file cannot be opened; refused values and read
    /// errors are reported on reportErr() and parse still returns true.
    bool parse(ParamMap& param_map) override;

    /// Reads the lines of `in` as the file's content (reports still name the
    /// path), so that text already in memory needs no file. Always true.
    bool parseStream(std::istream& in, ParamMap& param_map);

  private:
    std::string M_path;
    std::string M_delims;
    std::string M_namespace;
};

}  // namespace zelk

#endif
