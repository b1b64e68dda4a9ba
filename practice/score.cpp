/*
 * Scores a coach's logged output against a recorded game log. GameTruth loads the log through
 * Replay into one Step per show line, holding each step's player types and indexed by cycle.
 * CoachOutput parses the coach's text output, and the scripted players' lines when present, into
 * determinations, announcements, own-type records, hearings and say answers; merge joins several
 * such outputs. scoreCoach runs the scorers for one side, and each adds counts, faults and notes
 * to a Score. Score::add totals several scores and summary prints them.
 */
#include "score.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "replay.h"

namespace practice {

namespace {

// The match is under way from the first kick-off, or from play on where the log starts after a
// kick-off taken at once (the log's first step is cycle 1).
bool startsPlay(const std::string& mode) {
    return mode == "kick_off_l" || mode == "kick_off_r" || mode == "play_on";
}

// Prints a coach time as [cycle, stopped], the form the coach's own lines use, so a fault can be
// matched to its line.
std::string timeText(const CoachTime& t) {
    return "[" + std::to_string(t.cycle) + ", " + std::to_string(t.stopped) + "]";
}

// (unum type) pairs as the coach writes them, "(1 0)(2 -1)...".
std::vector<std::pair<int, int>> readPairs(const std::string& text) {
    // Exactly one space must stand between the two numbers. std::stoi then reads each captured
    // group.
    static const std::regex pair_re(R"(\((-?\d+) (-?\d+)\))");
    std::vector<std::pair<int, int>> pairs;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair_re);
         it != std::sregex_iterator(); ++it) {
        pairs.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
    return pairs;
}

// Unums index 11-slot arrays as unum - 1, so anything outside 1..11 is rejected before any
// indexing.
bool validUnum(int unum) { return unum >= 1 && unum <= 11; }

}  // namespace

bool GameTruth::load(const std::string& path) {
    Replay replay;
    // The synch flag plays no part in scoring; false is only what load needs in order to set
    // synch_mode.
    if (!replay.load(path, false)) {
        return false;
    }
    M_left_name = replay.teamName('l');
    M_right_name = replay.teamName('r');
    bool kick_off_found = false;
    Frame frame;
    const size_t frames = replay.frameCount();
    // The replay ends with a copy of the last step that announces the end: left out.
    for (size_t i = 0; i < frames && replay.step(&frame); ++i) {
        Step step;
        step.cycle = frame.cycle;
        // A -1 marks a player who is absent from this step's show line.
        step.left.fill(-1);
        step.right.fill(-1);
        for (const PlayerView& p : frame.players) {
            (p.side == 'l' ? step.left : step.right)[p.unum - 1] = p.type;
            // A player stays a goalie for the whole game once any step shows the goalie bit.
            if (p.goalie) {
                (p.side == 'l' ? M_left_goalie : M_right_goalie)[p.unum - 1] = true;
            }
        }
        // The first step whose announcements include a kick-off or play on fixes the kick-off
        // cycle. Later announcements of that kind are ignored.
        if (!kick_off_found) {
            for (const std::string& m : frame.announcements) {
                if (startsPlay(m)) {
                    kick_off_found = true;
                    M_kick_off = frame.cycle;
                }
            }
        }
        // Steps of one cycle, which repeat while the clock is stopped, are counted under that
        // cycle's first index. stepAt reads them as indices first through first+count-1, so those
        // steps must lie next to each other.
        auto slot = M_cycle_steps.find(step.cycle);
        if (slot == M_cycle_steps.end()) {
            M_cycle_steps[step.cycle] = {M_steps.size(), 1};
        } else {
            ++slot->second.second;
        }
        M_steps.push_back(step);
    }
    // Without any starting announcement, the match counts as started at the first step.
    if (!kick_off_found && !M_steps.empty()) {
        M_kick_off = M_steps.front().cycle;
    }
    return true;
}

// An empty log gives cycle 0 here and in lastCycle.
long GameTruth::firstCycle() const { return M_steps.empty() ? 0 : M_steps.front().cycle; }

