/*
 * Runs one practice match for a single online coach over UDP. An init on the welcome port is
 * checked by readInit, and an accepted one opens a dedicated endpoint and a CoachLink; from then
 * on everything the coach receives goes through send, which drops it in the SILENT phase and
 * appends it to the dump file. run loops over poll, draining datagrams and advancing the clock.
 * The phase moves from WAITING through BEFORE_KICK_OFF and PLAYING to ENDING or SILENT, then DONE.
 * Each tick takes a Frame from the MatchSource, sends referee calls, type-change notices and the
 * view, and in synchronous mode waits for "(done)". M_record collects what happened.
 */
#include "session.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>

#include "messages.h"
#include "rng.h"
#include "text.h"

namespace practice {

namespace {

// The letters, digits and signs of a team name: the ASCII range from '+' to '_' and the letters.
bool isNameChar(char c) { return (c >= '+' && c <= '_') || (c >= 'a' && c <= 'z'); }

// The command word as the server reads it: after "(" and blanks, up to the first other sign.
std::string commandWord(const std::string& text, size_t* pos) {
    *pos = 0;
    // Returns an empty word when the first non-blank character is not '('; handleCommand answers
    // that with illegal_command_form.
    skipBlanks(text, pos);
    if (*pos >= text.size() || text[*pos] != '(') {
        return "";
    }
    ++*pos;
    skipBlanks(text, pos);
    const size_t begin = *pos;
    // At most 127 characters are taken, so a longer word keeps only its first 127 and matches no
    // command. For "( look)" the word is "look" and *pos stops at ')'.
    while (*pos < text.size() && *pos - begin < 127 &&
           (std::isalnum(static_cast<unsigned char>(text[*pos])) ||
            std::strchr("-.+*/?<>_", text[*pos]) != nullptr)) {
        ++*pos;
    }
    return text.substr(begin, *pos - begin);
}

}  // namespace

// M_frame starts as the kick-off frame so that commands answered before the first tick, such as
// check_ball or team_graphic, read a before_kick_off state.
Session::Session(const SessionConfig& config, MatchSource* source,
                 const std::atomic<bool>* stop_flag)
    : M_config(config), M_source(source), M_stop(stop_flag), M_rules(source, config.coach_side) {
    M_record.coach_side = config.coach_side;
    M_frame = source->kickOffFrame();
}

Session::~Session() = default;

bool Session::open() {
    // The dump file is opened before the port is bound, so an unwritable dump path fails the
    // session without listening.
    if (!M_config.dump.empty()) {
        M_dump.open(M_config.dump);
        if (!M_dump) {
            std::cerr << "practice_server: cannot write " << M_config.dump << std::endl;
            return false;
        }
    }
    if (!M_welcome.open(M_config.host, M_config.port)) {
        return false;
    }
    std::cout << "practice_server: listening on " << M_config.host << ":" << M_welcome.port()
              << std::endl;
    return true;
}

std::string Session::teamName(char side) const { return M_source->teamName(side); }

bool Session::run() {
    // The stop flag is checked once per pass, and waitForDatagrams blocks at most 100 ms, so a
    // stop takes effect within about one such wait.
    while (M_phase != Phase::DONE) {
        if (M_stop && M_stop->load()) {
            M_record.end_reason = "interrupted";
            finishLink();
            return false;
        }
        waitForDatagrams();
        receiveDatagrams();
        advanceClock(Clock::now());
    }
    finishLink();
    return true;
}

// Called on every exit path of run so that queued output goes out and the flood fault's junk count
// reaches the record.
void Session::finishLink() {
    if (M_link) {
        M_link->flush();
        M_record.junk_sent = M_link->junk_sent();
    }
}

void Session::waitForDatagrams() {
    // The 100 ms cap keeps the stop flag polled even when no deadline is near. While a "(done)" is
    // awaited the wake is the synch deadline, otherwise the next paced tick.
    Clock::time_point wake = Clock::now() + std::chrono::milliseconds(100);
    if (M_phase == Phase::BEFORE_KICK_OFF || M_phase == Phase::PLAYING) {
        wake = std::min(wake, M_waiting_done ? M_deadline : M_next_tick);
    } else if (M_phase == Phase::ENDING || M_phase == Phase::SILENT) {
        wake = std::min(wake, M_deadline);
    }
    // A wake time already past gives a negative wait, which is clamped to 0 so poll returns at
    // once.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
    // Without a coach endpoint only the welcome socket is polled; the -1 entry is left out by the
    // count of 1.
    pollfd fds[2] = {{M_welcome.fd(), POLLIN, 0}, {M_endpoint ? M_endpoint->fd() : -1, POLLIN, 0}};
    ::poll(fds, M_endpoint ? 2 : 1, static_cast<int>(std::max<long>(0, wait.count())));
}

void Session::receiveDatagrams() {
    std::string datagram;
    sockaddr_in from{};
    // Both loops drain every queued datagram before the clock advances, so a burst of commands is
    // handled within one pass.
    while (M_welcome.receive(&datagram, &from)) {
        handleWelcome(datagram, from);
    }
    while (M_endpoint && M_endpoint->receive(&datagram, &from)) {
        // Datagrams reaching the coach endpoint from any other address or port are dropped without
        // a reply.
        if (from.sin_addr.s_addr == M_link->peer().sin_addr.s_addr &&
            from.sin_port == M_link->peer().sin_port) {
            bool terminated = true;
            const std::string text = M_link->decode(datagram, &terminated);
            // From protocol 8 on an unterminated message draws a warning, but it is still handled
            // below.
            if (!terminated && M_record.version >= 8.0) {
                // The command is still obeyed.
                send("(warning message_not_null_terminated)");
            }
            handleCommand(text);
        }
    }
}

void Session::advanceClock(Clock::time_point now) {
    switch (M_phase) {
        case Phase::BEFORE_KICK_OFF:
        case Phase::PLAYING:
            advancePlay(now);
            break;
        case Phase::ENDING:
            endAtDeadline(now, "time over");
            break;
        case Phase::SILENT:
            endAtDeadline(now, "silence");
            break;
        case Phase::WAITING:
        case Phase::DONE:
            break;
    }
}

// In synch mode a tick runs as soon as "(done)" cleared M_waiting_done, or once the synch deadline
// passes without one. Paced, it runs when M_next_tick is due. With 100 ms cycles, a tick due at
// 1000 ms but reached at 1500 ms sets the next one to max(1000, 1400) + 100 = 1500. So only one
// extra cycle follows at once, and the pace resumes at 1600.
void Session::advancePlay(Clock::time_point now) {
    if (M_waiting_done && now < M_deadline) {
        return;
    }
    if (M_config.synch || M_waiting_done) {
        M_waiting_done = false;
        tick();
    } else if (now >= M_next_tick) {
        // After a stall, resume the pace instead of sending a burst of cycles.
        M_next_tick = std::max(M_next_tick, now - std::chrono::milliseconds(100)) +
                      std::chrono::milliseconds(M_config.ms_per_cycle);
        tick();
    }
}

// Used by ENDING and SILENT: DONE only once M_deadline is reached, with the reason recorded for
// the report.
void Session::endAtDeadline(Clock::time_point now, const char* reason) {
    if (now >= M_deadline) {
        M_phase = Phase::DONE;
        M_record.end_reason = reason;
    }
}

namespace {

// What "(init TEAM[ COACH][ (version V)])" asks for.
struct InitRequest {
    std::string team;
    // An init without "(version V)" is read as protocol 5.
    double version = 5.0;
};

// Reads " V)" of "(version V)" from pos on.
bool readVersion(const std::string& text, size_t pos, double* version) {
    skipBlanks(text, &pos);
    const char* begin = text.data() + pos;
    // from_chars reads the number from the first non-blank; " 15)" gives 15. Nothing read, or no
    // ')' after trailing blanks, makes the form illegal.
    const auto result = std::from_chars(begin, text.data() + text.size(), *version);
    if (result.ec != std::errc() || result.ptr == begin) {
        return false;
    }
    pos = static_cast<size_t>(result.ptr - text.data());
    skipBlanks(text, &pos);
    return pos < text.size() && text[pos] == ')';
}

// The error the server replies to an init it refuses whoever is connected; empty when it
// accepts the init's form.
std::string readInit(const std::string& text, InitRequest* init) {
    // Error precedence: form errors first, then a version below 5, and only then a name too long
    // for any team. For "(init Alpha (version 15))" the team is "Alpha", the version 15, and the
    // reply empty.
    if (!startsWith(text, "(init")) {
        return "(error illegal_command_form)";
    }
    // A team name is at most 15 letters, digits or signs.
    size_t pos = 5;
    skipBlanks(text, &pos);
    const size_t name_begin = pos;
    while (pos < text.size() && pos - name_begin < 15 && isNameChar(text[pos])) {
        ++pos;
    }
    init->team = text.substr(name_begin, pos - name_begin);
    // An init with no name characters after "(init", such as "(init (version 9))", is a form
    // error.
    if (init->team.empty()) {
        return "(error illegal_command_form)";
    }
    // A longer name cannot belong to a team on the field.
    const bool too_long = pos < text.size() && isNameChar(text[pos]);
    // Only the first '(' after the name is looked at; if it does not start "(version", the version
    // stays 5.
    const size_t v = text.find('(', pos);
    if (v != std::string::npos && text.compare(v, 8, "(version") == 0) {
        if (!readVersion(text, v + 8, &init->version)) {
            return "(error illegal_command_form)";
        }
        if (init->version < 5.0) {
            return "(error illegal_client_version)";
        }
    }
    return too_long ? "(error no_such_team)" : "";
}

}  // namespace

void Session::handleWelcome(const std::string& datagram, const sockaddr_in& from) {
    std::string text = datagram;
    // Trailing NULs and newlines are stripped so the init and its team name parse the same
    // whichever terminator the client used.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
        text.pop_back();
    }
    if (M_config.verbose) {
        std::cerr << "practice_server: recv " << text << std::endl;
    }
    auto reply = [&](const std::string& message) { M_welcome.sendTo(message + '\0', from); };
    // Matching address and port identify the connected coach; its reply goes through its own link,
    // not the welcome port.
    if (M_link && from.sin_addr.s_addr == M_link->peer().sin_addr.s_addr &&
        from.sin_port == M_link->peer().sin_port) {
        // The connected coach, on the init port again: its connection answers, from
        // protocol 8 on with a refusal, before it as if the command had come to it.
        if (M_record.version >= 8.0) {
            send("(error only_init_allowed_on_init_port)");
        } else {
            handleCommand(text);
        }
        return;
    }
    InitRequest init;
    // Malformed inits are refused before any fault or connection state is touched.
    const std::string refusal = readInit(text, &init);
    if (!refusal.empty()) {
        reply(refusal);
        return;
    }
    // Fires once per session: the stranger messages go out, and this first init is refused with
    // no_such_team, so the coach's next init is the one that connects.
    if (M_config.faults.strangers && !M_strangers_sent) {
        M_strangers_sent = true;
        sendStrangers(from);
        reply("(error no_such_team)");
        return;
    }
    // Only one coach is accepted; a second init with the coach's team name gets
    // already_have_coach, and any other name no_such_team.
    if (M_link) {
        // The one team that takes a coach here has one; the simulated opponent takes none.
        reply(init.team == M_record.coach_team ? "(error already_have_coach)"
                                               : "(error no_such_team)");
        return;
    }
    // The coach's own endpoint binds port 0, leaving the choice of port to the system. On failure
    // it is reset so receiveDatagrams and waitForDatagrams skip it.
    M_endpoint = std::make_unique<UdpEndpoint>();
    if (!M_endpoint->open(M_config.host, 0)) {
        M_endpoint.reset();
        reply("(error connection_failed)");
        return;
    }
    connectCoach(init.team, init.version, from);
}

