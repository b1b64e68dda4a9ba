// Scoring a coach's condition lines (its intervals and estimates of every player's stamina,
// effort, recovery and capacity, and the substitutions it would make) against the stamina
// figures of a game log.
#ifndef ZELK_PRACTICE_SCORE_CONDITION_H
#define ZELK_PRACTICE_SCORE_CONDITION_H

#include <array>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace practice {

// Every player's stamina, effort, recovery and capacity at every step of a game log, the stops
// of play, and the players whose legs pushed different ways.
class ConditionTruth {
  public:
    struct Values {
        bool shown = false;
        double stamina = 0.0, effort = 0.0, recovery = 0.0, capacity = -1.0;
    };
    // Reads the whole log; false (reported on stderr) when it cannot be read. The server's text
    // log beside it (match.rcl in the same folder), when there is one, tells the players whose
    // dashes hide part of their cost (hiddenCost).
    bool load(const std::string& path);
    double staminaMax() const { return M_stamina_max; }
    // The values at time [cycle, stopped] (steps matched as GameTruth does); null when the
    // log shows no stamina there.
    const Values* at(char side, int unum, long cycle, long stopped) const;
    // The stop of play that time [cycle, stopped] falls in, numbered from 0 in the order of the
    // log: a stretch of steps in play modes other than play_on after the first kick-off. -1 in
    // play on, before the first kick-off or outside the log.
    int stopAt(long cycle, long stopped) const;
    // Whether the player sent a dash whose two legs pointed different ways: legs that push
    // against each other spend stamina that no movement shows.
    bool hiddenCost(char side, int unum) const;
    // Reads the dashes of a text log (for load, or a test); false when it cannot be read.
    bool loadCommands(const std::string& path, const std::string& left_team,
                      const std::string& right_team);
    int hiddenCostPlayers() const;

  private:
    using Step = std::array<Values, 22>;
    size_t stepIndex(long cycle, long stopped) const;  // the step count when none
    std::vector<Step> M_steps;
    std::vector<int> M_stops;  // per step
    std::map<long, std::pair<size_t, size_t>> M_cycle_steps;
    std::array<bool, 22> M_hidden{};
    double M_stamina_max = 8000.0;
};

// What a coach's condition lines say.
struct ConditionOutput {
    struct Line {
        long cycle = 0, stopped = 0;
        char side = 'l';
        int unum = 0;
        std::array<double, 3> stamina{}, effort{}, recovery{}, capacity{};  // low, high, estimate
        bool at_cap = false;
    };
    struct Advice {
        long cycle = 0, stopped = 0;
        std::vector<int> unums;
    };
    std::vector<Line> lines;
    std::vector<Advice> advice;

    // Takes "TEAM condition: [C, S] ..." lines and skips the rest.
    void read(std::istream& in);
    bool readFile(const std::string& path);
    bool empty() const { return lines.empty() && advice.empty(); }
};

struct ConditionScore {
    long player_cycles = 0;
    long stamina_in = 0, effort_in = 0, recovery_in = 0, capacity_in = 0;
    long capacity_cycles = 0;
    // As shares of stamina_max: every player-cycle, those of the coach's own players and of its
    // opponents, and those of the players whose dashes never hid part of their cost.
    std::vector<double> estimate_errors;
    std::vector<double> own_errors, opponent_errors, visible_errors;
    int hidden_players = 0;  // players whose legs pushed different ways (per match)
    std::vector<double> widths_below_cap, widths_at_cap;
    // Stops of play the coach was asked about (its first advice at each counts), those at which
    // it named players, and those at which every player it named was among the three with the
    // lowest stamina; the players named, and those among the three lowest.
    long stops_asked = 0, stops = 0, stops_right = 0;
    long named = 0, named_right = 0;
    std::vector<std::string> faults;  // truth outside an interval, wrong advice

    void add(const ConditionScore& other);
    // One line: coverage, estimate error, widths, substitutions.
    std::string summary() const;
    bool sound() const {
        return stamina_in == player_cycles && effort_in == player_cycles &&
               recovery_in == player_cycles && capacity_in == capacity_cycles;
    }
};

// Scores the lines of the coach on `side` (its advice concerns that side's players).
ConditionScore scoreCondition(const ConditionTruth& truth, const ConditionOutput& out, char side);

}  // namespace practice

#endif