long GameTruth::lastCycle() const { return M_steps.empty() ? 0 : M_steps.back().cycle; }

bool GameTruth::isGoalie(char side, int unum) const {
    return validUnum(unum) && (side == 'l' ? M_left_goalie : M_right_goalie)[unum - 1];
}

// Returns the unums that at least one step shows on the field, in ascending order.
std::vector<int> GameTruth::players(char side) const {
    std::vector<int> out;
    for (int unum = 1; unum <= 11; ++unum) {
        for (const Step& s : M_steps) {
            if ((side == 'l' ? s.left : s.right)[unum - 1] != -1) {
                out.push_back(unum);
                break;
            }
        }
    }
    return out;
}

const GameTruth::Step* GameTruth::stepAt(long cycle, long stopped) const {
    if (M_steps.empty()) {
        return nullptr;
    }
    auto it = M_cycle_steps.upper_bound(cycle);
    // A cycle before the log's first cycle takes the first step.
    if (it == M_cycle_steps.begin()) {
        return &M_steps.front();  // before the log starts: its first step
    }
    --it;
    const size_t first = it->second.first;
    const size_t count = it->second.second;
    // A cycle the log skipped takes the last step of the logged cycle before it, whatever stopped
    // says.
    if (it->first != cycle) {
        return &M_steps[first + count - 1];
    }
    const size_t index = stopped < 0 ? 0 : std::min(static_cast<size_t>(stopped), count - 1);
    return &M_steps[first + index];
}

// Returns -1 for an invalid unum, an empty log, or a player absent from the chosen step.
int GameTruth::typeAt(char side, int unum, long cycle, long stopped) const {
    const Step* s = validUnum(unum) ? stepAt(cycle, stopped) : nullptr;
    return s == nullptr ? -1 : (side == 'l' ? s->left : s->right)[unum - 1];
}

// Returns the index of the step after the one at (cycle, stopped), clamped to the last step.
// scoreCoach uses it as the step a hearing is judged at.
size_t GameTruth::stepAfter(long cycle, long stopped) const {
    const Step* s = stepAt(cycle, stopped);
    if (s == nullptr) {
        return 0;
    }
    const size_t index = static_cast<size_t>(s - M_steps.data());
    // Before the log starts the step at hand is its first one, which no step precedes.
    const bool before_log = cycle < M_steps.front().cycle;
    return before_log ? index : std::min(index + 1, M_steps.size() - 1);
}

long GameTruth::cycleOfStep(size_t index) const {
    return index < M_steps.size() ? M_steps[index].cycle : 0;
}

int GameTruth::typeAtStep(char side, int unum, size_t index) const {
    if (!validUnum(unum) || index >= M_steps.size()) {
        return -1;
    }
    return (side == 'l' ? M_steps[index].left : M_steps[index].right)[unum - 1];
}

// A type is shown during a logged cycle when any step of that cycle has it. A cycle the log does
// not have falls back to the single step that typeAt picks.
bool GameTruth::showsDuring(char side, int unum, long cycle, int type) const {
    const auto it = M_cycle_steps.find(cycle);
    if (!validUnum(unum)) {
        return false;
    }
    if (it == M_cycle_steps.end()) {
        return typeAt(side, unum, cycle) == type;
    }
    for (size_t i = it->second.first; i < it->second.first + it->second.second; ++i) {
        if (typeAtStep(side, unum, i) == type) {
            return true;
        }
    }
    return false;
}