void Session::sendStrangers(const sockaddr_in& to) {
    const std::pair<const char*, std::vector<std::string>> strangers[] = {
        {"127.0.0.1", {"(hear 0 referee time_over)", "(error already_have_coach)"}},
        {"127.0.0.2", {"(init r ok)", "(hear 0 referee time_over)"}},
    };
    // Each stranger sends from its own socket on the listed loopback address; an address this host
    // cannot bind is skipped.
    for (const auto& [address, texts] : strangers) {
        UdpEndpoint stranger;
        if (!stranger.open(address, 0)) {
            continue;
        }
        for (const std::string& text : texts) {
            stranger.sendTo(text + '\0', to);
        }
    }
}

void Session::connectCoach(const std::string& team, double version, const sockaddr_in& from) {
    // From here send reaches the coach; before this, send returns false and nothing is dumped.
    M_link = std::make_unique<CoachLink>(M_endpoint.get(), from, M_config.faults, M_config.seed);
    M_record.connected = true;
    M_record.coach_team = team;
    M_record.version = version;
    M_source->coachJoined(M_config.coach_side, team);
    M_rules.coachJoined();
    // From protocol 6 the init reply names the side, e.g. "(init l ok)"; the server and
    // player-type parameters follow only from protocol 7.
    if (version >= 6.0) {
        M_link->send(std::string("(init ") + M_config.coach_side + " ok)", true);
    } else {
        M_link->send("(init ok)", true);
    }
    if (version >= 7.0) {
        sendParameters(version);
    }
    // The frame is refreshed because the coach's team name, set by coachJoined, may change what
    // the kick-off frame reports.
    M_frame = M_source->kickOffFrame();
    M_phase = Phase::BEFORE_KICK_OFF;
    // A paced session sends its first view one cycle after the init reply.
    M_next_tick = Clock::now() + std::chrono::milliseconds(M_config.ms_per_cycle);
    if (M_config.synch) {
        // The first cycle goes out with the parameters, before any command of the coach can
        // arrive, so that a synchronous session does not depend on the coach's timing.
        tick();
    }
}

