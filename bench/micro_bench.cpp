// Micro-benchmarks of the coach's per-message work, each beside its baseline:
// one pass over the same bytes that converts every number with
// std::from_chars and does nothing else. The ratio is the figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "coach/sample_coach.h"
#include "zelk/coach_agent/coach_command.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace {

using zelk::bench::RecordedView;

// The play-on stretch of the recorded match: 230 consecutive views.
constexpr long FIRST_PLAY_ON_CYCLE = 4;
constexpr long LAST_PLAY_ON_CYCLE = 233;
constexpr double VERSION = 9.4;  // the coach's default protocol version

std::string dataPath(const char* name) { return zelk::bench::sourceDir() + "/tests/data/" + name; }

struct Fixtures {
    std::string server_param;
    std::string player_param;
    std::vector<std::string> player_types;
    std::vector<RecordedView> views;
    std::vector<std::string> view_messages;  // "(see_global T ...)" of each view
};

const Fixtures& fixtures() {
    static const Fixtures f = [] {
        Fixtures x;
        x.server_param = zelk::bench::readLines(dataPath("server_param_v19.txt")).at(0);
        x.player_param = zelk::bench::readLines(dataPath("player_param_v19.txt")).at(0);
        x.player_types = zelk::bench::readLines(dataPath("player_types_v19.txt"));
        x.views = zelk::bench::loadRecordedViews(dataPath("recorded-match.rcg.gz"),
                                                 FIRST_PLAY_ON_CYCLE, LAST_PLAY_ON_CYCLE);
        for (const RecordedView& v : x.views) {
            std::string msg;
            zelk::bench::makeSeeGlobal(v.cycle, v, &msg);
            x.view_messages.push_back(std::move(msg));
        }
        return x;
    }();
    return f;
}

// Counts the lines the library writes while a benchmark runs, and keeps them
// off the terminal.
class CountingBuf : public std::streambuf {
  public:
    long lines = 0;

  protected:
    int overflow(int c) override {
        if (c == '\n') ++lines;
        return c == traits_type::eof() ? 0 : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) {
            if (s[i] == '\n') ++lines;
        }
        return n;
    }
};

class Silence {
  public:
    Silence() : M_out(std::cout.rdbuf(&M_buf)), M_err(std::cerr.rdbuf(&M_buf)) {}
    ~Silence() {
        std::cout.rdbuf(M_out);
        std::cerr.rdbuf(M_err);
    }
    long lines() const { return M_buf.lines; }

  private:
    CountingBuf M_buf;
    std::streambuf* M_out;
    std::streambuf* M_err;
};

void loadParameters() {
    static bool done = false;
    if (done) return;
    done = true;
    const Fixtures& f = fixtures();
    zelk::ServerParam::instance().parse(f.server_param, VERSION);
    zelk::PlayerParam::instance().parse(f.player_param, VERSION);
    for (const std::string& msg : f.player_types) {
        zelk::PlayerTypeSet::instance().insert(
            zelk::PlayerType(zelk::ServerParam::instance(), msg, VERSION));
    }
}

std::size_t totalBytes(const std::vector<std::string>& msgs) {
    std::size_t n = 0;
    for (const std::string& m : msgs) n += m.size();
    return n;
}

// ---- the full-field view -------------------------------------------------

void BM_ViewParse(benchmark::State& state) {
    const std::vector<std::string>& msgs = fixtures().view_messages;
    zelk::FieldViewSensor sensor;
    Silence quiet;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& msg = msgs[i];
        sensor.parse(msg, VERSION, zelk::MatchTime(fixtures().views[i].cycle, 0));
        benchmark::DoNotOptimize(sensor.players().data());
        if (++i == msgs.size()) i = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(totalBytes(msgs) / msgs.size()));
    state.counters["report_lines"] = static_cast<double>(quiet.lines());
}
BENCHMARK(BM_ViewParse);

void BM_ViewParse_Baseline(benchmark::State& state) {
    const std::vector<std::string>& msgs = fixtures().view_messages;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zelk::bench::convertAllNumbers(msgs[i]));
        if (++i == msgs.size()) i = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(totalBytes(msgs) / msgs.size()));
}
BENCHMARK(BM_ViewParse_Baseline);

// ---- one whole cycle of the coach ---------------------------------------

// The strategy of the program, driven without a network: commands it would
// send are refused for want of a client, which costs nothing measurable.
class OfflineCoach : public zelk::SampleCoach {};

