/*
 * Defines the out-of-line virtual destructor of the option-source interface.
 */
#include "zelk/param/param_parser.h"

namespace zelk {

ParamParser::~ParamParser() = default;

}  // namespace zelk
