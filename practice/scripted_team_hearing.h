// What a scripted team hears of its coach: the coach's messages reach a player only when it
// declared a coach-language range holding 7 or 8 ("(clang (ver 7 8))"); the team writes down
// each message once, with when it was heard, for the scorer to hold against the game log.
#ifndef ZELK_PRACTICE_SCRIPTED_TEAM_HEARING_H
#define ZELK_PRACTICE_SCRIPTED_TEAM_HEARING_H

#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace scripted {

// The declaration a player sends once connected.
constexpr const char* CLANG_VERSIONS = "(clang (ver 7 8))";

// "(hear T online_coach_left CONTENT)" or "..._right": what the coach said, as the player got
// it: "(freeform \"TEXT\")", or "(unsupported_clang)" for a player that declared no range that
// holds the message. False for anyone else's words.
bool parseCoachSpeech(const std::string& msg, int* time, std::string* content);

// The steps a player has seen: the time of the last "(sense_body T ...)" and how many steps
// of that time came before it (the stopped count of a clock that stands still).
class StepCount {
  public:
    void see(int time) {
        if (time == M_time) {
            ++M_stopped;
        } else {
            M_time = time;
            M_stopped = 0;
        }
    }
    int time() const { return M_time; }
    int stopped() const { return M_stopped; }

  private:
    int M_time = -1;
    int M_stopped = 0;
};

// The coach's messages heard by the team, each written once (every player hears the same) as
//   "scripted_team: TEAM heard the coach at T after [C, S]: CONTENT"
// T the time in the message, [C, S] the last step the player had seen: the message reached it
// in the step that follows [C, S].
class CoachHearing {
  public:
    CoachHearing(std::string team, std::ostream* out) : M_team(std::move(team)), M_out(out) {}
    // A player heard the coach; false when the team had heard it already.
    bool heard(int time, const StepCount& steps, const std::string& content);

  private:
    std::string M_team;
    std::ostream* M_out;
    std::set<std::pair<int, std::string>> M_heard;
};

}  // namespace scripted

#endif
