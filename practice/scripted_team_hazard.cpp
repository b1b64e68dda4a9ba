#include "scripted_team_hazard.h"

#include <algorithm>
#include <cmath>

namespace scripted {

namespace {

// A ball this slow is at rest for a scene (the server's noise moves it by a fraction of this).
constexpr double REST_SPEED = 0.03;
// The holder keeps the ball this far inside its kickable area: the foul needs it kickable.
constexpr double HOLD_MARGIN = 0.03;
// A failed kick: the ball at least this far beyond the kicker's area and at most this much
// further; or, where the largest kickable area of the types left stands this far above the
// second, between the two, this far inside (then only the largest type seems to reach it).
constexpr double WINDOW_BEYOND = 0.003;
constexpr double JUST_BEYOND = 0.03;
constexpr double TOP_BAND_MIN = 0.006;
constexpr double TOP_BAND_EDGE = 0.001;
// A ball in front of the tackler within these bounds (its body frame) is tackled with a
// probability of at least 1 - (1.6 / tackle_dist)^foul_exponent - (0.6 / tackle_width)^... ~ 0.9.
constexpr double TACKLE_AHEAD_MAX = 1.6;
constexpr double TACKLE_SIDE_MAX = 0.6;
// Where the tackler waits: this far from the ball, square to the kicker's line.
constexpr double TACKLER_DISTANCE = 1.35;
constexpr double TACKLER_HOVER = 4.0;
// The holder rolls the ball across the kicker's window to rest this many window widths beyond
// it: slow enough to be stopped inside.
constexpr double CROSSING_WIDTHS = 4.0;
constexpr double CROSSING_MIN = 0.05;
// The crossing starts from about this far outside the window.
constexpr double STAGING = 0.6;
// A carried ball is kicked to roll this far past where it should go, at most a leg.
constexpr double CARRY_PAST = 3.0;
constexpr double CARRY_LEG = 20.0;
// Where the holder waits: this far from the ball, beside it and a little away from the kicker.
constexpr double HOLDER_DISTANCE = 0.7;
constexpr double HOLDER_ANGLE = 100.0;
// Other players keep this far from the ball.
constexpr double KEEP_AWAY = 5.0;
// A scene not made within this many cycles gives the ball to the other team.
constexpr int EPISODE_CYCLES = 250;
constexpr int SET_PLAY_HANDS_OFF = 30;
// A foul tackle far back: the ball is pushed softly (a fraction of the tackle's power).
constexpr double FOUL_TACKLE_ANGLE = 150.0;
// The goalie catches well inside its catchable area.
constexpr double CATCH_MARGIN = 0.05;
constexpr int CATCH_BAN_CYCLES = 5;
// The shot: from this far out into the field, to rest this far beyond the point beside the
// goalie, so that it passes there slowly.
constexpr double SHOT_RUN_UP = 3.0;
constexpr double SHOT_BEYOND = 2.0;
constexpr double GOALIE_TO_SHOT_POINT = 0.85;
// The kicker beside the goalie: a shot passes less exactly than a ball is placed.
constexpr double BESIDE_GOALIE = 0.25;
constexpr double PENALTY_AREA_X = 36.0;
constexpr double PENALTY_AREA_HALF_WIDTH = 20.16;
// The default type's numbers are near enough for positioning.
constexpr double INERTIA_MOMENT = 5.0;
constexpr double SIDE_DASH_RATE = 0.4;
constexpr double BACK_DASH_RATE = 0.7;

constexpr int GOAL_STATUE = 2;
const int FIELD_STATUES[] = {6, 7, 8};

bool isFieldStatue(const Style& s, int unum) {
    return (s.still || s.failed_kicks) &&
           std::find(std::begin(FIELD_STATUES), std::end(FIELD_STATUES), unum) !=
               std::end(FIELD_STATUES);
}
bool isGoalStatue(const Style& s, int unum) { return s.punches && unum == GOAL_STATUE; }
bool isStatue(const Style& s, int unum) { return isFieldStatue(s, unum) || isGoalStatue(s, unum); }

// Where each statue stands, in its team's frame: out of the centre circle and the penalty area
// (the referee would move it), the goal statue beside the goalie's place.
Vec statueSpot(int unum) {
    switch (unum) {
        case 6:
            return {-15.0, -15.0};
        case 7:
            return {-22.0, 4.0};
        case 8:
            return {-13.0, 19.0};
        default:
            return {-50.5, -1.75};
    }
}
const Vec GOALIE_SPOT{-50.5, 0.0};

char other(char side) { return side == 'l' ? 'r' : 'l'; }

Vec unit(Vec v, Vec fallback) {
    const double n = length(v);
    return n > 1e-9 ? scale(v, 1.0 / n) : fallback;
}

// The ball in the player's body frame: x ahead, y to the left.
Vec bodyFrame(const FieldPlayer& p, Vec point) {
    const Vec rel = sub(point, p.pos);
    return polar(length(rel), degOf(rel) - p.body);
}

bool inPenaltyArea(char side, Vec ball) {
    const double x = side == 'l' ? -ball.x : ball.x;
    return x > PENALTY_AREA_X && x < 52.5 && std::fabs(ball.y) < PENALTY_AREA_HALF_WIDTH;
}

const FieldPlayer* goalieOf(const FullState& w, char side) {
    for (const FieldPlayer& p : w.players) {
        if (p.side == side && p.goalie) {
            return &p;
        }
    }
    return nullptr;
}

// The side that takes the set play of this mode, '?' for none.
char setPlaySide(const std::string& mode) {
    for (const char* stem : {"kick_off_", "kick_in_", "free_kick_", "corner_kick_", "goal_kick_",
                             "indirect_free_kick_", "goalie_catch_ball_"}) {
        const size_t n = std::char_traits<char>::length(stem);
        if (mode.size() == n + 1 && mode.compare(0, n, stem) == 0) {
            return mode[n];
        }
    }
    return '?';
}

std::string precise(double v) { return formatNumber(v, 4); }

Command turnBy(const FieldPlayer& me, double angle) {
    const double moment = angle * (1.0 + INERTIA_MOMENT * length(me.vel));
    return makeCommand(CommandKind::TURN,
                       "(turn " + formatNumber(clampTo(moment, -180.0, 180.0), 2) + ")");
}

// Towards target: turns first when far, dashes sideways or back when near, with a power that
// comes to rest near it (a dash's effect glides on for about 1 / (1 - player_decay) of it).
Command approach(const FieldPlayer& me, Vec target, bool fast) {
    const Vec to = sub(target, me.pos);
    const double d = length(to);
    if (d < 0.12) {
        return Command();
    }
    const double rel = normDeg(degOf(to) - me.body);
    if (d > 2.0) {
        if (std::fabs(rel) > 20.0) {
            return turnBy(me, rel);
        }
        return makeCommand(CommandKind::DASH,
                           "(dash " + formatNumber(fast || d > 6.0 ? 100.0 : 70.0, 2) + ")");
    }
    const double a = std::fabs(rel);
    const double rate =
        a > 90.0 ? BACK_DASH_RATE - (BACK_DASH_RATE - SIDE_DASH_RATE) * (1.0 - (a - 90.0) / 90.0)
                 : SIDE_DASH_RATE + (1.0 - SIDE_DASH_RATE) * (1.0 - a / 90.0);
    const double power = clampTo(d * 60.0 / rate, 5.0, 100.0);
    return makeCommand(CommandKind::DASH, "(dash " + formatNumber(power, 2) + " " +
                                              formatNumber(std::round(rel), 0) + ")");
}

// The foul tackle of a scene: far back, so that it pushes the ball softly, and away from the
// kicker.
Command foulTackle(const FieldPlayer& me, const FieldPlayer& kicker, Vec ball) {
    const double away = degOf(sub(ball, kicker.pos));
    const double left = normDeg(me.body + FOUL_TACKLE_ANGLE - away);
    const double right = normDeg(me.body - FOUL_TACKLE_ANGLE - away);
    const double angle =
        std::fabs(left) < std::fabs(right) ? FOUL_TACKLE_ANGLE : -FOUL_TACKLE_ANGLE;
    return makeCommand(CommandKind::TACKLE, "(tackle " + formatNumber(angle, 0) + " on)");
}

// Whether the player stands in the ball's way to target.
bool inTheWay(Vec me, Vec ball, Vec target) {
    const Vec path = sub(target, ball);
    const double len = length(path);
    if (len < 1e-6) {
        return false;
    }
    const Vec u = scale(path, 1.0 / len);
    const Vec rel = sub(me, ball);
    const double along = rel.x * u.x + rel.y * u.y;
    const double across = std::fabs(rel.x * u.y - rel.y * u.x);
    return along > 0.0 && along < len + 0.5 && across < 0.5;
}

}  // namespace

bool parseStyle(const std::string& name, Style* out) {
    Style s;
    if (name == "still") {
        s.still = true;
    } else if (name == "failed-kicks") {
        s.failed_kicks = true;
    } else if (name == "punches") {
        s.punches = true;
    } else if (name == "hazards") {
        s.still = s.failed_kicks = s.punches = true;
    } else if (name != "moves") {
        return false;
    }
    *out = s;
    return true;
}

std::vector<int> statuesOf(const Style& style) {
    std::vector<int> unums;
    for (int unum = 1; unum <= 11; ++unum) {
        if (isStatue(style, unum)) {
            unums.push_back(unum);
        }
    }
    return unums;
}

void failedKickWindow(const FullState& world, const Physics& physics, const Style& style,
                      const FieldPlayer& kicker, double* lo, double* hi) {
    const double own = physics.kickableArea(kicker.type);
    // The types of the kicker's teammates that run are known to the other side's coach soon:
    // with one player a type (pt_max), the kicker is none of those.
    std::vector<bool> taken(physics.types.size(), false);
    for (const FieldPlayer& p : world.players) {
        if (p.side == kicker.side && (p.goalie || !isStatue(style, p.unum)) && p.type >= 0 &&
            static_cast<size_t>(p.type) < taken.size()) {
            taken[static_cast<size_t>(p.type)] = true;
        }
    }
    double largest = 0.0;
    double second = 0.0;
    for (size_t id = 0; id < physics.types.size(); ++id) {
        const double a = physics.kickableArea(static_cast<int>(id));
        if (taken[id]) {
            continue;
        }
        if (a > largest) {
            second = largest;
            largest = a;
        } else if (a > second) {
            second = a;
        }
    }
    if (largest - second >= TOP_BAND_MIN && second >= own + WINDOW_BEYOND) {
        *lo = second + TOP_BAND_EDGE;
        *hi = largest - TOP_BAND_EDGE;
    } else {
        *lo = own + WINDOW_BEYOND;
        *hi = own + WINDOW_BEYOND + JUST_BEYOND;
    }
}

bool inFailedKickWindow(const FullState& world, const Physics& physics, const Style& style,
                        const FieldPlayer& kicker) {
    double lo = 0.0;
    double hi = 0.0;
    failedKickWindow(world, physics, style, kicker, &lo, &hi);
    const double d = dist(kicker.pos, world.ball);
    return d > lo && d <= hi;
}

bool failedKickReady(const FullState& w, const Physics& physics, const Style& style, Scene* scene) {
    if (!style.failed_kicks || w.play_mode != "play_on" || length(w.ball_vel) > REST_SPEED) {
        return false;
    }
    for (const char side : {'l', 'r'}) {
        Scene s;
        for (const FieldPlayer& p : w.players) {
            const double d = dist(p.pos, w.ball);
            if (p.side == side && isFieldStatue(style, p.unum) && !s.kicker &&
                inFailedKickWindow(w, physics, style, p)) {
                s.kicker = &p;
            } else if (p.side == side && !isStatue(style, p.unum) && !p.goalie && !s.holder &&
                       d <= physics.kickableArea(p.type) - HOLD_MARGIN) {
                s.holder = &p;
            } else if (p.side != side && !p.goalie && !s.pusher) {
                const Vec rel = bodyFrame(p, w.ball);
                if (rel.x > physics.kickableArea(p.type) + 0.05 && rel.x <= TACKLE_AHEAD_MAX &&
                    std::fabs(rel.y) <= TACKLE_SIDE_MAX) {
                    s.pusher = &p;
                }
            }
        }
        if (s.kicker && s.holder && s.pusher) {
            *scene = s;
            return true;
        }
    }
    return false;
}

bool goalieCatches(const FullState& w, const Physics& physics, const Style& style, char side,
                   int last_catch, Scene* scene) {
    if (!style.punches || w.play_mode != "play_on" || w.time - last_catch <= CATCH_BAN_CYCLES ||
        !inPenaltyArea(side, w.ball)) {
        return false;
    }
    const FieldPlayer* goalie = goalieOf(w, side);
    const double reach = physics.catchable_area_l - CATCH_MARGIN;
    if (!goalie || dist(goalie->pos, w.ball) > reach) {
        return false;
    }
    Scene s;
    s.pusher = goalie;
    for (const FieldPlayer& p : w.players) {
        const double d = dist(p.pos, w.ball);
        const double area = physics.kickableArea(p.type);
        if (p.side == side && isGoalStatue(style, p.unum) && d > area + WINDOW_BEYOND &&
            d <= area + BESIDE_GOALIE) {
            s.kicker = &p;
        }
    }
    // Else at the ball's nearest to the goalie, or before it leaves the catchable area.
    const double next = dist(goalie->pos, add(w.ball, w.ball_vel));
    const bool last_chance =
        next > reach || next > dist(goalie->pos, w.ball) || length(w.ball_vel) < REST_SPEED;
    if (!s.kicker && !last_chance) {
        return false;
    }
    *scene = s;
    return true;
}

Command kickToStop(const FieldPlayer& kicker, const Physics& physics, Vec ball, Vec ball_vel,
                   Vec target) {
    const TypeBody& t = physics.type(kicker.type);
    Vec wanted = scale(sub(target, ball), 1.0 - physics.ball_decay);
    const double speed = length(wanted);
    if (speed > physics.ball_speed_max * 0.95) {
        wanted = scale(wanted, physics.ball_speed_max * 0.95 / speed);
    }
    const Vec accel = sub(wanted, ball_vel);
    // The server's kick: kick_power_rate less a quarter for the ball straight behind and a
    // quarter for the ball at the edge of the kickable area.
    const Vec rel = sub(ball, kicker.pos);
    const double dir_diff = std::fabs(normDeg(degOf(rel) - kicker.body));
    const double gap = std::max(0.0, length(rel) - t.player_size - physics.ball_size);
    const double rate =
        t.kick_power_rate * (1.0 - 0.25 * dir_diff / 180.0 - 0.25 * gap / t.kickable_margin);
    if (rate <= 0.0) {
        return Command();
    }
    const double power = std::min(100.0, length(accel) / rate);
    const double dir = normDeg(degOf(accel) - kicker.body);
    return makeCommand(CommandKind::KICK, "(kick " + precise(power) + " " + precise(dir) + ")");
}

HazardScript::HazardScript(const Style& style, const Physics* physics, std::uint64_t seed, int unum,
                           bool goalie)
    : M_style(style),
      M_physics(physics),
      M_unum(unum),
      M_goalie(goalie),
      M_statue(!goalie && isStatue(style, unum)),
      M_rng(seed * 0x5851F42D4C957F2DULL + static_cast<std::uint64_t>(unum) * 6364136223ULL) {}

Vec HazardScript::ownToGlobal(Vec v) const { return M_side == 'l' ? v : Vec{-v.x, -v.y}; }

bool HazardScript::decide(const FullState* world, const std::string& play_mode, Command* out) {
    M_scene = SceneKind::NONE;
    if (!M_style.any() || world == nullptr) {
        return false;
    }
    const FieldPlayer* me = world->find(M_side, M_unum);
    if (me == nullptr) {
        return false;
    }
    const FullState& w = *world;
    if (play_mode != M_phase_mode) {
        M_phase_mode = play_mode;
        M_moves = 0;
    }
    follow(w);
    if (M_statue) {
        return decideStatue(w, *me, play_mode, out);
    }
    if (!ballLeftToHazards()) {
        return false;
    }
    if (M_goalie) {
        return M_style.punches && play_mode == "play_on" && decideGoalie(w, *me, out);
    }
    if (play_mode != "play_on") {
        return false;
    }
    // A scene all in place is played whatever each team thinks of who has the ball.
    Scene scene;
    if (failedKickReady(w, *M_physics, M_style, &scene)) {
        if (scene.pusher == me) {
            *out = foulTackle(*me, *scene.kicker, w.ball);
            return true;
        }
        if (scene.holder == me) {
            // Still: a dash now could earn a card.
            *out = Command();
            return true;
        }
    }
    const char x = M_possession;
    if (ballPlayer(w, x) == me) {
        *out = episode() == Episode::SHOT ? shooter(w, *me) : holder(w, *me);
        return true;
    }
    if (ballPlayer(w, other(x)) == me) {
        *out = tackler(w, *me);
        return true;
    }
    *out = keepAway(w, *me);
    return out->kind != CommandKind::NONE;
}

// What every player of both teams keeps track of alike, from the full states they all see:
// who has the ball, since when, and the catches of its own goalie.
void HazardScript::follow(const FullState& w) {
    const std::string& mode = w.play_mode;
    if (M_possession_since < 0) {
        M_possession_since = w.time;
    }
    const char taker = setPlaySide(mode);
    const auto give = [&](char side) {
        if (M_possession != side) {
            M_possession = side;
            M_possession_since = w.time;
        }
    };
    if (taker != '?') {
        give(taker);
    }
    if (mode == "play_on") {
        const char last_taker = setPlaySide(M_last_mode);
        if (last_taker != '?') {
            // The taker of the set play: the one marked for a kick, nearest the ball.
            double best = 1e9;
            for (const FieldPlayer& p : w.players) {
                if (p.side == last_taker && p.kicked && dist(p.pos, w.ball) < best) {
                    best = dist(p.pos, w.ball);
                    M_hands_off_side = p.side;
                    M_hands_off_unum = p.unum;
                    M_hands_off_until = w.time + SET_PLAY_HANDS_OFF;
                }
            }
        }
        if (M_was_ready) {
            // The scene was played: now the tackler's team brings the ball to its own statue.
            give(other(M_possession));
        } else {
            int touching = 0;
            char toucher = '?';
            for (const FieldPlayer& p : w.players) {
                if (!isStatue(M_style, p.unum) &&
                    dist(p.pos, w.ball) <= M_physics->kickableArea(p.type) && p.side != toucher) {
                    ++touching;
                    toucher = p.side;
                }
            }
            if (touching == 1) {
                give(toucher);
            }
        }
        if (w.time - M_possession_since > EPISODE_CYCLES) {
            M_possession = other(M_possession);
            M_possession_since = w.time;
        }
        for (const FieldPlayer& p : w.players) {
            if ((p.kicked || p.tackling) &&
                !(p.side == M_hands_off_side && p.unum == M_hands_off_unum)) {
                M_hands_off_until = -1;
            }
        }
    }
    Scene scene;
    M_was_ready = failedKickReady(w, *M_physics, M_style, &scene);
    if (goalieCatches(w, *M_physics, M_style, M_side, M_last_catch, &scene)) {
        M_last_catch = w.time;
    }
    M_last_mode = mode;
}

HazardScript::Episode HazardScript::episode() const {
    if (!M_style.punches) {
        return Episode::FAILED_KICK;
    }
    if (!M_style.failed_kicks) {
        return Episode::SHOT;
    }
    // A third of the possessions go for a shot.
    return (M_possession_since / 7) % 3 == 0 ? Episode::SHOT : Episode::FAILED_KICK;
}

const FieldPlayer* HazardScript::ballPlayer(const FullState& w, char side) const {
    const FieldPlayer* best = nullptr;
    double best_dist = 1e9;
    for (const FieldPlayer& p : w.players) {
        if (p.side != side || p.goalie || isStatue(M_style, p.unum) ||
            (w.time < M_hands_off_until && p.side == M_hands_off_side &&
             p.unum == M_hands_off_unum)) {
            continue;
        }
        const double d = dist(p.pos, w.ball);
        if (d < best_dist) {
            best_dist = d;
            best = &p;
        }
    }
    return best;
}

const FieldPlayer* HazardScript::targetStatue(const FullState& w, char side) const {
    const FieldPlayer* best = nullptr;
    double best_dist = 1e9;
    for (const FieldPlayer& p : w.players) {
        if (p.side == side && !p.goalie && isFieldStatue(M_style, p.unum) &&
            dist(p.pos, w.ball) < best_dist) {
            best_dist = dist(p.pos, w.ball);
            best = &p;
        }
    }
    return best;
}

bool HazardScript::decideStatue(const FullState& w, const FieldPlayer& me, const std::string& mode,
                                Command* out) {
    *out = Command();
    if (mode == "before_kick_off" || mode == "goal_l" || mode == "goal_r") {
        const Vec spot = statueSpot(M_unum);
        if (M_moves < 3 && dist(me.pos, ownToGlobal(spot)) > 0.01) {
            ++M_moves;
            *out = makeCommand(CommandKind::MOVE, "(move " + formatNumber(spot.x, 2) + " " +
                                                      formatNumber(spot.y, 2) + ")");
        }
        return true;
    }
    Scene scene;
    if (failedKickReady(w, *M_physics, M_style, &scene) && scene.kicker == &me) {
        M_scene = SceneKind::FOUL_TACKLE;
    } else if (M_last_catch == w.time &&
               goalieCatches(w, *M_physics, M_style, M_side, w.time - CATCH_BAN_CYCLES - 1,
                             &scene) &&
               scene.kicker == &me) {
        M_scene = SceneKind::CATCH;
    }
    if (M_scene != SceneKind::NONE) {
        *out = makeCommand(CommandKind::KICK, "(kick 60 0)");
    } else if (M_rng.chance(0.05)) {
        *out = turnBy(me, std::round(M_rng.uniform(-90.0, 90.0)));
    }
    return true;
}

bool HazardScript::decideGoalie(const FullState& w, const FieldPlayer& me, Command* out) {
    if (M_last_catch == w.time) {
        *out =
            makeCommand(CommandKind::CATCH,
                        "(catch " + precise(normDeg(degOf(sub(w.ball, me.pos)) - me.body)) + ")");
        return true;
    }
    const Vec spot = ownToGlobal(GOALIE_SPOT);
    if (dist(me.pos, spot) > 0.3) {
        *out = approach(me, spot, false);
        return true;
    }
    const double facing = normDeg((M_side == 'l' ? 0.0 : 180.0) - me.body);
    *out = std::fabs(facing) > 10.0 ? turnBy(me, facing) : Command();
    return true;
}

// Takes the ball near goal quickly: kicked to roll a little past it and chased, kicked again
// whenever it is within reach and off course. Returns NONE once the ball is within `near` of
// goal and within reach.
Command HazardScript::carry(const FullState& w, const FieldPlayer& me, Vec goal, double near) {
    const Physics& ph = *M_physics;
    const Vec ball = w.ball;
    const Vec rest = add(ball, scale(w.ball_vel, 1.0 / (1.0 - ph.ball_decay)));
    const bool controls = dist(me.pos, ball) <= ph.kickableArea(me.type) - 0.02;
    if (controls && dist(ball, goal) <= near) {
        return Command();
    }
    const Vec way = unit(sub(goal, ball), {1.0, 0.0});
    if (controls) {
        // Past the goal, so that the ball does not crawl the last metres.
        const double reach = std::min(dist(ball, goal) + CARRY_PAST, CARRY_LEG);
        const Vec aim = add(ball, scale(way, reach));
        if (inTheWay(me.pos, ball, aim)) {
            return approach(me, sub(ball, scale(way, 0.6)), false);
        }
        if (dist(rest, aim) > 0.1 * reach) {
            return kickToStop(me, ph, ball, w.ball_vel, aim);
        }
    }
    // Where the ball will be next, a little behind it.
    const Vec next = add(ball, w.ball_vel);
    const Vec chase = length(w.ball_vel) > 0.05 ? unit(w.ball_vel, way) : way;
    return approach(me, sub(next, scale(chase, 0.5)), dist(me.pos, next) > 3.0);
}

// Brings the ball to the kicker that never runs, rolls it slowly across the kicker's window
// running beside it, stops it dead there and holds it within reach. A ball only aimed to stop
// in the window comes to rest too slowly (ball_decay): a rolling one is trapped instead.
Command HazardScript::holder(const FullState& w, const FieldPlayer& me) {
    const FieldPlayer* statue = targetStatue(w, M_side);
    if (!statue) {
        return keepAway(w, me);
    }
    const Physics& ph = *M_physics;
    const Vec ball = w.ball;
    const Vec u = unit(sub(ball, statue->pos), unit(sub(Vec{}, statue->pos), {1.0, 0.0}));
    const double d = dist(statue->pos, ball);
    double lo = 0.0;
    double hi = 0.0;
    failedKickWindow(w, ph, M_style, *statue, &lo, &hi);
    const double speed = length(w.ball_vel);
    const bool controls = dist(me.pos, ball) <= ph.kickableArea(me.type) - 0.02;
    const Vec beside = add(add(ball, w.ball_vel), polar(HOLDER_DISTANCE, degOf(u) + HOLDER_ANGLE));
    if (d > lo && d <= hi) {
        if (speed < REST_SPEED) {
            return dist(me.pos, ball) <= ph.kickableArea(me.type) - HOLD_MARGIN
                       ? Command()
                       : approach(me, beside, false);
        }
        return controls ? kickToStop(me, ph, ball, w.ball_vel, ball) : approach(me, beside, false);
    }
    if (d > hi + STAGING + 1.0) {
        const Command c = carry(w, me, add(statue->pos, scale(u, hi + STAGING)), 1.0);
        if (c.kind != CommandKind::NONE) {
            return c;
        }
    }
    // Near: across the window, slowly, to rest a little beyond it.
    const double crossing = std::max(CROSSING_MIN, CROSSING_WIDTHS * (hi - lo));
    const Vec target = add(statue->pos, scale(u, d > hi ? lo - crossing : hi + crossing));
    const Vec rest = add(ball, scale(w.ball_vel, 1.0 / (1.0 - ph.ball_decay)));
    if (controls && dist(rest, target) > 0.3 * crossing) {
        if (inTheWay(me.pos, ball, target)) {
            return approach(me, beside, false);
        }
        return kickToStop(me, ph, ball, w.ball_vel, target);
    }
    return approach(me, beside, dist(me.pos, ball) > 4.0);
}

// Takes the ball to a run-up spot in front of the other team's goal and shoots it so that it
// passes slowly between the goalie and the teammate that never runs beside it.
Command HazardScript::shooter(const FullState& w, const FieldPlayer& me) {
    const Physics& ph = *M_physics;
    const char them = other(M_side);
    const FieldPlayer* goalie = goalieOf(w, them);
    if (!goalie) {
        return keepAway(w, me);
    }
    const Vec into_field{them == 'r' ? -1.0 : 1.0, 0.0};
    Vec pass_by = add(goalie->pos, scale(into_field, GOALIE_TO_SHOT_POINT));
    const FieldPlayer* statue = w.find(them, GOAL_STATUE);
    if (statue && isGoalStatue(M_style, GOAL_STATUE)) {
        // Where the circle of the wanted distance round the statue meets the goalie's.
        const double r1 = GOALIE_TO_SHOT_POINT;
        const double r2 = ph.kickableArea(statue->type) + BESIDE_GOALIE / 2.0;
        const Vec gs = sub(statue->pos, goalie->pos);
        const double d = length(gs);
        if (d > std::fabs(r1 - r2) && d < r1 + r2) {
            const double a = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
            const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
            const Vec u = scale(gs, 1.0 / d);
            const Vec mid = add(goalie->pos, scale(u, a));
            const Vec p1{mid.x - h * u.y, mid.y + h * u.x};
            const Vec p2{mid.x + h * u.y, mid.y - h * u.x};
            pass_by = (p1.x - p2.x) * into_field.x > 0.0 ? p1 : p2;
        }
    }
    const Vec run_up = add(pass_by, scale(into_field, SHOT_RUN_UP));
    const Vec ball = w.ball;
    // Through the point beside the goalie from where the ball is, whatever the run-up left.
    Vec rest_at =
        add(pass_by, scale(unit(sub(pass_by, ball), scale(into_field, -1.0)), SHOT_BEYOND));
    rest_at.x = clampTo(rest_at.x, -52.2, 52.2);
    const Vec rest = add(ball, scale(w.ball_vel, 1.0 / (1.0 - ph.ball_decay)));
    if (dist(rest, rest_at) < 1.0 && length(w.ball_vel) > REST_SPEED) {
        // The shot is on its way: out of it.
        return approach(me, add(run_up, scale(into_field, 1.0)), false);
    }
    const Command c = carry(w, me, run_up, 1.5);
    if (c.kind != CommandKind::NONE) {
        return c;
    }
    if (inTheWay(me.pos, ball, rest_at)) {
        return approach(me, add(ball, scale(unit(sub(ball, pass_by), into_field), 0.6)), false);
    }
    return kickToStop(me, ph, ball, w.ball_vel, rest_at);
}

// Waits square to the kicker's line and comes beside the ball when it nears the kicker.
Command HazardScript::tackler(const FullState& w, const FieldPlayer& me) {
    const char them = other(M_side);
    const FieldPlayer* statue = targetStatue(w, them);
    if (episode() == Episode::SHOT || !statue) {
        return keepAway(w, me);
    }
    const Vec ball = w.ball;
    const Vec from_statue = unit(sub(ball, statue->pos), {1.0, 0.0});
    const bool near = dist(statue->pos, ball) < 3.0 && length(w.ball_vel) < 0.3;
    const Vec spot = add(add(ball, w.ball_vel),
                         polar(near ? TACKLER_DISTANCE : TACKLER_HOVER, degOf(from_statue) - 90.0));
    if (dist(me.pos, spot) > (near ? 0.12 : 0.5)) {
        return approach(me, spot, false);
    }
    const double facing = normDeg(degOf(sub(ball, me.pos)) - me.body);
    return std::fabs(facing) > 4.0 ? turnBy(me, facing) : Command();
}

Command HazardScript::keepAway(const FullState& w, const FieldPlayer& me) const {
    const Vec away = sub(me.pos, w.ball);
    if (length(away) >= KEEP_AWAY) {
        return Command();
    }
    return approach(me, add(w.ball, scale(unit(away, {1.0, 0.0}), KEEP_AWAY + 2.0)), true);
}

}  // namespace scripted