void Session::sendParameters(double version) {
    for (const std::string& message : M_source->parameterMessages(version)) {
        if (!send(message)) {
            // Only the head through the first ')' is recorded: "(player_type (id 3) ...)" is kept
            // as "(player_type (id 3)".
            M_record.lost_parameters.push_back(message.substr(0, message.find(')') + 1));
        }
    }
}

void Session::handleCommand(const std::string& text) {
    if (M_config.verbose) {
        std::cerr << "practice_server: recv " << text << std::endl;
    }
    // Each handler reads the command's arguments from the position after its word.
    using Handler = void (Session::*)(const std::string& text, size_t args);
    // Words must match exactly; a word the table lacks gets unknown_command, and each handler
    // parses its own arguments from pos.
    static const std::pair<const char*, Handler> COMMANDS[] = {
        {"check_ball", &Session::handleCheckBall},
        {"look", &Session::handleLook},
        {"team_names", &Session::handleTeamNames},
        {"say", &Session::handleSay},
        {"bye", &Session::handleBye},
        {"eye", &Session::handleEye},
        {"change_player_type", &Session::handleChangePlayerType},
        {"done", &Session::handleDone},
        {"compression", &Session::handleCompression},
        {"team_graphic", &Session::handleTeamGraphic},
    };
    size_t pos = 0;
    const std::string word = commandWord(text, &pos);
    if (word.empty()) {
        send("(error illegal_command_form)");
        return;
    }
    for (const auto& command : COMMANDS) {
        if (word == command.first) {
            (this->*command.second)(text, pos);
            return;
        }
    }
    // Among them "init" once connected and "change_player_types", which only the trainer may
    // use.
    send("(error unknown_command)");
}

