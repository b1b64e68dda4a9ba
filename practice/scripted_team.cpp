// scripted_team: connects the players of one team to a real rcssserver and makes them run
// through every kind of movement the coach's type analyzer has to cope with. A test instrument,
// not a soccer team. Standard library and POSIX sockets only:
//   g++ -O2 -std=c++17 -o scripted_team practice/scripted_team*.cpp
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scripted_team_condition.h"
#include "scripted_team_hazard.h"
#include "scripted_team_hearing.h"
#include "scripted_team_script.h"
#include "scripted_team_world.h"
#include "stop_signals.h"
#include "text.h"

namespace {

using practice::splitInlineValue;
using scripted::Command;
using scripted::CommandKind;
using Clock = std::chrono::steady_clock;

// Written only by onSignal and checked at the top of each pass of Team::run's loop.
volatile std::sig_atomic_t g_signal = 0;

// Records the signal number; run then ends the team with status 1, "killed".
void onSignal(int sig) { g_signal = sig; }

// Seconds without any datagram on any socket before run gives up: status 1 if no player ever
// connected, otherwise 0.
constexpr double SILENCE_SECONDS = 5.0;
// While no player has connected, the goalie's init is resent at this interval.
constexpr double INIT_RETRY_SECONDS = 1.0;
// The largest datagram read at once; run's buffer holds one byte more.
constexpr size_t MAX_DATAGRAM = 65536;
// Error replies beyond this many are still counted for finish but no longer printed.
constexpr int MAX_ERRORS_SHOWN = 20;

struct Options {
    std::string team;
    std::string host = "127.0.0.1";
    int port = 6000;
    std::uint64_t seed = 1;
    std::string version = "19";
    int players = 11;
    std::string style_name = "moves";
    scripted::Style style;
    std::string stamina_style;  // one of the stamina styles, or empty
};

const char* const USAGE =
    "usage: scripted_team --team NAME [--host 127.0.0.1] [--port 6000] [--seed N] "
    "[--version 19] [--players 11] [--style moves|still|failed-kicks|punches|hazards|sprint|paced|legs|stamina]";

// The whole text must be a base-10 number inside [lo, hi]. "6000x" fails the end check, and a
// value too large for long sets errno and fails. *value is written only on success.
bool parseInt(const std::string& text, long lo, long hi, long* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < lo || v > hi) {
        return false;
    }
    *value = v;
    return true;
}

// Accepts 1–15 letters, digits, '_' or '-'; the cast to unsigned char keeps isalnum defined for
// bytes above 127.
bool validTeamName(const std::string& name) {
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

// Every option other than help takes a value, either inline or as the next argument.
bool isValuedOption(const std::string& name) {
    return name == "--team" || name == "--host" || name == "--port" || name == "--seed" ||
           name == "--version" || name == "--players" || name == "--style";
}

// Stores the value of a valued option; false when it is not valid.
bool setOption(const std::string& name, const std::string& value, Options* opt) {
    // Values are stored even when invalid; a false result makes parseOptions return 2, so main
    // exits before they are used.
    long number = 0;
    bool ok = true;
    if (name == "--team") {
        ok = validTeamName(value);
        opt->team = value;
    } else if (name == "--host") {
        ok = !value.empty();
        opt->host = value;
    } else if (name == "--port") {
        ok = parseInt(value, 1, 65535, &number);
        opt->port = static_cast<int>(number);
    } else if (name == "--seed") {
        // strtoull accepts a leading '-' and wraps it to a huge value, so a leading '-' is
        // rejected explicitly. Empty text is rejected too, since it would leave end at the
        // terminator.
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
        ok = !value.empty() && value[0] != '-' && *end == '\0' && errno == 0;
        opt->seed = v;
    } else if (name == "--version") {
        // The version must read as a number in [1, 100), but it is kept as text and sent verbatim
        // inside the init message.
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        ok = !value.empty() && *end == '\0' && v >= 1.0 && v < 100.0;
        opt->version = value;
    } else if (name == "--players") {
        ok = parseInt(value, 1, 11, &number);
        opt->players = static_cast<int>(number);
    } else if (name == "--style") {
        // The movement styles are tried first; only when parseStyle refuses the name is it tried
        // as a stamina style.
        ok = scripted::parseStyle(value, &opt->style) ||
             scripted::parseStaminaStyle(value, &opt->stamina_style);
        opt->style_name = value;
    }
    return ok;
}

// 0 to run, 1 after --help, 2 for a bad command line (reported on stderr).
int parseOptions(int argc, char** argv, Options* opt) {
    // Help is checked before the valued-option test, so "--help" returns 1 and main exits 0;
    // anything else that is not a valued option is an error.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        const bool has_value = splitInlineValue(&name, &value);
        if (name == "--help" || name == "-h") {
            std::cout << USAGE << std::endl;
            return 1;
        }
        if (!isValuedOption(name)) {
            std::cerr << "scripted_team: unknown option " << argv[i] << "\n" << USAGE << std::endl;
            return 2;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                std::cerr << "scripted_team: option " << name << " needs a value\n"
                          << USAGE << std::endl;
                return 2;
            }
            value = argv[++i];
        }
        if (!setOption(name, value, opt)) {
            std::cerr << "scripted_team: bad value for " << name << ": " << value << "\n"
                      << USAGE << std::endl;
            return 2;
        }
    }
    // Only --team has no default; every other option keeps the value set in Options.
    if (opt->team.empty()) {
        std::cerr << "scripted_team: --team is required\n" << USAGE << std::endl;
        return 2;
    }
    return 0;
}

