#include <algorithm>
#include <climits>
#include <iostream>
#include <sstream>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/coach_command.h"
#include "zelk/coach_agent/internal/coach_agent_impl.h"
#include "zelk/coach_agent/internal/request_ledger.h"
#include "zelk/coach_agent/team_graphic.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/util/report.h"
#include "zelk/util/types.h"

namespace zelk {

namespace {

// Below this protocol version the free-form text goes out as a plain say.
constexpr double FREEFORM_VERSION = 7.0;

// Hands the reason to the caller who asked for it; true when nothing stood in the way.
bool answer(Refusal* why, Refusal reason) {
    if (why) *why = reason;
    return reason == Refusal::NONE;
}

// Where a refusal is told: nowhere when the caller asked for the reason, which then
// leaves the telling to the caller (a retry at every decision would say it every time).
std::ostream& refusalReport(const Refusal* why) {
    static std::ostream unheard(nullptr);
    return why ? unheard : reportErr();
}

// What tells requests of one kind apart: the player and type of a change, the mode of the eye,
// the level of compression, the place of a tile. Empty for the others.
std::string keyOf(const CoachCommand& com) {
    if (const auto* change = dynamic_cast<const CoachChangePlayerTypeCommand*>(&com)) {
        return changeKey(change->unum(), change->type());
    }
    if (const auto* eye = dynamic_cast<const CoachEyeCommand*>(&com)) {
        return eye->on() ? "on" : "off";
    }
    if (const auto* compression = dynamic_cast<const CoachCompressionCommand*>(&com)) {
        return std::to_string(compression->level());
    }
    if (const auto* tile = dynamic_cast<const CoachTeamGraphicTileCommand*>(&com)) {
        return tileKey(tile->x(), tile->y());
    }
    if (const auto* graphic = dynamic_cast<const CoachTeamGraphicCommand*>(&com)) {
        return tileKey(graphic->x(), graphic->y());
    }
    return std::string();
}

// The first cycle of the penalty shoot-outs, where the server takes no type change any more:
// the end of the normal and extra halves, counted as the server counts them. -1 when a
// negative half time lets the server take changes at any time.
long long firstPenaltyCycle() {
    const ServerParam& sp = ServerParam::instance();
    const long long half = sp.cyclesOf(sp.half_time());
    if (half < 0) {
        return -1;
    }
    const long long extra = std::max(0LL, sp.cyclesOf(sp.extra_half_time()));
    return half * sp.nr_normal_halfs() + extra * sp.nr_extra_halfs();
}

}  // namespace

const char* toString(Refusal refusal) {
    switch (refusal) {
        case Refusal::NONE:
            return "NONE";
        case Refusal::SEND_FAILED:
            return "SEND_FAILED";
        case Refusal::NOTHING_TO_SEND:
            return "NOTHING_TO_SEND";
        case Refusal::INVALID_PLAYER_NUMBER:
            return "INVALID_PLAYER_NUMBER";
        case Refusal::INVALID_PLAYER_TYPE:
            return "INVALID_PLAYER_TYPE";
        case Refusal::INVALID_MESSAGE_LENGTH:
            return "INVALID_MESSAGE_LENGTH";
        case Refusal::PLAY_ON:
            return "PLAY_ON";
        case Refusal::FREEFORM_NOT_ALLOWED:
            return "FREEFORM_NOT_ALLOWED";
        case Refusal::TOO_MANY_TILES:
            return "TOO_MANY_TILES";
        case Refusal::UNKNOWN_TILE:
            return "UNKNOWN_TILE";
        case Refusal::PENALTY_SHOOTOUTS:
            return "PENALTY_SHOOTOUTS";
    }
    return "UNKNOWN";
}

bool CoachAgent::sendCommand(const CoachCommand& com) { return send(com) == Refusal::NONE; }

Refusal CoachAgent::send(const CoachCommand& com) {
    // One stream for every command: in synchronous mode "(done)" goes out every
    // cycle. Its format state is reset so that no command inherits another's.
    static std::ostringstream os;
    static const std::ios::fmtflags default_flags = os.flags();
    os.str(std::string());
    os.clear();
    os.flags(default_flags);
    os.precision(6);
    os.width(0);
    os.fill(' ');
    com.toStr(os);
    const std::string text = os.str();
    if (text.empty()) {
        return Refusal::NOTHING_TO_SEND;
    }
    return M_impl->transmit(com.kind(), keyOf(com), text, steadyTime());
}

Refusal CoachAgentImpl::changeRefusal() const {
    if (play_mode.type() == PLAY_ON) {
        return Refusal::PLAY_ON;
    }
    const long long first_penalty_cycle = firstPenaltyCycle();
    if (first_penalty_cycle >= 0 && current_time.cycle >= first_penalty_cycle) {
        return Refusal::PENALTY_SHOOTOUTS;
    }
    return Refusal::NONE;
}

void CoachAgent::doInit() {
    if (!client() || !client()->isServerAlive()) {
        M_impl->teamPrefix(reportError()) << "server is not alive" << std::endl;
        return;
    }
    const bool with_name = M_config.use_coach_name() && !M_config.coach_name().empty();
    const CoachInitCommand com(M_config.team_name(), M_config.version(),
                               with_name ? M_config.coach_name() : std::string());
    if (!sendCommand(com)) {
        M_impl->teamPrefix(reportError()) << "Failed to init coach...\nExit ..." << std::endl;
        client()->setServerAlive(false);
    }
}

void CoachAgent::doBye() {
    sendCommand(CoachByeCommand());
    if (client()) {
        client()->setServerAlive(false);
    }
}

bool CoachAgent::doEye(bool on) { return sendCommand(CoachEyeCommand(on)); }

bool CoachAgent::doCheckBall() { return sendCommand(CoachCheckBallCommand()); }

bool CoachAgent::doLook() { return sendCommand(CoachLookCommand()); }

bool CoachAgent::doTeamNames() { return sendCommand(CoachTeamNamesCommand()); }

bool CoachAgent::doChangePlayerType(int unum, int type, Refusal* why) {
    if (!isUnum(unum)) {
        refusalReport(why) << M_config.team_name() << "coach: :" << world().time()
                           << " doChangePlayerType. invalid player number = " << unum << std::endl;
        return answer(why, Refusal::INVALID_PLAYER_NUMBER);
    }
    if (!serverHasPlayerType(type)) {
        M_impl->prefix(refusalReport(why))
            << "doChangePlayerType. invalid player type = " << type << std::endl;
        return answer(why, Refusal::INVALID_PLAYER_TYPE);
    }
    // The server would refuse it: said here, with the reason.
    const Refusal refused = M_impl->changeRefusal();
    if (refused == Refusal::PLAY_ON) {
        M_impl->prefix(refusalReport(why))
            << " ***WARNING*** cannot change player type while playon. " << std::endl;
        return answer(why, refused);
    }
    if (refused == Refusal::PENALTY_SHOOTOUTS) {
        M_impl->prefix(refusalReport(why))
            << " ***WARNING*** cannot change player type after the halves. " << std::endl;
        return answer(why, refused);
    }
    return answer(why, send(CoachChangePlayerTypeCommand(unum, type)));
}

bool CoachAgent::doChangePlayerTypes(const std::vector<std::pair<int, int>>& types, Refusal* why) {
    // The pairs as the command takes them: bad ones reported and left out, a repeated player
    // overwritten.
    const CoachChangePlayerTypesCommand pairs(types);
    if (pairs.types().empty()) {
        return answer(why, send(pairs));  // reports that there is nothing to send
    }
    // The server's online coach reads no command for several players: one change each. Each
    // refusal is told here unless the caller asked why.
    bool all_sent = true;
    for (const auto& [unum, type] : pairs.types()) {
        Refusal each = Refusal::NONE;
        if (!doChangePlayerType(unum, type, why ? &each : nullptr) && all_sent) {
            all_sent = false;
            if (why) *why = each;
        }
    }
    if (all_sent && why) *why = Refusal::NONE;
    return all_sent;
}

bool CoachAgent::sayFreeform(const std::string& msg, Refusal* why) {
    const int max_size = ServerParam::instance().say_coach_msg_size();
    if (msg.empty() || static_cast<long long>(msg.size()) > max_size) {
        M_impl->prefix(refusalReport(why))
            << " ***WARNING** invalid free form message length = " << msg.size() << std::endl;
        return answer(why, Refusal::INVALID_MESSAGE_LENGTH);
    }

    if (M_config.version() < FREEFORM_VERSION) {
        if (world().play_mode().type() == PLAY_ON) {
            M_impl->prefix(refusalReport(why))
                << " ***WARNING*** cannot send message while playon. " << std::endl;
            return answer(why, Refusal::PLAY_ON);
        }
        return answer(why, send(CoachSayCommand(msg)));
    }

    if (!world().canSendFreeform()) {
        M_impl->prefix(refusalReport(why))
            << " ***WARNING*** cannot send freeform now. " << std::endl;
        return answer(why, Refusal::FREEFORM_NOT_ALLOWED);
    }
    return answer(why, send(CoachFreeformCommand(msg)));
}

bool CoachAgent::doSendTeamGraphic(int x, int y, const TeamGraphic& graphic, Refusal* why) {
    CoachAgentImpl& impl = *M_impl;
    if (impl.team_graphic_send_time != impl.current_time) {
        impl.team_graphic_send_count = 0;
    }
    impl.team_graphic_send_time = impl.current_time;

    if (impl.team_graphic_send_count < INT_MAX) {  // endless calls in one cycle must not wrap
        ++impl.team_graphic_send_count;
    }
    if (impl.team_graphic_send_count > M_config.max_team_graphic_per_cycle()) {
        return answer(why, Refusal::TOO_MANY_TILES);
    }

    const auto it = graphic.tiles().find(std::make_pair(x, y));
    if (it == graphic.tiles().end() || !it->second) {
        impl.prefix(refusalReport(why)) << " ***WARNING*** The xpm tile (" << x << "," << y
                                        << ") does not found in the team graphic." << std::endl;
        return answer(why, Refusal::UNKNOWN_TILE);
    }

    return answer(why, send(CoachTeamGraphicTileCommand(x, y, *it->second)));
}

}  // namespace zelk