// Replies to look, check_ball and team_names describe M_frame, the last frame sent, not the
// source's current state.
void Session::handleCheckBall(const std::string&, size_t) { send(checkBallReply(M_frame)); }

void Session::handleLook(const std::string&, size_t) {
    send(lookReply(M_frame, M_record.version, teamName('l'), teamName('r')));
}

void Session::handleTeamNames(const std::string&, size_t) {
    send(teamNamesReply(teamName('l'), teamName('r')));
}

void Session::handleSay(const std::string& text, size_t args) {
    send(M_rules.say(text, args, M_record.version, M_frame, &M_record));
}

// Ending by bye makes run return true, as for a normal end.
void Session::handleBye(const std::string&, size_t) {
    M_phase = Phase::DONE;
    M_record.end_reason = "bye";
}

void Session::handleEye(const std::string& text, size_t args) {
    skipBlanks(text, &args);
    const size_t end = text.find_first_of(" ()", args);
    // The mode runs to the first space or parenthesis, or to the text's end when neither follows;
    // "(eye on)" gives "on".
    const std::string mode = text.substr(args, end == std::string::npos ? end : end - args);
    // Like the server's scan, what follows the mode is not checked.
    if (mode == "on" || mode == "off") {
        M_eye = mode == "on";
        send(M_eye ? "(ok eye on)" : "(ok eye off)");
    } else {
        send("(error illegal_command_form)");
    }
}

