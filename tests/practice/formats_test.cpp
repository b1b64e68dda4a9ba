// The texts the practice server writes and reads: views, parameters, announcements, game logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "messages.h"
#include "params.h"
#include "replay.h"
#include "report.h"
#include "support/files.h"

namespace {

using namespace practice;

// One player per combination of flags: a goalie, a kicker with a yellow card, a pointing and
// tackling forward that also kicked, and a fouled player with a red card. The values also test the
// number forms: 1.23456 keeps six digits, 10.123456 becomes 10.1235 and -0.0000001 becomes -1e-07.
Frame oneOfEach() {
    Frame f;
    f.cycle = 12;
    f.ball_pos = Vec2(1.23456, -0.5);
    f.ball_vel = Vec2(0.1, 0);
    PlayerView keeper;
    keeper.side = 'l';
    keeper.unum = 1;
    keeper.goalie = true;
    keeper.pos = Vec2(-50, 0);
    // Appears as -170 in every view form.
    keeper.body = 190;
    PlayerView kicker;
    kicker.side = 'l';
    kicker.unum = 7;
    kicker.pos = Vec2(10.123456, -0.0000001);
    // Together with neck -0.6, these come out as the whole angles 44 and -1 in the forms from
    // version 7 on.
    kicker.body = 44.5;
    kicker.neck = -0.6;
    kicker.kicked = true;
    kicker.yellow_card = true;
    PlayerView forward;
    forward.side = 'r';
    forward.unum = 9;
    forward.pos = Vec2(3, 4);
    forward.vel = Vec2(-0.00004, 0.5);
    forward.body = -45;
    forward.neck = 30;
    forward.pointing = true;
    // Written as -160 wherever the pointing direction is shown.
    forward.point_dir = 200;
    forward.tackling = true;
    forward.kicked = true;
    PlayerView fouled;
    fouled.side = 'r';
    fouled.unum = 5;
    fouled.fouled = true;
    fouled.red_card = true;
    f.players = {keeper, kicker, forward, fouled};
    return f;
}

// The forms follow what the real server sends each protocol (captured from it).
TEST(ViewFormat, EachProtocolWritesItsOwnForm) {
    // Version 6 uses "see" with long object names and writes position, angles, velocity; later
    // forms use short names, quoted teams, a goalie marker and the order position, velocity,
    // angles. Pointing and tackle markers appear from 9.4, the kick marker from 13, and foul and
    // card markers from 19. Look replies leave out the pointing and tackle markers at 9.4 and the
    // kick, foul and card markers at 19.
    const std::string ball = " ((b) 1.23456 -0.5 0.1 0)";
    const std::string goals = "12 ((g r) 52.5 0) ((g l) -52.5 0)";
    const std::string keeper = " ((p \"A\" 1 goalie) -50 0 0 0 -170 0)";
    const struct {
        double version;
        bool look;
        std::string text;
    } cases[] = {
        {6.0, false,
         "(see 12 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 1.23456 -0.5 0.1 0) "
         "((player A 1) -50 0 -170 0 0 0) ((player A 7) 10.1235 -1e-07 44 0 0 0) "
         "((player B 9) 3 4 -45 30 -4e-05 0.5) ((player B 5) 0 0 0 0 0 0))"},
        {7.0, false,
         "(see_global " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30) "
             "((p \"B\" 5) 0 0 0 0 0 0))"},
        {9.4, false,
         "(see_global " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30 -160 t) "
             "((p \"B\" 5) 0 0 0 0 0 0))"},
        {9.4, true,
         "(ok look " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30) "
             "((p \"B\" 5) 0 0 0 0 0 0))"},
        {13.0, false,
         "(see_global " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1 k) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30 -160 "
             "t) ((p \"B\" 5) 0 0 0 0 0 0))"},
        {19.0, false,
         "(see_global " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1 k y) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30 "
             "-160 t) ((p \"B\" 5) 0 0 0 0 0 0 f r))"},
        {19.0, true,
         "(ok look " + goals + ball + keeper +
             " ((p \"A\" 7) 10.1235 -1e-07 0 0 44 -1) ((p \"B\" 9) 3 4 -4e-05 0.5 -45 30 -160 t) "
             "((p \"B\" 5) 0 0 0 0 0 0))"},
    };
    for (const auto& c : cases) {
        // Each case builds a fresh frame, so no form can depend on state left by another.
        EXPECT_EQ(c.text, c.look ? lookReply(oneOfEach(), c.version, "A", "B")
                                 : seeGlobal(oneOfEach(), c.version, "A", "B"))
            << "version " << c.version << (c.look ? " look" : "");
    }
}