// Introduces the coach as the left team, in play, with every opponent's type
// announced as changed so the analyzer works on all eleven.
void startMatch(OfflineCoach& coach) {
    coach.parseMessage("(init l ok)");
    const Fixtures& f = fixtures();
    coach.parseMessage(f.server_param);
    coach.parseMessage(f.player_param);
    for (const std::string& msg : f.player_types) coach.parseMessage(msg);
    coach.parseMessage("(hear 0 referee play_on)");
    for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
        coach.parseMessage("(change_player_type " + std::to_string(unum) + ")");
    }
}

// Out of line so that an instruction-level profiler (callgrind
// --toggle-collect) can count one cycle of each kind exactly.
// The synchronous cycle as the agent runs it: the view, "(think)", the
// decision, and the "(done)" command written out (the send itself is refused
// for want of a client, after the text is built).
__attribute__((noinline)) void coachCycle(OfflineCoach& coach, const std::string& msg) {
    coach.parseMessage(msg);
    coach.parseMessage("(think)");
    coach.decideAction();
    coach.sendCommand(zelk::CoachDoneCommand());
}

__attribute__((noinline)) double baselineCycle(const std::string& msg) {
    return zelk::bench::convertAllNumbers(msg);
}

// The same cycle with the caches cold, as after 100 ms in which the server
// and other programs ran: before each cycle (untimed) 4 MiB are walked, which
// evicts the coach's code and data from the core's private caches. The walk
// is slow, so these run a fixed number of cycles.
constexpr int COLD_CYCLES = 2000;

void evictCaches() {
    static std::vector<char> junk(4u << 20, 1);
    for (std::size_t i = 0; i < junk.size(); i += 64) junk[i] = static_cast<char>(junk[i] + 1);
    benchmark::ClobberMemory();
}

// Runs one cycle a benchmark iteration on the view of the next cycle (its
// text written into a reused buffer, as a datagram would arrive). The
// recorded stretch repeats with the cycle numbers running on.
template <bool COLD, typename Cycle>
void runCycles(benchmark::State& state, Cycle&& cycle) {
    const std::vector<RecordedView>& views = fixtures().views;
    std::string msg;
    msg.reserve(4096);
    long number = 1;
    std::size_t i = 0;
    for (auto _ : state) {
        if constexpr (COLD) {
            state.PauseTiming();
            zelk::bench::makeSeeGlobal(number, views[i], &msg);
            evictCaches();
            state.ResumeTiming();
        } else {
            zelk::bench::makeSeeGlobal(number, views[i], &msg);
        }
        cycle(msg);
        ++number;
        if (++i == views.size()) i = 0;
    }
}