// One player's connection: its socket, the server's address for it and what it knows.
struct Player {
    // Players are numbered 1 to the player count in creation order, and number 1 asks to be
    // goalie.
    int unum = 0;  // the number asked for; the server's reply confirms it
    int fd = -1;
    // Starts as the resolved server address and is replaced by the source of the init reply in
    // playerConnected.
    sockaddr_in server{};
    bool init_sent = false;
    bool connected = false;
    char side = '?';
    std::string play_mode;
    scripted::FullState world;
    // False until a fullstate message has parsed; until then the scripts decide with a null world.
    bool has_world = false;
    std::unique_ptr<scripted::PlayerScript> script;
    std::unique_ptr<scripted::HazardScript> hazard;
    scripted::StepCount steps;
    std::unique_ptr<scripted::StaminaScript> stamina;

    // Copying is deleted because the destructor closes fd, and a copy would close it twice;
    // players live behind unique_ptr.
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

class Team {
  public:
    explicit Team(const Options& opt) : M_opt(opt), M_hearing(opt.team, &std::cout) {}
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Plays the match; returns the exit status.
    int run();

  private:
    bool resolveServer(sockaddr_in* server) const;
    bool open(const sockaddr_in& server);
    void sendText(Player* p, const std::string& text);
    void sendInit(Player* p);
    // These return -1 to go on, or the exit status once the team is done.
    int receiveAll(Player* p, std::vector<char>* buf, Clock::time_point* last_heard);
    int handle(Player* p, const std::string& msg, const sockaddr_in& from);
    int handleInitReply(Player* p, const std::string& msg, const sockaddr_in& from);
    int checkSilence(Clock::time_point last_heard);
    void playerConnected(Player* p, char side, const std::string& mode, const sockaddr_in& from);
    void act(Player* p);
    int finish(int status, const std::string& why);

