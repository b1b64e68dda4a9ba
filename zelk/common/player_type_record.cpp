/*
 * Converts a PlayerType's id and eleven basic parameters to and from the 46-byte record declared
 * in the header. Each value is scaled by 65536, rounded, saturated to 32 bits and written most
 * significant byte first; decoding divides by 65536, so an in-range value returns within 1/131072,
 * e.g. 1.2 becomes 78643 and then 1.19999695. Both directions list the fields in the same order.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {

namespace {

std::int32_t toFixedPoint(double value) {
    const double scaled = std::round(value * 65536.0);
    // NaN would fail every comparison below, so it maps to 0; infinities saturate.
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled >= 2147483647.0) {
        return INT32_MAX;
    }
    if (scaled <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(scaled);
}

void putInt32(unsigned char* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
}

std::int32_t getInt32(const unsigned char* p) {
    const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    return static_cast<std::int32_t>(u);
}

}  // namespace

PlayerType::PlayerType(const BinaryRecord& record) {
    const auto id_bits =
        static_cast<std::uint16_t>((std::uint16_t{record[0]} << 8) | std::uint16_t{record[1]});
    // Going through int16 sign-extends the 16-bit field: bytes FF FF give id -1.
    M_id = static_cast<std::int16_t>(id_bits);
    double* const fields[] = {&M_player_speed_max, &M_stamina_inc_max, &M_player_decay,
                              &M_inertia_moment,   &M_dash_power_rate, &M_player_size,
                              &M_kickable_margin,  &M_kick_rand,       &M_extra_stamina,
                              &M_effort_max,       &M_effort_min};
    const unsigned char* p = record.data() + 2;
    for (double* field : fields) {
        *field = getInt32(p) / 65536.0;
        p += 4;
    }
    // Later-protocol fields come from the process's server parameters; M_fields_read keeps its
    // all-read initializer, so fully_read() is true.
    setDefaultLaterParameters(ServerParam::instance());
    computeDerivedValues(ServerParam::instance());
}

PlayerType::BinaryRecord PlayerType::toBinaryRecord() const {
    BinaryRecord record{};
    // Ids outside the 16-bit range are clamped and so do not round-trip.
    const int id16 = std::clamp(M_id, -32768, 32767);
    const auto id_bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(id16));
    record[0] = static_cast<unsigned char>(id_bits >> 8);
    record[1] = static_cast<unsigned char>(id_bits);
    const double fields[] = {M_player_speed_max, M_stamina_inc_max, M_player_decay,
                             M_inertia_moment,   M_dash_power_rate, M_player_size,
                             M_kickable_margin,  M_kick_rand,       M_extra_stamina,
                             M_effort_max,       M_effort_min};
    unsigned char* p = record.data() + 2;
    for (double field : fields) {
        putInt32(p, toFixedPoint(field));
        p += 4;
    }
    return record;
}

}  // namespace zelk
