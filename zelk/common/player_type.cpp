#include "zelk/common/player_type.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string_view>

#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/angle_deg.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The reader's name buffer: longer names are never taken as parameter names.
constexpr std::size_t NAME_BUFFER_LENGTH = 31;

// The server's default for the longest observation lengths: the pitch's
// diagonal, sqrt(105^2 + 68^2).
constexpr double PITCH_DIAGONAL = 125.0959631642844;

// Where a scanner over msg's characters stands, as an index into msg.
std::size_t offsetIn(const std::string& msg, const scan::Scanner& scan) {
    return static_cast<std::size_t>(scan.pos() - msg.data());
}

std::int32_t toFixedPoint(double value) {
    const double scaled = std::round(value * 65536.0);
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

double dashStaminaUse(double dash_power) {
    return dash_power > 0.0 ? dash_power : -2.0 * dash_power;
}

// " ( player_type ( %s %d ) %n": the head up to the first parameter pair. A
// name longer than the name buffer and a negative id are refused.
bool readTypeHead(scan::Scanner& scan, int* id) {
    std::string_view name;
    scan.blank();
    bool ok = scan.literal("(");
    if (ok) {
        scan.blank();
        ok = scan.literal("player_type");
    }
    if (ok) {
        scan.blank();
        ok = scan.literal("(") && scan.word(std::string_view::npos, &name) &&
             name.size() <= NAME_BUFFER_LENGTH;
    }
    if (ok) {
        scan.blank();
        ok = scan.integer(id, scan::Overflow::REFUSE);
    }
    if (ok) {
        scan.blank();
        ok = scan.literal(")") && *id >= 0;
    }
    if (ok) {
        scan.blank();
    }
    return ok;
}

// " ( %s %lf ) %n": one parameter pair, its name not yet checked.
bool readParameterPair(scan::Scanner& scan, std::string_view* name, double* value) {
    bool ok = scan.literal("(") && scan.word(std::string_view::npos, name);
    if (ok) {
        scan.blank();
        ok = scan.real(value);
    }
    if (ok) {
        scan.blank();
        ok = scan.literal(")");
    }
    if (ok) {
        scan.blank();
    }
    return ok;
}

struct NamedField {
    std::string_view name;  // sized, so matching a name needs no strlen
    double* value;
};

// The field of this name, or null; a name longer than the name buffer is none.
template <std::size_t N>
double* findField(const NamedField (&fields)[N], std::string_view name) {
    if (name.size() > NAME_BUFFER_LENGTH) {
        return nullptr;
    }
    for (const NamedField& f : fields) {
        if (name == f.name) {
            return f.value;
        }
    }
    return nullptr;
}

}  // namespace

PlayerType::PlayerType(const ServerParam& sp, const std::string& msg, double version) {
    setDefaultParameters(sp);
    M_id = -1;
    M_fields_read = 0;
    if (version >= 8.0) {
        parseNamed(msg);
    } else {
        parsePositional(msg);
    }
    computeDerivedValues(sp);
}

PlayerType::PlayerType(const ServerParam& sp, int id, double player_speed_max,
                       double stamina_inc_max, double player_decay, double inertia_moment,
                       double dash_power_rate, double player_size, double kickable_margin,
                       double kick_rand, double extra_stamina, double effort_max, double effort_min)
    : M_id(id),
      M_player_speed_max(player_speed_max),
      M_stamina_inc_max(stamina_inc_max),
      M_player_decay(player_decay),
      M_inertia_moment(inertia_moment),
      M_dash_power_rate(dash_power_rate),
      M_player_size(player_size),
      M_kickable_margin(kickable_margin),
      M_kick_rand(kick_rand),
      M_extra_stamina(extra_stamina),
      M_effort_max(effort_max),
      M_effort_min(effort_min) {
    if (id < -1 || id >= PlayerParam::instance().player_types()) {
        reportErr() << "PlayerType. Invalid player type id " << id << std::endl;
    }
    setDefaultLaterParameters(sp);
    computeDerivedValues(sp);
}

