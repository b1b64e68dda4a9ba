// The sample_coach program: one process-wide coach run by the program entry.
#include "coach/sample_coach.h"
#include "zelk/net/program_entry.h"

namespace {

// Static storage: the signal handling of the program entry reaches it until exit.
zelk::SampleCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
