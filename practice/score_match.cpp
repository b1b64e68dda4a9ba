// score_match: scores coaches' standard output against the game logs of their matches.
//
//   score_match [--side l|r] [--require-zero-wrong] [--game] LOG COACH_OUT... [--game LOG
//   COACH_OUT...]
//
// Each --game starts a match; the coach outputs after it belong to that match. Prints one line per
// coach, its faults below it, and a total over all coaches when there are several. Exit status 0
// when scored, 1 when a coach held a wrong type for its own players (or, with
// --require-zero-wrong, made a wrong determination or announcement), 2 for bad arguments or
// unreadable files.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "score.h"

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

}  // namespace

int main(int argc, char** argv) {
    char forced_side = '\0';
    bool require_zero_wrong = false;
    std::vector<Match> matches;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--side" && i + 1 < argc) {
            const std::string side = argv[++i];
            if (side != "l" && side != "r") {
                return usage();
            }
            forced_side = side[0];
        } else if (arg == "--require-zero-wrong") {
            require_zero_wrong = true;
        } else if (arg == "--game" && i + 1 < argc) {
            matches.push_back({argv[++i], {}});
        } else if (arg == "--help" || arg == "-h" || (arg.size() > 1 && arg[0] == '-')) {
            return usage();
        } else if (matches.empty()) {
            matches.push_back({arg, {}});
        } else {
            matches.back().coaches.push_back(arg);
        }
    }
    if (matches.empty()) {
        return usage();
    }
    for (const Match& m : matches) {
        if (m.coaches.empty()) {
            std::cerr << "score_match: no coach output for " << m.log << std::endl;
            return usage();
        }
    }

    practice::Score total;
    int scored = 0;
    bool failed = false;
    for (size_t i = 0; i < matches.size(); ++i) {
        practice::GameTruth truth;
        if (!truth.load(matches[i].log)) {
            return 2;
        }
        std::cout << "match " << i + 1 << ": " << matches[i].log << " (" << truth.teamName('l')
                  << " vs " << truth.teamName('r') << ")" << std::endl;
        for (const std::string& path : matches[i].coaches) {
            practice::CoachOutput out;
            if (!out.readFile(path)) {
                return 2;
            }
            const char side = forced_side != '\0' ? forced_side : practice::sideOf(truth, out);
            if (side == '\0') {
                std::cerr << "score_match: " << path << ": the coach's team \"" << out.team
                          << "\" is neither side of " << matches[i].log << "; give --side"
                          << std::endl;
                return 2;
            }
            const practice::Score score = practice::scoreCoach(truth, out, side);
            std::cout << "  " << (out.team.empty() ? path : out.team) << " (" << sideName(side)
                      << "): " << score.summary() << std::endl;
            for (size_t f = 0; f < score.faults.size() && f < MAX_FAULTS_SHOWN; ++f) {
                std::cout << "    " << score.faults[f] << std::endl;
            }
            if (score.faults.size() > MAX_FAULTS_SHOWN) {
                std::cout << "    ... and " << score.faults.size() - MAX_FAULTS_SHOWN << " more"
                          << std::endl;
            }
            if (score.own_types_wrong_cycles > 0 ||
                (require_zero_wrong && (score.determinations_wrong > 0 || score.pairs_wrong > 0))) {
                failed = true;
            }
            total.add(score);
            ++scored;
        }
    }
    if (scored > 1) {
        std::cout << "total: " << total.summary() << std::endl;
    }
    return failed ? 1 : 0;
}
