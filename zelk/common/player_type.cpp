/*
 * Describes one kind of player: the eleven values that a player type message carries, the later
 * parameters that such a message leaves at server-based defaults, and the values derived from
 * both. Each constructor fills in the parameters first and then calls computeDerivedValues, which
 * needs them all in place and reads the ServerParam it is given. That step builds the kickable
 * area, the reachable top speed and a table of cumulative distances for dashes from rest.
 * cyclesToCover reads that table, and the stamina helpers repeat the per-cycle stamina, effort and
 * recovery rules so that callers can predict dashes and rests.
 */
#include "zelk/common/player_type.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "zelk/common/internal/pitch.h"
#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/geom/angle_deg.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// A backward dash costs twice its power in stamina: -40 costs 80, while 40 costs 40.
double dashStaminaUse(double dash_power) {
    return dash_power > 0.0 ? dash_power : -2.0 * dash_power;
}

}  // namespace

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
    // The id is checked against the player count known at this moment, so PlayerParam should hold
    // the server's count before types are built. -1 passes the check, and an id out of range is
    // only reported and is still stored.
    if (id < -1 || id >= PlayerParam::instance().player_types()) {
        reportErr() << "PlayerType. Invalid player type id " << id << std::endl;
    }
    // The message does not carry the later parameters, so they fall back to server-based defaults
    // here.
    setDefaultLaterParameters(sp);
    computeDerivedValues(sp);
}

// Builds the default type from the server parameters alone, with id 0 and no extra stamina.
PlayerType::PlayerType(const ServerParam& sp) {
    setDefaultParameters(sp);
    computeDerivedValues(sp);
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
    M_team_far_length = pitch::DIAGONAL;
    M_team_too_far_length = pitch::DIAGONAL;
    M_player_max_observation_length = pitch::DIAGONAL;
    M_ball_vel_far_length = 20.0;
    M_ball_vel_too_far_length = 40.0;
    M_ball_max_observation_length = pitch::DIAGONAL;
    M_flag_chg_far_length = 20.0;
    M_flag_chg_too_far_length = 40.0;
    M_flag_max_observation_length = pitch::DIAGONAL;
    M_dist_noise_rate = sp.dist_noise_rate();
    M_focus_dist_noise_rate = sp.focus_dist_noise_rate();
    M_land_dist_noise_rate = sp.land_dist_noise_rate();
    M_land_focus_dist_noise_rate = sp.land_focus_dist_noise_rate();
}

void PlayerType::computeDerivedValues(const ServerParam& sp) {
    // The kick reach is measured between centres: body radius plus margin plus ball radius, for
    // example 0.3 + 0.7 + 0.085 = 1.085.
    M_kickable_area = M_player_size + M_kickable_margin + sp.ball_size();

    // Speed gained per full-power dash at the best effort; with maxpower 100, a rate of 0.006 and
    // effort 1 it is 0.6.
    double accel = sp.maxpower() * M_dash_power_rate * M_effort_max;
    // This is the steady state where the decay loss equals the gain: 0.6 / (1 - 0.4) = 1.0 for a
    // decay of 0.4.
    M_reachable_speed_max = accel / (1.0 - M_player_decay);
    // A decay of 1 gives no finite top speed: the cap applies.
    if (!(M_reachable_speed_max <= M_player_speed_max)) {
        // The test is a negated <= so that NaN, which comes from 0 / 0 when both accel and 1 -
        // decay are zero, is capped too.
        M_reachable_speed_max = M_player_speed_max;
    }
    M_player_speed_max_squared = M_player_speed_max * M_player_speed_max;
    M_reachable_speed_max_squared = M_reachable_speed_max * M_reachable_speed_max;

    // Stays -1 if no simulated dash comes within 0.01 of the reachable top speed.
    M_cycles_to_top_speed = -1;
    M_dash_distances.clear();
    M_dash_distances.reserve(DASH_DISTANCE_TABLE_SIZE);

    // Simulates dashing from rest with full stamina and the initial recovery, adding one table
    // entry per dash.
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
            // This is the power that gives exactly the clipped acceleration at the current effort.
            // With speed 0.5, accel 0.6 and a top speed of 1.05, accel becomes 0.55 and the power
            // 0.55 / 0.006 = 91.7 at effort 1. A rate of zero keeps full power.
            dash_power = rate > 0.0 ? std::min(accel / rate, sp.maxpower()) : sp.maxpower();
            next = speed + accel;
        }
        distance += next;
        // Entry n - 1 holds the distance covered after n dashes, so the table does not decrease
        // while speeds stay non-negative, which the binary search in cyclesToCover relies on.
        M_dash_distances.push_back(distance);
        if (M_cycles_to_top_speed < 0 && next >= M_reachable_speed_max - 0.01) {
            M_cycles_to_top_speed = n;
        }
        simulateDashStamina(sp, dash_power, stamina, effort, recovery);
        // The table ends when stamina runs out or when it holds DASH_DISTANCE_TABLE_SIZE entries.
        // The stamina test comes after the push, so the dash that empties stamina is still
        // recorded.
        if (stamina == 0.0 || n + 1 > static_cast<int>(DASH_DISTANCE_TABLE_SIZE)) {
            break;
        }
        // The speed carried into the next cycle, after decay.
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
    // Backward power is treated like forward power of the same size.
    const double accel = std::fabs(dash_power) * M_dash_power_rate * M_effort_max;
    const double speed = std::min(accel / (1.0 - M_player_decay), M_player_speed_max);
    // Inverts speed_n = accel (1 - decay^n) / (1 - decay) to find the first n within 0.01 of the
    // limit. With accel 0.6, decay 0.4 and a limit of 1.0, log 0.01 / log 0.4 = 5.03, so the
    // answer is 6 dashes.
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
    // Stamina may fall to the recovery threshold less a one-point margin. The dash's own cost is
    // taken off first because recovery is checked right after that cost is subtracted, before
    // regeneration.
    const double available = stamina - sp.recover_dec_thr() * sp.stamina_max() - 1.0 - used;
    if (available < 0.0) {
        return 0;
    }
    // The stamina lost per dash once regeneration is added back.
    const double net_cost = used - M_stamina_inc_max * recovery;
    if (!(net_cost > 0.0)) {
        // Regeneration covers the whole dash, so recovery is never lost.
        return NEVER;
    }
    // Example: stamina 8000, a threshold of 0.25 of 8000, power 100, stamina_inc_max 45 and
    // recovery 1 give (8000 - 2000 - 1 - 100) / 55 = 107.25, so 107 dashes.
    const double cycles = std::floor(available / net_cost);
    // Huge or infinite quotients are capped at NEVER instead of overflowing the int cast.
    if (!(cycles < static_cast<double>(NEVER))) {
        return NEVER;
    }
    return static_cast<int>(cycles);
}

