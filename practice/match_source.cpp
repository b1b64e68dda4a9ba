/*
 * Builds the parameter messages for a protocol version in a fixed order: the server and player
 * sets, named from version 8 and positional before it, then one message per player type.
 */
#include "match_source.h"

namespace practice {

std::vector<std::string> MatchSource::parameterMessages(double version) const {
    std::vector<std::string> out;
    if (version >= 8.0) {
        out.push_back(serverParams().namedMessage(version));
        out.push_back(playerParams().namedMessage(version));
    } else {
        out.push_back(positionalServerParam(serverParams()));
        out.push_back(positionalPlayerParam(playerParams()));
    }
    for (const PlayerTypeSpec& t : playerTypes()) {
        out.push_back(playerTypeMessage(t, version));
    }
    return out;
}

}  // namespace practice
