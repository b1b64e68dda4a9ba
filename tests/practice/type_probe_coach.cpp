// sample_coach plus one line: the types its world model holds for its own players, written
// whenever they change, so that a real match can check them against the server's game log.
// Nothing else differs from sample_coach.
#include <array>
#include <iostream>

#include "coach/sample_coach.h"
#include "zelk/net/program_entry.h"

namespace {

class TypeProbeCoach : public zelk::SampleCoach {
  public:
    void decideAction() override {
        zelk::SampleCoach::decideAction();
        const zelk::CoachWorldState& wm = world();
        if (wm.our_side() == zelk::NEUTRAL) {
            return;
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

  private:
    bool M_written = false;
    std::array<int, zelk::TEAM_SIZE> M_last{};
};

// Static storage, as in sample_coach: the program entry's signal handling reaches it until exit.
TypeProbeCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
