// A heterogeneous player type: one record per "(player_type" message with the values
// derived from it. The process-wide set of all types is in player_type_set.h, which this
// header includes.
#ifndef ZELK_COMMON_PLAYER_TYPE_H
#define ZELK_COMMON_PLAYER_TYPE_H

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "zelk/geom/plane_vector.h"

namespace zelk {

class ServerParam;

/// A player type's twelve parameters, those of later protocols, and the
/// derived values. A value type.
/// Every constructor finishes by computing the derived values.
class PlayerType {
  public:
    /// Entries of the dash distance table at most.
    static constexpr std::size_t DASH_DISTANCE_TABLE_SIZE = 50;

    /// Fixed binary form: id as a 16-bit signed integer, then the eleven
    /// parameters in field order as 32-bit signed fixed-point numbers
    /// (value x 65536, rounded; saturated at the 32-bit range), all in
    /// network byte order.
    static constexpr std::size_t BINARY_RECORD_SIZE = 2 + 11 * 4;
    using BinaryRecord = std::array<unsigned char, BINARY_RECORD_SIZE>;

    /// Returned by dashCyclesBeforeRecoveryLoss when a dash costs no stamina
    /// net (recovery is never lost) and by cyclesToCover for a distance that
    /// is never covered.
    static constexpr int NEVER = 2147483647;

    /// From a "(player_type" message: the named form from version 8.0 on, the
    /// positional form below. Fields the message does not carry keep the
    /// default type's values (see the default-type constructor) and id stays
    /// -1 when it cannot be read. Reading errors are reported on reportErr()
    /// ("PlayerType id read error. ", "PlayerType parameter read error: ",
    /// "player_type: param name error "); the type is built all the same.
    PlayerType(const ServerParam& sp, const std::string& msg, double version);

    /// From explicit values. An id below -1 or not below player_types is
    /// reported ("PlayerType. Invalid player type id ") and kept.
    PlayerType(const ServerParam& sp, int id, double player_speed_max, double stamina_inc_max,
               double player_decay, double inertia_moment, double dash_power_rate,
               double player_size, double kickable_margin, double kick_rand, double extra_stamina,
               double effort_max, double effort_min);

    /// The default type (id 0) from the server parameters.
    explicit PlayerType(const ServerParam& sp);

    /// From the binary form; derived values from ServerParam::instance().
    explicit PlayerType(const BinaryRecord& record);

    int id() const { return M_id; }
    /// Whether all eleven parameters are the server's: true but for a message that
    /// did not carry them all (or, positional, whose last number was cut short).
    bool fully_read() const { return M_fields_read == ALL_FIELDS_READ; }
    double player_speed_max() const { return M_player_speed_max; }
    double stamina_inc_max() const { return M_stamina_inc_max; }
    double player_decay() const { return M_player_decay; }
    double inertia_moment() const { return M_inertia_moment; }
    double dash_power_rate() const { return M_dash_power_rate; }
    double player_size() const { return M_player_size; }
    double kickable_margin() const { return M_kickable_margin; }
    double kick_rand() const { return M_kick_rand; }
    double extra_stamina() const { return M_extra_stamina; }
    double effort_max() const { return M_effort_max; }
    double effort_min() const { return M_effort_min; }

    // Named by servers of protocol 14 on (the first three), 18 on (the
    // observation lengths) and 19 (the noise rates). A message that does not
    // carry one leaves the server's default for it: the server parameter of
    // the same name, 1 for the stretch, 20 and 40 for the far and too-far
    // lengths, the pitch's diagonal for the rest. The binary record and
    // print() keep to the eleven above.
    double kick_power_rate() const { return M_kick_power_rate; }
    double foul_detect_probability() const { return M_foul_detect_probability; }
    double catchable_area_l_stretch() const { return M_catchable_area_l_stretch; }
    double unum_far_length() const { return M_unum_far_length; }
    double unum_too_far_length() const { return M_unum_too_far_length; }
    double team_far_length() const { return M_team_far_length; }
    double team_too_far_length() const { return M_team_too_far_length; }
    double player_max_observation_length() const { return M_player_max_observation_length; }
    double ball_vel_far_length() const { return M_ball_vel_far_length; }
    double ball_vel_too_far_length() const { return M_ball_vel_too_far_length; }
    double ball_max_observation_length() const { return M_ball_max_observation_length; }
    double flag_chg_far_length() const { return M_flag_chg_far_length; }
    double flag_chg_too_far_length() const { return M_flag_chg_too_far_length; }
    double flag_max_observation_length() const { return M_flag_max_observation_length; }
    double dist_noise_rate() const { return M_dist_noise_rate; }
    double focus_dist_noise_rate() const { return M_focus_dist_noise_rate; }
    double land_dist_noise_rate() const { return M_land_dist_noise_rate; }
    double land_focus_dist_noise_rate() const { return M_land_focus_dist_noise_rate; }

