/*
 * Turns the referee's play-mode texts into a (type, side) pair and keeps the current mode, the
 * time it was announced and the score in a PlayMode record. parse looks the text up in a table
 * built once and then falls back to the goal texts, whose trailing score it reads with readScore
 * into the record. update calls parse and stores the result with the caller's time, so the record
 * changes only through an accepted announcement. stopsClock, isSetPlayOf and serverNumber answer
 * from the stored type and side alone, and print and toString turn the type into text.
 */
#include "zelk/common/play_mode.h"

#include <climits>
#include <unordered_map>

#include "zelk/util/internal/text.h"

namespace zelk {

namespace {

using RefereeTable = std::unordered_map<std::string, std::pair<PlayModeType, Side>>;

// Built on the first call as a function-local static, so it is initialized once even if several
// threads ask at the same time, and every later call shares the same read-only map. Keys must
// match exactly: "kick_off_l" is found, "kick_off_l 3" is not.
const RefereeTable& refereeTable() {
    static const RefereeTable table = [] {
        RefereeTable t;
        // Adds both team-lettered keys of one mode: "kick_in" gives "kick_in_l" with LEFT and
        // "kick_in_r" with RIGHT.
        const auto both = [&t](const std::string& stem, PlayModeType type) {
            t[stem + "_l"] = {type, LEFT};
            t[stem + "_r"] = {type, RIGHT};
        };
        t["before_kick_off"] = {BEFORE_KICK_OFF, NEUTRAL};
        // time_over is stored as GAME_OVER, as are time_up, time_up_without_a_team and the penalty
        // results below, so isGameOver is true after any of these ending texts.
        t["time_over"] = {GAME_OVER, NEUTRAL};
        t["play_on"] = {PLAY_ON, NEUTRAL};
        both("kick_off", KICK_OFF);
        both("kick_in", KICK_IN);
        both("free_kick", FREE_KICK);
        both("corner_kick", CORNER_KICK);
        both("goal_kick", GOAL_KICK);
        // A drop ball resumes ordinary play, so it is stored as PLAY_ON with no side rather than
        // as a mode of its own.
        t["drop_ball"] = {PLAY_ON, NEUTRAL};
        both("offside", OFFSIDE);
        both("back_pass", BACK_PASS);
        both("free_kick_fault", FREE_KICK_FAULT);
        both("catch_fault", CATCH_FAULT);
        both("indirect_free_kick", INDIRECT_FREE_KICK);
        both("penalty_setup", PENALTY_SETUP);
        both("penalty_ready", PENALTY_READY);
        both("penalty_taken", PENALTY_TAKEN);
        both("penalty_miss", PENALTY_MISS);
        both("penalty_score", PENALTY_SCORE);
        t["half_time"] = {HALF_TIME, NEUTRAL};
        t["time_extended"] = {TIME_EXTEND, NEUTRAL};
        t["time_up_without_a_team"] = {GAME_OVER, NEUTRAL};
        t["time_up"] = {GAME_OVER, NEUTRAL};
        // The offending team's letter: the other team takes the free kick.
        t["foul_l"] = {FREE_KICK, RIGHT};
        t["foul_r"] = {FREE_KICK, LEFT};
        both("goalie_catch_ball", GOALIE_CATCH);
        both("penalty_onfield", PENALTY_ONFIELD);
        both("penalty_foul", PENALTY_FOUL);
        // Fouls of recent servers, named by the offending team. Without them the clock of a
        // foul, which stands still, would look like missed cycles.
        both("foul_charge", RESERVED_14);
        both("foul_push", RESERVED_15);
        both("foul_multiple_attack", RESERVED_16);
        both("foul_ballout", RESERVED_17);
        both("illegal_defense", ILLEGAL_DEFENSE);
        // The shootout result names a team, but the record keeps only that the game is over, with
        // no side.
        t["penalty_winner_l"] = {GAME_OVER, NEUTRAL};
        t["penalty_winner_r"] = {GAME_OVER, NEUTRAL};
        t["penalty_draw"] = {GAME_OVER, NEUTRAL};
        return t;
    }();
    return table;
}

// atoi-like (blanks, sign, digits, stop at the first non-digit, none gives 0),
// but saturating instead of overflowing on absurd digit runs.
int readScore(const char* p, const char* end) {
    // Skips the blanks that isspace accepts in the C locale: space and the control characters from
    // tab to carriage return.
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    long long value = 0;
    // Once value passes INT_MAX it stops growing, but the remaining digits are still consumed, so
    // it stays far below the long long limit: "99999999999" ends at 9999999999 and is then
    // saturated to INT_MAX.
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        if (value <= INT_MAX) {
            value = value * 10 + (*p - '0');
        }
    }
    // Negation comes before the range checks, so "-3000000000" saturates to INT_MIN and
    // "-2147483648" comes back exactly as INT_MIN.
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// The text that print writes after the time for each type; a value outside the cases gets a fixed
// warning text.
const char* typeText(PlayModeType type) {
    switch (type) {
        case BEFORE_KICK_OFF:
            return " before_kick_off";
        case GAME_OVER:
            return " game_over";
        case PLAY_ON:
            return " play_on";
        case KICK_OFF:
            return " kick_off";
        case KICK_IN:
            return " kick_in";
        case FREE_KICK:
            return " free_kick";
        case CORNER_KICK:
            return " corner_kick";
        case GOAL_KICK:
            return " goal_kick";
        case AFTER_GOAL:
            return "goal_?";
        case OFFSIDE:
            return " offside";
        case HALF_TIME:
            return " half_time";
        case BACK_PASS:
            return " back_pass";
        case FREE_KICK_FAULT:
            return " free_kick_fault";
        case CATCH_FAULT:
            return " catch_fault";
        case INDIRECT_FREE_KICK:
            return " indirect_free_kick";
        case PENALTY_SETUP:
            return " penalty_setup_";
        case PENALTY_READY:
            return " penalty_ready";
        case PENALTY_TAKEN:
            return "penalty_taken";
        case PENALTY_MISS:
            return "penalty_miss";
        case PENALTY_SCORE:
            return "penalty_score";
        case PENALTY_ONFIELD:
            return "penalty_onfield_l";
        case PENALTY_FOUL:
            return "penalty_foul_l";
        case GOALIE_CATCH:
            return " goalie_catch";
        case TIME_EXTEND:
            return " time_extend";
        case RESERVED_14:
            return " foul_charge";
        case RESERVED_15:
            return " foul_push";
        case RESERVED_16:
            return " foul_multiple_attack";
        case RESERVED_17:
            return " foul_ballout";
        case ILLEGAL_DEFENSE:
            return " illegal_defense";
        default:
            return " Unexpected playmode";
    }
}

}  // namespace

// The exact lookup comes first, so every listed text is resolved here before the goal prefixes are
// tried.
std::pair<PlayModeType, Side> PlayMode::parse(const std::string& text) {
    const RefereeTable& table = refereeTable();
    const auto it = table.find(text);
    if (it != table.end()) {
        return it->second;
    }
    const bool goal_l = startsWith(text, "goal_l");
    // Tested only when the text does not start with goal_l, so at most one of the two flags is
    // true.
    const bool goal_r = !goal_l && startsWith(text, "goal_r");
    if (!goal_l && !goal_r) {
        // An unknown text leaves the score untouched.
        return {MODE_UNKNOWN, NEUTRAL};
    }
    // A bare "goal_l"/"goal_r" carries no score: keep the one we have.
    if (text.size() > 6) {
        // Offset 7 skips the six characters of "goal_l" or "goal_r" and one separator of any kind,
        // so "goal_l_2" stores 2 in M_score_left. A text of exactly seven characters, or one with
        // a non-number after the separator, stores 0.
        const int score = readScore(text.data() + 7, text.data() + text.size());
        (goal_l ? M_score_left : M_score_right) = score;
    }
    return {AFTER_GOAL, goal_l ? LEFT : RIGHT};
}

bool PlayMode::update(const std::string& text, const MatchTime& now) {
    const std::pair<PlayModeType, Side> mode = parse(text);
    if (mode.first == MODE_UNKNOWN) {
        return false;
    }
    // A free kick for the same side at the same time as the goalie catch is the server's follow-up
    // to the catch, so the record stays at GOALIE_CATCH. With the same side but a later time, the
    // free kick replaces the catch.
    const bool free_kick_after_catch =
        M_type == GOALIE_CATCH && mode.first == FREE_KICK && mode.second == M_side && M_time == now;
    if (!free_kick_after_catch) {
        M_type = mode.first;
        M_side = mode.second;
    }
    // Time advances on every accepted text, the kept catch included, so time() always gives the
    // last accepted announcement.
    M_time = now;
    return true;
}

bool PlayMode::stopsClock() const {
    switch (M_type) {
        case BEFORE_KICK_OFF:
        case AFTER_GOAL:
        case OFFSIDE:
        case BACK_PASS:
        case FREE_KICK_FAULT:
        case CATCH_FAULT:
        case RESERVED_14:  // foul_charge
        case RESERVED_15:  // foul_push
        case ILLEGAL_DEFENSE:
            return true;
        default:
            return false;
    }
}

// Types in neither list, such as PLAY_ON, the penalty modes and GAME_OVER, give false for every
// side.
bool PlayMode::isSetPlayOf(Side side) const {
    switch (M_type) {
        case KICK_OFF:
        case KICK_IN:
        case FREE_KICK:
        case CORNER_KICK:
        case GOAL_KICK:
        case INDIRECT_FREE_KICK:
        case GOALIE_CATCH:
            return M_side == side;
        case OFFSIDE:
        case BACK_PASS:
        case FREE_KICK_FAULT:
        case CATCH_FAULT:
        case RESERVED_14:
        case RESERVED_15:
        case RESERVED_16:
        case RESERVED_17:
        case ILLEGAL_DEFENSE:
            // A foul's side is the offender's.
            return M_side != side;
        default:
            return false;
    }
}

int PlayMode::serverNumber() const {
    // Any side other than LEFT, NEUTRAL included, takes the odd code of a pair.
    const bool left = M_side == LEFT;
    switch (M_type) {
        case BEFORE_KICK_OFF:
            return 1;
        case GAME_OVER:
            return 2;
        case PLAY_ON:
            return 3;
        case HALF_TIME:
            return 21;
        case RESERVED_12:
            return 22;
        case RESERVED_13:
            return 23;
        case ILLEGAL_DEFENSE:
            return left ? 50 : 51;
        default:
            break;
    }
    // Two-sided codes run in pairs; code 16 (drop ball) is skipped after AFTER_GOAL.
    if (KICK_OFF <= M_type && M_type <= AFTER_GOAL) {
        // KICK_OFF gives 4 for LEFT and 5 otherwise. GOAL_KICK on the right gives 4 + 2*4 + 1 =
        // 13, and AFTER_GOAL on the right gives 15.
        return 4 + 2 * (M_type - KICK_OFF) + (left ? 0 : 1);
    }
    if (OFFSIDE <= M_type && M_type <= RESERVED_10) {
        // OFFSIDE starts at 17 and RESERVED_10 takes 19 and 20, which leaves 21 to HALF_TIME
        // above.
        return 17 + 2 * (M_type - OFFSIDE) + (left ? 0 : 1);
    }
    if (RESERVED_14 <= M_type && M_type <= PENALTY_SCORE) {
        // RESERVED_14 on the left is 24 and each later type adds two, so PENALTY_SCORE on the
        // right is 24 + 2*12 + 1 = 49.
        return 24 + 2 * (M_type - RESERVED_14) + (left ? 0 : 1);
    }
    // PENALTY_ONFIELD, PENALTY_FOUL, GOALIE_CATCH, TIME_EXTEND and MODE_UNKNOWN are the types that
    // reach here, and all of them give 50.
    return 50;
}

// The switch has no default, so a value outside the listed enumerators, such as one cast from an
// int, reaches the final return.
const char* toString(PlayModeType type) {
    switch (type) {
        case BEFORE_KICK_OFF:
            return "BEFORE_KICK_OFF";
        case GAME_OVER:
            return "GAME_OVER";
        case PLAY_ON:
            return "PLAY_ON";
        case KICK_OFF:
            return "KICK_OFF";
        case KICK_IN:
            return "KICK_IN";
        case FREE_KICK:
            return "FREE_KICK";
        case CORNER_KICK:
            return "CORNER_KICK";
        case GOAL_KICK:
            return "GOAL_KICK";
        case AFTER_GOAL:
            return "AFTER_GOAL";
        case OFFSIDE:
            return "OFFSIDE";
        case RESERVED_10:
            return "RESERVED_10";
        case HALF_TIME:
            return "HALF_TIME";
        case RESERVED_12:
            return "RESERVED_12";
        case RESERVED_13:
            return "RESERVED_13";
        case RESERVED_14:
            return "RESERVED_14";
        case RESERVED_15:
            return "RESERVED_15";
        case RESERVED_16:
            return "RESERVED_16";
        case RESERVED_17:
            return "RESERVED_17";
        case BACK_PASS:
            return "BACK_PASS";
        case FREE_KICK_FAULT:
            return "FREE_KICK_FAULT";
        case CATCH_FAULT:
            return "CATCH_FAULT";
        case INDIRECT_FREE_KICK:
            return "INDIRECT_FREE_KICK";
        case PENALTY_SETUP:
            return "PENALTY_SETUP";
        case PENALTY_READY:
            return "PENALTY_READY";
        case PENALTY_TAKEN:
            return "PENALTY_TAKEN";
        case PENALTY_MISS:
            return "PENALTY_MISS";
        case PENALTY_SCORE:
            return "PENALTY_SCORE";
        case PENALTY_ONFIELD:
            return "PENALTY_ONFIELD";
        case PENALTY_FOUL:
            return "PENALTY_FOUL";
        case GOALIE_CATCH:
            return "GOALIE_CATCH";
        case TIME_EXTEND:
            return "TIME_EXTEND";
        case MODE_UNKNOWN:
            return "MODE_UNKNOWN";
        case ILLEGAL_DEFENSE:
            return "ILLEGAL_DEFENSE";
    }
    return "UNKNOWN";
}

void PlayMode::print(std::ostream& os) const {
    os << M_time << typeText(M_type);
    // The side is tested as an integer: positive prints Left, zero prints Neutral, exactly -1
    // prints Right and any other negative prints Unknown Side.
    const int side = M_side;
    if (side > 0) {
        os << " Left";
    } else if (side == 0) {
        os << " Neutral";
    } else if (side == -1) {
        os << " Right";
    } else {
        os << " Unknown Side";
    }
    os << std::endl;
}

}  // namespace zelk
