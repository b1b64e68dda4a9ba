// sample_coach with the condition model turned off: the baseline the model's cost is measured
// against in real matches (scripts/bench-real.sh). Nothing else differs.
#include "coach/sample_coach.h"
#include "zelk/net/program_entry.h"

namespace {

class NoConditionCoach : public zelk::SampleCoach {
  public:
    NoConditionCoach() { useConditionModel(false); }
};

// Static storage, as in sample_coach: the program entry's signal handling reaches it until exit.
NoConditionCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
