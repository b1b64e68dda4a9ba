// sample_coach plus lines for the checks of a real match: the types its world model holds for its
// own players, written whenever they change, so that they can be held against the server's game
// log; the server's answer to each announcement, and the number of messages the library counts as
// said, written when the session ends. With --change_types_at_stops it also changes two of its
// players' types at every stop after the kick-off (doChangePlayerTypes), as an opponent that keeps
// the other coach's knowledge going stale. Nothing else differs from sample_coach.
#include <array>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "coach/sample_coach.h"
#include "zelk/common/player_param.h"
#include "zelk/net/program_entry.h"
#include "zelk/param/cmd_line_parser.h"
#include "zelk/param/param_map.h"

namespace {

class TypeProbeCoach : public zelk::SampleCoach {
  public:
    bool configure(zelk::CmdLineParser& parser) override {
        zelk::ParamMap probe_options("Probe options");
        probe_options.add()("change_types_at_stops", "", zelk::BoolSwitch(&M_change_at_stops),
                            "change one player's type at every stop after the kick-off.");
        parser.parse(probe_options);
        return zelk::SampleCoach::configure(parser);
    }

    void decideAction() override {
        zelk::SampleCoach::decideAction();
        const zelk::CoachWorldState& wm = world();
        if (wm.our_side() == zelk::NEUTRAL) {
            return;
        }
        if (M_change_at_stops) {
            changeAtStop();
        }
        std::array<int, zelk::TEAM_SIZE> types{};
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            types[unum - 1] = wm.playerTypeOf(wm.our_side(), unum);
        }
        if (M_written && types == M_last) {
            return;
        }
        M_written = true;
        M_last = types;
        std::cout << config().team_name() << " probe: " << wm.time() << " own player types ";
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            std::cout << '(' << unum << ' ' << types[unum - 1] << ')';
        }
        std::cout << std::endl;
    }

    void onRequestAnswer(const zelk::RequestAnswer& answer) override {
        zelk::SampleCoach::onRequestAnswer(answer);
        if (answer.kind != zelk::CoachCommand::SAY) {
            return;
        }
        // The message's text is "(say (freeform "(player_types ...)"))".
        const std::size_t begin = answer.request.find("(player_types ");
        const std::size_t end = answer.request.find(')', answer.request.rfind('('));
        if (begin == std::string::npos || end == std::string::npos) {
            return;
        }
        std::cout << config().team_name() << " probe: " << currentTime() << " freeform "
                  << zelk::toString(answer.outcome) << ' '
                  << answer.request.substr(begin, end + 2 - begin) << std::endl;
    }

    void finishSession() override {
        std::cout << config().team_name() << " probe: freeform messages counted "
                  << world().freeform_sent() << std::endl;
        zelk::SampleCoach::finishSession();
    }

  private:
    // Once per referee announcement of a mode other than play on, after the first kick-off:
    // the next two players in turn (2 to 11) get the next types, in one call. Only players the
    // server has named a type for: rcssserver 19 confirms a change of one that its kick-off
    // assignment left at the default type without a change, and does not make it.
    void changeAtStop() {
        const zelk::CoachWorldState& wm = world();
        const zelk::PlayModeType mode = wm.play_mode().type();
        if (wm.time().cycle <= 0 || mode == zelk::PLAY_ON || mode == zelk::GAME_OVER ||
            wm.mode_announcements() == M_changed_at_announcement) {
            return;
        }
        M_changed_at_announcement = wm.mode_announcements();
        const int types = zelk::PlayerParam::instance().player_types();
        std::vector<std::pair<int, int>> changes;
        for (int tries = 0; tries < zelk::TEAM_SIZE && changes.size() < 2; ++tries) {
            M_next_unum = M_next_unum % (zelk::TEAM_SIZE - 1) + 2;
            if (wm.belief(wm.our_side(), M_next_unum).kind != zelk::TypeBelief::TOLD) {
                continue;
            }
            M_next_type = (M_next_type + 1) % types;
            if (M_next_type == wm.playerTypeOf(wm.our_side(), M_next_unum)) {
                M_next_type = (M_next_type + 1) % types;
            }
            changes.emplace_back(M_next_unum, M_next_type);
        }
        if (!changes.empty()) {
            doChangePlayerTypes(changes);
        }
    }

    bool M_written = false;
    std::array<int, zelk::TEAM_SIZE> M_last{};
    bool M_change_at_stops = false;
    long M_changed_at_announcement = 0;
    int M_next_unum = 1;
    int M_next_type = 0;
};

// Static storage, as in sample_coach: the program entry's signal handling reaches it until exit.
TypeProbeCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