    double kickable_area() const { return M_kickable_area; }
    double reachable_speed_max() const { return M_reachable_speed_max; }
    double player_speed_max_squared() const { return M_player_speed_max_squared; }
    double reachable_speed_max_squared() const { return M_reachable_speed_max_squared; }
    /// Dashes from rest until within 0.01 of reachable_speed_max; -1 if the
    /// simulated dashes never got there.
    int cycles_to_top_speed() const { return M_cycles_to_top_speed; }
    /// Entry k: distance covered after k + 1 full-power dashes from rest.
    const std::vector<double>& dash_distances() const { return M_dash_distances; }

    /// Dash power that holds player_speed_max at this effort, at most
    /// ServerParam::instance().maxpower(); that maximum when
    /// effort x dash_power_rate is not positive.
    double dashPowerForTopSpeed(double effort) const;

    /// Dashes of this power from rest to get within 0.01 of the top speed
    /// they reach; -1 when there is no finite answer (power 0 among others).
    int cyclesToTopSpeed(double dash_power) const;

    /// Dashes of this power before stamina falls to the recovery-loss
    /// threshold; 0 when already there; NEVER when a dash costs nothing net.
    int dashCyclesBeforeRecoveryLoss(const ServerParam& sp, double dash_power, double stamina,
                                     double recovery) const;

    /// One cycle of the stamina model with a dash of this power.
    void simulateDashStamina(const ServerParam& sp, double dash_power, double& stamina,
                             double& effort, double& recovery) const;

    /// n cycles without dashing (nothing for n <= 0).
    void simulateRestStamina(const ServerParam& sp, int n, double& stamina, double& effort,
                             double recovery) const;

    /// n dashes of this power (nothing for n <= 0): a linear part while
    /// recovery holds, then cycle by cycle. Stamina never ends above
    /// stamina_max.
    void staminaAfterDashes(const ServerParam& sp, double dash_power, int n, double& stamina,
                            double& effort, double& recovery) const;

    /// Kick power rate with the ball at this distance and direction
    /// difference (degrees).
    double kickPowerRateAt(const ServerParam& sp, double ball_dist, double dir_diff) const;

    /// Shortens accel so that velocity + accel stays within player_speed_max.
    /// False (accel unchanged) when no limiting is needed.
    bool limitAcceleration(const PlaneVector& velocity, PlaneVector& accel) const;
    /// The same with the acceleration as direction (degrees) and length;
    /// the new length is stored on success.
    bool limitAcceleration(const PlaneVector& velocity, double accel_dir,
                           double& accel_length) const;

    /// Full-power dashes from rest to cover this distance; NEVER when it is
    /// beyond the table and the type cannot move.
    int cyclesToCover(double distance) const;

    BinaryRecord toBinaryRecord() const;

    /// Multi-line dump of the id and the eleven parameters, ended by endl.
    std::ostream& print(std::ostream& os) const;

  private:
    void setDefaultParameters(const ServerParam& sp);
    void setDefaultLaterParameters(const ServerParam& sp);
    void parseNamed(const std::string& msg);
    void parsePositional(const std::string& msg);
    void computeDerivedValues(const ServerParam& sp);
    /// Notes that a message gave this field (one of the eleven parameters).
    void markRead(const double* field);

    static constexpr unsigned ALL_FIELDS_READ = (1u << 11) - 1;

    int M_id;
    unsigned M_fields_read = ALL_FIELDS_READ;  ///< one bit per parameter in field order
    double M_player_speed_max;
    double M_stamina_inc_max;
    double M_player_decay;
    double M_inertia_moment;
    double M_dash_power_rate;
    double M_player_size;
    double M_kickable_margin;
    double M_kick_rand;
    double M_extra_stamina;
    double M_effort_max;
    double M_effort_min;

    double M_kick_power_rate;
    double M_foul_detect_probability;
    double M_catchable_area_l_stretch;
    double M_unum_far_length;
    double M_unum_too_far_length;
    double M_team_far_length;
    double M_team_too_far_length;
    double M_player_max_observation_length;
    double M_ball_vel_far_length;
    double M_ball_vel_too_far_length;
    double M_ball_max_observation_length;
    double M_flag_chg_far_length;
    double M_flag_chg_too_far_length;
    double M_flag_max_observation_length;
    double M_dist_noise_rate;
    double M_focus_dist_noise_rate;
    double M_land_dist_noise_rate;
    double M_land_focus_dist_noise_rate;

    double M_kickable_area;
    double M_reachable_speed_max;
    double M_player_speed_max_squared;
    double M_reachable_speed_max_squared;
    int M_cycles_to_top_speed;
    std::vector<double> M_dash_distances;
};

}  // namespace zelk

#endif

// After the guard, so that either header included first gives both classes.
#include "zelk/common/player_type_set.h"