    const Options M_opt;
    std::vector<std::unique_ptr<Player>> M_players;
    int M_connected = 0;
    // Set by the first "(think)" or by server parameters with synch_mode 1. Once set, fullstate
    // and sense_body messages no longer trigger act.
    bool M_synch = false;
    // Keyed by command kind name, plus "done" and "bye"; finish prints a fixed list of these keys.
    std::map<std::string, long> M_sent;
    long M_errors = 0;
    // Read from the server's parameter messages; the hazard scripts borrow it.
    scripted::Physics M_physics;
    long M_failed_kick_scenes = 0;
    long M_catch_scenes = 0;
    scripted::CoachHearing M_hearing;
};

// Each player gets a non-blocking UDP socket bound to a port of the system's choosing. On failure,
// the players already made keep their sockets, which their destructors close.
bool Team::open(const sockaddr_in& server) {
    for (int i = 0; i < M_opt.players; ++i) {
        auto p = std::make_unique<Player>();
        p->unum = i + 1;
        p->server = server;
        p->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (p->fd < 0) {
            std::cerr << "scripted_team: socket: " << std::strerror(errno) << std::endl;
            return false;
        }
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = 0;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(p->fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
            std::cerr << "scripted_team: bind: " << std::strerror(errno) << std::endl;
            return false;
        }
        // The movement script gets the hazard script's ballLeftToHazards, so the hazard script
        // must be made first.
        p->script = std::make_unique<scripted::PlayerScript>(M_opt.seed, p->unum, p->unum == 1);
        p->script->setStatues(scripted::statuesOf(M_opt.style));
        p->hazard = std::make_unique<scripted::HazardScript>(M_opt.style, &M_physics, M_opt.seed,
                                                             p->unum, p->unum == 1);
        p->script->setLeaveBall(p->hazard->ballLeftToHazards());
        p->stamina = std::make_unique<scripted::StaminaScript>(M_opt.stamina_style, M_opt.seed,
                                                               p->unum);
        M_players.push_back(std::move(p));
    }
    return true;
}

// The result of sendto is not checked.
void Team::sendText(Player* p, const std::string& text) {
    // The server expects the terminating NUL inside the datagram.
    ::sendto(p->fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&p->server),
             sizeof(p->server));
}

void Team::sendInit(Player* p) {
    // For team "Test", version "19" and the goalie, this builds "(init Test (version 19)
    // (goalie))".
    std::string text = "(init " + M_opt.team + " (version " + M_opt.version + ")";
    if (p->unum == 1) {
        text += " (goalie)";
    }
    text += ")";
    sendText(p, text);
    p->init_sent = true;
}

// The hazard script decides first and the stamina script second; the movement script fills the
// body only when both decline.
void Team::act(Player* p) {
    const scripted::FullState* world = p->has_world ? &p->world : nullptr;
    Command body;
    if (!p->hazard->decide(world, p->play_mode, &body) &&
        !p->stamina->decide(world, p->play_mode, &body)) {
        body = p->script->decide(world, p->play_mode);
    }
    // Adds one to a scene counter each time act runs while lastScene reports that kind of scene.
    switch (p->hazard->lastScene()) {
        case scripted::HazardScript::SceneKind::FOUL_TACKLE:
            ++M_failed_kick_scenes;
            break;
        case scripted::HazardScript::SceneKind::CATCH:
            ++M_catch_scenes;
            break;
        case scripted::HazardScript::SceneKind::NONE:
            break;
    }
    // The extra command goes out after the body in the same cycle; a command of kind NONE is
    // neither sent nor counted.
    const Command extra = p->script->decideExtra();
    for (const Command* c : {static_cast<const Command*>(&body), &extra}) {
        if (c->kind != CommandKind::NONE) {
            sendText(p, c->text);
            ++M_sent[scripted::commandKindName(c->kind)];
        }
    }
}

// A parsed reply connects the player, and an "(error ...)" reply ends the team with status 1; any
// other message before the reply is ignored.
int Team::handleInitReply(Player* p, const std::string& msg, const sockaddr_in& from) {
    char side = '?';
    int unum = 0;
    std::string mode;
    if (scripted::parseInitReply(msg, &side, &unum, &mode)) {
        playerConnected(p, side, mode, from);
        return -1;
    }
    if (msg.compare(0, 7, "(error ") == 0) {
        std::cerr << "scripted_team: " << M_opt.team << " player " << p->unum << ": " << msg
                  << std::endl;
        return finish(1, "init refused");
    }
    return -1;
}

