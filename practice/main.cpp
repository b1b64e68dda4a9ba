// practice_server: a stand-in for the soccer simulator that one online coach can play against.
#include <csignal>
#include <iostream>
#include <memory>

#include "options.h"
#include "replay.h"
#include "report.h"
#include "session.h"
#include "simulator.h"
#include "stop_signals.h"

namespace {

// Set by the signal handler; Session reads it through the pointer it is given.
std::atomic<bool> g_stop{false};

// The handler only stores the flag.
void onSignal(int) { g_stop.store(true); }

std::unique_ptr<practice::MatchSource> makeSource(const practice::Options& options) {
    using namespace practice;
    // A replay file takes the place of the simulator; a load failure yields nullptr, and main
    // exits with status 2.
    if (!options.replay.empty()) {
        auto replay = std::make_unique<Replay>();
        if (!replay->load(options.replay, options.synch)) {
            return nullptr;
        }
        return replay;
    }
    SimulatorConfig config;
    config.seed = options.seed;
    config.coach_side = options.side;
    config.half_cycles = options.half_cycles;
    config.noise = options.box_noise ? NoiseModel::BOX : NoiseModel::POLAR;
    (options.side == 'l' ? config.right_name : config.left_name) = options.opponent;
    // half_time is in seconds of 100 ms cycles.
    config.server.set("half_time", std::to_string((options.half_cycles + 9) / 10));
    config.server.set("synch_mode", options.synch ? "1" : "0");
    config.player.set("random_seed", std::to_string(options.seed));
    // Parameters from the command line come last, so they override half_time, synch_mode and
    // random_seed set above.
    for (const auto& p : options.server_params) {
        config.server.set(p.first, p.second);
    }
    for (const auto& p : options.player_params) {
        config.player.set(p.first, p.second);
    }
    return std::make_unique<Simulator>(config);
}

practice::SessionConfig sessionConfig(const practice::Options& options) {
    practice::SessionConfig config;
    config.host = options.host;
    config.port = options.port;
    config.coach_side = options.side;
    config.ms_per_cycle = options.ms_per_cycle;
    config.synch = options.synch;
    config.synch_timeout_ms = options.synch_timeout_ms;
    config.before_kick_off_views = options.before_kick_off_views;
    config.opponent_notice_view = options.opponent_notice_view;
    config.silent_from = options.silent_from;
    config.linger_seconds = options.linger_seconds;
    config.faults = options.faults;
    config.seed = options.seed;
    config.verbose = options.verbose;
    config.dump = options.dump;
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace practice;
    Options options;
    std::string error;
    // Status 2 means bad options, a source that fails to load or a session that does not open; 0
    // means help or a completed run, 1 a run that did not complete.
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::cerr << "practice_server: " << error << std::endl;
        printUsage(std::cerr);
        return 2;
    }
    if (options.help) {
        printUsage(std::cout);
        return 0;
    }
    // Installed before the source is built, so a signal during a replay load or the session's open
    // still sets the flag.
    catchStopSignals(onSignal);
    const std::unique_ptr<MatchSource> source = makeSource(options);
    if (!source) {
        return 2;
    }
    Session session(sessionConfig(options), source.get(), &g_stop);
    if (!session.open()) {
        return 2;
    }
    const bool completed = session.run();
    // The report is printed whether or not the run completed.
    printReport(std::cout, session.record(), *source);
    return completed ? 0 : 1;
}
