// A coach of one's own on the zelk library: before the kick-off it gives the whole team
// the fastest types the server accepts; then it watches the opponents' player types,
// prints them each time they change and announces them to its players. At each stop it
// changes the players who are the most tired, with the types still free.
#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/substitution_plan.h"
#include "zelk/coach_agent/type_plan.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/net/program_entry.h"
#include "zelk/param/param_map.h"
#include "zelk/util/player_types_message.h"
#include "zelk/util/types.h"

namespace {

class MyCoach : public zelk::CoachAgent {
  public:
    MyCoach() {
        // The world model starts with every player on the default type (0).
        M_printed.fill(0);
        M_announced.fill(0);
        // Told (onLowStamina) when an own player's stamina is surely below a quarter.
        setLowStaminaThreshold(2000.0);
    }

    void onLowStamina(const zelk::LowStaminaEvent& e) override {
        std::cout << "my_coach " << e.time << " player " << e.unum
                  << " is tired: stamina at most " << static_cast<int>(e.stamina_high)
                  << std::endl;
    }

    // Options of this coach, beside the library's: listed by --help ("my_coach
    // options"), read from the configuration file and the command line.
    void registerOwnOptions(zelk::ParamMap& options) override {
        options.add()("plan_goalie", "", &M_plan_goalie,
                      "also choose the goalie's type before the kick-off");
    }

    // Called by the agent at most once per game time, after the messages of
    // that time have been taken into the world model.
    void decideAction() override {
        const zelk::CoachWorldState& wm = world();
        if (wm.time().cycle < 0 || wm.our_side() == zelk::NEUTRAL) {
            return;  // the server has not told our side yet
        }
        planOwnTypesOnce();
        listenToStamina();
        substituteTired();
        const zelk::Side their_side = zelk::opposite(wm.our_side());

        zelk::PlayerTypeIds types;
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
    // the forwards first, then the midfield, then the defence, each the best type left.
    // The server limits the default type too (pt_max), so every field player is given a
    // type; one left unchanged would get whatever low id the server hands out at the
    // kick-off.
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
        std::vector<int> order{9, 10, 11, 7, 8, 2, 3, 6, 4, 5};
        if (M_plan_goalie) {
            order.push_back(1);
        }
        for (const zelk::TypeChange& change :
             zelk::planPlayerTypes(types, zelk::TypePlanRules::fromWorld(wm), order)) {
            std::cout << "my_coach " << wm.time() << " player " << change.unum << " to type "
                      << change.type << std::endl;
            doChangePlayerType(change.unum, change.type);
        }
    }

    // Players that say "s" and their stamina narrow what the coach holds about them.
    void listenToStamina() {
        if (M_listening || !audioSensor()) {
            return;  // the sensor comes with the init reply (option hear_say)
        }
        M_listening = true;
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            audioSensor()->addParser(unum, staminaSayParser());
        }
    }

    // Once per stop after the kick-off: the players whose stamina is lowest, while changes are
    // left and a change gives back at least a quarter of the stamina.
    void substituteTired() {
        const zelk::CoachWorldState& wm = world();
        const zelk::PlayModeType mode = wm.play_mode().type();
        const bool new_stop = mode != M_last_mode;
        M_last_mode = mode;
        if (!new_stop || mode == zelk::PLAY_ON || mode == zelk::BEFORE_KICK_OFF ||
            wm.time().cycle <= 0) {
            return;
        }
        zelk::SubstitutionLimits limits;
        limits.min_gain = 2000.0;
        for (const zelk::Substitution& s :
             zelk::planSubstitutions(wm, zelk::PlayerTypeSet::instance(),
                                     zelk::TypePlanRules::fromWorld(wm), limits)) {
            if (doChangePlayerType(s.unum, s.type)) {
                std::cout << "my_coach " << wm.time() << " substitutes player " << s.unum
                          << " (stamina about " << static_cast<int>(s.stamina)
                          << ") with type " << s.type << std::endl;
            }
        }
    }

    void printTypes(const zelk::PlayerTypeIds& types) const {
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

    // One free-form message with all eleven pairs, in the form the players read with
    // zelk/util/player_types_message.h; when the rules allow none now, it is tried again
    // at the decision of the cycle the next window opens.
    void announce(const zelk::PlayerTypeIds& types) {
        const zelk::CoachWorldState& wm = world();
        if (wm.nextFreeformCycle() != wm.time().cycle) {
            return;  // no window now (or none left: -1)
        }
        const std::string msg = zelk::writePlayerTypesMessage(types);
        zelk::Refusal why = zelk::Refusal::NONE;
        if (sayFreeform(msg, &why)) {
            M_announced = types;
            std::cout << "my_coach " << wm.time() << " announced " << msg << " ("
                      << wm.freeformLeft() << " left)" << std::endl;
        } else if (why != zelk::Refusal::FREEFORM_NOT_ALLOWED) {
            std::cout << "my_coach " << wm.time() << " could not announce: " << zelk::toString(why)
                      << std::endl;
        }
    }

    bool M_plan_goalie = false;
    bool M_planned = false;
    bool M_listening = false;
    zelk::PlayModeType M_last_mode = zelk::BEFORE_KICK_OFF;
    zelk::PlayerTypeIds M_printed;
    zelk::PlayerTypeIds M_announced;
};

// Process-wide, like the sample coach: the program entry's signal handling
// reaches it until the process exits.
MyCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
