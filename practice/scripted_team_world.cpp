/*
 * Turns the server's text messages into the structures the script reads: server and player-type
 * parameters into Physics, full-state messages into FullState, and init replies and referee calls
 * into plain values. Every parser reads through a Cursor over the message's NUL-terminated buffer,
 * and each read moves the cursor only when it succeeds. Each parser first fills locals or a copy,
 * and every failure return comes before any write to the caller's output, so a rejected message
 * leaves the caller's state unchanged.
 */
#include "scripted_team_world.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace scripted {

namespace {

// A read position in a NUL-terminated message; every read stops at the terminator.
class Cursor {
  public:
    explicit Cursor(const char* p) : M_p(p) {}

    const char* pos() const { return M_p; }
    bool atEnd() const { return *M_p == '\0'; }
    void skipSpaces() {
        while (*M_p == ' ' || *M_p == '\t' || *M_p == '\n' || *M_p == '\r') {
            ++M_p;
        }
    }
    bool skipText(const char* text) {
        const size_t n = std::strlen(text);
        // strncmp stops at the terminator, so a message that ends early fails the match and the
        // cursor stays put.
        if (std::strncmp(M_p, text, n) != 0) {
            return false;
        }
        M_p += n;
        return true;
    }
    // Moves just past the next occurrence of text; false (and no move) if there is none.
    bool seekPast(const char* text) {
        const char* found = std::strstr(M_p, text);
        if (found == nullptr) {
            return false;
        }
        M_p = found + std::strlen(text);
        return true;
    }
    bool readDouble(double* value) {
        skipSpaces();
        char* end = nullptr;
        const double v = std::strtod(M_p, &end);
        // strtod consumed nothing, so there is no number here and the cursor stays where it was.
        if (end == M_p) {
            return false;
        }
        M_p = end;
        *value = v;
        return true;
    }
    bool readInt(int* value) {
        skipSpaces();
        char* end = nullptr;
        const long v = std::strtol(M_p, &end, 10);
        // The bound keeps the cast to int below in range.
        if (end == M_p || v < -1000000000L || v > 1000000000L) {
            return false;
        }
        M_p = end;
        *value = static_cast<int>(v);
        return true;
    }
    // A run of characters up to a blank or a parenthesis.
    bool readWord(std::string* word) {
        skipSpaces();
        const char* start = M_p;
        // A closing parenthesis ends the word, so "play_on)" yields "play_on" and leaves the ")"
        // for the caller.
        while (*M_p != '\0' && *M_p != ' ' && *M_p != '(' && *M_p != ')') {
            ++M_p;
        }
        if (M_p == start) {
            return false;
        }
        word->assign(start, M_p);
        return true;
    }

  private:
    const char* M_p;
};

// The rest of one player entry after its head "((p S U T)": the numbers, then the optional
// groups and flags up to the entry's closing parenthesis.
bool parsePlayerBody(Cursor* c, FieldPlayer* p) {
    double values[6];
    for (double& v : values) {
        if (!c->readDouble(&v)) {
            return false;
        }
    }
    p->pos = {values[0], values[1]};
    p->vel = {values[2], values[3]};
    p->body = values[4];
    p->neck = values[5];
    // Depth counts the open parentheses within the entry; the entry's own opening one is already
    // open, so its closing parenthesis brings depth to 0 and ends the loop.
    int depth = 1;
    while (depth > 0) {
        c->skipSpaces();
        if (c->atEnd()) {
            return false;
        }
        // The group's parenthesis is consumed with its name, so depth rises here; the group's
        // other numbers are later read as words at depth 2 and ignored.
        if (c->skipText("(stamina ")) {
            if (!c->readDouble(&p->stamina)) {
                return false;
            }
            ++depth;
            continue;
        }
        if (c->skipText("(")) {
            ++depth;
            continue;
        }
        if (c->skipText(")")) {
            --depth;
            continue;
        }
        std::string word;
        if (!c->readWord(&word)) {
            return false;
        }
        // Flags count only at depth 1, so words inside a group are never taken for flags.
        if (depth == 1 && word == "t") {
            p->tackling = true;
        } else if (depth == 1 && word == "k") {
            p->kicked = true;
        }
    }
    return true;
}

// The number after "(name " in a parameter message; false when the name is not there.
bool namedValue(const std::string& msg, const char* name, double* value) {
    // The key carries the opening parenthesis and a trailing blank, so "player_size" does not
    // match "(player_size_delta_max ".
    const std::string key = std::string("(") + name + " ";
    const size_t at = msg.find(key);
    if (at == std::string::npos) {
        return false;
    }
    Cursor c(msg.c_str() + at + key.size());
    return c.readDouble(value);
}

}  // namespace

const TypeBody& Physics::type(int id) const {
    // An unknown or negative id, such as a type never announced, falls back to default_type.
    return id >= 0 && static_cast<size_t>(id) < types.size() ? types[static_cast<size_t>(id)]
                                                             : default_type;
}

double Physics::kickableArea(int type_id) const {
    const TypeBody& t = type(type_id);
    // For example, a player size of 0.3, a ball size of 0.085 and a margin of 0.7 give 1.085.
    return t.player_size + ball_size + t.kickable_margin;
}