// Each line is tried against the patterns in this order, and only the first match counts. heard_re
// must come before team_line_re because both match scripted_team lines. team_re is tried last, so
// a coach line that matched an earlier pattern never sets team.
void CoachOutput::read(std::istream& in) {
    static const std::regex determined_re(
        R"(^\[(-?\d+), (-?\d+)\] .* Coach: determined opponent (-?\d+) type = (-?\d+)$)");
    static const std::regex restart_re(
        R"(^\[(-?\d+), (-?\d+)\] .* Coach: no player type for opponent (-?\d+)\. restart analysis\.$)");
    static const std::regex freeform_re(
        R"(^.* Coach: \[(-?\d+), (-?\d+)\] send freeform \(player_types ((\(-?\d+ -?\d+\))*)\)$)");
    static const std::regex own_re(
        R"(^.* probe: \[(-?\d+), (-?\d+)\] own player types ((\(-?\d+ -?\d+\))*)$)");
    static const std::regex team_re(R"(^(\S+) coach: )");
    static const std::regex heard_re(
        R"(^scripted_team: (\S+) heard the coach at (-?\d+) after \[(-?\d+), (-?\d+)\]: (.*)$)");
    static const std::regex team_line_re(R"(^scripted_team: (\S+) )");
    static const std::regex say_answer_re(
        R"(^\S+ probe: \[(-?\d+), (-?\d+)\] freeform (CONFIRMED|REFUSED|UNANSWERED) \(player_types ((\(-?\d+ -?\d+\))*)\)$)");
    static const std::regex counted_re(R"(^\S+ probe: freeform messages counted (\d+)$)");

    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // Strips a trailing carriage return so that files with CRLF line ends still match the
        // anchored patterns.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::regex_match(line, m, determined_re)) {
            determinations.push_back(
                {{std::stol(m[1]), std::stol(m[2])}, std::stoi(m[3]), std::stoi(m[4])});
        } else if (std::regex_match(line, m, restart_re)) {
            // A restart carries no type, so -1 fills the slot.
            restarts.push_back({{std::stol(m[1]), std::stol(m[2])}, std::stoi(m[3]), -1});
        } else if (std::regex_match(line, m, freeform_re)) {
            announcements.push_back({{std::stol(m[1]), std::stol(m[2])}, readPairs(m[3])});
        } else if (std::regex_match(line, m, own_re)) {
            OwnTypes own;
            own.time = {std::stol(m[1]), std::stol(m[2])};
            own.types.fill(-1);
            for (const auto& [unum, type] : readPairs(m[3])) {
                if (validUnum(unum)) {
                    own.types[unum - 1] = type;
                }
            }
            own_types.push_back(own);
        } else if (std::regex_match(line, m, heard_re)) {
            // A single heard line turns on the hearing checks in scoreCoach.
            hearing_recorded = true;
            Hearing h;
            h.time = std::stol(m[2]);
            h.after = {std::stol(m[3]), std::stol(m[4])};
            h.content = m[5];
            static const std::regex player_types_re(R"(\(player_types ((\(-?\d+ -?\d+\))*)\))");
            std::smatch p;
            // Only the first player_types group in the content is read. Content without one gives
            // a hearing with no pairs, and such a hearing counts as a message but scores no pair.
            if (std::regex_search(h.content, p, player_types_re)) {
                h.pairs = readPairs(p[1]);
            }
            hearings.push_back(h);
            // The first team name found is kept; later lines do not replace it.
            if (team.empty()) {
                team = m[1];
            }
        } else if (std::regex_match(line, m, say_answer_re)) {
            say_answers.push_back({{std::stol(m[1]), std::stol(m[2])}, m[3], readPairs(m[4])});
        } else if (std::regex_match(line, m, counted_re)) {
            // When several counted lines appear, the last one wins.
            freeform_counted = std::stol(m[1]);
        } else if (std::regex_search(line, m, team_line_re)) {
            hearing_recorded = true;
            if (team.empty()) {
                team = m[1];
            }
        } else if (team.empty() && std::regex_search(line, m, team_re)) {
            team = m[1];
        }
    }
}

// Appends the other output's records after this one's, so each list follows the merge order. team
// is kept if already set. The other output's count replaces this one's only when it is not
// negative; merge and scoreCoach both treat a negative count as none read.
void CoachOutput::merge(const CoachOutput& other) {
    if (team.empty()) {
        team = other.team;
    }
    determinations.insert(determinations.end(), other.determinations.begin(),
                          other.determinations.end());
    restarts.insert(restarts.end(), other.restarts.begin(), other.restarts.end());
    announcements.insert(announcements.end(), other.announcements.begin(),
                         other.announcements.end());
    own_types.insert(own_types.end(), other.own_types.begin(), other.own_types.end());
    hearing_recorded = hearing_recorded || other.hearing_recorded;
    hearings.insert(hearings.end(), other.hearings.begin(), other.hearings.end());
    say_answers.insert(say_answers.end(), other.say_answers.begin(), other.say_answers.end());
    if (other.freeform_counted >= 0) {
        freeform_counted = other.freeform_counted;
    }
}

