#include "replay.h"

#include <zlib.h>

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "text.h"

namespace practice {

namespace {

// A cursor over one line with bounded number reading.
class Scanner {
  public:
    explicit Scanner(const std::string& text, size_t pos = 0) : M_text(text), M_pos(pos) {}

    size_t pos() const { return M_pos; }
    void seek(size_t pos) { M_pos = pos; }
    void skipBlanks() {
        while (M_pos < M_text.size() && (M_text[M_pos] == ' ' || M_text[M_pos] == '\t')) {
            ++M_pos;
        }
    }
    char peek() {
        skipBlanks();
        return M_pos < M_text.size() ? M_text[M_pos] : '\0';
    }
    bool expect(char c) {
        if (peek() != c) {
            return false;
        }
        ++M_pos;
        return true;
    }
    bool number(double* out) {
        skipBlanks();
        const char* begin = M_text.data() + M_pos;
        const auto r = std::from_chars(begin, M_text.data() + M_text.size(), *out);
        if (r.ec != std::errc() || r.ptr == begin) {
            return false;
        }
        M_pos = static_cast<size_t>(r.ptr - M_text.data());
        return true;
    }
    bool integer(long* out, int base = 10) {
        skipBlanks();
        if (base == 16 && M_text.compare(M_pos, 2, "0x") == 0) {
            M_pos += 2;
        }
        const char* begin = M_text.data() + M_pos;
        const auto r = std::from_chars(begin, M_text.data() + M_text.size(), *out, base);
        if (r.ec != std::errc() || r.ptr == begin) {
            return false;
        }
        M_pos = static_cast<size_t>(r.ptr - M_text.data());
        return true;
    }
    std::string word() {
        skipBlanks();
        const size_t begin = M_pos;
        while (M_pos < M_text.size() && M_text[M_pos] != ' ' && M_text[M_pos] != ')' &&
               M_text[M_pos] != '(') {
            ++M_pos;
        }
        return M_text.substr(begin, M_pos - begin);
    }
    // Moves past the parenthesised group that starts at the cursor.
    bool skipGroup() {
        if (peek() != '(') {
            return false;
        }
        int depth = 0;
        while (M_pos < M_text.size()) {
            const char c = M_text[M_pos++];
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
        return false;
    }

  private:
    const std::string& M_text;
    size_t M_pos;
};

bool readLine(gzFile file, std::string* line) {
    line->clear();
    char buf[8192];
    while (gzgets(file, buf, sizeof(buf)) != nullptr) {
        line->append(buf);
        if (!line->empty() && line->back() == '\n') {
            line->pop_back();
            if (!line->empty() && line->back() == '\r') {
                line->pop_back();
            }
            return true;
        }
    }
    return !line->empty();
}

// The referee's part of the log as far as it has been read.
struct RefereeState {
    std::vector<std::string> pending;  // play modes announced since the last show
    int score_l = 0;
    int score_r = 0;
    std::string mode = "before_kick_off";
};

// Gives the frame of a show line the play modes announced since the last one, and the score.
void announcePending(RefereeState* referee, Frame* frame) {
    std::string& mode = referee->mode;
    for (const std::string& m : referee->pending) {
        // A kick that ends a set play, and a kick-off from before_kick_off or after a goal, come
        // before the step that the log dates them by.
        const bool early = (m == "play_on" && mode != "drop_ball") ||
                           (m.compare(0, 9, "kick_off_") == 0 &&
                            (mode == "before_kick_off" || mode.compare(0, 5, "goal_") == 0));
        if (early && frame->early_announcements == static_cast<int>(frame->announcements.size())) {
            ++frame->early_announcements;
        }
        // The referee tells a goal together with the new score.
        if (m == "goal_l" || m == "goal_r") {
            frame->announcements.push_back(
                m + "_" + std::to_string(m == "goal_l" ? referee->score_l : referee->score_r));
        } else {
            frame->announcements.push_back(m);
        }
        mode = frame->announcements.back();
    }
    referee->pending.clear();
    frame->play_mode = mode;
    frame->score_l = referee->score_l;
    frame->score_r = referee->score_r;
}

// "(playmode TIME MODE)"
void readPlayMode(const std::string& line, RefereeState* referee) {
    Scanner s(line, 10);
    long time = 0;
    if (s.integer(&time)) {
        referee->pending.push_back(s.word());
    }
}

// The "(s STAMINA EFFORT RECOVERY CAPACITY)" group between from and to, if there is one.
void readStamina(const std::string& line, size_t from, size_t to, PlayerView* p) {
    const size_t at = line.find("(s ", from);
    if (at == std::string::npos || at >= to) {
        return;
    }
    Scanner s(line, at + 3);
    PlayerView v;
    if (s.number(&v.stamina) && s.number(&v.effort) && s.number(&v.recovery)) {
        p->stamina = v.stamina;
        p->effort = v.effort;
        p->recovery = v.recovery;
        if (s.number(&v.capacity)) {
            p->capacity = v.capacity;
        }
    }
}

// One player entry of a show line, "((SIDE UNUM) TYPE STATE X Y VX VY BODY NECK [PX PY] ...)";
// a player on the field is added to the frame.
bool readShowPlayer(const std::string& line, Scanner* s, Frame* frame) {
    const size_t entry = s->pos();
    PlayerView p;
    long unum = 0;
    long type = 0;
    long state = 0;
    s->expect('(');
    if (!s->expect('(')) {
        return false;
    }
    const std::string side = s->word();
    if ((side != "l" && side != "r") || !s->integer(&unum) || !s->expect(')') ||
        !s->integer(&type) || !s->integer(&state, 16) || !s->number(&p.pos.x) ||
        !s->number(&p.pos.y) || !s->number(&p.vel.x) || !s->number(&p.vel.y) ||
        !s->number(&p.body) || !s->number(&p.neck)) {
        return false;
    }
    if (s->peek() != '(' && s->peek() != ')') {
        Vec2 point;
        if (!s->number(&point.x) || !s->number(&point.y)) {
            return false;
        }
        p.pointing = true;
        p.point_dir = (point - p.pos).dir();
    }
    // The rest of the entry (view mode, stamina, focus, counters) is not shown to a coach; the
    // stamina group is kept for scoring a coach's condition model.
    Scanner rest(line, entry);
    if (!rest.skipGroup()) {
        return false;
    }
    readStamina(line, s->pos(), rest.pos(), &p);
    s->seek(rest.pos());
    p.side = side[0];
    p.unum = static_cast<int>(unum);
    p.type = static_cast<int>(type);
    p.goalie = (state & 0x8) != 0;
    // The state bits of a game log: a kick or a missed kick, a tackle, a foul charge and
    // the cards. The tackle bit is one step longer than the mark: see markTackles.
    p.tackling = (state & 0x1000) != 0;
    p.kicked = (state & (0x2 | 0x4)) != 0;
    p.fouled = (state & 0x20000) != 0;
    p.yellow_card = (state & 0x40000) != 0;
    p.red_card = (state & 0x80000) != 0;
    if ((state & 0x1) != 0 && p.unum >= 1 && p.unum <= TEAM_SIZE) {
        frame->players.push_back(p);
    }
    return true;
}

// The server keeps a tackle's state bit in the log while the tackle lasts, and shows a coach
// the mark one step less: it counts the tackle's cycles down before it writes the view and
// the log, and the log still has the bit in the step that ends it. A foul tackle lasts no
// cycle: its bit is in the log for one step, and no view shows it.
void markTackles(std::vector<Frame>* frames) {
    for (size_t i = 0; i + 1 < frames->size(); ++i) {
        for (PlayerView& p : (*frames)[i].players) {
            if (!p.tackling) {
                continue;
            }
            bool goes_on = false;
            for (const PlayerView& q : (*frames)[i + 1].players) {
                if (q.side == p.side && q.unum == p.unum) {
                    goes_on = q.tackling;
                }
            }
            p.tackling = goes_on;
        }
    }
}

}  // namespace

bool Replay::load(const std::string& path, bool synch) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::cerr << "practice_server: cannot open game log " << path << std::endl;
        return false;
    }
    std::string line;
    if (!readLine(file, &line) || !(startsWith(line, "ULG5") || startsWith(line, "ULG6"))) {
        std::cerr << "practice_server: " << path
                  << " is not a text game log of version 5 or 6 (no ULG5/ULG6 header)" << std::endl;
        gzclose(file);
        return false;
    }
    RefereeState referee;
    long line_number = 1;
    while (readLine(file, &line)) {
        ++line_number;
        if (startsWith(line, "(show ")) {
            Frame frame;
            if (!parseShow(line, &frame)) {
                std::cerr << "practice_server: " << path << ":" << line_number
                          << ": unreadable show line skipped" << std::endl;
                continue;
            }
            announcePending(&referee, &frame);
            M_frames.push_back(std::move(frame));
        } else if (startsWith(line, "(playmode ")) {
            readPlayMode(line, &referee);
        } else if (startsWith(line, "(team ")) {
            readTeams(line, &referee.score_l, &referee.score_r);
        } else {
            readParameters(line);
        }
    }
    gzclose(file);
    markTackles(&M_frames);
    if (M_frames.empty()) {
        std::cerr << "practice_server: " << path << " holds no show line" << std::endl;
        return false;
    }
    M_server.set("synch_mode", synch ? "1" : "0");
    return true;
}