// Reads a view of the real server back into a frame: "(see_global T ...)", "(see T ...)" or
// "(ok look T ...)", with the team names in order of appearance.
class ViewReader {
  public:
    explicit ViewReader(const std::string& text) : M_in(text) {}

    // The head word is read and dropped, except that "(ok" also takes the next word ("look"). Each
    // object that follows is read as a list of name words and a list of value words, and then
    // dispatched on its first name word.
    bool read(Frame* frame, std::string* left, std::string* right) {
        std::string head = word();
        if (head == "(ok") {
            head += " " + word();
        }
        frame->cycle = std::stol(word());
        while (skip() == '(') {
            ++M_pos;  // the object
            ++M_pos;  // its name
            std::vector<std::string> name;
            while (skip() != ')') {
                name.push_back(word());
            }
            ++M_pos;
            std::vector<std::string> values;
            while (skip() != ')') {
                values.push_back(word());
            }
            ++M_pos;
            // The first two values are the ball's position and the next two its velocity, in both
            // the long and the short form.
            if (name[0] == "b" || name[0] == "ball") {
                frame->ball_pos = Vec2(std::stod(values[0]), std::stod(values[1]));
                frame->ball_vel = Vec2(std::stod(values[2]), std::stod(values[3]));
            } else if (name[0] == "p" || name[0] == "player") {
                PlayerView p;
                std::string team = name[1];
                // Short forms quote the team name, and the quotes are stripped here.
                if (team.front() == '"') {
                    team = team.substr(1, team.size() - 2);
                }
                // The first team name seen becomes the left team and any other name the right
                // team, so sides follow the order of appearance.
                if (left->empty() || *left == team) {
                    *left = team;
                    p.side = 'l';
                } else {
                    *right = team;
                    p.side = 'r';
                }
                p.unum = std::stoi(name[2]);
                // Any fourth name word, in practice "goalie", marks the goalie.
                p.goalie = name.size() > 3;
                const bool old = name[0] == "player";
                p.pos = Vec2(std::stod(values[0]), std::stod(values[1]));
                // Long "player" names put the angles before the velocity and short "p" names after
                // it; in the version 6 view "3 4 -45 30 -4e-05 0.5" the velocity starts at index
                // 4.
                const int vel_at = old ? 4 : 2;
                const int angles_at = old ? 2 : 4;
                p.vel = Vec2(std::stod(values[vel_at]), std::stod(values[vel_at + 1]));
                p.body = std::stod(values[angles_at]);
                p.neck = std::stod(values[angles_at + 1]);
                // Values from index 6 on are markers; one whose last character is a digit is the
                // pointing direction, so "-160" gives point_dir -160.
                for (size_t i = 6; i < values.size(); ++i) {
                    const std::string& v = values[i];
                    p.tackling |= v == "t";
                    p.kicked |= v == "k";
                    p.fouled |= v == "f";
                    p.yellow_card |= v == "y";
                    p.red_card |= v == "r";
                    if (std::isdigit(static_cast<unsigned char>(v.back()))) {
                        p.pointing = true;
                        p.point_dir = std::stod(v);
                    }
                }
                frame->players.push_back(p);
            }
        }
        // True only if the view closes with ')' after the last object.
        return skip() == ')';
    }

