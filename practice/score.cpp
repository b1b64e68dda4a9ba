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

std::string timeText(const CoachTime& t) {
    return "[" + std::to_string(t.cycle) + ", " + std::to_string(t.stopped) + "]";
}

// (unum type) pairs as the coach writes them, "(1 0)(2 -1)...".
std::vector<std::pair<int, int>> readPairs(const std::string& text) {
    static const std::regex pair_re(R"(\((-?\d+) (-?\d+)\))");
    std::vector<std::pair<int, int>> pairs;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair_re);
         it != std::sregex_iterator(); ++it) {
        pairs.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
    return pairs;
}

bool validUnum(int unum) { return unum >= 1 && unum <= 11; }

}  // namespace

bool GameTruth::load(const std::string& path) {
    Replay replay;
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
        step.left.fill(-1);
        step.right.fill(-1);
        for (const PlayerView& p : frame.players) {
            (p.side == 'l' ? step.left : step.right)[p.unum - 1] = p.type;
            if (p.goalie) {
                (p.side == 'l' ? M_left_goalie : M_right_goalie)[p.unum - 1] = true;
            }
        }
        if (!kick_off_found) {
            for (const std::string& m : frame.announcements) {
                if (startsPlay(m)) {
                    kick_off_found = true;
                    M_kick_off = frame.cycle;
                }
            }
        }
        auto slot = M_cycle_steps.find(step.cycle);
        if (slot == M_cycle_steps.end()) {
            M_cycle_steps[step.cycle] = {M_steps.size(), 1};
        } else {
            ++slot->second.second;
        }
        M_steps.push_back(step);
    }
    if (!kick_off_found && !M_steps.empty()) {
        M_kick_off = M_steps.front().cycle;
    }
    return true;
}

long GameTruth::firstCycle() const { return M_steps.empty() ? 0 : M_steps.front().cycle; }

long GameTruth::lastCycle() const { return M_steps.empty() ? 0 : M_steps.back().cycle; }

bool GameTruth::isGoalie(char side, int unum) const {
    return validUnum(unum) && (side == 'l' ? M_left_goalie : M_right_goalie)[unum - 1];
}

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
    if (it == M_cycle_steps.begin()) {
        return &M_steps.front();  // before the log starts: its first step
    }
    --it;
    const size_t first = it->second.first;
    const size_t count = it->second.second;
    if (it->first != cycle) {
        return &M_steps[first + count - 1];
    }
    const size_t index = stopped < 0 ? 0 : std::min(static_cast<size_t>(stopped), count - 1);
    return &M_steps[first + index];
}

int GameTruth::typeAt(char side, int unum, long cycle, long stopped) const {
    const Step* s = validUnum(unum) ? stepAt(cycle, stopped) : nullptr;
    return s == nullptr ? -1 : (side == 'l' ? s->left : s->right)[unum - 1];
}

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

    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::regex_match(line, m, determined_re)) {
            determinations.push_back(
                {{std::stol(m[1]), std::stol(m[2])}, std::stoi(m[3]), std::stoi(m[4])});
        } else if (std::regex_match(line, m, restart_re)) {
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
        } else if (team.empty() && std::regex_search(line, m, team_re)) {
            team = m[1];
        }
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
    faults.insert(faults.end(), other.faults.begin(), other.faults.end());
}

std::string Score::medianText() const {
    if (cycles_to_determination.empty()) {
        return "-";
    }
    std::vector<long> v = cycles_to_determination;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n % 2 == 1) {
        return std::to_string(v[n / 2]);
    }
    const long twice = v[n / 2 - 1] + v[n / 2];
    return std::to_string(twice / 2) + (twice % 2 != 0 ? ".5" : "");
}

std::string Score::summary() const {
    std::ostringstream os;
    os << "determinations right " << determinations_right << " wrong " << determinations_wrong
       << ", pairs right " << pairs_right << " wrong " << pairs_wrong << ", opponents determined "
       << opponents_determined << " of " << opponents << ", restarts " << restarts
       << ", median cycles to determination " << medianText();
    if (own_types_checked) {
        os << ", own types wrong in " << own_types_wrong_cycles << " cycles";
    }
    return os.str();
}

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
            if (type == -1) {
                continue;
            }
            const int truth_type = truth.typeAt(their, unum, a.time.cycle, a.time.stopped);
            if (truth_type != -1 && truth_type == type) {
                ++score->pairs_right;
            } else {
                ++score->pairs_wrong;
                score->faults.push_back(timeText(a.time) + " announced (" + std::to_string(unum) +
                                        " " + std::to_string(type) + "); the game log shows " +
                                        std::to_string(truth_type));
            }
        }
    }
}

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
        while (next < out.own_types.size() && out.own_types[next].time.cycle <= cycle) {
            held = &out.own_types[next].types;
            held_since = out.own_types[next].time;
            ++next;
        }
        if (held == nullptr) {
            continue;
        }
        bool wrong = false;
        for (int unum = 1; unum <= 11; ++unum) {
            const int now = truth.typeAt(side, unum, cycle, 1L << 30);
            const int before = truth.typeAt(side, unum, cycle - 1, 1L << 30);
            const int t = (*held)[unum - 1];
            if (now == -1 || t == now || (cycle > truth.firstCycle() && t == before)) {
                continue;
            }
            wrong = true;
            if (reported[unum - 1] == -1) {
                reported[unum - 1] = cycle;
                score->faults.push_back("own player " + std::to_string(unum) +
                                        ": the coach holds type " + std::to_string(t) + " since " +
                                        timeText(held_since) + "; the game log shows " +
                                        std::to_string(now) + " at cycle " + std::to_string(cycle));
            }
        }
        if (wrong) {
            ++score->own_types_wrong_cycles;
        }
    }
}

}  // namespace

Score scoreCoach(const GameTruth& truth, const CoachOutput& out, char side) {
    Score score;
    const char their = side == 'l' ? 'r' : 'l';
    DeterminationHistory history = scoreDeterminations(truth, out, their, &score);
    score.restarts = static_cast<int>(out.restarts.size());
    scoreAnnouncements(truth, out, their, &score);
    countDetermined(truth, their, &history, &score);
    if (!out.own_types.empty()) {
        checkOwnTypes(truth, out, side, &score);
    }
    return score;
}

}  // namespace practice