PlayerType::PlayerType(const ServerParam& sp) {
    setDefaultParameters(sp);
    computeDerivedValues(sp);
}

PlayerType::PlayerType(const BinaryRecord& record) {
    const auto id_bits =
        static_cast<std::uint16_t>((std::uint16_t{record[0]} << 8) | std::uint16_t{record[1]});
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
    setDefaultLaterParameters(ServerParam::instance());
    computeDerivedValues(ServerParam::instance());
}

void PlayerType::setDefaultParameters(const ServerParam& sp) {
    M_id = 0;
    M_player_speed_max = sp.player_speed_max();
    M_stamina_inc_max = sp.stamina_inc_max();
    M_player_decay = sp.player_decay();
    M_inertia_moment = sp.inertia_moment();
    M_dash_power_rate = sp.dash_power_rate();
    M_player_size = sp.player_size();
    M_kickable_margin = sp.kickable_margin();
    M_kick_rand = sp.kick_rand();
    M_extra_stamina = 0.0;
    M_effort_max = sp.effort_init();
    M_effort_min = sp.effort_min();
    setDefaultLaterParameters(sp);
}

void PlayerType::setDefaultLaterParameters(const ServerParam& sp) {
    M_kick_power_rate = sp.kick_power_rate();
    M_foul_detect_probability = sp.foul_detect_probability();
    M_catchable_area_l_stretch = 1.0;
    M_unum_far_length = 20.0;
    M_unum_too_far_length = 40.0;
    M_team_far_length = PITCH_DIAGONAL;
    M_team_too_far_length = PITCH_DIAGONAL;
    M_player_max_observation_length = PITCH_DIAGONAL;
    M_ball_vel_far_length = 20.0;
    M_ball_vel_too_far_length = 40.0;
    M_ball_max_observation_length = PITCH_DIAGONAL;
    M_flag_chg_far_length = 20.0;
    M_flag_chg_too_far_length = 40.0;
    M_flag_max_observation_length = PITCH_DIAGONAL;
    M_dist_noise_rate = sp.dist_noise_rate();
    M_focus_dist_noise_rate = sp.focus_dist_noise_rate();
    M_land_dist_noise_rate = sp.land_dist_noise_rate();
    M_land_focus_dist_noise_rate = sp.land_focus_dist_noise_rate();
}

void PlayerType::parseNamed(const std::string& msg) {
    // A NUL ends the text as it ends a server datagram.
    scan::Scanner scan(std::string_view(msg.c_str()));
    int id = -1;
    if (!readTypeHead(scan, &id)) {
        reportErr() << "PlayerType id read error. " << msg << std::endl;
        return;
    }
    M_id = id;

    const NamedField fields[] = {
        {"player_speed_max", &M_player_speed_max},
        {"stamina_inc_max", &M_stamina_inc_max},
        {"player_decay", &M_player_decay},
        {"inertia_moment", &M_inertia_moment},
        {"dash_power_rate", &M_dash_power_rate},
        {"player_size", &M_player_size},
        {"kickable_margin", &M_kickable_margin},
        {"kick_rand", &M_kick_rand},
        {"extra_stamina", &M_extra_stamina},
        {"effort_max", &M_effort_max},
        {"effort_min", &M_effort_min},
        {"kick_power_rate", &M_kick_power_rate},
        {"foul_detect_probability", &M_foul_detect_probability},
        {"catchable_area_l_stretch", &M_catchable_area_l_stretch},
        {"unum_far_length", &M_unum_far_length},
        {"unum_too_far_length", &M_unum_too_far_length},
        {"team_far_length", &M_team_far_length},
        {"team_too_far_length", &M_team_too_far_length},
        {"player_max_observation_length", &M_player_max_observation_length},
        {"ball_vel_far_length", &M_ball_vel_far_length},
        {"ball_vel_too_far_length", &M_ball_vel_too_far_length},
        {"ball_max_observation_length", &M_ball_max_observation_length},
        {"flag_chg_far_length", &M_flag_chg_far_length},
        {"flag_chg_too_far_length", &M_flag_chg_too_far_length},
        {"flag_max_observation_length", &M_flag_max_observation_length},
        {"dist_noise_rate", &M_dist_noise_rate},
        {"focus_dist_noise_rate", &M_focus_dist_noise_rate},
        {"land_dist_noise_rate", &M_land_dist_noise_rate},
        {"land_focus_dist_noise_rate", &M_land_focus_dist_noise_rate},
    };
    while (!scan.atEnd() && *scan.pos() != ')') {
        const std::size_t pair_start = offsetIn(msg, scan);
        std::string_view name;
        double value = 0.0;
        if (!readParameterPair(scan, &name, &value)) {
            reportErr() << "PlayerType parameter read error: " << msg.substr(pair_start)
                        << std::endl;
            return;
        }
        double* const target = findField(fields, name);
        if (target == nullptr) {
            reportErr() << "player_type: param name error " << msg.substr(offsetIn(msg, scan))
                        << std::endl;
            return;
        }
        *target = value;
        markRead(target);
    }
}