bool CoachOutput::readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "score_match: cannot open coach output " << path << std::endl;
        return false;
    }
    read(in);
    return true;
}

// Counts are summed, the checked flags are OR-ed and the longest stale hold is kept. The sample
// lists are joined, so a median in summary covers every added score.
void Score::add(const Score& other) {
    determinations_right += other.determinations_right;
    determinations_wrong += other.determinations_wrong;
    pairs_right += other.pairs_right;
    pairs_wrong += other.pairs_wrong;
    opponents_determined += other.opponents_determined;
    opponents += other.opponents;
    restarts += other.restarts;
    cycles_to_determination.insert(cycles_to_determination.end(),
                                   other.cycles_to_determination.begin(),
                                   other.cycles_to_determination.end());
    own_types_checked = own_types_checked || other.own_types_checked;
    own_types_wrong_cycles += other.own_types_wrong_cycles;
    pairs_stale += other.pairs_stale;
    hearing_checked = hearing_checked || other.hearing_checked;
    heard_messages += other.heard_messages;
    heard_unsupported += other.heard_unsupported;
    heard_right += other.heard_right;
    heard_wrong += other.heard_wrong;
    heard_stale += other.heard_stale;
    cycles_to_hearing.insert(cycles_to_hearing.end(), other.cycles_to_hearing.begin(),
                             other.cycles_to_hearing.end());
    stale_holds += other.stale_holds;
    stale_hold_max = std::max(stale_hold_max, other.stale_hold_max);
    answers_checked = answers_checked || other.answers_checked;
    said_confirmed += other.said_confirmed;
    said_refused += other.said_refused;
    said_unanswered += other.said_unanswered;
    said_counted += other.said_counted;
    confirmed_unheard += other.confirmed_unheard;
    faults.insert(faults.end(), other.faults.begin(), other.faults.end());
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
}

namespace {

// "-" for none.
std::string medianOf(std::vector<long> v) {
    if (v.empty()) {
        return "-";
    }
    // v is a copy, so sorting it leaves the caller's samples in their order.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n % 2 == 1) {
        return std::to_string(v[n / 2]);
    }
    // An even count gives the mean of the two middle values, kept in integers. Example: for {3, 4,
    // 9, 10}, twice is 13, which prints as 6.5.
    const long twice = v[n / 2 - 1] + v[n / 2];
    return std::to_string(twice / 2) + (twice % 2 != 0 ? ".5" : "");
}

}  // namespace

std::string Score::medianText() const { return medianOf(cycles_to_determination); }

std::string Score::summary() const {
    std::ostringstream os;
    os << "determinations right " << determinations_right << " wrong " << determinations_wrong
       << ", pairs right " << pairs_right << " wrong " << pairs_wrong << ", opponents determined "
       << opponents_determined << " of " << opponents << ", restarts " << restarts
       << ", median cycles to determination " << medianText();
    // Each section beyond the first appears only when its check ran, so a missing section means
    // the data was missing, not that it scored zero.
    if (own_types_checked) {
        os << ", own types wrong in " << own_types_wrong_cycles << " cycles";
    }
    if (pairs_stale > 0) {
        os << ", pairs stale " << pairs_stale;
    }
    if (hearing_checked) {
        os << "; heard: messages " << heard_messages << ", pairs right " << heard_right << " wrong "
           << heard_wrong << " stale " << heard_stale;
        if (heard_unsupported > 0) {
            os << ", unsupported " << heard_unsupported;
        }
        os << ", median cycles from determination to hearing " << medianOf(cycles_to_hearing)
           << ", stale types held " << stale_holds << " times, at most " << stale_hold_max
           << " cycles";
    }
    if (answers_checked) {
        os << "; announcements confirmed " << said_confirmed << " refused " << said_refused
           << " unanswered " << said_unanswered << ", counted " << said_counted;
        if (confirmed_unheard > 0) {
            os << ", confirmed and never heard " << confirmed_unheard;
        }
    }
    return os.str();
}