  private:
    // Skips spaces only and returns the next character, or '\0' at the end of the text.
    char skip() {
        while (M_pos < M_in.size() && M_in[M_pos] == ' ') {
            ++M_pos;
        }
        return M_pos < M_in.size() ? M_in[M_pos] : '\0';
    }
    // Stops at a space or ')', leaving the ')' for the caller's loop to see.
    std::string word() {
        skip();
        const size_t begin = M_pos;
        while (M_pos < M_in.size() && M_in[M_pos] != ' ' && M_in[M_pos] != ')') {
            ++M_pos;
        }
        return M_in.substr(begin, M_pos - begin);
    }

    std::string M_in;
    size_t M_pos = 0;
};

TEST(ViewFormat, RealServerViewsAreWrittenAgainToTheByte) {
    // Views the real server sent coaches of several protocols, with kicks, tackles and
    // pointing players; read back and written again they must come out the same.
    std::ifstream in(std::string(ZELK_TEST_DATA_DIR) + "/real_server_views.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const double version = std::stod(line.substr(0, space));
        const std::string real = line.substr(space + 1);
        Frame frame;
        std::string left;
        std::string right;
        ASSERT_TRUE(ViewReader(real).read(&frame, &left, &right)) << real;
        // Views that begin with "(ok " are look replies and are written again with lookReply.
        const bool look = real.compare(0, 4, "(ok ") == 0;
        EXPECT_EQ(real, look ? lookReply(frame, version, left, right)
                             : seeGlobal(frame, version, left, right))
            << "version " << version;
        ++count;
    }
    // Pins the number of lines, so a shortened data file cannot pass unnoticed.
    EXPECT_EQ(9, count);
}

TEST(CheckBall, AreasAsTheServerDrawsThem) {
    // A goal is 2.44 deep behind the line and as wide as the goal with its posts, both moved
    // out by the ball's size; the field reaches one ball size beyond the lines.
    const struct {
        Vec2 ball;
        const char* where;
    } cases[] = {{Vec2(0, 0), "in_field"},           {Vec2(52.58, 7.0), "in_field"},
                 {Vec2(-52.6, 7.0), "goal_l"},       {Vec2(52.6, -7.04), "goal_r"},
                 {Vec2(55.0, 0), "goal_r"},          {Vec2(55.1, 0), "out_of_field"},
                 {Vec2(52.6, 7.05), "out_of_field"}, {Vec2(10, 34.08), "in_field"},
                 {Vec2(10, -34.09), "out_of_field"}};
    for (const auto& c : cases) {
        Frame f;
        f.cycle = 7;
        f.ball_pos = c.ball;
        // The reply has the form "(ok check_ball CYCLE AREA)".
        EXPECT_EQ(std::string("(ok check_ball 7 ") + c.where + ")", checkBallReply(f))
            << c.ball.x << " " << c.ball.y;
    }
}

// Six significant digits as with printf's %g: trailing zeros are dropped, the sign of -0 is kept
// and large values switch to exponent form.
TEST(ViewFormat, NumbersAsTheServerWritesThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5"},
                 {-3.0, "-3"},
                 {-0.00004, "-4e-05"},
                 {-0.0, "-0"},
                 {0.123456789, "0.123457"},
                 {-53.35624, "-53.3562"},
                 {125.0959, "125.096"},
                 {1234567.0, "1.23457e+06"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, formatSignificant(c.value)) << "value " << c.value;
    }
}

TEST(ParameterMessages, RecordedNamedMessageSurvivesTheRoundTrip) {
    const std::string text = zelk::test::readDataFile("server_param_v19.txt");
    ParamSet set;
    // The named message must read back and be written out byte for byte; text() keeps a quoted
    // value's quotes, and integer() falls back to its second argument only when the name is
    // absent.
    ASSERT_TRUE(ParamSet::parseNamed(text, &set));
    EXPECT_EQ(text, set.namedMessage());
    EXPECT_EQ("\"%Y%m%d%H%M%S-\"", set.text("log_date_format"));
    EXPECT_EQ(1, set.integer("synch_mode", 0));
}

