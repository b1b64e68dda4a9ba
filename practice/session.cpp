#include "session.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <iostream>

#include "messages.h"

namespace practice {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

void skipBlanks(const std::string& s, size_t* pos) {
    while (*pos < s.size() && (s[*pos] == ' ' || s[*pos] == '\t' || s[*pos] == '\n')) {
        ++*pos;
    }
}

bool readInt(const std::string& s, size_t* pos, int* out) {
    skipBlanks(s, pos);
    const char* begin = s.data() + *pos;
    const auto result = std::from_chars(begin, s.data() + s.size(), *out);
    if (result.ec != std::errc() || result.ptr == begin) {
        return false;
    }
    *pos = static_cast<size_t>(result.ptr - s.data());
    return true;
}

bool expectChar(const std::string& s, size_t* pos, char c) {
    skipBlanks(s, pos);
    if (*pos < s.size() && s[*pos] == c) {
        ++*pos;
        return true;
    }
    return false;
}

bool isPlayOn(const std::string& mode) { return mode == "play_on" || mode == "drop_ball"; }

}  // namespace

Session::Session(const SessionConfig& config, MatchSource* source,
                 const std::atomic<bool>* stop_flag)
    : M_config(config), M_source(source), M_stop(stop_flag) {
    M_record.coach_side = config.coach_side;
    M_frame = source->kickOffFrame();
}

Session::~Session() = default;

bool Session::open() {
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
    while (M_phase != Phase::DONE) {
        if (M_stop && M_stop->load()) {
            M_record.end_reason = "interrupted";
            if (M_link) {
                M_link->flush();
                M_record.junk_sent = M_link->junk_sent();
            }
            return false;
        }
        Clock::time_point wake = Clock::now() + std::chrono::milliseconds(100);
        if (M_phase == Phase::BEFORE_KICK_OFF || M_phase == Phase::PLAYING) {
            wake = std::min(wake, M_waiting_done ? M_deadline : M_next_tick);
        } else if (M_phase == Phase::ENDING || M_phase == Phase::SILENT) {
            wake = std::min(wake, M_deadline);
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
        pollfd fds[2] = {{M_welcome.fd(), POLLIN, 0},
                         {M_endpoint ? M_endpoint->fd() : -1, POLLIN, 0}};
        ::poll(fds, M_endpoint ? 2 : 1, static_cast<int>(std::max<long>(0, wait.count())));

        std::string datagram;
        sockaddr_in from{};
        while (M_welcome.receive(&datagram, &from)) {
            handleWelcome(datagram, from);
        }
        while (M_endpoint && M_endpoint->receive(&datagram, &from)) {
            if (from.sin_addr.s_addr == M_link->peer().sin_addr.s_addr &&
                from.sin_port == M_link->peer().sin_port) {
                handleCommand(M_link->decode(datagram));
            }
        }

        const Clock::time_point now = Clock::now();
        switch (M_phase) {
            case Phase::BEFORE_KICK_OFF:
            case Phase::PLAYING:
                if (M_waiting_done && now < M_deadline) {
                    break;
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
                break;
            case Phase::ENDING:
                if (now >= M_deadline) {
                    M_phase = Phase::DONE;
                    M_record.end_reason = "time over";
                }
                break;
            case Phase::SILENT:
                if (now >= M_deadline) {
                    M_phase = Phase::DONE;
                    M_record.end_reason = "silence";
                }
                break;
            case Phase::WAITING:
            case Phase::DONE:
                break;
        }
    }
    if (M_link) {
        M_link->flush();
        M_record.junk_sent = M_link->junk_sent();
    }
    return true;
}

void Session::handleWelcome(const std::string& datagram, const sockaddr_in& from) {
    std::string text = datagram;
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
        text.pop_back();
    }
    if (M_config.verbose) {
        std::cerr << "practice_server: recv " << text << std::endl;
    }
    auto reply = [&](const std::string& message) { M_welcome.sendTo(message + '\0', from); };
    if (!startsWith(text, "(init ")) {
        reply("(error unknown_command)");
        return;
    }
    if (M_link) {
        reply("(error no_such_team_or_already_have_coach)");
        return;
    }
    size_t pos = 6;
    skipBlanks(text, &pos);
    const size_t name_end = text.find_first_of(" ()", pos);
    const std::string name =
        text.substr(pos, name_end == std::string::npos ? std::string::npos : name_end - pos);
    double version = 3.0;
    const size_t v = text.find("(version ");
    if (v != std::string::npos) {
        const char* begin = text.data() + v + 9;
        const auto result = std::from_chars(begin, text.data() + text.size(), version);
        if (result.ec != std::errc() || result.ptr == begin) {
            reply("(error illegal_command_form)");
            return;
        }
    }
    if (name.empty() || name.size() > 31) {
        reply("(error illegal_command_form)");
        return;
    }

    M_endpoint = std::make_unique<UdpEndpoint>();
    if (!M_endpoint->open(M_config.host, 0)) {
        M_endpoint.reset();
        reply("(error could_not_open_socket)");
        return;
    }
    M_link = std::make_unique<CoachLink>(M_endpoint.get(), from, M_config.faults, M_config.seed);
    M_record.connected = true;
    M_record.coach_team = name;
    M_record.version = version;
    M_source->coachJoined(M_config.coach_side, name);
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        M_own_types[unum] = M_source->trueType(M_config.coach_side, unum);
    }
    M_link->send(std::string("(init ") + M_config.coach_side + " ok)", true);
    for (const std::string& message : M_source->parameterMessages(version)) {
        if (!send(message)) {
            M_record.lost_parameters.push_back(message.substr(0, message.find(')') + 1));
        }
    }
    M_frame = M_source->kickOffFrame();
    M_phase = Phase::BEFORE_KICK_OFF;
    M_next_tick = Clock::now() + std::chrono::milliseconds(M_config.ms_per_cycle);
    if (M_config.synch) {
        // The first cycle goes out with the parameters, before any command of the coach can
        // arrive, so that a synchronous session does not depend on the coach's timing.
        tick();
    }
}