// Returns '\0' when no team name was read or the name matches neither team. The left name is
// checked first.
char sideOf(const GameTruth& truth, const CoachOutput& out) {
    if (out.team.empty()) {
        return '\0';
    }
    if (truth.teamName('l') == out.team) {
        return 'l';
    }
    if (truth.teamName('r') == out.team) {
        return 'r';
    }
    return '\0';
}

namespace {

// Per opponent: the cycle of the first right determination, and whether the last one was right.
struct DeterminationHistory {
    std::map<int, long> first_right;
    std::map<int, bool> last_right;
};

// Each determination is judged at the log's step for its [cycle, stopped], and a -1 truth is never
// right. first_right keeps the first right determination in output order; last_right keeps the
// verdict of the last determination.
DeterminationHistory scoreDeterminations(const GameTruth& truth, const CoachOutput& out, char their,
                                         Score* score) {
    DeterminationHistory history;
    for (const auto& d : out.determinations) {
        const int truth_type = truth.typeAt(their, d.unum, d.time.cycle, d.time.stopped);
        const bool right = truth_type != -1 && truth_type == d.type;
        if (right) {
            ++score->determinations_right;
            history.first_right.emplace(d.unum, d.time.cycle);
        } else {
            ++score->determinations_wrong;
            score->faults.push_back(timeText(d.time) + " determined opponent " +
                                    std::to_string(d.unum) + " type = " + std::to_string(d.type) +
                                    "; the game log shows " + std::to_string(truth_type));
        }
        history.last_right[d.unum] = right;
    }
    return history;
}

void scoreAnnouncements(const GameTruth& truth, const CoachOutput& out, char their, Score* score) {
    for (const auto& a : out.announcements) {
        for (const auto& [unum, type] : a.pairs) {
            // A -1 pair says the coach does not know the player, so it is scored neither right nor
            // wrong.
            if (type == -1) {
                continue;
            }
            const int truth_type = truth.typeAt(their, unum, a.time.cycle, a.time.stopped);
            if (truth_type != -1 && truth_type == type) {
                ++score->pairs_right;
            } else if (truth.showsDuring(their, unum, a.time.cycle, type)) {
                ++score->pairs_stale;
                score->notes.push_back(timeText(a.time) + " announced (" + std::to_string(unum) +
                                       " " + std::to_string(type) + "), true earlier in that " +
                                       "cycle; the game log shows " + std::to_string(truth_type));
            } else {
                ++score->pairs_wrong;
                score->faults.push_back(timeText(a.time) + " announced (" + std::to_string(unum) +
                                        " " + std::to_string(type) + "); the game log shows " +
                                        std::to_string(truth_type));
            }
        }
    }
}

// Opponents are the non-goalie unums the log ever shows. One counts as determined only when the
// coach's last determination of it was right. Its delay is the cycle of its first right
// determination minus the kick-off cycle, for example 250 - 0 = 250.
void countDetermined(const GameTruth& truth, char their, DeterminationHistory* history,
                     Score* score) {
    for (int unum : truth.players(their)) {
        if (truth.isGoalie(their, unum)) {
            continue;
        }
        ++score->opponents;
        auto last = history->last_right.find(unum);
        if (last != history->last_right.end() && last->second) {
            ++score->opponents_determined;
            // first_right has this unum, because a last determination that was right was also
            // recorded there as right.
            score->cycles_to_determination.push_back(history->first_right[unum] -
                                                     truth.kickOffCycle());
        }
    }
}

// Counts the cycles in which the coach held a wrong type for one of its own players, with a
// fault for the first such cycle of each player.
void checkOwnTypes(const GameTruth& truth, const CoachOutput& out, char side, Score* score) {
    score->own_types_checked = true;
    // The coach hears of a change at most one step after the log shows it.
    std::array<long, 11> reported{};
    reported.fill(-1);
    size_t next = 0;
    const std::array<int, 11>* held = nullptr;
    CoachTime held_since;
    for (long cycle = truth.firstCycle(); cycle <= truth.lastCycle(); ++cycle) {
        // Takes the last own-type record made at or before this cycle. The walk assumes the
        // records come in cycle order.
        while (next < out.own_types.size() && out.own_types[next].time.cycle <= cycle) {
            held = &out.own_types[next].types;
            held_since = out.own_types[next].time;
            ++next;
        }
        // A cycle the log shows no step of (the wait before a kick-off) tells nothing.
        if (held == nullptr || !truth.logged(cycle)) {
            continue;
        }
        bool wrong = false;
        for (int unum = 1; unum <= 11; ++unum) {
            // The huge stopped value clamps to the last step of the cycle, that is, the state at
            // its end.
            const int now = truth.typeAt(side, unum, cycle, 1L << 30);
            const int before = truth.typeAt(side, unum, cycle - 1, 1L << 30);
            const int t = (*held)[unum - 1];
            // Absent players are not judged. Holding the previous cycle's type is allowed, except
            // at the first cycle of the log, which has no cycle before it.
            if (now == -1 || t == now || (cycle > truth.firstCycle() && t == before)) {
                continue;
            }
            wrong = true;
            // Only the first wrong cycle of each player becomes a fault; later ones only count.
            if (reported[unum - 1] == -1) {
                reported[unum - 1] = cycle;
                score->faults.push_back("own player " + std::to_string(unum) +
                                        ": the coach holds type " + std::to_string(t) + " since " +
                                        timeText(held_since) + "; the game log shows " +
                                        std::to_string(now) + " at cycle " + std::to_string(cycle));
            }
        }
        // A cycle counts once, however many players were wrong in it.
        if (wrong) {
            ++score->own_types_wrong_cycles;
        }
    }
}

// The time a heard message was said: the last announcement of the same pairs at or before it
// was heard; nullptr when the coach's output has none.
const CoachOutput::Announcement* saidAs(const CoachOutput& out, const CoachOutput::Hearing& h) {
    const CoachOutput::Announcement* said = nullptr;
    for (const auto& a : out.announcements) {
        // The pairs must match in the same order. The last matching announcement in output order
        // wins.
        if (a.pairs == h.pairs && a.time.cycle <= h.time) {
            said = &a;
        }
    }
    return said;
}

std::string pairText(int unum, int type) {
    return "(" + std::to_string(unum) + " " + std::to_string(type) + ")";
}

// Each pair heard against the log at the step it was heard: right, stale (true in the cycle it
// was said: the opponent's coach changed the player after the view the coach had), or wrong.
void scoreHearings(const GameTruth& truth, const CoachOutput& out, char their,
                   const std::vector<size_t>& heard_at, Score* score) {
    std::map<std::pair<int, int>, long> first_heard;  // (unum, type) -> cycle, since determined
    for (size_t i = 0; i < out.hearings.size(); ++i) {
        const CoachOutput::Hearing& h = out.hearings[i];
        ++score->heard_messages;
        // The content must be exactly this text; it has no pairs to judge.
        if (h.content == "(unsupported_clang)") {
            ++score->heard_unsupported;
            score->faults.push_back("heard at " + std::to_string(h.time) +
                                    ": (unsupported_clang); the players declared no coach "
                                    "language that holds the message");
            continue;
        }
        const long heard_cycle = h.time;
        const CoachOutput::Announcement* said = saidAs(out, h);
        // Heard where the log has no step (before a kick-off): the step after tells the type,
        // unless it changed after the players heard it; the step before may tell it then.
        const bool logged = truth.logged(h.time);
        for (const auto& [unum, type] : h.pairs) {
            if (type == -1) {
                continue;
            }
            // The pair is judged at the step after the coach time the message followed, not at the
            // hearing's own cycle.
            const int truth_type = truth.typeAtStep(their, unum, heard_at[i]);
            const std::string where =
                "heard at " + std::to_string(h.time) + " " + pairText(unum, type);
            if (truth_type == type) {
                ++score->heard_right;
                first_heard.emplace(std::make_pair(unum, type), heard_cycle);
            } else if (!logged && heard_at[i] > 0 &&
                       truth.typeAtStep(their, unum, heard_at[i] - 1) == type) {
                ++score->heard_stale;
                score->notes.push_back(where +
                                       ", before a kick-off the log does not show: the "
                                       "type of the steps around it changes to " +
                                       std::to_string(truth_type));
            } else if (said != nullptr && truth.showsDuring(their, unum, said->time.cycle, type)) {
                ++score->heard_stale;
                score->notes.push_back(where + ", said at " + timeText(said->time) +
                                       ": the player changed in that cycle, to " +
                                       std::to_string(truth_type));
            } else {
                ++score->heard_wrong;
                score->faults.push_back(where + (said ? ", said at " + timeText(said->time) : "") +
                                        "; the game log shows " + std::to_string(truth_type));
            }
        }
    }
    // The first message said from the kick-off on (the server may have refused it as a set play
    // was taken), and when the players first heard one.
    for (const auto& a : out.announcements) {
        // Announcements made before the kick-off are passed over; only the first one from the
        // kick-off on gets a note.
        if (a.time.cycle < truth.kickOffCycle()) {
            continue;
        }
        // Takes the first hearing in output order at or after that cycle, whatever its content.
        const auto heard =
            std::find_if(out.hearings.begin(), out.hearings.end(),
                         [&](const CoachOutput::Hearing& h) { return h.time >= a.time.cycle; });
        score->notes.push_back("first message from the kick-off on: said at " + timeText(a.time) +
                               (heard == out.hearings.end()
                                    ? ", never heard"
                                    : ", heard at " + std::to_string(heard->time)));
        break;
    }
    // From each determination to the first time the players heard it.
    for (const auto& d : out.determinations) {
        // Each heard pair serves one determination: the first one in output order whose cycle is
        // at or before the hearing. Example: (4 7) determined at 120 and first heard at 135 gives
        // 15. Erasing the pair stops a later determination of (4 7) from using that hearing again.
        const auto it = first_heard.find({d.unum, d.type});
        if (it != first_heard.end() && it->second >= d.time.cycle) {
            score->cycles_to_hearing.push_back(it->second - d.time.cycle);
            first_heard.erase(it);
        }
    }
}

// Each change of an opponent's type after the kick-off while the players held the old one: how
// long they held it, until the next message they heard.
void scoreStaleHolds(const GameTruth& truth, const CoachOutput& out, char their,
                     const std::vector<size_t>& heard_at, Score* score) {
    for (int unum = 1; unum <= 11; ++unum) {
        size_t next = 0;  // the next hearing, in the order heard
        int held = -1;    // what the players were last told of this opponent
        // Starting at step 1 gives each step a step - 1 to compare with.
        for (size_t step = 1; step < truth.stepCount(); ++step) {
            // Hearings given at steps before this one update held, including a -1 word. The walk
            // relies on heard_at not decreasing along out.hearings.
            while (next < out.hearings.size() && heard_at[next] < step) {
                for (const auto& [u, t] : out.hearings[next].pairs) {
                    if (u == unum) held = t;
                }
                ++next;
            }
            const int before = truth.typeAtStep(their, unum, step - 1);
            const int now = truth.typeAtStep(their, unum, step);
            // A hold needs a change in the log at this step, players holding exactly the old type,
            // and a cycle after the kick-off.
            if (now == before || held != before || held == -1 ||
                truth.cycleOfStep(step) <= truth.kickOffCycle()) {
                continue;
            }
            // Told again at the first message heard from this step on that gives another word.
            size_t fix = next;
            while (fix < out.hearings.size()) {
                bool same = false;
                for (const auto& [u, t] : out.hearings[fix].pairs) {
                    if (u == unum && t == held) same = true;
                }
                if (!same) break;
                ++fix;
            }
            // Example: a change at cycle 300, with the next differing hearing at 340, adds a hold
            // of 40. If no such hearing comes, the hold runs to the log's last cycle.
            const long from = truth.cycleOfStep(step);
            const long until =
                fix < out.hearings.size() ? out.hearings[fix].time : truth.lastCycle();
            ++score->stale_holds;
            score->stale_hold_max = std::max(score->stale_hold_max, until - from);
            score->notes.push_back(
                "opponent " + std::to_string(unum) + " changed from " + std::to_string(held) +
                " to " + std::to_string(now) + " at cycle " + std::to_string(from) + "; " +
                (fix < out.hearings.size() ? "told again at " + std::to_string(until)
                                           : "not told again before the end"));
        }
    }
}

// The server's answers to the announcements, and the coach's own count of those said: every
// confirmed message is heard, unless the match ended before the server could pass it on.
void scoreSayAnswers(const GameTruth& truth, const CoachOutput& out, Score* score) {
    score->answers_checked = true;
    score->said_counted = out.freeform_counted;
    constexpr long DELIVERY = 60;  // a message said in play on is heard 50 cycles later at most
    for (const auto& a : out.say_answers) {
        if (a.outcome == "CONFIRMED") {
            ++score->said_confirmed;
            // A message counts as heard when any hearing with the same pairs, in the same order,
            // comes at or after the cycle it was confirmed.
            const bool heard = std::any_of(out.hearings.begin(), out.hearings.end(),
                                           [&](const CoachOutput::Hearing& h) {
                                               return h.pairs == a.pairs && h.time >= a.time.cycle;
                                           });
            // There is no fault without the players' output, or for a message confirmed within
            // DELIVERY cycles of the log's end. Example: a message confirmed at 5950 in a log
            // ending at 6000 gives 6010, which is not below 6000.
            if (!heard && out.hearing_recorded && a.time.cycle + DELIVERY < truth.lastCycle()) {
                ++score->confirmed_unheard;
                score->faults.push_back(timeText(a.time) +
                                        " announcement confirmed by the server, never heard");
            }
        } else if (a.outcome == "REFUSED") {
            ++score->said_refused;
        } else {
            ++score->said_unanswered;
        }
    }
    // The coach's own count must equal the confirmed answers. A difference becomes a single fault
    // naming both numbers.
    if (out.freeform_counted != score->said_confirmed) {
        score->faults.push_back("the coach counted " + std::to_string(out.freeform_counted) +
                                " messages said; the server confirmed " +
                                std::to_string(score->said_confirmed));
    }
}

}  // namespace

