/*
 * Checks how the coach's configuration is filled: its defaults, its registration in a ParamMap,
 * the help listing, the configuration file weighed against the command line, short names, valued
 * bool options and setDefaults. Most tests run the whole agent init through initWith, which puts
 * the program name first, as main would. IdleCoach lets an agent be built and initialised without
 * any action logic. Files are written to a temporary path, read during init and removed
 * afterwards.
 */
#include "zelk/coach_agent/coach_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "zelk/coach_agent/coach_agent.h"
#include "zelk/net/basic_client.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

class IdleCoach : public CoachAgent {
  public:
    void decideAction() override {}
};

// Runs the agent's init (and so configure) over "sample_coach" + args.
bool initWith(CoachAgent& coach, BasicClient& client, const std::vector<std::string>& args) {
    // The pointers borrow the caller's strings through c_str, so args must outlive the init call.
    // The reference parameter guarantees this here.
    std::vector<const char*> argv{"sample_coach"};
    for (const auto& a : args) {
        argv.push_back(a.c_str());
    }
    return coach.init(&client, static_cast<int>(argv.size()), argv.data());
}

TEST(CoachConfigTest, NoArgumentsKeepEveryDefault) {
    IdleCoach coach;
    BasicClient client;
    // An ASSERT stops the test here, so no config field is checked after a failed init.
    ASSERT_TRUE(initWith(coach, client, {}));
    const CoachConfig& c = coach.config();
    EXPECT_EQ("TALVEN_base", c.team_name());
    EXPECT_DOUBLE_EQ(9.4, c.version());
    EXPECT_EQ("Coach_base", c.coach_name());
    EXPECT_FALSE(c.use_coach_name());
    EXPECT_EQ(50, c.interval_msec());
    EXPECT_EQ(5, c.server_wait_seconds());
    EXPECT_EQ("localhost", c.host());
    EXPECT_EQ(6002, c.port());
    EXPECT_EQ(-1, c.compression());
    EXPECT_TRUE(c.use_eye());
    EXPECT_TRUE(c.hear_say());
    EXPECT_TRUE(c.analyze_player_type());
    EXPECT_TRUE(c.use_advise());
    EXPECT_TRUE(c.use_freeform());
    EXPECT_TRUE(c.use_hetero());
    EXPECT_FALSE(c.use_team_graphic());
    EXPECT_EQ(32, c.max_team_graphic_per_cycle());
}

TEST(CoachConfigTest, RegistersSeventeenOptionsInListingOrderWithShortNames) {
    CoachConfig config;
    ParamMap map("Coach options");
    // registerOptions must add exactly these 17 entries in this order. None is a switch, so bool
    // options take a value such as "on" or "off".
    config.registerOptions(map);
    const std::vector<std::string> names{"team_name",
                                         "version",
                                         "coach_name",
                                         "use_coach_name",
                                         "interval_msec",
                                         "server_wait_seconds",
                                         "host",
                                         "port",
                                         "compression",
                                         "use_eye",
                                         "hear_say",
                                         "analyze_player_type",
                                         "use_advise",
                                         "use_freeform",
                                         "use_hetero",
                                         "use_team_graphic",
                                         "max_team_graphic_per_cycle"};
    ASSERT_EQ(names.size(), map.entries().size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], map.entries()[i]->longName()) << "index " << i;
        EXPECT_FALSE(map.entries()[i]->isSwitch()) << names[i];
    }
    // A short name must find the very same entry as its long name.
    EXPECT_EQ(map.findLongName("team_name"), map.findShortName("t"));
    EXPECT_EQ(map.findLongName("version"), map.findShortName("v"));
    EXPECT_EQ(map.findLongName("host"), map.findShortName("h"));
}

