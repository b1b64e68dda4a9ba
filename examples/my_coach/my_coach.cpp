// A coach of one's own on the zelk library: before the kick-off it gives its field
// players the fastest types the server accepts; then it watches the opponents' player
// types, prints them each time they change and announces them to its players.
#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/type_plan.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/util/types.h"
#include "zelk/net/program_entry.h"

namespace {

class MyCoach : public zelk::CoachAgent {
  public:
    MyCoach() {
        // The world model starts with every player on the default type (0).
        M_printed.fill(0);
        M_announced.fill(0);
    }

    // Called by the agent at most once per game time, after the messages of
    // that time have been taken into the world model.
    void decideAction() override {
        const zelk::CoachWorldState& wm = world();
        if (wm.time().cycle < 0 || wm.our_side() == zelk::NEUTRAL) {
            return;  // the server has not told our side yet
        }
        planOwnTypesOnce();
        const zelk::Side their_side = zelk::opposite(wm.our_side());

        std::array<int, zelk::TEAM_SIZE> types;
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            types[unum - 1] = wm.playerTypeOf(their_side, unum);
        }
        if (types != M_printed) {
            M_printed = types;
            printTypes(types);
        }
        if (types != M_announced) {
            announce(types);
        }
    }

  private:
    // Before the kick-off, once every player is on the field and every type is known:
    // the forwards first, then the midfield, then the defence; the goalie keeps his.
    void planOwnTypesOnce() {
        const zelk::CoachWorldState& wm = world();
        if (M_planned || wm.play_mode().type() != zelk::BEFORE_KICK_OFF) {
            return;
        }
        const auto& ours = wm.our_side() == zelk::LEFT ? wm.left_players() : wm.right_players();
        const zelk::PlayerTypeSet& types = zelk::PlayerTypeSet::instance();
        if (ours.size() < zelk::TEAM_SIZE ||
            static_cast<int>(types.size()) < zelk::PlayerParam::instance().player_types()) {
            return;  // the server refuses a change for a player not yet connected
        }
        M_planned = true;
        const std::vector<zelk::TypeChange> plan = zelk::planPlayerTypes(
            types, zelk::TypePlanRules::beforeKickOff(), {9, 10, 11, 7, 8, 2, 3, 6, 4, 5});
        for (const zelk::TypeChange& change : plan) {
            doChangePlayerType(change.unum, change.type);
        }
    }

    void printTypes(const std::array<int, zelk::TEAM_SIZE>& types) const {
        std::cout << "my_coach " << world().time() << " opponent types:";
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            std::cout << ' ' << unum << ':' << types[unum - 1];
        }
        std::cout << std::endl;

        // -1: still being worked out; otherwise an id of the player type set.
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            const int id = types[unum - 1];
            if (id <= 0) {
                continue;
            }
            const zelk::PlayerType* t = zelk::PlayerTypeSet::instance().get(id);
            if (t) {
                std::printf("my_coach   opponent %2d: type %2d speed %.3f kickable area %.3f\n",
                            unum, id, t->reachable_speed_max(), t->kickable_area());
            }
        }
        std::fflush(stdout);
    }

    // One free-form message with all eleven pairs, when the rules allow one.
    void announce(const std::array<int, zelk::TEAM_SIZE>& types) {
        if (!world().canSendFreeform()) {
            return;  // tried again at the next decision
        }
        std::string msg = "(player_types ";
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            msg += '(' + std::to_string(unum) + ' ' + std::to_string(types[unum - 1]) + ')';
        }
        msg += ')';
        if (sayFreeform(msg)) {
            M_announced = types;
            std::cout << "my_coach " << world().time() << " announced " << msg << std::endl;
        }
    }

    bool M_planned = false;
    std::array<int, zelk::TEAM_SIZE> M_printed;
    std::array<int, zelk::TEAM_SIZE> M_announced;
};

// Process-wide, like the sample coach: the program entry's signal handling
// reaches it until the process exits.
MyCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
