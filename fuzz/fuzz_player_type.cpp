// The "(player_type" message in its named (version 8 and later) and positional
// forms, and the fixed binary record; then the queries the strategy runs on a type.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/plane_vector.h"

namespace {

// Runs each query on one type, reads its binary record back as a new type, then puts the type into
// the process-wide set and resets the set afterwards, so the next input does not find this type
// there.
void exercise(const zelk::PlayerType& type) {
    const zelk::ServerParam& sp = zelk::ServerParam::instance();
    (void)type.dashPowerForTopSpeed(type.effort_max());
    (void)type.cyclesToTopSpeed(sp.maxpower());
    (void)type.cyclesToTopSpeed(50.0);
    for (double dist : {0.0, 1.0, 10.0, 60.0, 1000.0}) {
        (void)type.cyclesToCover(dist);
    }
    (void)type.kickPowerRateAt(sp, type.kickable_area() * 0.5, 45.0);

    // The stamina queries start from a full stamina, the server's initial recovery and the type's
    // highest effort.
    double stamina = sp.stamina_max();
    double effort = type.effort_max();
    double recovery = sp.recover_init();
    (void)type.dashCyclesBeforeRecoveryLoss(sp, sp.maxpower(), stamina, recovery);
    type.staminaAfterDashes(sp, sp.maxpower(), 20, stamina, effort, recovery);
    type.simulateRestStamina(sp, 5, stamina, effort, recovery);

    zelk::PlaneVector accel(1.0, 0.5);
    (void)type.limitAcceleration(zelk::PlaneVector(0.8, 0.1), accel);
    double accel_length = 1.0;
    (void)type.limitAcceleration(zelk::PlaneVector(0.8, 0.1), 30.0, accel_length);

    std::ostringstream os;
    type.print(os);
    // The binary form must read back as itself.
    const zelk::PlayerType again(type.toBinaryRecord());
    (void)again.id();

    // The set is shared by every input, so it must be reset after use.
    zelk::PlayerTypeSet& set = zelk::PlayerTypeSet::instance();
    set.insert(type);
    (void)set.get(type.id());
    (void)set.get(-1);
    set.print(os);
    zelk::resetPlayerTypeSet();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    const zelk::ServerParam& sp = zelk::ServerParam::instance();
    // Mode 0 reads the named form (version 19), mode 1 the positional form (version 7), and mode 2
    // the binary record.
    const unsigned mode = zelk::fuzz::pick(data[0], 3);
    if (mode == 2) {
        // The record starts zeroed and receives at most its own size of input: a shorter input
        // leaves the trailing bytes at zero, and a longer one is cut off.
        zelk::PlayerType::BinaryRecord record{};
        std::memcpy(record.data(), data + 1, std::min(size - 1, record.size()));
        exercise(zelk::PlayerType(record));
        return 0;
    }
    const std::string msg = zelk::fuzz::asText(data + 1, size - 1);
    exercise(zelk::PlayerType(sp, msg, mode == 0 ? 19.0 : 7.0));
    return 0;
}