void Team::playerConnected(Player* p, char side, const std::string& mode, const sockaddr_in& from) {
    // From now on the server talks to this player from a port of its own.
    p->server = from;
    p->connected = true;
    p->side = side;
    p->play_mode = mode;
    p->script->setSide(side);
    p->hazard->setSide(side);
    // Without it the player hears nothing of what its coach says.
    sendText(p, scripted::CLANG_VERSIONS);
    p->stamina->setSide(side);
    ++M_connected;
    // M_connected also indexes the next player to init, since players connect strictly in order.
    if (M_connected == 1) {
        std::cout << "scripted_team: " << M_opt.team << " first player connected" << std::endl;
    }
    if (M_connected == M_opt.players) {
        std::cout << "scripted_team: " << M_opt.team << " connected " << M_opt.players << " players"
                  << std::endl;
    } else {
        // One at a time, so that the server hands out the numbers in order.
        sendInit(M_players[static_cast<size_t>(M_connected)].get());
    }
}

// Messages are dispatched by their opening token; anything unrecognised other than an error is
// dropped.
int Team::handle(Player* p, const std::string& msg, const sockaddr_in& from) {
    if (!p->connected) {
        return handleInitReply(p, msg, from);
    }
    // In synch mode the player acts exactly once per think and then reports done.
    if (msg == "(think)") {
        M_synch = true;
        act(p);
        sendText(p, "(done)");
        ++M_sent["done"];
        return -1;
    }
    if (msg.compare(0, 11, "(fullstate ") == 0) {
        scripted::FullState state;
        if (scripted::parseFullState(msg, &state)) {
            p->world = std::move(state);
            p->has_world = true;
            p->play_mode = p->world.play_mode;
            // time_over ends the team with status 0 before the player acts on that state.
            if (p->play_mode == "time_over") {
                return finish(0, "time over");
            }
            if (!M_synch) {
                act(p);
            }
        }
        return -1;
    }
    // Every sense_body feeds the step count that coach speech is matched against. Outside synch
    // mode it drives act only until a fullstate arrives; after that, fullstate messages drive act.
    if (msg.compare(0, 12, "(sense_body ") == 0) {
        p->steps.see(scripted::messageTime(msg));
        if (!M_synch && !p->has_world) {
            act(p);
        }
        return -1;
    }
    int time = 0;
    std::string call;
    std::string speech;
    // Coach speech goes to the team's shared hearing record along with this player's step count.
    if (scripted::parseCoachSpeech(msg, &time, &speech)) {
        M_hearing.heard(time, p->steps, speech);
        return -1;
    }
    // A referee call updates only this player's play mode; time_over ends the team.
    if (scripted::parseRefereeCall(msg, &time, &call)) {
        p->play_mode = scripted::playModeOfCall(call);
        return p->play_mode == "time_over" ? finish(0, "time over") : -1;
    }
    // Both parameter messages feed the shared physics the hazard scripts read. Only server
    // parameters can switch on synch mode.
    if (msg.compare(0, 14, "(server_param ") == 0) {
        if (msg.find("(synch_mode 1)") != std::string::npos) {
            M_synch = true;
        }
        scripted::readParameters(msg, &M_physics);
        return -1;
    }
    if (msg.compare(0, 13, "(player_type ") == 0) {
        scripted::readParameters(msg, &M_physics);
        return -1;
    }
    // The counter rises only for error messages, since the comparison is evaluated first; only the
    // first MAX_ERRORS_SHOWN are printed.
    if (msg.compare(0, 7, "(error ") == 0 && ++M_errors <= MAX_ERRORS_SHOWN) {
        std::cerr << "scripted_team: " << M_opt.team << " player " << p->unum << ": " << msg
                  << std::endl;
    }
    return -1;
}

// Says bye for every connected player, then prints the counts of the listed kinds (operator[]
// yields 0 for kinds never sent) and returns the status unchanged.
int Team::finish(int status, const std::string& why) {
    for (auto& p : M_players) {
        if (p->connected) {
            sendText(p.get(), "(bye)");
            ++M_sent["bye"];
        }
    }
    std::cerr << "scripted_team: " << M_opt.team << " " << why << "; sent";
    for (const char* kind : {"dash", "leg_dash", "turn", "kick", "tackle", "catch", "move",
                             "turn_neck", "pointto", "done", "bye"}) {
        std::cerr << " " << kind << "=" << M_sent[kind];
    }
    std::cerr << " errors=" << M_errors << std::endl;
    if (M_opt.style.any()) {
        std::cerr << "scripted_team: " << M_opt.team << " style " << M_opt.style_name
                  << "; failed kicks tried beside a foul tackle " << M_failed_kick_scenes
                  << ", beside a catch " << M_catch_scenes << std::endl;
    }
    return status;
}

