// The match recorded in tests/data/recorded-match.rcg.gz: its parameter messages and,
// step by step, the referee's mode and the view.
#ifndef ZELK_TESTS_SUPPORT_RECORDED_MATCH_H
#define ZELK_TESTS_SUPPORT_RECORDED_MATCH_H

#include <string>
#include <vector>

#include "support/views.h"

namespace zelk::test {

/// One simulated step: the referee's mode in force and what a coach would see.
struct RecordedStep {
    std::string mode;  ///< the latest "(playmode" text at or before this step
    View view;         ///< players l 1..11 then r 1..11, as recorded
};

struct RecordedMatch {
    std::string server_param;
    std::string player_param;
    std::vector<std::string> player_types;
    std::vector<RecordedStep> steps;
};

/// Reads a game log: its parameter lines, play modes and "(show" lines; empty when it
/// cannot be read. A show line that does not parse is left out.
RecordedMatch readRecordedMatch(const std::string& path);

/// tests/data/recorded-match.rcg.gz, read once and kept for the life of the test program:
/// 502 steps, cycles 1 to 472 with repeats while the clock stands still.
const RecordedMatch& recordedMatch();

}  // namespace zelk::test

#endif