// One cycle: the view's dispatch with the world model merge and the
// analyzer, then the decision.
void BM_CoachCycle(benchmark::State& state) {
    Silence quiet;
    OfflineCoach coach;
    startMatch(coach);
    runCycles<false>(state, [&coach](const std::string& msg) { coachCycle(coach, msg); });
    state.counters["report_lines"] =
        benchmark::Counter(static_cast<double>(quiet.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoachCycle);

// The same cycle with the condition model turned off: what the model costs is the difference.
// With a fixed count of cycles (ten passes of the recorded stretch) both run over the very same
// views, for an instruction count under callgrind (scripts/condition-cost.sh).
void BM_CoachCycleNoCondition(benchmark::State& state) {
    Silence quiet;
    OfflineCoach coach;
    coach.useConditionModel(false);
    startMatch(coach);
    runCycles<false>(state, [&coach](const std::string& msg) { coachCycle(coach, msg); });
}
BENCHMARK(BM_CoachCycleNoCondition);
constexpr int COUNTED_CYCLES = 2300;
BENCHMARK(BM_CoachCycle)->Iterations(COUNTED_CYCLES);
BENCHMARK(BM_CoachCycleNoCondition)->Iterations(COUNTED_CYCLES);

void BM_CoachCycle_Baseline(benchmark::State& state) {
    runCycles<false>(state,
                     [](const std::string& msg) { benchmark::DoNotOptimize(baselineCycle(msg)); });
}
BENCHMARK(BM_CoachCycle_Baseline);

void BM_CoachCycleCold(benchmark::State& state) {
    Silence quiet;
    OfflineCoach coach;
    startMatch(coach);
    runCycles<true>(state, [&coach](const std::string& msg) { coachCycle(coach, msg); });
}
BENCHMARK(BM_CoachCycleCold)->Iterations(COLD_CYCLES);

void BM_CoachCycleCold_Baseline(benchmark::State& state) {
    runCycles<true>(state,
                    [](const std::string& msg) { benchmark::DoNotOptimize(baselineCycle(msg)); });
}
BENCHMARK(BM_CoachCycleCold_Baseline)->Iterations(COLD_CYCLES);

// The part of a cycle spent writing "(done)" (no baseline: there is no number).
void BM_DoneCommand(benchmark::State& state) {
    OfflineCoach coach;
    for (auto _ : state) {
        benchmark::DoNotOptimize(coach.sendCommand(zelk::CoachDoneCommand()));
    }
}
BENCHMARK(BM_DoneCommand);

// ---- the server parameters -----------------------------------------------

void BM_ServerParam(benchmark::State& state) {
    const std::string& msg = fixtures().server_param;
    Silence quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zelk::ServerParam::instance().parse(msg, VERSION));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
    state.counters["report_lines"] =
        benchmark::Counter(static_cast<double>(quiet.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ServerParam);

void BM_ServerParam_Baseline(benchmark::State& state) {
    const std::string& msg = fixtures().server_param;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zelk::bench::convertAllNumbers(msg));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_ServerParam_Baseline);

// ---- a player type with its dash simulation ------------------------------

void BM_PlayerType(benchmark::State& state) {
    const std::vector<std::string>& msgs = fixtures().player_types;
    Silence quiet;
    std::size_t i = 0;
    for (auto _ : state) {
        zelk::PlayerType type(zelk::ServerParam::instance(), msgs[i], VERSION);
        benchmark::DoNotOptimize(type.dash_distances().data());
        if (++i == msgs.size()) i = 0;
    }
    state.counters["report_lines"] =
        benchmark::Counter(static_cast<double>(quiet.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerType);

void BM_PlayerType_Baseline(benchmark::State& state) {
    const std::vector<std::string>& msgs = fixtures().player_types;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zelk::bench::convertAllNumbers(msgs[i]));
        if (++i == msgs.size()) i = 0;
    }
}
BENCHMARK(BM_PlayerType_Baseline);

// Prints the usual table, keeps the CPU time of each benchmark (the median
// when repeated) and ends with each figure as a ratio to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The fixed-count runs are for an instruction counter, not for these figures.
            if ((single || median) && run.run_name.iterations.empty()) {
                M_cpu_ns[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void printRatios() const {
        struct Figure {
            const char* name;
            const char* what;
            const char* target;
        };
        const Figure figures[] = {
            {"BM_ViewParse", "view parse", "-"},
            {"BM_CoachCycle", "one whole cycle of the coach", "<= 3"},
            {"BM_CoachCycleCold", "one whole cycle, caches cold", "-"},
            {"BM_ServerParam", "server_param message", "-"},
            {"BM_PlayerType", "player_type message with dash simulation", "-"},
        };
        std::printf("\nratio to the number-conversion baseline (CPU time, median):\n");
        for (const Figure& f : figures) {
            const auto it = M_cpu_ns.find(f.name);
            const auto base = M_cpu_ns.find(std::string(f.name) + "_Baseline");
            if (it == M_cpu_ns.end() || base == M_cpu_ns.end() || base->second <= 0.0) continue;
            std::printf("micro %-42s %10.0f ns  baseline %8.0f ns  ratio %6.2f  (target %s)\n",
                        f.what, it->second, base->second, it->second / base->second, f.target);
        }
        const auto with = M_cpu_ns.find("BM_CoachCycle");
        const auto without = M_cpu_ns.find("BM_CoachCycleNoCondition");
        if (with != M_cpu_ns.end() && without != M_cpu_ns.end() && without->second > 0.0) {
            std::printf(
                "micro %-42s %10.0f ns  without  %8.0f ns  ratio %6.2f  (the target is CPU a round "
                "in real matches: <= 1.10)\n",
                "a cycle with the condition model", with->second, without->second,
                with->second / without->second);
        }
    }

  private:
    std::map<std::string, double> M_cpu_ns;
};

}  // namespace

int main(int argc, char** argv) {
    loadParameters();
    const Fixtures& f = fixtures();
    if (f.views.empty() || f.player_types.empty()) {
        std::cerr << "bench: the fixtures could not be read" << std::endl;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
