// The program's own coach: hands out player types once before the kick-off and
// tells its players the opponents' types as they become known.
#ifndef ZELK_COACH_SAMPLE_COACH_H
#define ZELK_COACH_SAMPLE_COACH_H

#include <array>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "zelk/coach_agent/coach_agent.h"

namespace zelk {

class PlayerType;

class SampleCoach : public CoachAgent {
  public:
    SampleCoach();

    /// The coach agent's options; warns on standard error about arguments that
    /// nobody consumed. False (help printed, client stopped) when the agent's
    /// own configuration failed.
    bool configure(CmdLineParser& cmd_parser) override;

    /// Runs the first substitution when due, then announces the opponents' types.
    void decideAction() override;

    /// Takes the server's answer to an announcement: confirmed, its types count as
    /// announced; refused or lost, they go out again at the next moment the server allows.
    void onRequestAnswer(const RequestAnswer& answer) override;

    /// The server's notice of an opponent's change comes between decisions (the opponent's
    /// coach acted after this one's decision): the players hear it at once if the server
    /// still allows a message, not at the next decision, when play may have gone on.
    void onOpponentTypeEvent(const OpponentTypeEvent& event) override;

    /// Picks, from `candidates` (ascending id), the best type not in used_types:
    /// fastest, then quickest to top speed within 0.01 of the choice so far,
    /// then cheapest in stamina; never slower than the default type. A type
    /// whose top speed is not finite ranks as the slowest. 0 when nothing fits.
    int chooseType(const std::vector<const PlayerType*>& candidates) const;

    const std::set<int>& used_types() const { return M_used_types; }
    /// The opponents' types as the last announcement the server confirmed told them.
    const std::array<int, TEAM_SIZE>& announced_opponent_types() const {
        return M_announced_opponent_types;
    }

    /// Whether the process's one substitution has run.
    static bool first_substitution_done();
    /// Lets a test run the substitution again in the same process.
    static void resetFirstSubstitution();

  protected:
    /// Asks the server to change every player of `group` to `type` (0: nothing);
    /// warns when the group exceeds pt_max, refuses a type already given.
    void changeGroupType(const std::vector<int>& group, int type);

  private:
    void tryFirstSubstitution();
    void substituteFieldPlayers();
    void announceOpponentTypes();

    std::set<int> M_used_types;
    const std::vector<int> M_group_a;
    const std::vector<int> M_group_b;
    const std::vector<int> M_group_c;
    const std::vector<int> M_group_d;
    // An announcement said and not answered yet: its text and the types it told.
    struct Said {
        std::string text;
        std::array<int, TEAM_SIZE> types;
    };
    // What the players were last told, or will be once the server confirms it: the newest
    // announcement on its way, else the last confirmed one.
    const std::array<int, TEAM_SIZE>& told() const;

    std::array<int, TEAM_SIZE> M_announced_opponent_types;
    // Whether an announcement was ever confirmed: before it, the players were told nothing.
    bool M_announced_once = false;
    std::deque<Said> M_said;  // in the order said
    // An announcement got no answer: the players may have heard it, or not. The next one tells
    // everything again.
    bool M_tell_all = false;
};

}  // namespace zelk

#endif