// Takes the first IPv4 address found for the host and sets the port from the options; status 2
// follows when resolution fails.
bool Team::resolveServer(sockaddr_in* server) const {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(M_opt.host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        std::cerr << "scripted_team: host " << M_opt.host << ": " << ::gai_strerror(rc)
                  << std::endl;
        return false;
    }
    *server = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    server->sin_port = htons(static_cast<uint16_t>(M_opt.port));
    return true;
}

// Reads datagrams until recvfrom fails, which on a non-blocking socket means nothing is left. Any
// datagram refreshes the team-wide last_heard time.
int Team::receiveAll(Player* p, std::vector<char>* buf, Clock::time_point* last_heard) {
    while (true) {
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(p->fd, buf->data(), MAX_DATAGRAM, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            // EAGAIN: drained; ECONNREFUSED and the like: nobody listens (yet).
            return -1;
        }
        *last_heard = Clock::now();
        std::string msg(buf->data(), static_cast<size_t>(n));
        // Strips the terminating NULs the server includes, so prefix and equality tests see the
        // bare text.
        while (!msg.empty() && msg.back() == '\0') {
            msg.pop_back();
        }
        const int status = handle(p, msg, from);
        if (status >= 0) {
            return status;
        }
    }
}

int Team::checkSilence(Clock::time_point last_heard) {
    const double silent = std::chrono::duration<double>(Clock::now() - last_heard).count();
    if (silent <= SILENCE_SECONDS) {
        return -1;
    }
    if (M_connected == 0) {
        std::cerr << "scripted_team: " << M_opt.team << ": no reply from " << M_opt.host << ":"
                  << M_opt.port << std::endl;
        return finish(1, "no server");
    }
    return finish(0, "server silent");
}

int Team::run() {
    sockaddr_in server{};
    if (!resolveServer(&server)) {
        return 2;
    }
    if (!open(server)) {
        return 1;
    }
    auto last_heard = Clock::now();
    auto last_init = last_heard;
    sendInit(M_players.front().get());
    // fds[i] belongs to M_players[i], the order the dispatch loop below relies on.
    std::vector<pollfd> fds(M_players.size());
    for (size_t i = 0; i < M_players.size(); ++i) {
        fds[i].fd = M_players[i]->fd;
        fds[i].events = POLLIN;
    }
    std::vector<char> buf(MAX_DATAGRAM + 1);
    while (true) {
        if (g_signal != 0) {
            return finish(1, "killed");
        }
        // The 100 ms timeout makes the signal, init-retry and silence checks run even when nothing
        // arrives. EINTR counts as no socket ready.
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "scripted_team: poll: " << std::strerror(errno) << std::endl;
            return finish(1, "poll failed");
        }
        for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            // POLLERR also leads to receiveAll, whose failing recvfrom then returns to the loop.
            if ((fds[i].revents & (POLLIN | POLLERR)) == 0) {
                continue;
            }
            const int status = receiveAll(M_players[i].get(), &buf, &last_heard);
            if (status >= 0) {
                return status;
            }
        }
        // A server that is still starting drops the first init; saying it again is safe for
        // the goalie, since the server refuses a second goalie of one team.
        if (M_connected == 0 &&
            std::chrono::duration<double>(Clock::now() - last_init).count() > INIT_RETRY_SECONDS) {
            sendInit(M_players.front().get());
            last_init = Clock::now();
        }
        const int status = checkSilence(last_heard);
        if (status >= 0) {
            return status;
        }
    }
}

}  // namespace

// Help exits with 0 and a bad command line with 2; otherwise onSignal is registered through
// catchStopSignals before the team runs.
int main(int argc, char** argv) {
    Options opt;
    const int parsed = parseOptions(argc, argv, &opt);
    if (parsed == 1) {
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }
    practice::catchStopSignals(onSignal);
    Team team(opt);
    return team.run();
}