void PlayerType::parsePositional(const std::string& msg) {
    std::istringstream is(msg);
    std::string tag;
    int id = 0;
    if (!(is >> tag) || !(is >> id)) {
        return;
    }
    M_id = id;
    double* const fields[] = {&M_player_speed_max, &M_stamina_inc_max, &M_player_decay,
                              &M_inertia_moment,   &M_dash_power_rate, &M_player_size,
                              &M_kickable_margin,  &M_kick_rand,       &M_extra_stamina,
                              &M_effort_max,       &M_effort_min};
    for (double* field : fields) {
        double v = 0.0;
        if (!(is >> v)) {
            return;
        }
        *field = v;
    }
    // Without the closing parenthesis the last number may have been cut short.
    char close = '\0';
    if (is >> close && close == ')') M_fields_read = ALL_FIELDS_READ;
}

void PlayerType::markRead(const double* field) {
    const double* const fields[] = {&M_player_speed_max, &M_stamina_inc_max, &M_player_decay,
                                    &M_inertia_moment,   &M_dash_power_rate, &M_player_size,
                                    &M_kickable_margin,  &M_kick_rand,       &M_extra_stamina,
                                    &M_effort_max,       &M_effort_min};
    for (unsigned i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        if (fields[i] == field) M_fields_read |= 1u << i;
    }
}

void PlayerType::computeDerivedValues(const ServerParam& sp) {
    M_kickable_area = M_player_size + M_kickable_margin + sp.ball_size();

    double accel = sp.maxpower() * M_dash_power_rate * M_effort_max;
    M_reachable_speed_max = accel / (1.0 - M_player_decay);
    // A decay of 1 gives no finite top speed: the cap applies.
    if (!(M_reachable_speed_max <= M_player_speed_max)) {
        M_reachable_speed_max = M_player_speed_max;
    }
    M_player_speed_max_squared = M_player_speed_max * M_player_speed_max;
    M_reachable_speed_max_squared = M_reachable_speed_max * M_reachable_speed_max;

    M_cycles_to_top_speed = -1;
    M_dash_distances.clear();
    M_dash_distances.reserve(DASH_DISTANCE_TABLE_SIZE);

    double dash_power = sp.maxpower();
    double stamina = sp.stamina_max();
    double effort = M_effort_max;
    double recovery = sp.recover_init();
    double distance = 0.0;
    double speed = 0.0;
    for (int n = 1;; ++n) {
        double next = speed + accel;
        if (next > M_player_speed_max) {
            // Only the part of the acceleration that reaches the top speed is
            // useful; the reduced value stays for the following dashes.
            accel = M_player_speed_max - speed;
            const double rate = M_dash_power_rate * effort;
            dash_power = rate > 0.0 ? std::min(accel / rate, sp.maxpower()) : sp.maxpower();
            next = speed + accel;
        }
        distance += next;
        M_dash_distances.push_back(distance);
        if (M_cycles_to_top_speed < 0 && next >= M_reachable_speed_max - 0.01) {
            M_cycles_to_top_speed = n;
        }
        simulateDashStamina(sp, dash_power, stamina, effort, recovery);
        if (stamina == 0.0 || n + 1 > static_cast<int>(DASH_DISTANCE_TABLE_SIZE)) {
            break;
        }
        speed = next * M_player_decay;
    }
}