void Replay::readTeams(const std::string& line, int* score_l, int* score_r) {
    Scanner s(line, 6);
    long time = 0;
    long l = 0;
    long r = 0;
    if (s.integer(&time)) {
        M_left_name = s.word();
        M_right_name = s.word();
        if (s.integer(&l) && s.integer(&r)) {
            *score_l = static_cast<int>(l);
            *score_r = static_cast<int>(r);
        }
    }
}

void Replay::readParameters(const std::string& line) {
    if (startsWith(line, "(server_param ")) {
        ParamSet::parseNamed(line, &M_server);
    } else if (startsWith(line, "(player_param ")) {
        ParamSet::parseNamed(line, &M_player);
    } else if (startsWith(line, "(player_type ")) {
        PlayerTypeSpec t;
        if (parsePlayerType(line, &t)) {
            M_type_messages.push_back(line);
            M_types.push_back(t);
        }
    }
}

bool Replay::parseShow(const std::string& line, Frame* frame) {
    Scanner s(line, 6);
    long time = 0;
    if (!s.integer(&time) || !s.expect('(') || !s.expect('(') || s.word() != "b" ||
        !s.expect(')')) {
        return false;
    }
    frame->cycle = time;
    if (!s.number(&frame->ball_pos.x) || !s.number(&frame->ball_pos.y) ||
        !s.number(&frame->ball_vel.x) || !s.number(&frame->ball_vel.y) || !s.expect(')')) {
        return false;
    }
    while (s.peek() == '(') {
        if (!readShowPlayer(line, &s, frame)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Replay::parameterMessages(double version) const {
    if (version < 8.0) {
        return MatchSource::parameterMessages(version);
    }
    std::vector<std::string> out{M_server.namedMessage(version), M_player.namedMessage(version)};
    for (const std::string& message : M_type_messages) {
        out.push_back(playerTypeForVersion(message, version));
    }
    return out;
}

std::string Replay::teamName(char side) const { return side == 'l' ? M_left_name : M_right_name; }

int Replay::trueType(char side, int unum) const {
    for (auto f = M_frames.rbegin(); f != M_frames.rend(); ++f) {
        for (const PlayerView& p : f->players) {
            if (p.side == side && p.unum == unum) {
                return p.type;
            }
        }
    }
    return -1;
}

Frame Replay::kickOffFrame() const {
    Frame f = M_frames.front();
    f.cycle = 0;
    f.announcements.clear();
    f.play_mode = "before_kick_off";
    f.score_l = 0;
    f.score_r = 0;
    f.ball_vel = Vec2();
    for (PlayerView& p : f.players) {
        p.vel = Vec2();
        p.pointing = false;
        p.tackling = false;
        p.kicked = false;
        p.fouled = false;
    }
    return f;
}

bool Replay::step(Frame* out) {
    if (M_next < M_frames.size()) {
        *out = M_frames[M_next++];
        return true;
    }
    if (!M_time_over_sent) {
        // The log ends here; the referee ends the game, as a server does at the end of a match.
        M_time_over_sent = true;
        *out = M_frames.back();
        out->announcements = {"time_over"};
        out->play_mode = "time_over";
        return true;
    }
    return false;
}

}  // namespace practice