void PlayerType::simulateDashStamina(const ServerParam& sp, double dash_power, double& stamina,
                                     double& effort, double& recovery) const {
    // Stamina never goes below zero, whatever the power.
    stamina -= dashStaminaUse(dash_power);
    if (stamina < 0.0) {
        stamina = 0.0;
    }

    // Recovery is lowered on the stamina left after the cost and before regeneration, and never
    // below recover_min; it is not raised again here.
    if (stamina <= sp.recover_dec_thr() * sp.stamina_max() && recovery > sp.recover_min()) {
        recovery = std::max(recovery - sp.recover_dec(), sp.recover_min());
    }

    // Effort falls one step at or below the low threshold, down to M_effort_min, and rises one
    // step at or above the high threshold, up to M_effort_max; between the two it stays as it is.
    if (stamina <= sp.effort_dec_thr() * sp.stamina_max()) {
        if (effort > M_effort_min) {
            effort = std::max(effort - sp.effort_dec(), M_effort_min);
        }
    } else if (stamina >= sp.effort_inc_thr() * sp.stamina_max() && effort < M_effort_max) {
        effort = std::min(effort + sp.effort_inc(), M_effort_max);
    }

    // Regeneration uses the recovery just updated and is capped at stamina_max.
    stamina = std::min(stamina + M_stamina_inc_max * recovery, sp.stamina_max());
}

void PlayerType::simulateRestStamina(const ServerParam& sp, int n, double& stamina, double& effort,
                                     double recovery) const {
    // Rest cycles only regenerate and adjust effort. Recovery is taken by value and stays as it
    // was, and an n of zero or less changes nothing.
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
    // The first k dashes are applied as one linear step, because before the recovery threshold
    // each dash costs the same net amount; effort is not updated during them.
    const double net_cost = dashStaminaUse(dash_power) - M_stamina_inc_max * recovery;
    // Example: n = 200 with a bound of 107 applies 107 dashes at once and simulates the other 93
    // one by one; a bound of 0 sends all n to the loop.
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

// The server's kick rate, cut by up to a quarter for a ball behind the body and by up to a quarter
// for a ball at the far edge of the kickable area; both together give half the rate.
double PlayerType::kickPowerRateAt(const ServerParam& sp, double ball_dist, double dir_diff) const {
    return sp.kick_power_rate() *
           (1.0 - 0.25 * std::fabs(dir_diff) / 180.0 -
            0.25 * (ball_dist - sp.ball_size() - M_player_size) / M_kickable_margin);
}

bool PlayerType::limitAcceleration(const PlaneVector& velocity, PlaneVector& accel) const {
    // Within the top speed, with a small tolerance, nothing changes and the call returns false.
    if ((velocity + accel).squaredLength() <= M_player_speed_max_squared + 0.0001) {
        return false;
    }
    // A zero acceleration cannot be shortened; the call still returns true when the velocity alone
    // is too fast.
    if (accel.squaredLength() > 0.0) {
        const AngleDeg dir = accel.direction();
        const PlaneVector rel = velocity.rotatedBy(AngleDeg(-dir.degree()));
        // Past the top speed across the direction no length helps; the
        // square root is kept real and only the along part is cancelled.
        const double across = std::max(0.0, M_player_speed_max_squared - rel.y * rel.y);
        // Solves (rel.x + L)^2 + rel.y^2 = top speed^2 for L: a velocity of (1, 0), an
        // acceleration along x and a top speed of 1.05 give L = 0.05.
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
    // A zero length stays zero.
    if (accel_length != 0.0) {
        // Projects the limited vector back onto accel_dir, so the caller keeps a signed length
        // along its own direction.
        const PlaneVector rel = accel.rotatedBy(AngleDeg(-accel_dir));
        accel_length = rel.x;
    }
    return true;
}

int PlayerType::cyclesToCover(double distance) const {
    // Finds the first entry that reaches the distance; entry i means i + 1 dashes, so any distance
    // up to the first entry, zero or negative included, gives 1 when the table has entries.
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
    // Beyond the table the player is taken to run at the reachable top speed: a table of 50
    // entries ending at 45 m, a distance of 60 m and a speed of 1.0 give 50 + 15 = 65.
    const double more = std::ceil((distance - last) / M_reachable_speed_max);
    const double total = static_cast<double>(M_dash_distances.size()) + more;
    // NaN, negative and too-large totals become NEVER before the cast.
    if (!(total >= 0.0 && total < static_cast<double>(NEVER))) {
        return NEVER;
    }
    return static_cast<int>(total);
}

std::ostream& PlayerType::print(std::ostream& os) const {
    // Lists the eleven parameters a type is built from; later and derived values are not printed.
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

}  // namespace zelk