double PlayerType::dashPowerForTopSpeed(double effort) const {
    const double maxpower = ServerParam::instance().maxpower();
    const double rate = effort * M_dash_power_rate;
    if (!(rate > 0.0)) {
        return maxpower;
    }
    return std::min((1.0 - M_player_decay) * M_player_speed_max / rate, maxpower);
}

int PlayerType::cyclesToTopSpeed(double dash_power) const {
    const double accel = std::fabs(dash_power) * M_dash_power_rate * M_effort_max;
    const double speed = std::min(accel / (1.0 - M_player_decay), M_player_speed_max);
    const double cycles = std::ceil(
        std::log(1.0 - (1.0 - M_player_decay) * (speed - 0.01) / accel) / std::log(M_player_decay));
    // Power 0, a decay outside (0, 1) and the like have no finite answer.
    if (!std::isfinite(cycles) || cycles > INT_MAX || cycles < INT_MIN) {
        return -1;
    }
    return static_cast<int>(cycles);
}

int PlayerType::dashCyclesBeforeRecoveryLoss(const ServerParam& sp, double dash_power,
                                             double stamina, double recovery) const {
    const double used = dashStaminaUse(dash_power);
    const double available = stamina - sp.recover_dec_thr() * sp.stamina_max() - 1.0 - used;
    if (available < 0.0) {
        return 0;
    }
    const double net_cost = used - M_stamina_inc_max * recovery;
    if (!(net_cost > 0.0)) {
        return NEVER;
    }
    const double cycles = std::floor(available / net_cost);
    if (!(cycles < static_cast<double>(NEVER))) {
        return NEVER;
    }
    return static_cast<int>(cycles);
}

void PlayerType::simulateDashStamina(const ServerParam& sp, double dash_power, double& stamina,
                                     double& effort, double& recovery) const {
    stamina -= dashStaminaUse(dash_power);
    if (stamina < 0.0) {
        stamina = 0.0;
    }

    if (stamina <= sp.recover_dec_thr() * sp.stamina_max() && recovery > sp.recover_min()) {
        recovery = std::max(recovery - sp.recover_dec(), sp.recover_min());
    }

    if (stamina <= sp.effort_dec_thr() * sp.stamina_max()) {
        if (effort > M_effort_min) {
            effort = std::max(effort - sp.effort_dec(), M_effort_min);
        }
    } else if (stamina >= sp.effort_inc_thr() * sp.stamina_max() && effort < M_effort_max) {
        effort = std::min(effort + sp.effort_inc(), M_effort_max);
    }

    stamina = std::min(stamina + M_stamina_inc_max * recovery, sp.stamina_max());
}

void PlayerType::simulateRestStamina(const ServerParam& sp, int n, double& stamina, double& effort,
                                     double recovery) const {
    for (int i = 0; i < n; ++i) {
        if (stamina <= sp.effort_dec_thr() * sp.stamina_max()) {
            if (effort > M_effort_min) {
                effort = std::max(effort - sp.effort_dec(), M_effort_min);
            }
        } else if (stamina > sp.effort_inc_thr() * sp.stamina_max() && effort < M_effort_max) {
            effort = std::min(effort + sp.effort_inc(), M_effort_max);
        }
        stamina = std::min(stamina + M_stamina_inc_max * recovery, sp.stamina_max());
    }
}

void PlayerType::staminaAfterDashes(const ServerParam& sp, double dash_power, int n,
                                    double& stamina, double& effort, double& recovery) const {
    if (n <= 0) {
        return;
    }
    const double net_cost = dashStaminaUse(dash_power) - M_stamina_inc_max * recovery;
    const int k = std::min(n, dashCyclesBeforeRecoveryLoss(sp, dash_power, stamina, recovery));
    stamina -= net_cost * k;
    // A dash that costs nothing net would otherwise raise stamina past its
    // maximum, which the cycle-by-cycle model never does.
    if (stamina > sp.stamina_max()) {
        stamina = sp.stamina_max();
    }
    for (int i = k; i < n; ++i) {
        simulateDashStamina(sp, dash_power, stamina, effort, recovery);
    }
}

