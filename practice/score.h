// Scoring a coach's conclusions about player types against a game log: its determinations, the
// pairs it announced to its players, its analysis restarts and, where the output carries them, the
// types it held for its own players.
#ifndef ZELK_PRACTICE_SCORE_H
#define ZELK_PRACTICE_SCORE_H

#include <array>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace practice {

// Who was on the field with which type, step by step, as a game log (text format 5 or 6, gzip
// or plain) records it: the ground truth.
class GameTruth {
  public:
    // Reads the whole log. Reports on stderr and returns false when it cannot be read.
    bool load(const std::string& path);

    std::string teamName(char side) const { return side == 'l' ? M_left_name : M_right_name; }
    // The cycle of the first kick-off (or of the first play on, when the log starts after the
    // kick-off), or of the first step when the log names neither.
    long kickOffCycle() const { return M_kick_off; }
    long firstCycle() const;
    long lastCycle() const;
    // Whether the player was ever the goalie of its side.
    bool isGoalie(char side, int unum) const;
    // The players (unum 1 to 11) the log shows on that side at some step.
    std::vector<int> players(char side) const;
    // The type the log shows at time [cycle, stopped]: the stopped-th step of that cycle (the last
    // one if the cycle has fewer), or the last step before it; -1 when the player is not shown.
    int typeAt(char side, int unum, long cycle, long stopped = 0) const;

  private:
    struct Step {
        long cycle = 0;
        std::array<int, 11> left{};
        std::array<int, 11> right{};
    };
    const Step* stepAt(long cycle, long stopped) const;

    std::string M_left_name = "left";
    std::string M_right_name = "right";
    long M_kick_off = 0;
    std::vector<Step> M_steps;
    std::map<long, std::pair<size_t, size_t>> M_cycle_steps;  // cycle -> first step, count
    std::array<bool, 11> M_left_goalie{};
    std::array<bool, 11> M_right_goalie{};
};

struct CoachTime {
    long cycle = -1;
    long stopped = 0;
};

// What one coach's standard output says about player types.
struct CoachOutput {
    struct Determination {
        CoachTime time;
        int unum = 0;
        int type = 0;
    };
    struct Announcement {
        CoachTime time;
        std::vector<std::pair<int, int>> pairs;  // (unum, type), -1 for unknown
    };
    struct OwnTypes {
        CoachTime time;
        std::array<int, 11> types{};
    };

    std::string team;  // from the coach's own lines; empty when none names it
    std::vector<Determination> determinations;
    std::vector<Determination> restarts;  // type unused
    std::vector<Announcement> announcements;
    std::vector<OwnTypes> own_types;

    // Takes the lines that matter and skips the rest.
    void read(std::istream& in);
    bool readFile(const std::string& path);
};

// The score of one coach in one match, or a sum of several.
struct Score {
    int determinations_right = 0;
    int determinations_wrong = 0;
    int pairs_right = 0;
    int pairs_wrong = 0;
    int opponents_determined = 0;
    int opponents = 0;  // non-goalie opponents
    int restarts = 0;
    std::vector<long> cycles_to_determination;  // per determined opponent, from the kick-off
    bool own_types_checked = false;
    long own_types_wrong_cycles = 0;
    // One line per wrong determination, wrong pair and own type held wrongly.
    std::vector<std::string> faults;

    void add(const Score& other);
    // "-" when no opponent was determined.
    std::string medianText() const;
    // "determinations right R wrong W, pairs right ... " on one line.
    std::string summary() const;
};

// Scores the output of the coach of `side` against the log.
Score scoreCoach(const GameTruth& truth, const CoachOutput& out, char side);

// The side whose team name the coach's lines carry, or '\0' when neither matches.
char sideOf(const GameTruth& truth, const CoachOutput& out);

}  // namespace practice

#endif
