// The referee's play-mode texts: a sequence of announcements, one per line,
// each at the next cycle, read into one play mode record.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "zelk/common/play_mode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    zelk::PlayMode mode;
    std::ostringstream os;
    long cycle = 0;
    for (const std::string& line : zelk::fuzz::split(zelk::fuzz::asText(data, size), '\n')) {
        const zelk::MatchTime now(cycle, 0);
        if (mode.update(line, now)) {
            (void)mode.stopsClock();
            (void)mode.isSetPlayOf(zelk::LEFT);
            (void)mode.isSetPlayOf(zelk::RIGHT);
            (void)mode.serverNumber();
            mode.print(os);
        }
        cycle += (line.size() & 1);  // some announcements share a time
    }
    return 0;
}