void Session::handleChangePlayerType(const std::string& text, size_t args) {
    int unum = 0;
    int type = 0;
    // A copy of the start position, because the first readInt may advance args before the second
    // fails; the goalie form is reparsed from here.
    size_t goalie_pos = args;
    if (readInt(text, &args, &unum) && readInt(text, &args, &type)) {
        bool made = false;
        const std::string reply = M_rules.changePlayerType(unum, type, M_frame, &M_record, &made);
        // A confirmed change is told before the reply and stored in M_told_types, so tellChanges
        // does not repeat it on the next frame.
        if (made) {
            tellChange(M_config.coach_side, unum, type);
        }
        // "(change_player_type 1 goalie)" falls to the branch below: a warning during play_on,
        // otherwise goalie_already_exists.
        send(reply);
    } else if (readInt(text, &goalie_pos, &unum) &&
               (skipBlanks(text, &goalie_pos), text.compare(goalie_pos, 6, "goalie") == 0)) {
        // Every simulated team has its goalie from the start.
        send(isPlayOn() ? "(warning cannot_change_goalie_while_playon)"
                        : "(error goalie_already_exists)");
    } else {
        send("(error illegal_command_form)");
    }
}

// In synch mode the next pass of advancePlay ticks at once.
void Session::handleDone(const std::string&, size_t) { M_waiting_done = false; }

void Session::handleCompression(const std::string& text, size_t args) {
    int level = -1;
    // Levels up to 9 are accepted; a negative level is confirmed as given but applied as 0.
    if (readInt(text, &args, &level) && level <= 9) {
        // The confirmation still goes out in the old form; the new level applies after it.
        send("(ok compression " + std::to_string(level) + ")");
        // Set after the confirmation, so the confirmation itself goes out at the previous level.
        M_link->setCompression(std::max(0, level));
    } else {
        send("(error illegal_command_form)");
    }
}