Score scoreCoach(const GameTruth& truth, const CoachOutput& out, char side) {
    Score score;
    const char their = side == 'l' ? 'r' : 'l';
    // Determinations are scored first because countDetermined needs their history.
    DeterminationHistory history = scoreDeterminations(truth, out, their, &score);
    score.restarts = static_cast<int>(out.restarts.size());
    scoreAnnouncements(truth, out, their, &score);
    countDetermined(truth, their, &history, &score);
    // Own types are checked only when the coach logged any, so own_types_checked tells whether
    // they were.
    if (!out.own_types.empty()) {
        checkOwnTypes(truth, out, side, &score);
    }
    // Both hearing scorers share heard_at, which has one entry per hearing in the same order, each
    // the step after the coach time the hearing followed.
    if (out.hearing_recorded && truth.stepCount() > 0) {
        score.hearing_checked = true;
        std::vector<size_t> heard_at;
        for (const auto& h : out.hearings) {
            heard_at.push_back(truth.stepAfter(h.after.cycle, h.after.stopped));
        }
        scoreHearings(truth, out, their, heard_at, &score);
        scoreStaleHolds(truth, out, their, heard_at, &score);
    }
    // The say answers are scored only when a counted line was read.
    if (out.freeform_counted >= 0) {
        scoreSayAnswers(truth, out, &score);
    }
    return score;
}

}  // namespace practice