double PlayerType::kickPowerRateAt(const ServerParam& sp, double ball_dist, double dir_diff) const {
    return sp.kick_power_rate() *
           (1.0 - 0.25 * std::fabs(dir_diff) / 180.0 -
            0.25 * (ball_dist - sp.ball_size() - M_player_size) / M_kickable_margin);
}

bool PlayerType::limitAcceleration(const PlaneVector& velocity, PlaneVector& accel) const {
    if ((velocity + accel).squaredLength() <= M_player_speed_max_squared + 0.0001) {
        return false;
    }
    if (accel.squaredLength() > 0.0) {
        const AngleDeg dir = accel.direction();
        const PlaneVector rel = velocity.rotatedBy(AngleDeg(-dir.degree()));
        // Past the top speed across the direction no length helps; the
        // square root is kept real and only the along part is cancelled.
        const double across = std::max(0.0, M_player_speed_max_squared - rel.y * rel.y);
        accel.setLength(std::sqrt(across) - rel.x);
    }
    return true;
}

bool PlayerType::limitAcceleration(const PlaneVector& velocity, double accel_dir,
                                   double& accel_length) const {
    PlaneVector accel = PlaneVector::polar(accel_length, AngleDeg(accel_dir));
    if (!limitAcceleration(velocity, accel)) {
        return false;
    }
    if (accel_length != 0.0) {
        const PlaneVector rel = accel.rotatedBy(AngleDeg(-accel_dir));
        accel_length = rel.x;
    }
    return true;
}

int PlayerType::cyclesToCover(double distance) const {
    const auto it = std::lower_bound(M_dash_distances.begin(), M_dash_distances.end(), distance);
    if (it != M_dash_distances.end()) {
        return static_cast<int>(it - M_dash_distances.begin()) + 1;
    }
    // A type that cannot move forward (server data can make its top speed zero
    // or negative) never covers the rest.
    if (!(M_reachable_speed_max > 0.0)) {
        return NEVER;
    }
    const double last = M_dash_distances.empty() ? 0.0 : M_dash_distances.back();
    const double more = std::ceil((distance - last) / M_reachable_speed_max);
    const double total = static_cast<double>(M_dash_distances.size()) + more;
    if (!(total >= 0.0 && total < static_cast<double>(NEVER))) {
        return NEVER;
    }
    return static_cast<int>(total);
}

