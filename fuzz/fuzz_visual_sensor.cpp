// Full-field views in the current (version 7 and later) and the old format: one
// view per line into one sensor (team names persist between views), each
// snapshot merged into a world model as the agent does.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    // First byte: the format and our side.
    const double version = (data[0] & 1) != 0 ? 6.0 : 19.0;
    zelk::FieldViewSensor sensor;
    zelk::CoachWorldState world;
    world.setOurSide((data[0] & 2) != 0 ? zelk::RIGHT : zelk::LEFT);
    std::ostringstream os;
    long cycle = 0;
    for (const std::string& view :
         zelk::fuzz::split(zelk::fuzz::asText(data + 1, size - 1), '\n')) {
        const zelk::MatchTime now(cycle++, 0);
        sensor.parse(view, version, now);
        world.updateAfterView(sensor, now);
    }
    // Printed once: formatting every snapshot cost more than the parsing.
    sensor.print(os);
    world.print(os);
    return 0;
}
