// What the parameter sets share: binding a table's members by name, and reading
// a parameter message in its named or positional form.
#ifndef ZELK_COMMON_INTERNAL_PARAM_MESSAGE_H
#define ZELK_COMMON_INTERNAL_PARAM_MESSAGE_H

#include <sstream>
#include <string>

#include "zelk/common/param_table.h"
#include "zelk/common/internal/positional_read.h"
#include "zelk/param/param_map.h"
#include "zelk/param/rcss_param_parser.h"

/// What Registrar::operator() takes to bind a member of each kind.
#define ZELK_PARAM_BIND_real(member) &member
#define ZELK_PARAM_BIND_int(member) &member
#define ZELK_PARAM_BIND_bool(member) &member
#define ZELK_PARAM_BIND_sw(member) BoolSwitch(&member)
#define ZELK_PARAM_BIND_str(member) &member

namespace zelk {

/// The values of a message's positional form (protocol below 8), read in order
/// after the leading tag. Once a value could not be read, no later one is.
class PositionalValues {
  public:
    explicit PositionalValues(const std::string& msg) : M_is(msg) {
        std::string tag;
        M_ok = static_cast<bool>(M_is >> tag);
    }

    /// Reads the next value into value (unchanged on failure); false from the
    /// first failure on.
    template <typename Value>
    bool next(Value& value) {
        M_ok = M_ok && readPositional(M_is, value);
        return M_ok;
    }

    /// Whether the tag and every value asked for were read.
    bool ok() const { return M_ok; }

  private:
    std::istringstream M_is;
    bool M_ok;
};

/// Reads a parameter message into the set bound in map: the named form from
/// version 8.0 on, below that read_positional(values) with the message's
/// PositionalValues. Returns false when the named form did not tokenize or a
/// positional value could not be read.
template <typename ReadPositional>
bool readParamMessage(const std::string& msg, double version, ParamMap& map,
                      ReadPositional read_positional) {
    if (version >= 8.0) {
        RCSSParamParser parser(msg);
        return parser.parse(map);
    }
    PositionalValues values(msg);
    read_positional(values);
    return values.ok();
}

}  // namespace zelk

#endif
