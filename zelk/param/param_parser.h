#ifndef ZELK_PARAM_PARAM_PARSER_H
#define ZELK_PARAM_PARAM_PARSER_H

namespace zelk {

class ParamMap;

/// An option source: finds each named value in a map and lets the entry store it.
class ParamParser {
  public:
    virtual ~ParamParser();

    /// Applies this source's values to param_map; the meaning of the result is
    /// given by each parser.
    virtual bool parse(ParamMap& param_map) = 0;
};

}  // namespace zelk

#endif