TEST(ParameterMessages, DefaultsAreTheRealServersForEachProtocol) {
    // What a real server with default options sent coaches of protocols 9, 14 and 19; only
    // its ports and its random seed are of that one run.
    std::ifstream in(std::string(ZELK_TEST_DATA_DIR) + "/real_server_init.txt");
    ASSERT_TRUE(in.good());
    ParamSet server = defaultServerParams();
    server.set("port", "36000");
    server.set("coach_port", "36001");
    server.set("olcoach_port", "36002");
    ParamSet player = defaultPlayerParams();
    // Only the first generated type is compared, against every player_type line in the file.
    Rng rng(1, 1);
    const PlayerTypeSpec type0 = generatePlayerTypes(server, player, rng).front();
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const double version = std::stod(line.substr(0, space));
        const std::string real = line.substr(space + 1);
        std::string ours;
        // Lines are dispatched by their prefix, and any line that is neither server_param nor
        // player_param is taken as a player_type.
        if (real.compare(0, 14, "(server_param ") == 0) {
            ours = server.namedMessage(version);
        } else if (real.compare(0, 14, "(player_param ") == 0) {
            // Copies the real run's seed: 13 is the length of "(random_seed ", and the value runs
            // to the next ')'.
            const size_t seed = real.find("(random_seed ");
            player.set("random_seed", real.substr(seed + 13, real.find(')', seed) - seed - 13));
            ours = player.namedMessage(version);
        } else {
            ours = playerTypeMessage(type0, version);
        }
        EXPECT_EQ(real, ours) << "version " << version;
        ++count;
    }
    EXPECT_EQ(9, count);
}

TEST(ParameterMessages, PositionalFormsCarryTheirFixedCounts) {
    // Counts blank-separated tokens, one at each non-blank that starts the text or follows a
    // blank, so "(a b) c" counts 3.
    auto count = [](const std::string& text) {
        int n = 0;
        bool in_token = false;
        for (char c : text) {
            const bool blank = c == ' ';
            n += !blank && !in_token ? 1 : 0;
            in_token = !blank;
        }
        return n;
    };
    ParamSet server = defaultServerParams();
    server.set("team_actuator_noise", "true");
    const std::string positional = positionalServerParam(server);
    // One token for the "(server_param" head plus 103 values.
    EXPECT_EQ(1 + 103, count(positional));
    EXPECT_EQ(0u, positional.find("(server_param 14.02 5 0.3 0.4 0.1 60 1.05 1 8000 45 "));
    EXPECT_NE(std::string::npos, positional.find(" 0.1 1 1 1 1 1 0.085 ")) << "flags as 0 or 1";
    EXPECT_EQ("(player_param 18 3 1 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.004)",
              positionalPlayerParam(defaultPlayerParams()));
}

TEST(ParameterMessages, PlayerTypeInBothForms) {
    PlayerTypeSpec t;
    t.id = 3;
    t.player_decay = 0.45;
    // Version 7 gets the positional form and version 8 the named form; apart from id and
    // player_decay, the values are the spec's defaults.
    EXPECT_EQ("(player_type 3 1.05 45 0.45 5 0.006 0.3 0.7 0.1 50 1 0.6)", playerTypeMessage(t, 7));
    const std::string named = playerTypeMessage(t, 8);
    EXPECT_EQ(0u, named.find("(player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 45)"));
    PlayerTypeSpec back;
    ASSERT_TRUE(parsePlayerType(named, &back));
    EXPECT_EQ(3, back.id);
    EXPECT_DOUBLE_EQ(0.45, back.player_decay);
}

// Well-formed pairs are kept, type -1 included. Pairs such as (12 3) and (x 2) are dropped while
// later ones like (4 5) are still read. A truncated message gives no pairs at all, not even those
// before the break, and text that is not an announcement gives none.
TEST(Announcements, PlayerTypesTextIsReadPairByPair) {
    const struct {
        const char* text;
        std::map<int, int> pairs;
    } cases[] = {
        {"(player_types (1 0)(2 14)(3 -1))", {{1, 0}, {2, 14}, {3, -1}}},
        {"(player_types (1 0)(12 3)(x 2)(4 5))", {{1, 0}, {4, 5}}},
        {"(player_types (1 0", {}},
        {"hello", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pairs, parsePlayerTypesAnnouncement(c.text)) << "text: " << c.text;
    }
}