void Session::handleCommand(const std::string& text) {
    if (M_config.verbose) {
        std::cerr << "practice_server: recv " << text << std::endl;
    }
    if (text == "(done)") {
        M_waiting_done = false;
        return;
    }
    if (text == "(bye)") {
        M_phase = Phase::DONE;
        M_record.end_reason = "bye";
        return;
    }
    if (text == "(eye on)" || text == "(eye off)") {
        M_eye = text == "(eye on)";
        send(M_eye ? "(ok eye on)" : "(ok eye off)");
    } else if (text == "(look)") {
        send(lookReply(M_frame, M_record.version, teamName('l'), teamName('r')));
    } else if (text == "(check_ball)") {
        send(checkBallReply(M_frame));
    } else if (text == "(team_names)") {
        send(teamNamesReply(teamName('l'), teamName('r')));
    } else if (startsWith(text, "(change_player_type ")) {
        size_t pos = 20;
        int unum = 0;
        int type = 0;
        if (readInt(text, &pos, &unum) && readInt(text, &pos, &type) &&
            expectChar(text, &pos, ')')) {
            handleChangePlayerType(unum, type);
        } else {
            send("(error illegal_command_form)");
        }
    } else if (startsWith(text, "(change_player_types ")) {
        size_t pos = 21;
        int unum = 0;
        int type = 0;
        bool any = false;
        while (expectChar(text, &pos, '(') && readInt(text, &pos, &unum) &&
               readInt(text, &pos, &type) && expectChar(text, &pos, ')')) {
            handleChangePlayerType(unum, type);
            any = true;
        }
        if (!any) {
            send("(error illegal_command_form)");
        }
    } else if (startsWith(text, "(say ")) {
        handleSay(text);
    } else if (startsWith(text, "(compression ")) {
        size_t pos = 13;
        int level = -1;
        if (readInt(text, &pos, &level) && expectChar(text, &pos, ')') && level >= 0 &&
            level <= 9) {
            // The confirmation still goes out in the old form; the new level applies after it.
            send("(ok compression " + std::to_string(level) + ")");
            M_link->setCompression(level);
        } else {
            send("(error illegal_command_form)");
        }
    } else if (startsWith(text, "(team_graphic (")) {
        size_t pos = 15;
        int x = 0;
        int y = 0;
        if (readInt(text, &pos, &x) && readInt(text, &pos, &y) && x >= 0 && y >= 0) {
            send("(ok team_graphic " + std::to_string(x) + " " + std::to_string(y) + ")");
        } else {
            send("(error illegal_command_form)");
        }
    } else if (startsWith(text, "(init ")) {
        send(std::string("(init ") + M_config.coach_side + " ok)");
    } else {
        send("(error unknown_command)");
    }
}

void Session::handleChangePlayerType(int unum, int type) {
    const int type_count = M_source->playerParams().integer("player_types", 18);
    if (unum < 1 || unum > TEAM_SIZE) {
        send("(warning no_such_player)");
        return;
    }
    if (type < 0 || type >= type_count) {
        send("(warning out_of_range_player_type)");
        return;
    }
    if (isPlayOn(M_frame.play_mode)) {
        send("(warning cannot_sub_while_playon)");
        return;
    }
    const bool counted = M_phase != Phase::BEFORE_KICK_OFF;
    if (counted && M_subs_used >= M_source->playerParams().integer("subs_max", 3)) {
        send("(warning no_subs_left)");
        return;
    }
    if (type != 0) {
        int same = 0;
        for (const auto& entry : M_own_types) {
            if (entry.first != unum && entry.second == type) {
                ++same;
            }
        }
        if (same >= M_source->playerParams().integer("pt_max", 1)) {
            send("(warning max_of_that_type_on_field)");
            return;
        }
    }
    M_own_types[unum] = type;
    M_record.own_types[unum] = type;
    M_source->setType(M_config.coach_side, unum, type);
    if (counted) {
        ++M_subs_used;
    }
    send("(ok change_player_type " + std::to_string(unum) + " " + std::to_string(type) + ")");
}

