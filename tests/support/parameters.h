// The process-wide parameter sets as tests need them: back to the defaults, one
// parameter set by name, a number of player types allowed.
#ifndef ZELK_TESTS_SUPPORT_PARAMETERS_H
#define ZELK_TESTS_SUPPORT_PARAMETERS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace zelk::test {

/// The server and player parameters back to their built-in defaults, and no player types.
void restoreParameterDefaults();

/// Sets one server parameter by its long name and recomputes the derived values; a test
/// failure when the set refuses the name or the value.
void setServerParam(const std::string& name, const std::string& value);

/// Sets one player parameter by its long name; a test failure when refused.
void setPlayerParam(const std::string& name, const std::string& value);

/// How many player types the player parameters announce, read from a player parameter
/// message as the server sends it.
void setPlayerTypes(int n);

/// The server parameters as they stand, taken as the server's: as after a server parameter
/// message read whole.
void receiveServerParams();

/// Holds the defaults for its life: restores them when made and again when destroyed.
/// also_reset runs each time too, for state kept beside the parameters (a cache derived
/// from the player types, a once-per-process flag).
class DefaultParameters {
  public:
    explicit DefaultParameters(std::function<void()> also_reset = {})
        : M_also_reset(std::move(also_reset)) {
        restore();
    }
    ~DefaultParameters() { restore(); }
    DefaultParameters(const DefaultParameters&) = delete;
    DefaultParameters& operator=(const DefaultParameters&) = delete;

    /// Back to the defaults now, as at the start.
    void restore() {
        restoreParameterDefaults();
        if (M_also_reset) M_also_reset();
    }

  private:
    std::function<void()> M_also_reset;
};

/// A fixture whose every test starts and ends with the default parameters.
class DefaultParametersTest : public ::testing::Test {
  private:
    DefaultParameters M_defaults;
};

}  // namespace zelk::test

#endif