TEST(GameLog, RecordedMatchLoads) {
    Replay replay;
    ASSERT_TRUE(replay.load(std::string(ZELK_TEST_DATA_DIR) + "/recorded-match.rcg.gz", false));
    EXPECT_EQ(18u, replay.playerTypes().size());
    EXPECT_EQ("Orcas", replay.teamName('l'));
    EXPECT_EQ(14, replay.trueType('r', 2));
    EXPECT_EQ(0, replay.trueType('r', 1));
    const Frame start = replay.kickOffFrame();
    EXPECT_EQ(0, start.cycle);
    EXPECT_EQ(22u, start.players.size());
    Frame first;
    ASSERT_TRUE(replay.step(&first));
    EXPECT_EQ(1, first.cycle);
    EXPECT_EQ(std::vector<std::string>{"kick_off_l"}, first.announcements);
    Frame last;
    // Steps until a frame's play mode is time_over, and that frame must be cycle 472.
    while (replay.step(&last) && last.play_mode != "time_over") {
    }
    EXPECT_EQ(472, last.cycle);
    EXPECT_EQ(std::vector<std::string>{"time_over"}, last.announcements);
}

TEST(GameLog, PlainVersion5LogWithAGoalAndAPointingPlayer) {
    const std::string path = ::testing::TempDir() + "/practice_v5.rcg";
    {
        std::ofstream out(path);
        // A hand-written version 5 log whose single show line has the ball in the right goal, a
        // goalie l 1, a pointing r 5, and r 6 with state 0, which is the player left out of the
        // frame.
        out << "ULG5\n"
               "(server_param (ball_size 0.085)(synch_mode 1))\n"
               "(player_param (player_types 1))\n"
               "(player_type (id 0)(player_speed_max 1.05)(player_decay 0.4))\n"
               "(playmode 10 goal_l)\n"
               "(team 10 Alpha Beta 1 0)\n"
               "(show 10 ((b) 52.6 0 0 0) ((l 1) 0 0x9 -50 0 0 0 0 0 (v h 90) (s 4000 1 1) (c 0 0 "
               "0 0 0 0 0 0 0 0 0)) "
               "((r 5) 0 0x1 10 0 0.1 0 180 0 10 10 (v h 90) (s 4000 1 1) (c 0 0 0 0 0 0 0 0 0 0 "
               "0)) "
               "((r 6) 0 0 0 0 0 0 0 0 (v h 90) (s 4000 1 1) (c 0 0 0 0 0 0 0 0 0 0 0)))\n";
    }
    Replay replay;
    ASSERT_TRUE(replay.load(path, false));
    // The log's header says (synch_mode 1), yet serverParams reports 0.
    EXPECT_EQ(0, replay.serverParams().integer("synch_mode", -1)) << "the server's own mode";
    Frame frame;
    ASSERT_TRUE(replay.step(&frame));
    // The goal_l play mode together with the 1 0 score in the team line becomes the announcement
    // goal_l_1.
    EXPECT_EQ(std::vector<std::string>{"goal_l_1"}, frame.announcements);
    ASSERT_EQ(2u, frame.players.size()) << "players not on the field are not shown";
    EXPECT_TRUE(frame.players[0].goalie);
    EXPECT_TRUE(frame.players[1].pointing);
    EXPECT_DOUBLE_EQ(90.0, frame.players[1].point_dir);
    ::unlink(path.c_str());
}

TEST(GameLog, RefusesWhatIsNotAGameLog) {
    const std::string path = ::testing::TempDir() + "/practice_bad.rcg";
    // A file holding only a "ULG3" header is refused, and so is a path that does not exist.
    std::ofstream(path) << "ULG3\n";
    Replay replay;
    EXPECT_FALSE(replay.load(path, false));
    EXPECT_FALSE(replay.load(path + ".missing", false));
    ::unlink(path.c_str());
}

}  // namespace