namespace {

// An XPM image as a team graphic carries it: "W H COLORS CHARS_PER_PIXEL", the colours, then
// H rows of W pixels, each in double quotes.
bool readXpm(const std::string& text, int* width, int* height) {
    // Every pair of double quotes yields one string; an unmatched quote fails the image. With "8 8
    // 2 1" the image needs 1 + 2 + 8 = 11 strings, and each of the 8 rows at least 8 × 1
    // characters.
    std::vector<std::string> strings;
    size_t pos = 0;
    while ((pos = text.find('"', pos)) != std::string::npos) {
        const size_t end = text.find('"', pos + 1);
        if (end == std::string::npos) {
            return false;
        }
        strings.push_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    int colors = 0;
    int chars = 0;
    if (strings.empty() ||
        std::sscanf(strings[0].c_str(), "%d %d %d %d", width, height, &colors, &chars) != 4 ||
        *width < 0 || *height < 0 || colors < 0 || chars <= 0 ||
        strings.size() < static_cast<size_t>(1 + colors + *height)) {
        return false;
    }
    for (int row = 0; row < *height; ++row) {
        if (strings[1 + colors + row].size() < static_cast<size_t>(*width * chars)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Session::handleTeamGraphic(const std::string& text, size_t args) {
    // Checked against the play mode of the last frame sent.
    if (M_frame.play_mode != "before_kick_off") {
        send("(warning only_before_kick_off)");
        return;
    }
    int x = 0;
    int y = 0;
    // The arguments open with "(X Y"; a missing '(' or a negative coordinate is a form error.
    if (!expectChar(text, &args, '(') || !readInt(text, &args, &x) || !readInt(text, &args, &y) ||
        x < 0 || y < 0) {
        send("(error illegal_command_form)");
        return;
    }
    // Tiles lie in x 0..31 and y 0..7; one outside draws a warning but is still checked and may be
    // confirmed.
    if (x >= 32 || y >= 8) {
        // Only a warning: the tile is still taken.
        send("(warning invalid_tile_location)");
    }
    int width = 0;
    int height = 0;
    if (!readXpm(text, &width, &height)) {
        send("(error invalid_xpm_data)");
    } else if (width != 8 || height != 8) {
        send("(warning invalid_tile_size)");
    } else {
        send("(ok team_graphic " + std::to_string(x) + " " + std::to_string(y) + ")");
    }
}

void Session::tick() {
    if (M_phase == Phase::BEFORE_KICK_OFF) {
        tickBeforeKickOff();
    } else {
        tickPlaying();
    }
}

void Session::tickBeforeKickOff() {
    // Every view before kick-off stands at cycle 0.
    ++M_stopped_views;
    Frame frame = M_source->kickOffFrame();
    // Opponents' type changes are told from view opponent_notice_view on; with the default of 3,
    // views 1 and 2 carry none. The frame is fetched afresh each view, so types set meanwhile show
    // up.
    if (M_stopped_views >= M_config.opponent_notice_view) {
        tellChanges(frame);
    }
    sendFrame(frame);
    M_link->sendJunk();
    // With the default 30, the 30th view is the last before PLAYING.
    if (M_stopped_views >= M_config.before_kick_off_views) {
        M_phase = Phase::PLAYING;
    }
}

void Session::tickPlaying() {
    Frame frame;
    // The source running out ends the match as time over does, after the same grace period.
    if (!M_source->step(&frame)) {
        endSoon();
        return;
    }
    // From silent_from on, the frame that reaches it and all later ones are not sent. send refuses
    // everything in SILENT, and the session lingers before DONE.
    if (M_config.silent_from >= 0 && frame.cycle >= M_config.silent_from) {
        M_phase = Phase::SILENT;
        M_deadline = Clock::now() + std::chrono::seconds(M_config.linger_seconds);
        if (M_link) {
            M_link->flush();
        }
        return;
    }
    // Runs before announce so that the types the rules assign at the kick-off are told in the same
    // cycle; tellChanges then skips them because M_told_types already holds them.
    if (!M_kicked_off) {
        noticeKickOff(&frame);
    }
    announce(frame);
    tellChanges(frame);
    sendFrame(frame);
    // Once the time_over frame has gone out no further cycles are stepped; only the grace period
    // remains.
    if (frame.play_mode == "time_over") {
        endSoon();
    } else {
        M_link->sendJunk();
    }
}

void Session::endSoon() {
    M_phase = Phase::ENDING;
    // The grace is at least 1 s: with 100 ms cycles it is 1000 ms, with 500 ms cycles 1500 ms.
    M_deadline =
        Clock::now() + std::chrono::milliseconds(std::max(1000, 3 * M_config.ms_per_cycle));
}

void Session::noticeKickOff(Frame* frame) {
    for (const std::string& text : frame->announcements) {
        // Only the first frame with a "kick_off_" call is seen here, because tickPlaying stops
        // calling this once M_kicked_off is set.
        if (startsWith(text, "kick_off_")) {
            M_kicked_off = true;
            if (M_source->assignsTypesAtKickOff()) {
                for (const TypeChange& c : M_rules.assignTypesAtKickOff(frame, &M_record)) {
                    tellChange(c.side, c.unum, c.type);
                }
            }
        }
    }
}

void Session::announce(const Frame& frame) {
    for (size_t i = 0; i < frame.announcements.size(); ++i) {
        // The first early_announcements calls are stamped with the previous cycle. With cycle 42
        // and one early "play_on", the coach hears it at 41 and the rules count play on from 41.
        const long cycle =
            static_cast<int>(i) < frame.early_announcements ? frame.cycle - 1 : frame.cycle;
        if (frame.announcements[i] == "play_on") {
            M_rules.playOnFrom(cycle);
        }
        send(refereeHear(cycle, frame.announcements[i]));
    }
}

void Session::tellChanges(const Frame& frame) {
    for (const PlayerView& p : frame.players) {
        const auto told = M_told_types.find({p.side, p.unum});
        // A player never told of counts as type 0, so only a departure from type 0 draws a notice.
        const int known = told == M_told_types.end() ? 0 : told->second;
        if (p.type != known) {
            tellChange(p.side, p.unum, p.type);
        }
    }
}

void Session::tellChange(char side, int unum, int type) {
    // Recorded even below protocol 7, where nothing is sent, so the same change is not offered
    // again later.
    M_told_types[{side, unum}] = type;
    if (M_record.version < 7.0) {
        return;
    }
    // The coach learns its own players' new types, and only that an opponent changed.
    if (side == M_config.coach_side) {
        send("(change_player_type " + std::to_string(unum) + " " + std::to_string(type) + ")");
    } else if (withholdsNotice(unum)) {
        M_record.withheld_notices.insert(unum);
    } else if (send("(change_player_type " + std::to_string(unum) + ")")) {
        M_record.lost_notices.erase(unum);
    } else {
        M_record.lost_notices.insert(unum);
    }
}

bool Session::withholdsNotice(int unum) {
    const FaultConfig& f = M_config.faults;
    // The per-opponent counter advances on every notice, withheld by the options or not, so the
    // nth notice of a unum always uses the same stream.
    const int nth = M_opponent_notices[unum]++;
    if (f.withhold_all_notices || f.withheld_notices.count(unum) > 0) {
        return true;
    }
    // Each notice of a seed draws its own chance, whatever else goes on.
    constexpr std::uint64_t NOTICE_STREAM = 7;
    // The seed mixed with the unum and a stream fixed by the notice's ordinal make each draw
    // depend only on seed, unum and ordinal.
    Rng rng(M_config.seed ^ (static_cast<std::uint64_t>(unum) * 0x9E3779B97F4A7C15ULL),
            NOTICE_STREAM + 8 * static_cast<std::uint64_t>(nth));
    return rng.chance(f.withheld_notice_share);
}

void Session::sendFrame(const Frame& frame) {
    // Kept so that later command replies describe what the coach last saw.
    M_frame = frame;
    M_record.last_cycle = frame.cycle;
    M_record.score_l = frame.score_l;
    M_record.score_r = frame.score_r;
    if (M_eye) {
        send(seeGlobal(frame, M_record.version, teamName('l'), teamName('r')));
    }
    // The time_over frame is sent while still PLAYING, so it also carries "(think)"; sendFrame
    // itself sends no "(think)" in ENDING.
    if (M_config.synch && M_phase != Phase::ENDING) {
        send("(think)");
        M_waiting_done = true;
        M_deadline = Clock::now() + std::chrono::milliseconds(M_config.synch_timeout_ms);
    }
}

bool Session::send(const std::string& text) {
    // Nothing goes out, and nothing is dumped, before a coach connects or once the session is
    // silent.
    if (!M_link || M_phase == Phase::SILENT) {
        return false;
    }
    // The dump holds every text handed to the link, including those the drop fault then loses.
    if (M_dump.is_open()) {
        M_dump << text << '\n';
    }
    return M_link->send(text);
}

}  // namespace practice
