// Puts the process-wide parameter sets back as they were at start-up, for
// programs that run many sessions in one process (tests, fuzz programs).
#ifndef ZELK_COMMON_SINGLETON_RESET_H
#define ZELK_COMMON_SINGLETON_RESET_H

namespace zelk {

/// ServerParam::instance() back to the built-in defaults and their derived values.
void resetServerParam();

/// PlayerParam::instance() back to the built-in defaults.
void resetPlayerParam();

/// PlayerTypeSet::instance() empty again, its fastest type the constant one
/// rebuilt from the current server parameters.
void resetPlayerTypeSet();

}  // namespace zelk

#endif
