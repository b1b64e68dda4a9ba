#include "zelk/coach_agent/coach_agent.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <iostream>
#include <string_view>
#include <vector>

#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/say_message_parser.h"
#include "zelk/coach_agent/coach_command.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/internal/coach_agent_impl.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/net/gz_compressor.h"
#include "zelk/param/cmd_line_parser.h"
#include "zelk/param/conf_file_parser.h"
#include "zelk/param/param_map.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/internal/text.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// A number beyond its type's range in a server text counts as no number.
constexpr scan::Overflow STRICT = scan::Overflow::REFUSE;

// How long a request the session depends on waits for its answer before it goes again.
constexpr std::chrono::milliseconds RESEND_AFTER(1000);

// The init port refuses a coach whose team has no player yet with this.
constexpr std::string_view NO_SUCH_TEAM = "(error no_such_team)";

// A connection that the server already made answers an init sent to the init port with these
// (the first from protocol 8 on): the server took an earlier init whose reply was lost.
constexpr std::string_view INIT_ON_CONNECTION[] = {
    "(error only_init_allowed_on_init_port)",
    "(error unknown_command)",
};

bool isInitOnConnection(const std::string& msg) {
    for (const std::string_view answer : INIT_ON_CONNECTION) {
        if (startsWith(msg, answer)) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

using Handler = void (CoachAgentImpl::*)(const std::string& msg);

// A message head and what takes the messages that start with it.
struct Route {
    std::string_view prefix;
    Handler handler;
};

// The server's messages to a coach, in the order they are tested.
constexpr Route MESSAGE_ROUTES[] = {
    {"(see_global ", &CoachAgentImpl::parseSeeGlobal},
    {"(hear ", &CoachAgentImpl::parseHear},
    {"(think)", &CoachAgentImpl::takeThink},
    {"(change_player_type ", &CoachAgentImpl::parseChangePlayerType},
    {"(clang ", &CoachAgentImpl::ignore},  // the coach does not read the coach language
    {"(player_type ", &CoachAgentImpl::parsePlayerType},
    {"(player_param ", &CoachAgentImpl::parsePlayerParam},
    {"(server_param ", &CoachAgentImpl::parseServerParam},
    {"(ok ", &CoachAgentImpl::parseOkReply},
    {"(error ", &CoachAgentImpl::parseError},
    {"(warning ", &CoachAgentImpl::parseWarning},
    {"(score ", &CoachAgentImpl::echoReceived},
    {"(init ", &CoachAgentImpl::parseInitReply},
    {"(include ", &CoachAgentImpl::echoReceived},
};

// The replies "(ok ..." to the coach's commands that are more than echoed.
constexpr Route OK_REPLY_ROUTES[] = {
    {"(ok say)", &CoachAgentImpl::parseOkSay},
    {"(ok team_graphic ", &CoachAgentImpl::parseOkTeamGraphic},
    {"(ok look ", &CoachAgentImpl::noteOkLook},
    {"(ok check_ball ", &CoachAgentImpl::noteOkCheckBall},
    {"(ok change_player_type ", &CoachAgentImpl::parseChangePlayerType},
    {"(ok compression ", &CoachAgentImpl::parseOkCompression},
    {"(ok eye ", &CoachAgentImpl::noteOkEye},
    {"(ok team_names ", &CoachAgentImpl::parseOkTeamNames},
};

// The handler of the first route whose prefix starts msg, or null.
template <std::size_t N>
Handler routeOf(const Route (&routes)[N], const std::string& msg) {
    for (const Route& route : routes) {
        if (startsWith(msg, route.prefix)) {
            return route.handler;
        }
    }
    return nullptr;
}

}  // namespace

CoachAgent::CoachAgent() : M_impl(std::make_unique<CoachAgentImpl>(*this)) {}

CoachAgent::~CoachAgent() = default;

const CoachWorldState& CoachAgent::world() const { return M_impl->world; }

const std::set<std::pair<int, int>>& CoachAgent::team_graphic_ok_tiles() const {
    return M_impl->team_graphic_ok_tiles;
}

const MatchTime& CoachAgent::currentTime() const { return M_impl->current_time; }

const PlayMode& CoachAgent::playMode() const { return M_impl->play_mode; }

const FieldViewSensor& CoachAgent::visualSensor() const { return M_impl->visual_sensor; }

std::shared_ptr<CoachAudioSensor> CoachAgent::audioSensor() const { return M_impl->audio_sensor; }

const RequestAnswer* CoachAgent::lastAnswer(CoachCommand::Kind kind) const {
    const auto it = M_impl->last_answers.find(kind);
    return it == M_impl->last_answers.end() ? nullptr : &it->second;
}

const char* toString(RequestAnswer::Outcome outcome) {
    switch (outcome) {
        case RequestAnswer::CONFIRMED:
            return "CONFIRMED";
        case RequestAnswer::REFUSED:
            return "REFUSED";
        case RequestAnswer::UNANSWERED:
            return "UNANSWERED";
    }
    return "UNKNOWN";
}

std::chrono::steady_clock::time_point CoachAgent::steadyTime() const {
    return std::chrono::steady_clock::now();
}

std::ostream& CoachAgentImpl::teamPrefix(std::ostream& os) const {
    return os << agent.config().team_name() << " coach: ";
}

std::ostream& CoachAgentImpl::prefix(std::ostream& os) const {
    return teamPrefix(os) << world.time();
}

bool CoachAgent::configure(CmdLineParser& cmd_parser) {
    bool help = false;
    std::string config_path;

    ParamMap system_options("System options");
    system_options.add()("help", "", BoolSwitch(&help), "print help message.")(
        "coach-config", "", &config_path, "specifies coach config file.");

    ParamMap coach_options("Coach options");
    M_config.registerOptions(coach_options);

    const std::string program =
        cmd_parser.programName().empty() ? "coach" : cmd_parser.programName();
    ParamMap own_options(program + " options");
    registerOwnOptions(own_options);

    cmd_parser.parse(system_options);

    // Read before the help too, so that it shows the values in force.
    int refused = 0;
    if (!config_path.empty()) {
        // An unreadable file is reported by the parser; the command line still applies.
        refused += M_impl->readConfigFile(config_path, coach_options, own_options);
    }
    cmd_parser.parse(coach_options);
    cmd_parser.parse(own_options);
    refused += cmd_parser.mistakes();

    if (help) {
        help = false;  // listed as the switch stands when not given
        system_options.printHelp(std::cout);
        coach_options.printHelp(std::cout);
        if (!own_options.entries().empty()) {
            own_options.printHelp(std::cout);
        }
        M_impl->help_printed = true;
        if (client()) {
            client()->setServerAlive(false);
        }
        return false;
    }

    for (const std::string& text : M_config.unusableValues()) {
        M_impl->teamPrefix(reportError()) << "***ERROR*** " << text << std::endl;
        ++refused;
    }
    if (refused > 0) {
        M_impl->teamPrefix(reportError())
            << "***ERROR*** did not start: the value" << (refused > 1 ? "s" : "")
            << " above cannot be used. Usage: " << program
            << " [--help] [--coach-config FILE] [--OPTION VALUE]... (--help lists every option)"
            << std::endl;
        M_impl->options_refused = true;
        if (client()) {
            client()->setServerAlive(false);
        }
        return false;
    }
    return true;
}

void CoachAgent::registerOwnOptions(ParamMap& /*options*/) {}

bool CoachAgent::neverTookPart() const {
    return !M_impl->help_printed && M_impl->handshake != CoachAgentImpl::Handshake::JOINED;
}

void CoachAgent::onOpponentTypeEvent(const OpponentTypeEvent& /*event*/) {}

void CoachAgent::onRequestAnswer(const RequestAnswer& /*answer*/) {}

void CoachAgent::onLowStamina(const LowStaminaEvent& /*event*/) {}

void CoachAgent::setLowStaminaThreshold(double stamina) {
    M_impl->world.setLowStaminaThreshold(stamina);
}

void CoachAgent::useConditionModel(bool on) { M_impl->world.setConditionModel(on); }

namespace {

// "s" and the stamina as a whole number: what an own player says of itself.
class StaminaSayParser : public SayMessageParser {
  public:
    StaminaSayParser(char header, CoachWorldState& world) : M_header(header), M_world(world) {}
    char header() const override { return M_header; }
    int parse(int sender, double /*dir*/, const char* msg, const MatchTime& current) override {
        int i = 1;
        long value = 0;
        while (msg[i] >= '0' && msg[i] <= '9' && i < 7) {
            value = value * 10 + (msg[i] - '0');
            ++i;
        }
        if (i == 1) return -1;
        M_world.noteStaminaSaid(sender, static_cast<double>(value), current);
        return i;
    }

  private:
    char M_header;
    CoachWorldState& M_world;
};

}  // namespace

std::shared_ptr<SayMessageParser> CoachAgent::staminaSayParser(char header) {
    return std::make_shared<StaminaSayParser>(header, M_impl->world);
}

bool CoachAgent::reportUnknownOptions(const CmdLineParser& cmd_parser) {
    if (cmd_parser.args().size() == cmd_parser.positionalArgs().size()) return true;
    reportErr() << "coach: ***WARNING*** detected invalid options: ";
    cmd_parser.print(reportErr());
    reportErr() << std::endl;
    return false;
}

bool CoachAgent::startSession() {
    if (!client()) {
        return false;
    }
    if (M_config.host().empty()) {
        M_impl->teamPrefix(reportError())
            << "***ERROR*** coach: server host name is empty" << std::endl;
        M_impl->failStart(StartFailure::EMPTY_HOST);
        return false;
    }
    const bool connected =
        client()->connectTo(M_config.host(), M_config.port(), M_config.interval_msec());
    if (!connected) {
        M_impl->teamPrefix(reportError()) << "***ERROR*** Failed to connect." << std::endl;
        client()->setServerAlive(false);
    }
    doInit();
    if (!connected) {
        M_impl->failStart(StartFailure::HOST);
    }
    return true;
}

void CoachAgent::handleMessage() {
    if (!client()) {
        reportErr() << "CoachAgent::handleMessage(). Client is not registered." << std::endl;
        return;
    }

    const MatchTime start_time = M_impl->current_time;
    int count = 0;
    // What comes after the session ended (game over, a start refused) is left unread.
    while (client()->isServerAlive() && client()->recvMessage() > 0) {
        ++count;
        M_impl->takeDatagram(client()->message());
    }
    M_impl->keepLedger(steadyTime());
    M_impl->deliverEvents();

    const MatchTime& now = M_impl->current_time;
    // Written as a subtraction-free test so that no cycle the server sent can overflow it.
    if (start_time.cycle < LONG_MAX && now.cycle > start_time.cycle + 1 &&
        start_time.stopped == 0 && now.stopped == 0) {
        M_impl->teamPrefix(reportErr())
            << "parser used several steps -- missed an action!  received" << count
            << " messages     start time=" << MatchTime(start_time.cycle, 0) << " end time=" << now
            << std::endl;
    }

    // After the farewell the connection is over: no decision and no "(done)" for a "(think)"
    // that came in the same wake-up.
    if (client()->isServerAlive() && M_impl->shouldAct()) {
        M_impl->executeDecision();
    }
}

bool CoachAgentImpl::shouldAct() const {
    if (think_received) {
        return true;
    }
    if (ServerParam::instance().synch_mode()) {
        return false;
    }
    if (last_decision_time == current_time) {
        return false;
    }
    return visual_sensor.time() == current_time;
}

void CoachAgentImpl::deliverEvents() {
    const std::vector<OpponentTypeEvent>& events = world.opponentTypeEvents();
    while (events_delivered < events.size()) {
        agent.onOpponentTypeEvent(events[events_delivered++]);
    }
    const std::vector<LowStaminaEvent>& low = world.lowStaminaEvents();
    while (low_stamina_delivered < low.size()) {
        agent.onLowStamina(low[low_stamina_delivered++]);
    }
}

void CoachAgentImpl::executeDecision() {
    if (last_decision_time != current_time) {
        agent.decideAction();
        last_decision_time = current_time;
        world.clearOpponentTypeEvents();
        events_delivered = 0;
        world.clearLowStaminaEvents();
        low_stamina_delivered = 0;
    }
    if (think_received) {
        agent.sendCommand(CoachDoneCommand());
        think_received = false;
    }
}

void CoachAgent::handleTimeout(int /*timeout_count*/, int waited_msec) {
    if (!client()) {
        reportErr() << "CoachAgent::handleTimeout(). Client is not registered." << std::endl;
        return;
    }
    M_impl->keepLedger(steadyTime());
    if (!client()->isServerAlive()) {
        return;
    }
    // 64-bit so that a large configured wait cannot overflow.
    const long long limit = static_cast<long long>(M_config.server_wait_seconds()) * 1000;
    if (waited_msec <= limit) {
        return;
    }
    if (!M_config.use_eye() && waited_msec <= 2 * limit) {
        doCheckBall();
        return;
    }
    M_impl->teamPrefix(reportOut())
        << "waited " << waited_msec / 1000 << " seconds. server down??\n";
    if (M_impl->handshake == CoachAgentImpl::Handshake::JOINED) {
        M_impl->teamPrefix(reportOut())
            << "the server at " << Printable{M_config.host()} << ':' << M_config.port()
            << " sent nothing for " << waited_msec / 1000 << " seconds; the session ends\n";
    } else {
        M_impl->failStart(StartFailure::NO_ANSWER);
    }
    client()->setServerAlive(false);
}

Refusal CoachAgentImpl::transmit(CoachCommand::Kind kind, const std::string& key,
                                 const std::string& text, SteadyTime now) {
    BasicClient* client = agent.client();
    if (client == nullptr) {
        return Refusal::SEND_FAILED;
    }
    const bool sent = client->sendMessage(text.c_str()) > 0;
    // A datagram the system refused is as good as lost: it waits for its answer too.
    if (RequestLedger::answered(kind)) {
        if (kind == CoachCommand::INIT && handshake == Handshake::NONE) {
            handshake = Handshake::WAITING;
        }
        if (kind == CoachCommand::SAY) {
            world.noteFreeformSent();
        }
        ledger.sent(kind, key, text, resendPolicy(kind, key, now), now);
    }
    return sent ? Refusal::NONE : Refusal::SEND_FAILED;
}

RequestLedger::Resend CoachAgentImpl::resendPolicy(CoachCommand::Kind kind, const std::string& key,
                                                   SteadyTime now) const {
    RequestLedger::Resend resend;
    switch (kind) {
        case CoachCommand::INIT:
            // Also while the init port says the team has no player yet.
            resend.every = RESEND_AFTER;
            resend.tries = INT_MAX;
            resend.until = now + std::chrono::seconds(agent.config().server_wait_seconds());
            break;
        case CoachCommand::EYE:
            // Without it the server sends no views.
            if (key == "on") {
                resend.every = RESEND_AFTER;
                resend.tries = INT_MAX;
            }
            break;
        case CoachCommand::TEAM_NAMES:
            if (side_unknown) {
                resend.every = RESEND_AFTER;
                resend.tries = INT_MAX;
            }
            break;
        case CoachCommand::CHANGE_PLAYER_TYPE:
            // One that may have been lost goes again once, while changes cost nothing.
            if (changeIsFree()) {
                resend.every = RESEND_AFTER;
                resend.tries = 2;
            }
            break;
        default:
            break;
    }
    return resend;
}

void CoachAgentImpl::keepLedger(SteadyTime now) {
    if (ledger.empty()) {
        return;
    }
    resendDue(now);
    ledger.expire(now, current_time);
    deliverAnswers();
}

void CoachAgentImpl::resendDue(SteadyTime now) {
    BasicClient* client = agent.client();
    if (client == nullptr || !client->isServerAlive()) {
        return;
    }
    if (handshake == Handshake::WAITING) {
        const RequestLedger::Request* init = ledger.find(CoachCommand::INIT);
        const std::chrono::seconds wait(agent.config().server_wait_seconds());
        if (init != nullptr && now - init->first_sent >= wait) {
            handshake = Handshake::OVER;
            if (told_no_such_team) {
                failStart(StartFailure::TEAM_ABSENT);
                return;
            }
            // Never answered at all: the silence limit ends the session.
        }
    }
    for (const RequestLedger::Due& due : ledger.due(now)) {
        switch (due.kind) {
            case CoachCommand::INIT:
                if (handshake == Handshake::WAITING) {
                    agent.doInit();
                }
                break;
            case CoachCommand::TEAM_NAMES:
                if (side_unknown) {
                    transmit(due.kind, due.key, due.text, now);
                }
                break;
            case CoachCommand::CHANGE_PLAYER_TYPE:
                // After the kick-off a change costs a substitution: never twice.
                if (changeIsFree()) {
                    transmit(due.kind, due.key, due.text, now);
                }
                break;
            default:
                transmit(due.kind, due.key, due.text, now);
                break;
        }
    }
}

void CoachAgentImpl::deliverAnswers() {
    for (;;) {
        const std::vector<RequestAnswer> answers = ledger.takeSettled();
        if (answers.empty()) {
            return;
        }
        for (const RequestAnswer& answer : answers) {
            takeAnswer(answer);
        }
    }
}

void CoachAgentImpl::takeAnswer(const RequestAnswer& answer) {
    // One never answered keeps counting against the allowance: the server may have taken it.
    if (answer.kind == CoachCommand::SAY && answer.outcome != RequestAnswer::UNANSWERED) {
        world.noteFreeformAnswered(answer.outcome == RequestAnswer::CONFIRMED);
    }
    last_answers[answer.kind] = answer;
    agent.onRequestAnswer(answer);
}

// A change before the first kick-off costs no substitution (the server counts them only once
// its clock has run), so one that may have been lost can go again. Later, never.
bool CoachAgentImpl::changeIsFree() const {
    return current_time.cycle == 0 && play_mode.type() != PLAY_ON;
}

void CoachAgent::finishSession() {
    if (client() && client()->isServerAlive()) {
        doBye();
    }
    CoachAgentImpl& impl = *M_impl;
    for (const CoachAgentImpl::Held& held : impl.held_before_join) {
        impl.dropBeforeJoin(held.text);
    }
    impl.held_before_join.clear();
    if (impl.dropped_before_join > 0) {
        impl.teamPrefix(reportErr())
            << "***WARNING*** messages dropped because they came before the server's init "
               "reply: "
            << impl.dropped_before_join << std::endl;
    }
    M_impl->teamPrefix(reportOut()) << "finished." << std::endl;
}

void CoachAgent::parseMessage(const std::string& msg) {
    CoachAgentImpl& impl = *M_impl;
    const Handler handler = routeOf(MESSAGE_ROUTES, msg);
    if (handler == nullptr) {
        impl.prefix(reportErr()) << " received unsupported Message : [" << Printable{msg} << "]"
                                 << std::endl;
        return;
    }
    (impl.*handler)(msg);
    impl.deliverAnswers();
}

// Before the reply anyone on the server's host can send: only the reply itself is read (from
// the connection the server makes, on a port of its own), and the refusals of the init port,
// which is the port configured, or of that connection to an init sent again. The rest is kept
// aside until the reply shows which connection is the server's.
void CoachAgentImpl::takeDatagram(const std::string& msg) {
    if (handshake == Handshake::JOINED || startsWith(msg, "(init ")) {
        agent.parseMessage(msg);
        return;
    }
    const BasicClient* client = agent.client();
    if (startsWith(msg, "(error ")) {
        const bool from_init_port =
            client != nullptr && client->senderPort() == agent.config().port();
        if (from_init_port || isInitOnConnection(msg)) {
            agent.parseMessage(msg);
        } else {
            dropBeforeJoin(msg);
        }
        return;
    }
    constexpr std::size_t MAX_HELD = 64;
    if (client != nullptr && held_before_join.size() < MAX_HELD) {
        held_before_join.push_back(Held{msg, client->senderPort()});
    } else {
        dropBeforeJoin(msg);
    }
}

void CoachAgentImpl::readHeldFromServer() {
    std::vector<Held> held;
    held.swap(held_before_join);
    const BasicClient* client = agent.client();
    const int server_port = client != nullptr ? client->serverPort() : 0;
    for (const Held& h : held) {
        if (server_port != 0 && h.port == server_port) {
            agent.parseMessage(h.text);
        } else {
            dropBeforeJoin(h.text);
        }
    }
}

void CoachAgentImpl::dropBeforeJoin(const std::string& msg) {
    if (dropped_before_join < LONG_MAX) {
        ++dropped_before_join;
    }
    if (dropped_before_join == 1) {
        teamPrefix(reportErr())
            << "***WARNING*** dropped a message that came before the server's init reply: ["
            << Printable{msg} << "]; further ones are counted." << std::endl;
    }
}

void CoachAgentImpl::takeThink(const std::string& /*msg*/) { think_received = true; }

void CoachAgentImpl::ignore(const std::string& /*msg*/) {}

void CoachAgentImpl::echoReceived(const std::string& msg) {
    prefix(reportErr()) << " recv " << Printable{msg} << std::endl;
}

void CoachAgentImpl::parseError(const std::string& msg) {
    if (handshake == Handshake::WAITING) {
        takeInitRefusal(msg);
        return;
    }
    if (handshake == Handshake::JOINED && startsWith(msg, INIT_ON_CONNECTION[0])) {
        // An init sent again crossed the reply to the one before.
        ledger.refuse({CoachCommand::INIT}, msg, current_time);
        return;
    }
    takeRefusal(msg);
}

void CoachAgentImpl::parseWarning(const std::string& msg) { takeRefusal(msg); }

void CoachAgentImpl::takeRefusal(const std::string& msg) {
    const KindSet kinds = refusalKinds(msg);
    if (!kinds.empty()) {
        ledger.refuse(kinds, msg, current_time);
    }
    echoReceived(msg);
}

void CoachAgentImpl::takeInitRefusal(const std::string& msg) {
    if (startsWith(msg, NO_SUCH_TEAM)) {
        // The team's players are not there yet: the init goes again until they are.
        ledger.refuse({CoachCommand::INIT}, msg, current_time, false);
        if (!told_no_such_team) {
            told_no_such_team = true;
            echoReceived(msg);
            const CoachConfig& config = agent.config();
            teamPrefix(reportErr())
                << "waiting for team " << config.team_name()
                << " to join the server: sending the init again each second for up to "
                << config.server_wait_seconds() << " seconds" << std::endl;
        }
        return;
    }
    echoReceived(msg);
    if (isInitOnConnection(msg)) {
        // The connection the server made for this coach: it took an earlier init.
        ledger.confirm(CoachCommand::INIT, std::string(), msg, current_time);
        joinWithoutReply();
        return;
    }
    ledger.refuse({CoachCommand::INIT}, msg, current_time);
    handshake = Handshake::OVER;
    refuseStart(msg);
}

void CoachAgentImpl::parsePlayerType(const std::string& msg) {
    PlayerTypeSet::instance().insert(
        PlayerType(ServerParam::instance(), msg, agent.config().version()));
}

void CoachAgentImpl::parsePlayerParam(const std::string& msg) {
    PlayerParam::instance().parse(msg, agent.config().version());
}

bool CoachAgentImpl::parseTime(const std::string& msg, bool counts_stopped) {
    scan::Scanner scan(msg);
    std::string_view keyword;
    long cycle = 0;
    if (!scan.literal("(") || !scan.word(15, &keyword) || !scan.integer(&cycle, STRICT)) {
        reportErr() << agent.config().team_name() << " coach:" << world.time()
                    << " ***ERROR*** failed to parse time msg=[" << Printable{msg} << "]"
                    << std::endl;
        return false;
    }
    updateCurrentTime(cycle, counts_stopped);
    return true;
}

void CoachAgentImpl::updateCurrentTime(long new_cycle, bool counts_stopped) {
    if (!server_cycle_stopped) {
        current_time = MatchTime(new_cycle, 0);
        return;
    }
    if (new_cycle == current_time.cycle) {
        if (counts_stopped) {
            ++current_time.stopped;
        }
        return;
    }
    // Compared without computing cycle + 1, which a server cycle of LONG_MAX would overflow.
    const bool is_next = current_time.cycle < LONG_MAX && new_cycle == current_time.cycle + 1;
    if (!is_next) {
        reportErr() << "coach: server cycle stopped mode:"
                    << " previous server time is incorrect?? " << current_time << " -> "
                    << new_cycle << std::endl;
    }
    current_time = MatchTime(new_cycle, 0);
}

void CoachAgentImpl::parseSeeGlobal(const std::string& msg) {
    if (!ledger.empty()) {
        ledger.evidence(CoachCommand::EYE, "on", "(see_global ...)", current_time);
    }
    if (!parseTime(msg, true)) {
        return;
    }
    visual_sensor.parse(msg, agent.config().version(), current_time);
    if (visual_sensor.time() == current_time) {
        world.updateAfterView(visual_sensor, current_time);
    }
}

void CoachAgentImpl::parseHear(const std::string& msg) {
    if (!parseTime(msg, false)) {
        return;
    }
    scan::Scanner scan(msg);
    long cycle = 0;
    std::string_view sender;
    if (!scan.literal("(hear") || !scan.integer(&cycle, STRICT) || !scan.word(127, &sender)) {
        prefix(reportErr()) << " Error. failed to parse audio sender. [" << Printable{msg}
                            << std::endl;
        return;
    }
    if (sender == "referee") {
        parseRefereeHear(msg);
    } else if (startsWith(sender, "(p")) {
        if (audio_sensor) {
            audio_sensor->parsePlayerMessage(msg, current_time);
        }
    }
}

void CoachAgentImpl::parseRefereeHear(const std::string& msg) {
    scan::Scanner scan(msg);
    long cycle = 0;
    std::string_view mode_text;
    if (!scan.literal("(hear") || !scan.integer(&cycle, STRICT) || !scan.words({"referee"}) ||
        !scan.skipBlank().until(')', 511, &mode_text)) {
        prefix(reportErr()) << " ***ERROR*** Failed to scan playmode." << Printable{msg}
                            << std::endl;
        return;
    }
    if (!play_mode.update(std::string(mode_text), current_time)) {
        return;
    }
    server_cycle_stopped = play_mode.stopsClock();
    if (play_mode.isGameOver()) {
        // time_up and time_over may come in one wake-up: the farewell goes once.
        if (agent.client()->isServerAlive()) {
            agent.doBye();
        }
        return;
    }
    world.updatePlayMode(play_mode, current_time);
}

void CoachAgentImpl::parseChangePlayerType(const std::string& msg) {
    int unum = 0;
    int type = 0;
    {
        scan::Scanner scan(msg);
        if (scan.words({"(", "ok", "change_player_type"}) && scan.integer(&unum, STRICT) &&
            scan.integer(&type, STRICT)) {
            if (!ownTypePossible(type, msg)) return;
            world.setPlayerType(world.our_side(), unum, type);
            ledger.confirm(CoachCommand::CHANGE_PLAYER_TYPE, changeKey(unum, type), msg,
                           current_time);
            return;
        }
    }
    scan::Scanner scan(msg);
    if (scan.words({"(", "change_player_type"}) && scan.integer(&unum, STRICT)) {
        if (scan.integer(&type, STRICT)) {
            // The server names the type only to the player's own coach: it changed one of our
            // players, on our request or by itself (its assignment at the kick-off) or a
            // trainer did. Its confirmation follows.
            if (!ownTypePossible(type, msg)) return;
            world.setPlayerType(world.our_side(), unum, type);
            ledger.evidence(CoachCommand::CHANGE_PLAYER_TYPE, changeKey(unum, type), msg,
                            current_time);
            return;
        }
        world.setPlayerType(opposite(world.our_side()), unum, -1);
        return;
    }
    reportErr() << " ***ERROR*** parse error. " << Printable{msg} << std::endl;
}

void CoachAgentImpl::parseServerParam(const std::string& msg) {
    ServerParam::instance().parse(msg, agent.config().version());
    const int factor = ServerParam::instance().slow_down_factor();
    if (factor != 1 && agent.client()) {
        // The client refuses (and reports) a product below 10; one beyond int
        // cannot be handed over at all and keeps the interval in force.
        const long long interval = static_cast<long long>(agent.config().interval_msec()) * factor;
        if (INT_MIN <= interval && interval <= INT_MAX) {
            agent.client()->setIntervalMSec(static_cast<int>(interval));
        }
    }
    world.resetFreeformAllowance();
}

void CoachAgentImpl::parseInitReply(const std::string& msg) {
    if (handshake == Handshake::JOINED && !side_unknown) {
        noteSecondInitReply(msg);
        return;
    }
    if (endStartOnPlayersReply(msg)) {
        return;
    }
    scan::Scanner scan(msg);
    char side_char = '\0';
    if (!scan.literal("(init") || !scan.skipBlank().character(&side_char)) {
        if (agent.client()) {
            agent.client()->setServerAlive(false);
        }
        failStart(StartFailure::UNEXPECTED_REPLY, msg);
        return;
    }
    Side side = NEUTRAL;
    if (side_char == 'l') {
        side = LEFT;
    } else if (side_char == 'r') {
        side = RIGHT;
    } else {
        prefix(reportErr()) << " received unexpected init message. " << Printable{msg} << std::endl;
        if (agent.client()) {
            agent.client()->setServerAlive(false);
        }
        failStart(answererOf(msg) == InitAnswerer::TRAINER ? StartFailure::TRAINER_PORT
                                                           : StartFailure::UNEXPECTED_REPLY,
                  msg);
        return;
    }
    handshake = Handshake::JOINED;
    side_unknown = false;
    ledger.confirm(CoachCommand::INIT, std::string(), msg, current_time);
    // The reply comes from the connection the server made for this coach; from now on
    // nothing else is heard.
    if (agent.client()) {
        agent.client()->pinServer();
    }
    joinAs(side);
    readHeldFromServer();
}

void CoachAgentImpl::joinAs(Side side) {
    world.setOurSide(side);

    const CoachConfig& config = agent.config();
    if (config.use_eye()) {
        agent.doEye(true);
    }
    if (config.hear_say()) {
        audio_sensor = std::make_shared<CoachAudioSensor>(config.team_name());
    }
    // Level 0 is no compression, which is where a session starts.
    if (config.compression() >= 1 && config.compression() <= MAX_COMPRESSION_LEVEL) {
        agent.sendCommand(CoachCompressionCommand(config.compression()));
    }
}

// The server's connection for this coach answered an init sent again: it took an earlier one,
// whose reply (and our side with it) was lost. The team names tell the side.
void CoachAgentImpl::joinWithoutReply() {
    handshake = Handshake::JOINED;
    side_unknown = true;
    if (agent.client()) {
        agent.client()->pinServer();
    }
    agent.doTeamNames();
    readHeldFromServer();
}

void CoachAgentImpl::parseOkReply(const std::string& msg) {
    const Handler handler = routeOf(OK_REPLY_ROUTES, msg);
    if (handler == nullptr) {
        echoOk(msg);
        return;
    }
    (this->*handler)(msg);
}

void CoachAgentImpl::parseOkTeamGraphic(const std::string& msg) {
    scan::Scanner scan(msg);
    int x = -1;
    int y = -1;
    if (scan.words({"(ok", "team_graphic"}) && scan.integer(&x, STRICT) &&
        scan.integer(&y, STRICT) && x >= 0 && y >= 0) {
        team_graphic_ok_tiles.insert(std::make_pair(x, y));
        ledger.confirm(CoachCommand::TEAM_GRAPHIC, tileKey(x, y), msg, current_time);
    } else {
        prefix(reportOut()) << " recv illegal message. " << Printable{msg} << '\n';
    }
}

void CoachAgentImpl::parseOkSay(const std::string& msg) {
    ledger.confirm(CoachCommand::SAY, std::string(), msg, current_time);
}

void CoachAgentImpl::noteOkLook(const std::string& msg) {
    prefix(reportOut()) << "recv (ok look ..." << '\n';
    ledger.confirm(CoachCommand::LOOK, std::string(), msg, current_time);
}

void CoachAgentImpl::noteOkCheckBall(const std::string& msg) {
    prefix(reportOut()) << " recv (ok check_ball ..." << '\n';
    ledger.confirm(CoachCommand::CHECK_BALL, std::string(), msg, current_time);
}

void CoachAgentImpl::noteOkEye(const std::string& msg) {
    if (startsWith(msg, "(ok eye on)")) {
        ledger.confirm(CoachCommand::EYE, "on", msg, current_time);
    } else if (startsWith(msg, "(ok eye off)")) {
        ledger.confirm(CoachCommand::EYE, "off", msg, current_time);
    }
    echoOk(msg);
}

void CoachAgentImpl::parseOkCompression(const std::string& msg) {
    scan::Scanner scan(msg);
    int level = 0;
    if (scan.words({"(ok", "compression"}) && scan.integer(&level, STRICT)) {
        // Switched on unasked, the coach could read nothing more.
        if (!ledger.confirm(CoachCommand::COMPRESSION, std::to_string(level), msg, current_time)) {
            prefix(reportErr()) << " ***WARNING*** ignored a reply the coach did not ask for: "
                                << Printable{msg} << std::endl;
            return;
        }
        prefix(reportOut()) << " set compression level " << level << '\n';
        if (agent.client()) {
            agent.client()->setCompressionLevel(level);
        }
    }
}

void CoachAgentImpl::parseOkTeamNames(const std::string& msg) {
    echoOk(msg);
    takeTeamNames(msg);
    // While our name is not there the request stays open, and goes again.
    ledger.confirm(CoachCommand::TEAM_NAMES, std::string(), msg, current_time, !side_unknown);
}

void CoachAgentImpl::takeTeamNames(const std::string& msg) {
    scan::Scanner scan(msg);
    std::string_view left;
    std::string_view right;
    if (!scan.words({"(ok", "team_names", "(team", "l"}) ||
        !scan.skipBlank().until(')', 31, &left)) {
        return;
    }
    world.setTeamName(LEFT, printable(left));
    if (scan.literal(")") && scan.words({"(team", "r"}) &&
        scan.skipBlank().until(')', 31, &right)) {
        world.setTeamName(RIGHT, printable(right));
    }
    if (side_unknown) {
        // The server shows our own team under its real name.
        const std::string& ours = agent.config().team_name();
        if (left == ours || right == ours) {
            side_unknown = false;
            joinAs(left == ours ? LEFT : RIGHT);
        }
    }
}

void CoachAgentImpl::echoOk(const std::string& msg) {
    prefix(reportOut()) << " recv " << Printable{msg} << '\n';
}

}  // namespace zelk