bool readParameters(const std::string& msg, Physics* physics) {
    if (msg.compare(0, 14, "(server_param ") == 0) {
        // A copy, so names missing from the message keep their earlier values; namedValue's result
        // is ignored for the same reason.
        Physics p = *physics;
        const struct {
            const char* name;
            double* value;
        } fields[] = {
            {"ball_size", &p.ball_size},
            {"ball_decay", &p.ball_decay},
            {"ball_speed_max", &p.ball_speed_max},
            {"catchable_area_l", &p.catchable_area_l},
            {"catchable_area_w", &p.catchable_area_w},
            {"tackle_dist", &p.tackle_dist},
            {"tackle_width", &p.tackle_width},
            {"foul_exponent", &p.foul_exponent},
            {"player_size", &p.default_type.player_size},
            {"kickable_margin", &p.default_type.kickable_margin},
            {"kick_power_rate", &p.default_type.kick_power_rate},
        };
        for (const auto& f : fields) {
            namedValue(msg, f.name, f.value);
        }
        *physics = p;
        return true;
    }
    if (msg.compare(0, 13, "(player_type ") != 0) {
        return false;
    }
    double id = -1.0;
    // The bound keeps the size_t cast and the resize below small.
    if (!namedValue(msg, "id", &id) || id < 0.0 || id > 1000.0) {
        return false;
    }
    // Names the message lacks take default_type's values, so a server_param message read first
    // supplies them.
    TypeBody t = physics->default_type;
    namedValue(msg, "player_size", &t.player_size);
    namedValue(msg, "kickable_margin", &t.kickable_margin);
    namedValue(msg, "kick_power_rate", &t.kick_power_rate);
    const size_t index = static_cast<size_t>(id);
    // Gaps below a new id are filled with default_type; a repeated id overwrites the earlier type.
    if (physics->types.size() <= index) {
        physics->types.resize(index + 1, physics->default_type);
    }
    physics->types[index] = t;
    return true;
}

const FieldPlayer* FullState::find(char side, int unum) const {
    for (const FieldPlayer& p : players) {
        if (p.side == side && p.unum == unum) {
            return &p;
        }
    }
    return nullptr;
}

bool parseFullState(const std::string& msg, FullState* out) {
    Cursor c(msg.c_str());
    FullState state;
    if (!c.skipText("(fullstate ") || !c.readInt(&state.time)) {
        return false;
    }
    if (!c.seekPast("(pmode ") || !c.readWord(&state.play_mode)) {
        return false;
    }
    // The score is read from a copy so that c keeps its place; without a score group, score_l and
    // score_r keep their defaults.
    Cursor score = c;
    if (score.seekPast("(score ")) {
        if (!score.readInt(&state.score_l) || !score.readInt(&state.score_r)) {
            return false;
        }
    }
    if (!c.seekPast("((b) ") || !c.readDouble(&state.ball.x) || !c.readDouble(&state.ball.y) ||
        !c.readDouble(&state.ball_vel.x) || !c.readDouble(&state.ball_vel.y)) {
        return false;
    }
    // Each "((p " begins one player entry; a single malformed entry rejects the whole message.
    while (c.seekPast("((p ")) {
        FieldPlayer p;
        std::string side;
        std::string kind;
        if (!c.readWord(&side) || (side != "l" && side != "r") || !c.readInt(&p.unum) ||
            !c.readWord(&kind)) {
            return false;
        }
        p.side = side[0];
        // Older protocols show a goalie as "g" alone; recent ones as "g" and the type.
        if (kind == "g") {
            p.goalie = true;
            c.skipSpaces();
            // In the older form the entry head ends right after "g", so there is no type word and
            // kind is cleared, leaving p.type as it was.
            if (*c.pos() == ')' || !c.readWord(&kind)) {
                kind.clear();
            }
        }
        if (!kind.empty()) {
            char* end = nullptr;
            const long type = std::strtol(kind.c_str(), &end, 10);
            // Rejects a word with trailing characters, such as "3x".
            if (*end != '\0' || type < 0 || type > 1000) {
                return false;
            }
            p.type = static_cast<int>(type);
        }
        c.skipSpaces();
        // This parenthesis closes the head "(p S U T"; the body then starts with the numbers.
        if (!c.skipText(")") || !parsePlayerBody(&c, &p)) {
            return false;
        }
        state.players.push_back(p);
    }
    *out = std::move(state);
    return true;
}

bool parseInitReply(const std::string& msg, char* side, int* unum, std::string* play_mode) {
    Cursor c(msg.c_str());
    std::string s;
    int u = 0;
    std::string mode;
    if (!c.skipText("(init ") || !c.readWord(&s) || (s != "l" && s != "r") || !c.readInt(&u) ||
        u < 1 || u > 11 || !c.readWord(&mode)) {
        return false;
    }
    *side = s[0];
    *unum = u;
    *play_mode = mode;
    return true;
}

bool parseRefereeCall(const std::string& msg, int* time, std::string* call) {
    Cursor c(msg.c_str());
    int t = 0;
    std::string speaker;
    std::string text;
    if (!c.skipText("(hear ") || !c.readInt(&t) || !c.readWord(&speaker) || speaker != "referee" ||
        !c.readWord(&text)) {
        return false;
    }
    *time = t;
    *call = text;
    return true;
}

int messageTime(const std::string& msg) {
    Cursor c(msg.c_str());
    std::string head;
    int t = -1;
    // Any message of the form "(head T ...)" gives T, e.g. 120 for "(see 120 ...)"; -1 when no
    // integer follows the head.
    if (!c.skipText("(") || !c.readWord(&head) || !c.readInt(&t)) {
        return -1;
    }
    return t;
}

std::string playModeOfCall(const std::string& call) {
    for (const char* goal : {"goal_l_", "goal_r_"}) {
        const size_t n = std::strlen(goal);
        // For example, "goal_l_3" has n = 7 and a digit at index 7, so substr(0, 6) gives
        // "goal_l"; "goal_l_" alone is returned unchanged.
        if (call.size() > n && call.compare(0, n, goal) == 0 &&
            std::isdigit(static_cast<unsigned char>(call[n]))) {
            return call.substr(0, n - 1);
        }
    }
    return call;
}

}  // namespace scripted
