/*
 * Gives the agent base its non-pure parts: init stores the client and passes configure a parser
 * over argv; neverTookPart defaults to false.
 */
#include "zelk/common/soccer_agent.h"

#include "zelk/param/cmd_line_parser.h"
#include "zelk/util/internal/assert.h"

namespace zelk {

SoccerAgent::~SoccerAgent() = default;

bool SoccerAgent::neverTookPart() const { return false; }

bool SoccerAgent::init(BasicClient* client, int argc, const char* const* argv) {
    ZELK_ASSERT(client);
    M_client = client;
    CmdLineParser parser(argc, argv, "");
    return configure(parser);
}

}  // namespace zelk
