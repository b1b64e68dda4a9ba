// Compiled as C++11 with nothing but the header: a team's player code may be that old.
#include "zelk/util/player_types_message.h"

int playerTypesMessageCompilesAsCxx11() {
    zelk::PlayerTypeIds types;
    types.fill(0);
    return zelk::readPlayerTypesMessage(zelk::writePlayerTypesMessage(types), &types) ? 0 : 1;
}
