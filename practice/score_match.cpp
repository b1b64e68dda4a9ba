// score_match: scores coaches' standard output against the game logs of their matches.
//
//   score_match [--side l|r] [--require-zero-wrong] [--game] LOG COACH_OUT... [--game LOG
//   COACH_OUT...]
//
// Each --game starts a match; the coach outputs after it belong to that match. A scripted team's
// output among them (what its players heard of their coach) is scored with its coach's. Prints
// one line per coach, its faults and notes below it, and a total over all coaches when there are
// several; a coach that wrote condition lines also gets their score (coverage, estimate error,
// widths, substitutions). Exit status 0 when scored, 1 when a coach held a wrong type for its own
// players or a condition interval missed the game log's value (or, with --require-zero-wrong,
// made a wrong determination or announcement, its players heard a wrong pair or could not hear
// it, or a message it counted was not confirmed and heard), 2 for bad arguments or unreadable
// files.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "score.h"
#include "score_condition.h"

namespace {

constexpr size_t MAX_FAULTS_SHOWN = 20;

struct Match {
    std::string log;
    std::vector<std::string> coaches;
};

int usage() {
    std::cerr << "usage: score_match [--side l|r] [--require-zero-wrong] [--game] LOG COACH_OUT... "
                 "[--game LOG COACH_OUT...]"
              << std::endl;
    return 2;
}

const char* sideName(char side) { return side == 'l' ? "left" : "right"; }

struct Arguments {
    char forced_side = '\0';
    bool require_zero_wrong = false;
    std::vector<Match> matches;
};

// False for arguments that call for the usage text (after a line naming a match without coach
// output).
bool parseArgs(int argc, char** argv, Arguments* a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--side" && i + 1 < argc) {
            const std::string side = argv[++i];
            if (side != "l" && side != "r") {
                return false;
            }
            a->forced_side = side[0];
        } else if (arg == "--require-zero-wrong") {
            a->require_zero_wrong = true;
        } else if (arg == "--game" && i + 1 < argc) {
            a->matches.push_back({argv[++i], {}});
        } else if (arg == "--help" || arg == "-h" || (arg.size() > 1 && arg[0] == '-')) {
            return false;
        } else if (a->matches.empty()) {
            a->matches.push_back({arg, {}});
        } else {
            a->matches.back().coaches.push_back(arg);
        }
    }
    if (a->matches.empty()) {
        return false;
    }
    for (const Match& m : a->matches) {
        if (m.coaches.empty()) {
            std::cerr << "score_match: no coach output for " << m.log << std::endl;
            return false;
        }
    }
    return true;
}

// At most MAX_FAULTS_SHOWN of the lines, each after `head`.
void printLines(const std::vector<std::string>& lines, const std::string& head) {
    for (size_t f = 0; f < lines.size() && f < MAX_FAULTS_SHOWN; ++f) {
        std::cout << "    " << head << lines[f] << std::endl;
    }
    if (lines.size() > MAX_FAULTS_SHOWN) {
        std::cout << "    ... and " << lines.size() - MAX_FAULTS_SHOWN << " more" << std::endl;
    }
}

void printScore(const std::string& name, char side, const practice::Score& score) {
    std::cout << "  " << name << " (" << sideName(side) << "): " << score.summary() << std::endl;
    printLines(score.faults, "");
    printLines(score.notes, "note: ");
}

struct Tally {
    practice::Score total;
    practice::ConditionScore condition;
    int condition_scored = 0;
    int scored = 0;
    bool failed = false;
};

// The condition lines of one coach's output, when it wrote any: scored, printed below its score
// and added to the tally; an interval that misses the game log's value fails the run. The log's
// stamina figures are read once per match.
bool scoreConditionLines(const std::string& log, const std::string& path, char side,
                         std::unique_ptr<practice::ConditionTruth>* truth, Tally* tally) {
    practice::ConditionOutput out;
    if (!out.readFile(path)) {
        return false;
    }
    if (out.empty()) {
        return true;
    }
    if (!*truth) {
        *truth = std::make_unique<practice::ConditionTruth>();
        if (!(*truth)->load(log)) {
            return false;
        }
    }
    const practice::ConditionScore score = practice::scoreCondition(**truth, out, side);
    std::cout << "    " << score.summary() << std::endl;
    for (size_t f = 0; f < score.faults.size() && f < MAX_FAULTS_SHOWN; ++f) {
        std::cout << "      " << score.faults[f] << std::endl;
    }
    if (score.faults.size() > MAX_FAULTS_SHOWN) {
        std::cout << "      ... and " << score.faults.size() - MAX_FAULTS_SHOWN << " more"
                  << std::endl;
    }
    if (!score.sound()) {
        tally->failed = true;
    }
    tally->condition.add(score);
    ++tally->condition_scored;
    return true;
}

// Scores every coach of the match (the number-th); false when a file cannot be read or a coach's
// side cannot be told.
bool scoreMatch(const Match& match, size_t number, const Arguments& args, Tally* tally) {
    practice::GameTruth truth;
    if (!truth.load(match.log)) {
        return false;
    }
    std::unique_ptr<practice::ConditionTruth> condition_truth;
    std::cout << "match " << number << ": " << match.log << " (" << truth.teamName('l') << " vs "
              << truth.teamName('r') << ")" << std::endl;
    // A team's files (its coach's output, and what its players heard) are scored together.
    std::vector<std::pair<char, practice::CoachOutput>> sides;
    std::vector<std::pair<char, std::string>> paths;  // each file's side, for its condition lines
    for (const std::string& path : match.coaches) {
        practice::CoachOutput out;
        if (!out.readFile(path)) {
            return false;
        }
        const char side =
            args.forced_side != '\0' ? args.forced_side : practice::sideOf(truth, out);
        if (side == '\0') {
            std::cerr << "score_match: " << path << ": the coach's team \"" << out.team
                      << "\" is neither side of " << match.log << "; give --side" << std::endl;
            return false;
        }
        paths.emplace_back(side, path);
        auto same = std::find_if(sides.begin(), sides.end(),
                                 [&](const auto& entry) { return entry.first == side; });
        if (same == sides.end()) {
            sides.emplace_back(side, out);
        } else {
            same->second.merge(out);
        }
    }
    for (const auto& [side, out] : sides) {
        const practice::Score score = practice::scoreCoach(truth, out, side);
        printScore(out.team.empty() ? std::string(sideName(side)) : out.team, side, score);
        if (score.own_types_wrong_cycles > 0 ||
            (args.require_zero_wrong &&
             (score.determinations_wrong > 0 || score.pairs_wrong > 0 || score.hearingFailed()))) {
            tally->failed = true;
        }
        tally->total.add(score);
        ++tally->scored;
        for (const auto& [path_side, path] : paths) {
            if (path_side == side &&
                !scoreConditionLines(match.log, path, side, &condition_truth, tally)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parseArgs(argc, argv, &args)) {
        return usage();
    }
    Tally tally;
    for (size_t i = 0; i < args.matches.size(); ++i) {
        if (!scoreMatch(args.matches[i], i + 1, args, &tally)) {
            return 2;
        }
    }
    if (tally.scored > 1) {
        std::cout << "total: " << tally.total.summary() << std::endl;
    }
    if (tally.condition_scored > 1) {
        std::cout << "total " << tally.condition.summary() << std::endl;
    }
    return tally.failed ? 1 : 0;
}
