/*
 * Computes one action per player each cycle for both teams, using only the shared Physics
 * reference and the caller's Rng. decide first turns every neck towards the ball, then, in play-on
 * and set plays only, asks ballRoles for each side's holder and chaser. The holder's choice runs
 * through holderAction (shot, long ball, pass, clearance or dribble), and each of these ends in
 * kickTowards. The chaser moves to the point where interceptSteps meets the ball, and everyone
 * else moves to formationTarget. decide writes necks into the players it is given, and passTo also
 * writes the pointing fields.
 */
#include "team_play.h"

#include <algorithm>
#include <cmath>

namespace practice {

namespace {

// Half the field's length and width: the goal lines lie at x = ±52.5 and the touch lines at y =
// ±34.
constexpr double HALF_LENGTH = 52.5;
constexpr double HALF_WIDTH = 34.0;
// formationTarget pushes defenders of a set play out to exactly this radius from the ball.
constexpr double SET_PLAY_DISTANCE = 10.0;  // opponents keep more than 9.15 m from a set play
constexpr int PLAYERS_PER_TEAM = 11;

// Home positions of a 4-3-3, in the coordinates of a team attacking towards positive x.
const Vec2 HOME[PLAYERS_PER_TEAM] = {{-50, 0},  {-34, -25}, {-38, -8},  {-38, 8},
                                     {-34, 25}, {-24, 0},   {-16, -20}, {-16, 20},
                                     {-2, -25}, {0, 0},     {-2, 25}};
// Indexed by unum - 1 and given in left-team coordinates; every x is at most -10, so each player
// starts in his own half, and kickOffPosition replaces the taker's entry.
const Vec2 KICK_OFF[PLAYERS_PER_TEAM] = {{-50, 0},   {-36, -20}, {-38, -7},  {-38, 7},
                                         {-36, 20},  {-22, 0},   {-20, -15}, {-20, 15},
                                         {-10, -20}, {-10.5, 0}, {-10, 20}};

// Any side other than 'l' gets -1; multiplying by this maps team coordinates to field coordinates
// and back.
double sideSign(char side) { return side == 'l' ? 1.0 : -1.0; }

// The four restarts that one side takes; decide acts only in these and in PLAY_ON.
bool isSetPlay(Mode m) {
    return m == Mode::KICK_OFF || m == Mode::KICK_IN || m == Mode::CORNER_KICK ||
           m == Mode::GOAL_KICK;
}

// Top speed under full dashes: v = v * decay + power * rate * effort settles at power * rate *
// effort / (1 - decay); e.g. 100 * 0.006 * 1 / (1 - 0.4) = 1.0, then capped by the type's speed
// maximum.
double reachableSpeed(const Physics& physics, const SimPlayer& p) {
    const PlayerTypeSpec& t = physics.typeOf(p);
    const double top =
        physics.maxPower() * t.dash_power_rate * t.effort_max / (1.0 - t.player_decay);
    return std::min(top, t.player_speed_max);
}

// Distance from point c to the segment a-b.
double segmentDistance(const Vec2& a, const Vec2& b, const Vec2& c) {
    const Vec2 ab = b - a;
    const double len2 = ab.squaredLength();
    // Projection parameter along a-b; a zero-length segment gives t = 0, the distance to a, and
    // the clamp keeps the nearest point on the segment.
    double t = len2 > 0.0 ? ((c.x - a.x) * ab.x + (c.y - a.y) * ab.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return c.dist(a + ab * t);
}

// The margin keeps targets that far inside the lines.
Vec2 clampToField(const Vec2& p, double margin) {
    return Vec2(std::clamp(p.x, -HALF_LENGTH + margin, HALF_LENGTH - margin),
                std::clamp(p.y, -HALF_WIDTH + margin, HALF_WIDTH - margin));
}

}  // namespace

// An unum outside 1..11 gets the origin.
Vec2 TeamPlay::kickOffPosition(int unum, bool taker) {
    if (unum < 1 || unum > PLAYERS_PER_TEAM) {
        return Vec2();
    }
    if (taker) {
        return Vec2(-0.3, 0.0);
    }
    return KICK_OFF[unum - 1];
}

std::vector<Action> TeamPlay::decide(std::vector<SimPlayer>& players, const Ball& ball,
                                     const Situation& s, Rng& rng) const {
    std::vector<Action> actions(players.size());
    // Necks are set for every player before the mode check, so they follow the ball even while the
    // clock stands.
    for (SimPlayer& p : players) {
        p.neck =
            std::clamp(std::round(normalizeDeg((ball.pos - p.pos).dir() - p.body)), -90.0, 90.0);
    }
    // Outside play-on and set plays every player keeps a default-constructed action.
    if (s.mode != Mode::PLAY_ON && !isSetPlay(s.mode)) {
        return actions;
    }
    for (char side : {'l', 'r'}) {
        // Roles hold indices into the whole players vector, not into one team.
        const BallRoles roles = ballRoles(players, ball, s, side);
        for (size_t i = 0; i < players.size(); ++i) {
            SimPlayer& p = players[i];
            if (p.side != side) {
                continue;
            }
            if (static_cast<int>(i) == roles.holder) {
                actions[i] = holderAction(p, players, ball, s, rng);
            } else if (static_cast<int>(i) == roles.chaser) {
                // The chaser runs at full power and stops within 0.6 of his kickable area of the
                // chase point.
                const double tolerance = M_physics.kickableArea(p) * 0.6;
                actions[i] = moveTo(p, roles.chase_point, tolerance, ball, 100.0);
            } else {
                const Vec2 target = formationTarget(p, ball, s);
                const double dist = p.pos.dist(target);
                // Power grows with distance to the home spot: 2 m gives 30 (the floor), 4 m gives
                // 60, and 6.7 m or more gives 100.
                const double power = std::clamp(dist * 15.0, 30.0, 100.0);
                actions[i] = moveTo(p, target, 1.5, ball, power);
            }
        }
    }
    return actions;
}

TeamPlay::BallRoles TeamPlay::ballRoles(const std::vector<SimPlayer>& players, const Ball& ball,
                                        const Situation& s, char side) const {
    const bool our_set_play = isSetPlay(s.mode) && s.side == side;
    const bool their_set_play = isSetPlay(s.mode) && s.side != side;
    BallRoles roles;
    roles.chase_point = ball.pos;
    // In play best_steps holds intercept steps; in the team's own set play it holds the truncated
    // distance to the ball.
    int best_steps = 1000;
    // Own penalty area in team coordinates: within 16.5 m of the own goal line and |y| < 20.16.
    const bool ball_in_own_area =
        sideSign(side) * ball.pos.x < -HALF_LENGTH + 16.5 && std::fabs(ball.pos.y) < 20.16;
    for (size_t i = 0; i < players.size(); ++i) {
        const SimPlayer& p = players[i];
        if (p.side != side) {
            continue;
        }
        // The holder is the team's kickable player nearest the ball; he is found even in the
        // opponents' set play, but is cleared below.
        if (M_physics.kickRate(p, ball) > 0.0 &&
            (roles.holder < 0 ||
             p.pos.dist2(ball.pos) < players[roles.holder].pos.dist2(ball.pos))) {
            roles.holder = static_cast<int>(i);
        }
        if (their_set_play) {
            continue;
        }
        // In the own set play the chase point stays the ball itself.
        if (our_set_play) {
            // The goalie takes goal kicks; otherwise the nearest field player.
            const bool eligible = s.mode == Mode::GOAL_KICK ? p.goalie : !p.goalie;
            const double d = p.pos.dist(ball.pos);
            if (eligible && (roles.chaser < 0 || d < best_steps)) {
                roles.chaser = static_cast<int>(i);
                best_steps = static_cast<int>(d);
                roles.chase_point = ball.pos;
            }
            continue;
        }
        // A goalie chases only inside his own penalty area.
        if (p.goalie && !ball_in_own_area) {
            continue;
        }
        Vec2 point;
        const int steps = interceptSteps(p, ball, &point);
        // Only strictly fewer steps replace the chaser, so on a tie the earlier player in the
        // vector keeps the role.
        if (steps < best_steps) {
            best_steps = steps;
            roles.chaser = static_cast<int>(i);
            roles.chase_point = point;
        }
    }
    // The side not taking a set play never kicks.
    if (their_set_play) {
        roles.holder = -1;
    }
    // In the own set play only the chosen taker may kick, and only once the mode has lasted at
    // least two steps.
    if (our_set_play && (roles.holder != roles.chaser || s.mode_steps < 2)) {
        roles.holder = -1;
    }
    return roles;
}

namespace {

// 1000 when the other team has no players.
double nearestOpponentDistance(const SimPlayer& p, const std::vector<SimPlayer>& players) {
    double nearest = 1000.0;
    for (const SimPlayer& o : players) {
        if (o.side != p.side) {
            nearest = std::min(nearest, o.pos.dist(p.pos));
        }
    }
    return nearest;
}

// Team-mates ahead of the holder (any for a set play) at a passing distance, with no opponent
// near them or the line of the pass.
std::vector<const SimPlayer*> openTeamMates(const SimPlayer& p,
                                            const std::vector<SimPlayer>& players, const Ball& ball,
                                            const Situation& s) {
    const double sign = sideSign(p.side);
    std::vector<const SimPlayer*> options;
    for (const SimPlayer& m : players) {
        if (m.side != p.side || m.unum == p.unum || m.goalie) {
            continue;
        }
        const double d = m.pos.dist(ball.pos);
        // In play a receiver may stand at most 8 m behind the holder in the attacking direction;
        // set plays accept any.
        const bool ahead = (m.pos.x - p.pos.x) * sign > -8.0 || s.mode != Mode::PLAY_ON;
        // Receivers must stand 5 to 40 m from the ball.
        if (d < 5.0 || d > 40.0 || !ahead) {
            continue;
        }
        bool open = true;
        for (const SimPlayer& o : players) {
            if (o.side != p.side &&
                (o.pos.dist(m.pos) < 3.0 || segmentDistance(ball.pos, m.pos, o.pos) < 1.5)) {
                open = false;
                break;
            }
        }
        if (open) {
            options.push_back(&m);
        }
    }
    return options;
}

}  // namespace

Action TeamPlay::holderAction(SimPlayer& p, const std::vector<SimPlayer>& players, const Ball& ball,
                              const Situation& s, Rng& rng) const {
    const double sign = sideSign(p.side);
    const Vec2 goal(HALF_LENGTH * sign, 0.0);
    // Every kick of the holder is based on 90 % of the top ball speed.
    const double ball_speed = M_physics.ballSpeedMax() * 0.9;

    if (p.goalie) {
        // A goalie holding the ball always kicks 35 m upfield to a random y within ±25, whatever
        // the mode.
        const Vec2 target(p.pos.x + 35.0 * sign, rng.uniform(-25.0, 25.0));
        return kickTowards(p, ball, Vec2::polar(ball_speed, (target - ball.pos).dir()));
    }
    const double goal_dist = goal.dist(ball.pos);
    // Shots happen only in play: always within 20 m of the goal centre, and with chance 0.4
    // between 20 and 32 m.
    if (s.mode == Mode::PLAY_ON && (goal_dist < 20.0 || (goal_dist < 32.0 && rng.chance(0.4)))) {
        // Shots are aimed anywhere near the goal; some miss.
        const Vec2 target(goal.x, rng.uniform(-9.0, 9.0));
        return kickTowards(p, ball, Vec2::polar(ball_speed, (target - ball.pos).dir()));
    }
    const std::vector<const SimPlayer*> options = openTeamMates(p, players, ball, s);
    const bool pressed = nearestOpponentDistance(p, players) < 4.0;
    const bool must_play = s.mode != Mode::PLAY_ON;
    // A long ball is tried in play only, 12 % of the time, before any pass.
    if (!must_play && rng.chance(0.12)) {
        // A long ball into space down a wing; many of them end over a line.
        const Vec2 target(ball.pos.x + 30.0 * sign, rng.chance(0.5) ? 30.0 : -30.0);
        return kickTowards(p, ball, Vec2::polar(ball_speed, (target - ball.pos).dir()));
    }
    // In a set play or under pressure an open team-mate is always passed to; otherwise with chance
    // 0.45.
    if (!options.empty() && (must_play || pressed || rng.chance(0.45))) {
        return passTo(p, options, ball, ball_speed, rng);
    }
    // Without a pass, a set play or a pressed holder clears 25 m ahead, at most 3 m inside the
    // lines, at 85 % speed.
    if (pressed || must_play) {
        const Vec2 target = clampToField(
            Vec2(ball.pos.x + 25.0 * sign, ball.pos.y + rng.uniform(-15.0, 15.0)), 3.0);
        return kickTowards(p, ball, Vec2::polar(ball_speed * 0.85, (target - ball.pos).dir()));
    }
    // Dribble: push the ball a little ahead towards the goal and run after it.
    const Vec2 ahead = clampToField(
        ball.pos + Vec2::polar(6.0, (goal - ball.pos).dir() + rng.uniform(-35.0, 35.0)), 2.0);
    // Speed 0.7 moves the ball only a short way, so the holder can reach it again.
    return kickTowards(p, ball, Vec2::polar(0.7, (ahead - ball.pos).dir()));
}

Action TeamPlay::passTo(SimPlayer& p, const std::vector<const SimPlayer*>& options,
                        const Ball& ball, double ball_speed, Rng& rng) const {
    const double sign = sideSign(p.side);
    // Half of the passes go to the most advanced open team-mate, the others to any.
    const SimPlayer* receiver = options[rng.integer(0, static_cast<int>(options.size()) - 1)];
    if (rng.chance(0.5)) {
        for (const SimPlayer* m : options) {
            if (m->pos.x * sign > receiver->pos.x * sign) {
                receiver = m;
            }
        }
    }
    const SimPlayer& m = *receiver;
    // The pass leads the receiver by three cycles of his velocity.
    const Vec2 target = m.pos + m.vel * 3.0;
    const double d = target.dist(ball.pos);
    // Speed grows with distance: 20 m gives 2.2, while 2 m gives 1.12, raised to the 1.2 floor;
    // the result never exceeds ball_speed.
    const double speed = std::clamp(0.06 * d + 1.0, 1.2, ball_speed);
    // For eight cycles the passer points his arm at the receiver's current position.
    p.point_cycles = 8;
    p.point_dir = (m.pos - p.pos).dir();
    const double aim = (target - ball.pos).dir() + rng.uniform(-4.0, 4.0);
    return kickTowards(p, ball, Vec2::polar(speed, aim));
}

Action TeamPlay::kickTowards(const SimPlayer& p, const Ball& ball, const Vec2& desired_vel) const {
    Action a;
    a.kind = Action::KICK;
    const double rate = M_physics.kickRate(p, ball);
    // The kick must supply the difference between the wanted and the present ball velocity. Power
    // is that difference over the kick rate, capped at max power: a difference of 1.5 at rate 0.02
    // gives 75. A rate of zero gives power 0.
    const Vec2 accel = desired_vel - ball.vel;
    a.power = rate > 0.0 ? std::min(M_physics.maxPower(), accel.length() / rate) : 0.0;
    a.angle = normalizeDeg(accel.dir() - p.body);
    return a;
}

Action TeamPlay::moveTo(const SimPlayer& p, const Vec2& target, double tolerance, const Ball& ball,
                        double power) const {
    const double dist = p.pos.dist(target);
    if (dist < tolerance) {
        return watchBall(p, ball);
    }
    const double angle = normalizeDeg((target - p.pos).dir() - p.body);
    // Close to the target a wider error still brings the player within the tolerance.
    const double allowed = std::max(12.0, std::asin(std::min(1.0, tolerance / dist)) * DEG);
    Action a;
    if (std::fabs(angle) > allowed) {
        a.kind = Action::TURN;
        a.angle = M_physics.momentFor(p, angle);
    } else {
        a.kind = Action::DASH;
        a.power = power;
    }
    return a;
}

Action TeamPlay::watchBall(const SimPlayer& p, const Ball& ball) const {
    Action a;
    const double angle = normalizeDeg((ball.pos - p.pos).dir() - p.body);
    // Within 10° the default action is returned and no turn is made.
    if (std::fabs(angle) > 10.0) {
        a.kind = Action::TURN;
        a.angle = M_physics.momentFor(p, angle);
    }
    return a;
}

// Follows the ball for up to 50 steps, moving it by its velocity and then applying decay. Step k
// is reached when the distance minus 0.7 of the kickable area fits within top speed times k, minus
// one step when the ball lies more than 15° off the body. With no step found it returns 50 and the
// last position.
int TeamPlay::interceptSteps(const SimPlayer& p, const Ball& ball, Vec2* point) const {
    const double speed = reachableSpeed(M_physics, p);
    const double reach = M_physics.kickableArea(p) * 0.7;
    Vec2 pos = ball.pos;
    Vec2 vel = ball.vel;
    for (int k = 0; k < 50; ++k) {
        if (k > 0) {
            pos += vel;
            vel *= M_physics.ballDecay();
        }
        const double angle = std::fabs(normalizeDeg((pos - p.pos).dir() - p.body));
        const int turn = angle > 15.0 ? 1 : 0;
        if (p.pos.dist(pos) - reach <= speed * std::max(0, k - turn)) {
            *point = pos;
            return k;
        }
    }
    *point = pos;
    return 50;
}

Vec2 TeamPlay::formationTarget(const SimPlayer& p, const Ball& ball, const Situation& s) const {
    const double sign = sideSign(p.side);
    const Vec2 ball_n = ball.pos * sign;
    Vec2 target;
    if (p.goalie) {
        // The goalie stands 2.5 m off his goal line and follows a quarter of the ball's y, kept
        // within ±6.
        target = Vec2(-HALF_LENGTH + 2.5, std::clamp(ball_n.y * 0.25, -6.0, 6.0));
    } else {
        const Vec2 home = HOME[std::clamp(p.unum, 1, PLAYERS_PER_TEAM) - 1];
        // Field players shift from home by 0.6 of the ball's x plus 6 and 0.2 of its y; e.g. home
        // (-16, -20) with the ball at (10, 8) gives (-4, -18.4).
        target = Vec2(std::clamp(home.x + 0.6 * ball_n.x + 6.0, -47.0, 44.0),
                      std::clamp(home.y + 0.2 * ball_n.y, -31.0, 31.0));
    }
    // For the right team multiplying by -1 mirrors both axes back to field coordinates.
    target = target * sign;
    // Defenders of a set play are pushed out along the line from the ball to 10 m; a target
    // exactly on the ball is pushed towards the own goal.
    if (isSetPlay(s.mode) && s.side != p.side && target.dist(ball.pos) < SET_PLAY_DISTANCE) {
        Vec2 away = target - ball.pos;
        if (away.length() < 1.0e-6) {
            away = Vec2(-sign, 0.0);
        }
        target = ball.pos + away * (SET_PLAY_DISTANCE / away.length());
    }
    return target;
}

}  // namespace practice