PlayerType::BinaryRecord PlayerType::toBinaryRecord() const {
    BinaryRecord record{};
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

std::ostream& PlayerType::print(std::ostream& os) const {
    os << "player_type id : " << M_id                      //
       << "\n  player_speed_max : " << M_player_speed_max  //
       << "\n  stamina_inc_max :  " << M_stamina_inc_max   //
       << "\n  player_decay : " << M_player_decay          //
       << "\n  inertia_moment : " << M_inertia_moment      //
       << "\n  dash_power_rate : " << M_dash_power_rate    //
       << "\n  player_size : " << M_player_size            //
       << "\n  kickable_margin : " << M_kickable_margin    //
       << "\n  kick_rand : " << M_kick_rand                //
       << "\n  extra_stamina : " << M_extra_stamina        //
       << "\n  effort_max : " << M_effort_max              //
       << "\n  effort_min : " << M_effort_min << std::endl;
    return os;
}

namespace {

// The fastest type before the server's types are known.
PlayerType constantFastestType(const ServerParam& sp) {
    return PlayerType(sp, -1, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0, 0.0, 1.0, 0.6);
}

}  // namespace

PlayerTypeSet& PlayerTypeSet::instance() {
    static PlayerTypeSet s_instance;
    return s_instance;
}

PlayerTypeSet::PlayerTypeSet() : M_fastest_type(constantFastestType(ServerParam::instance())) {}

const PlayerType* PlayerTypeSet::get(int id) const {
    if (id == -1) {
        return &M_fastest_type;
    }
    const auto it = M_types.find(id);
    if (it == M_types.end()) {
        reportErr() << "PlayerTypeSet: get : player type id error " << id << std::endl;
        return nullptr;
    }
    return &it->second;
}

bool PlayerTypeSet::insert(const PlayerType& type) {
    const PlayerParam& pp = PlayerParam::instance();
    const int player_types = pp.player_types();
    const bool count_told = pp.player_types_received();
    // A message cut short and then received whole (a duplicated datagram) gives the
    // type its parameters; otherwise the first type of an id stays.
    const auto stored = M_types.find(type.id());
    if (stored != M_types.end() && !stored->second.fully_read() && type.fully_read()) {
        stored->second = type;
        return true;
    }
    // An id beyond a count the server told is refused, and kept in mind: one of the
    // two is not the server's.
    const bool beyond = count_told && type.id() >= player_types;
    if (beyond && type.id() < PlayerParam::MAX_PLAYER_TYPES &&
        std::find(M_refused_beyond.begin(), M_refused_beyond.end(), type.id()) ==
            M_refused_beyond.end()) {
        M_refused_beyond.push_back(type.id());
    }
    if (count_told && static_cast<long>(M_types.size()) >= player_types) {
        reportErr() << "player types over flow" << std::endl;
        return false;
    }
    // A type whose id could not be read (-1) would take a place of a real type and
    // could never be looked up.
    if (type.id() < 0 || type.id() >= PlayerParam::MAX_PLAYER_TYPES || beyond) {
        reportErr() << "PlayerTypeSet: insert : player type id error " << type.id() << std::endl;
        return false;
    }
    if (!M_types.emplace(type.id(), type).second) return false;
    if (static_cast<long>(M_types.size()) == player_types) {
        rebuildFastestType();
    }
    return true;
}

bool PlayerTypeSet::sentBeyondCount() const {
    return !M_refused_beyond.empty() ||
           (!M_types.empty() && M_types.rbegin()->first >= PlayerParam::instance().player_types());
}

PlayerTypeSet::Gaps PlayerTypeSet::gaps() const {
    const PlayerParam& pp = PlayerParam::instance();
    const int player_types = pp.player_types();
    Gaps g;
    g.count_unknown = !pp.player_types_received();
    auto it = M_types.begin();
    for (int id = 0; id < player_types; ++id) {
        while (it != M_types.end() && it->first < id) ++it;
        if (it == M_types.end() || it->first != id || !it->second.fully_read()) {
            g.missing.push_back(id);
        }
    }
    for (; it != M_types.end(); ++it) {
        if (it->first >= player_types) g.beyond.push_back(it->first);
    }
    g.beyond.insert(g.beyond.end(), M_refused_beyond.begin(), M_refused_beyond.end());
    return g;
}

void PlayerTypeSet::rebuildFastestType() {
    for (const auto& entry : M_types) {
        const PlayerType& t = entry.second;
        const double diff = t.player_speed_max() - M_fastest_type.player_speed_max();
        if (diff > 0.0 || (std::fabs(diff) < 0.01 &&
                           t.cycles_to_top_speed() < M_fastest_type.cycles_to_top_speed())) {
            M_fastest_type = t;
        }
    }
}

void PlayerTypeSet::rebuildDefaultType(const ServerParam& sp) {
    const PlayerType default_type(sp);
    insert(default_type);
    M_fastest_type = default_type;
}

void PlayerTypeSet::clear() {
    M_types.clear();
    M_refused_beyond.clear();
    M_fastest_type = constantFastestType(ServerParam::instance());
}

void resetPlayerTypeSet() { PlayerTypeSet::instance().clear(); }

std::ostream& PlayerTypeSet::print(std::ostream& os) const {
    for (const auto& entry : M_types) {
        entry.second.print(os);
    }
    return os;
}

}  // namespace zelk
