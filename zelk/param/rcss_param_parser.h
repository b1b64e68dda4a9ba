#ifndef ZELK_PARAM_RCSS_PARAM_PARSER_H
#define ZELK_PARAM_RCSS_PARAM_PARSER_H

#include <string>
#include <utility>
#include <vector>

#include "zelk/param/param_parser.h"

namespace zelk {

/// Option source for the server's "(server_param (name value)...)" and
/// "(player_param ...)" messages.
class RCSSParamParser : public ParamParser {
  public:
    using Pair = std::pair<std::string, std::string>;

    /// Tokenizes msg into (name, value) pairs at once. On any tokenizing failure
    /// (reported on reportErr()) it holds no pairs at all.
    explicit RCSSParamParser(const std::string& msg);

    /// False when there are no pairs; otherwise applies every pair (unknown
    /// names and refused values are reported and skipped) and returns true.
    bool parse(ParamMap& param_map) override;

    const std::string& type_name() const { return M_type_name; }
    const std::vector<Pair>& pairs() const { return M_pairs; }

  private:
    bool tokenize(const std::string& msg);

    std::string M_type_name;
    std::vector<Pair> M_pairs;
};

}  // namespace zelk

#endif
