#include "zelk/common/soccer_agent.h"

#include "zelk/param/cmd_line_parser.h"

// The null checks below hold in every build type, NDEBUG or not.
#undef NDEBUG
#include <cassert>

namespace zelk {

SoccerAgent::~SoccerAgent() = default;

bool SoccerAgent::init(BasicClient* client, int argc, const char* const* argv) {
    assert(client);
    M_client = client;
    CmdLineParser parser(argc, argv, "");
    return configure(parser);
}

}  // namespace zelk
