/*
 * Drives the process-wide server, player and player-type singletons for tests. It resets them,
 * sets one parameter through its parameter map, or makes them look received from a server by
 * parsing a message. Failures are gtest assertions that return from the helper.
 */
#include "support/parameters.h"

#include <sstream>

#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"

namespace zelk::test {

void restoreParameterDefaults() {
    resetServerParam();
    resetPlayerParam();
    resetPlayerTypeSet();
}

void setServerParam(const std::string& name, const std::string& value) {
    // ASSERT_TRUE returns from this void function, so nothing below runs on a missing name or a
    // refused value.
    const ParamPtr entry = ServerParam::instance().paramMap().findLongName(name);
    ASSERT_TRUE(entry) << "no server parameter " << name;
    ASSERT_TRUE(entry->analyze(value)) << name;
    // Recomputed so that values derived from the one just set follow it.
    ServerParam::instance().computeDerivedValues();
}

void setPlayerParam(const std::string& name, const std::string& value) {
    const ParamPtr entry = PlayerParam::instance().paramMap().findLongName(name);
    ASSERT_TRUE(entry) << "no player parameter " << name;
    ASSERT_TRUE(entry->analyze(value)) << name;
}

void receiveServerParams() {
    std::ostringstream msg;
    msg.precision(17);
    // The message repeats player_size's current value, so parsing it marks the set received
    // without changing what it holds.
    msg << "(server_param (player_size " << ServerParam::instance().player_size() << "))";
    ASSERT_TRUE(ServerParam::instance().parse(msg.str(), 19.0));
    ASSERT_TRUE(ServerParam::instance().received());
}

void setPlayerTypes(int n) {
    // As the server tells it, so that the count counts as the server's.
    ASSERT_TRUE(PlayerParam::instance().parse(
        "(player_param (player_types " + std::to_string(n) + "))", 19.0));
    // e.g. n = 18 parses "(player_param (player_types 18))", and the count must read back as 18.
    ASSERT_EQ(PlayerParam::instance().player_types(), n);
}

}  // namespace zelk::test
