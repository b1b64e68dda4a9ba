// The shortest useful coach: it prints each opponent's player type once the coach
// has worked it out, and nothing else.
#include <iostream>

#include "zelk/zelk.h"

namespace {

class TypeWatcher : public zelk::CoachAgent {
  public:
    void decideAction() override {}

    void onOpponentTypeEvent(const zelk::OpponentTypeEvent& e) override {
        if (e.kind == zelk::OpponentTypeEvent::DETERMINED) {
            std::cout << e.time << " opponent " << e.unum << ": type " << e.type << std::endl;
        }
    }
};

TypeWatcher g_coach;  // process-wide: the signal handling reaches it until exit

}  // namespace

int main(int argc, char** argv) {
    zelk::setReportSink(nullptr, nullptr);  // quiet, but for why it could not play
    return zelk::runProgram(g_coach, argc, argv);
}