bool Session::freeformAllowed() const {
    const ParamSet& sp = M_source->serverParams();
    if (!isPlayOn(M_frame.play_mode)) {
        return true;
    }
    const int wait = sp.integer("freeform_wait_period", 600);
    const int period = sp.integer("freeform_send_period", 20);
    const long d = M_frame.cycle - M_play_on_start;
    return wait > 0 && d > wait && d % wait < period;
}

void Session::handleSay(const std::string& text) {
    std::string message;
    const bool freeform = startsWith(text, "(say (freeform ");
    if (freeform) {
        const size_t open = text.find('"');
        const size_t close = text.rfind('"');
        if (open == std::string::npos || close <= open) {
            send("(error illegal_command_form)");
            return;
        }
        message = text.substr(open + 1, close - open - 1);
    } else if (text.size() > 6 && text.back() == ')') {
        message = text.substr(5, text.size() - 6);
    }
    const ParamSet& sp = M_source->serverParams();
    const int max_count = sp.integer("say_coach_cnt_max", 128);
    if (message.empty() ||
        static_cast<int>(message.size()) > sp.integer("say_coach_msg_size", 128)) {
        ++M_record.refused_says;
        send("(error illegal_command_form)");
    } else if (max_count >= 0 && M_says >= max_count) {
        ++M_record.refused_says;
        send("(error said_too_many_messages)");
    } else if (freeform ? !freeformAllowed() : isPlayOn(M_frame.play_mode)) {
        ++M_record.refused_says;
        send("(warning cannot_say_freeform_while_playon)");
    } else {
        ++M_says;
        M_record.freeforms.push_back({M_frame.cycle, message});
        send("(ok say)");
    }
}

void Session::tick() {
    if (M_phase == Phase::BEFORE_KICK_OFF) {
        ++M_stopped_views;
        Frame frame = M_source->kickOffFrame();
        if (M_stopped_views == 1) {
            send(refereeHear(0, "before_kick_off"));
        }
        if (M_stopped_views >= M_config.opponent_notice_view) {
            tellOpponentChanges(frame);
        }
        sendFrame(frame);
        M_link->sendJunk();
        if (M_stopped_views >= M_config.before_kick_off_views) {
            M_phase = Phase::PLAYING;
        }
        return;
    }

    Frame frame;
    if (!M_source->step(&frame)) {
        M_phase = Phase::ENDING;
        M_deadline =
            Clock::now() + std::chrono::milliseconds(std::max(1000, 3 * M_config.ms_per_cycle));
        return;
    }
    if (M_config.silent_from >= 0 && frame.cycle >= M_config.silent_from) {
        M_phase = Phase::SILENT;
        M_deadline = Clock::now() + std::chrono::seconds(M_config.linger_seconds);
        if (M_link) {
            M_link->flush();
        }
        return;
    }
    for (const std::string& text : frame.announcements) {
        if (isPlayOn(text)) {
            M_play_on_start = frame.cycle;
        }
        send(refereeHear(frame.cycle, text));
    }
    tellOpponentChanges(frame);
    sendFrame(frame);
    if (frame.play_mode == "time_over") {
        M_phase = Phase::ENDING;
        M_deadline =
            Clock::now() + std::chrono::milliseconds(std::max(1000, 3 * M_config.ms_per_cycle));
    } else {
        M_link->sendJunk();
    }
}

void Session::tellOpponentChanges(const Frame& frame) {
    // Like the real server, the coach learns that an opponent changed, not to which type.
    for (const PlayerView& p : frame.players) {
        if (p.side != opponentSide()) {
            continue;
        }
        auto told = M_told_types.find(p.unum);
        const int known = told == M_told_types.end() ? 0 : told->second;
        if (p.type != known) {
            M_told_types[p.unum] = p.type;
            if (send("(change_player_type " + std::to_string(p.unum) + ")")) {
                M_record.lost_notices.erase(p.unum);
            } else {
                M_record.lost_notices.insert(p.unum);
            }
        }
    }
}

void Session::sendFrame(const Frame& frame) {
    M_frame = frame;
    M_record.last_cycle = frame.cycle;
    M_record.score_l = frame.score_l;
    M_record.score_r = frame.score_r;
    if (M_eye) {
        send(seeGlobal(frame, M_record.version, teamName('l'), teamName('r')));
    }
    if (M_config.synch && M_phase != Phase::ENDING) {
        send("(think)");
        M_waiting_done = true;
        M_deadline = Clock::now() + std::chrono::milliseconds(M_config.synch_timeout_ms);
    }
}

bool Session::send(const std::string& text) {
    if (!M_link || M_phase == Phase::SILENT) {
        return false;
    }
    if (M_dump.is_open()) {
        M_dump << text << '\n';
    }
    return M_link->send(text);
}

}  // namespace practice