TEST(CoachConfigTest, HelpPrintsBothListingsWithTheValuesInForceClearsTheServerAndStops) {
    IdleCoach coach;
    BasicClient client;
    // The server is marked alive first, so the test can see that help clears it.
    client.setServerAlive(true);

    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    // The port is set before --help, so the listing shows its CurrentValue next to the default.
    const bool ok = initWith(coach, client, {"--port", "6000", "--help"});
    const std::string out = stdout_capture.stdoutText();

    // Help makes init return false and marks the server not alive, yet it does not count as never
    // having taken part.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_FALSE(coach.neverTookPart()) << "help is no failed start";

    // rfind at position 0 returns 0 only if the output starts with this text. The two system
    // options are listed first, then the coach options, starting with team_name and its short name
    // in brackets.
    EXPECT_EQ(out.rfind("System options:\n"
                        "    --help : (DefaultValue=\"off\")\n"
                        "        print help message.\n"
                        "    --coach-config <Value> : (DefaultValue=\"\")\n"
                        "        specifies coach config file.\n"
                        "Coach options:\n"
                        "    --team_name [ -t ] <Value> : (DefaultValue=\"TALVEN_base\")\n"
                        "        the team whose coach this is, as its players call it\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("    --port <Value> : (DefaultValue=\"6002\") (CurrentValue=\"6000\")\n"
                       "        the server's online coach port (its olcoach_port)\n"),
              std::string::npos)
        << out;

    // Every coach option is listed, in order, each with a description of one line.
    CoachConfig defaults;
    // A fresh config registered into its own map supplies the expected entries and descriptions,
    // separate from the agent's own.
    ParamMap coach_options("Coach options");
    defaults.registerOptions(coach_options);
    // Each search starts where the last match was found, so the options must appear in
    // registration order. A description of at most 66 characters fits on one line after the
    // indent.
    std::size_t at = 0;
    for (const ParamPtr& entry : coach_options.entries()) {
        at = out.find("    --" + entry->longName() + " ", at);
        ASSERT_NE(at, std::string::npos) << entry->longName();
        EXPECT_FALSE(entry->description().empty()) << entry->longName();
        EXPECT_LE(entry->description().size(), 66u) << entry->longName();
    }
}

TEST(CoachConfigTest, CommandLineWinsOverTheConfigurationFile) {
    const std::string path = test::tempPath();
    {
        // Closing the block closes the stream, so the file is flushed before init reads it.
        std::ofstream file(path);
        // The file parser accepts a space, " : " and "=" between a name and its value.
        file << "port 6001\nteam_name : FileTeam\nhost=example.org\n";
    }

    IdleCoach coach;
    BasicClient client;
    // The file sets port 6001 and the command line sets 6000; the command line wins, while values
    // given only in the file still apply.
    ASSERT_TRUE(initWith(coach, client, {"--coach-config", path, "--port", "6000"}));
    std::remove(path.c_str());

    EXPECT_EQ(6000, coach.config().port());
    EXPECT_EQ("FileTeam", coach.config().team_name());
    EXPECT_EQ("example.org", coach.config().host());
}

TEST(CoachConfigTest, UnreadableConfigurationFileStillAppliesTheCommandLine) {
    IdleCoach coach;
    BasicClient client;
    test::OutputCapture capture(test::Captured::STDERR);
    // A file that cannot be opened does not make init fail, and the command line still applies.
    const bool ok =
        initWith(coach, client, {"--coach-config", "/nonexistent/coach.conf", "--port", "6000"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(6000, coach.config().port());
}

TEST(CoachConfigTest, ShortNamesAndValuedBoolOptionsSetTheirFields) {
    IdleCoach coach;
    BasicClient client;
    ASSERT_TRUE(initWith(coach, client,
                         {"-t", "Other", "-h", "10.0.0.7", "-v", "13", "--use_eye", "off",
                          "--use_coach_name", "on", "--max_team_graphic_per_cycle=4"}));
    EXPECT_EQ("Other", coach.config().team_name());
    EXPECT_EQ("10.0.0.7", coach.config().host());
    EXPECT_DOUBLE_EQ(13.0, coach.config().version());
    EXPECT_FALSE(coach.config().use_eye());
    EXPECT_TRUE(coach.config().use_coach_name());
    EXPECT_EQ(4, coach.config().max_team_graphic_per_cycle());
}

TEST(CoachConfigTest, ConfigurationFileCannotSetTheSystemOptions) {
    const std::string path = test::tempPath();
    {
        std::ofstream file(path);
        // The file's "help on" is ignored, so nothing is printed and init succeeds, but its port
        // line still applies.
        file << "help on\nport 6100\n";
    }
    IdleCoach coach;
    BasicClient client;
    test::OutputCapture stdout_capture(test::Captured::STDOUT);
    const bool ok = initWith(coach, client, {"--coach-config", path});
    const std::string out = stdout_capture.stdoutText();
    std::remove(path.c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ("", out);
    EXPECT_EQ(6100, coach.config().port());
}

TEST(CoachConfigTest, SetDefaultsRestoresChangedValues) {
    CoachConfig config;
    ParamMap map;
    config.registerOptions(map);
    // analyze parses the text into each entry; setDefaults must then return port and hear_say to
    // 6002 and on.
    ASSERT_TRUE(map.findLongName("port")->analyze("7000"));
    ASSERT_TRUE(map.findLongName("hear_say")->analyze("off"));
    config.setDefaults();
    EXPECT_EQ(6002, config.port());
    EXPECT_TRUE(config.hear_say());
}

}  // namespace
}  // namespace zelk
