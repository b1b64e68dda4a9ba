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

    // The log step by step, for what players heard: the index of the step that follows the step
    // [cycle, stopped] (the last step when none follows), its cycle, and the type it shows.
    size_t stepCount() const { return M_steps.size(); }
    size_t stepAfter(long cycle, long stopped) const;
    long cycleOfStep(size_t index) const;
    int typeAtStep(char side, int unum, size_t index) const;
    // Whether some step of that cycle shows the player with that type; for a cycle the log has
    // no step of (the server logs none before a kick-off), its last step before.
    bool showsDuring(char side, int unum, long cycle, int type) const;
    // Whether the log has a step of that cycle.
    bool logged(long cycle) const { return M_cycle_steps.count(cycle) > 0; }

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

    // A message of the coach as its players heard it, from the scripted team's line
    // "scripted_team: TEAM heard the coach at T after [C, S]: CONTENT": it reached them in the
    // step that follows [C, S], the last step a player had seen.
    struct Hearing {
        long time = -1;  // the time the hear message carried
        CoachTime after;
        std::string content;                     // (freeform "...") or (unsupported_clang)
        std::vector<std::pair<int, int>> pairs;  // of a "(player_types ...)" text
    };
    // The server's answer to an announcement, as the probe coach writes it:
    // "TEAM probe: [C, S] freeform OUTCOME (player_types ...)".
    struct SayAnswer {
        CoachTime time;
        std::string outcome;  // CONFIRMED, REFUSED or UNANSWERED
        std::vector<std::pair<int, int>> pairs;
    };

    std::string team;  // from the coach's own lines; empty when none names it
    std::vector<Determination> determinations;
    std::vector<Determination> restarts;  // type unused
    std::vector<Announcement> announcements;
    std::vector<OwnTypes> own_types;
    bool hearing_recorded = false;  // a scripted team's output: what its players heard
    std::vector<Hearing> hearings;
    std::vector<SayAnswer> say_answers;
    long freeform_counted = -1;  // the coach's count of messages said, -1 when not written

    // Takes the lines that matter and skips the rest.
    void read(std::istream& in);
    bool readFile(const std::string& path);
    // Adds what another output of the same team holds (the team's besides the coach's).
    void merge(const CoachOutput& other);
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
    // Pairs said that were true in the cycle they were said and not at the step scored: the
    // opponent's coach changed the player in that cycle, after the view the coach had.
    int pairs_stale = 0;
    // What the players heard (when the team's output is given): messages, and their pairs
    // against the log at the step they were heard; stale ones were true in the cycle they were
    // said (the change came after the coach's view), and are not wrong.
    bool hearing_checked = false;
    int heard_messages = 0;
    int heard_unsupported = 0;  // "(unsupported_clang)": the players declared no coach language
    int heard_right = 0;
    int heard_wrong = 0;
    int heard_stale = 0;
    std::vector<long> cycles_to_hearing;  // from a determination to the first hearing of it
    // The times a type changed while the players held the old one, and the longest of them, in
    // cycles until the next message they heard.
    int stale_holds = 0;
    long stale_hold_max = 0;
    // Announcements as the server answered them, and the coach's own count of those said
    // (the probe coach writes them).
    bool answers_checked = false;
    int said_confirmed = 0;
    int said_refused = 0;
    int said_unanswered = 0;
    long said_counted = 0;
    int confirmed_unheard = 0;  // confirmed, said early enough, and never heard
    // One line per wrong determination, wrong pair and own type held wrongly.
    std::vector<std::string> faults;
    // What is not wrong but worth a look: stale pairs and how long each lasted.
    std::vector<std::string> notes;

    // Whether what the players heard, or the coach's count of its messages, is at fault.
    bool hearingFailed() const {
        return heard_wrong > 0 || heard_unsupported > 0 || confirmed_unheard > 0 ||
               (answers_checked && said_counted != said_confirmed);
    }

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
