#include "support/parameters.h"

#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"

namespace zelk::test {

void restoreParameterDefaults() {
    ServerParam::instance().setDefaults();
    PlayerParam::instance().setDefaults();
    PlayerTypeSet::instance().clear();
}

void setServerParam(const std::string& name, const std::string& value) {
    ASSERT_TRUE(ServerParam::instance().paramMap().findLongName(name)->analyze(value)) << name;
    ServerParam::instance().computeDerivedValues();
}

void setPlayerParam(const std::string& name, const std::string& value) {
    ASSERT_TRUE(PlayerParam::instance().paramMap().findLongName(name)->analyze(value)) << name;
}

void setPlayerTypes(int n) { setPlayerParam("player_types", std::to_string(n)); }

}  // namespace zelk::test
