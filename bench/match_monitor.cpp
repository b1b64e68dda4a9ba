// A whole match: starts the practice server (synchronous mode, port 0) and the
// coach, samples the coach's resident memory and CPU time from /proc while the
// match runs, and reports CPU per 1000 cycles, wall time, peak resident memory
// and whether memory stayed flat after the kick-off.
//
// Usage: zelk_match_monitor --server PATH --coach PATH [--cycles N]
//        [--server-log FILE] [--coach-log FILE] [-- extra server options]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_MS = 20;

double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& log_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// "practice_server: listening on ADDR:PORT" is the server's first line; it
// counts only once its end of line is written (a partial line would give a
// partial port number).
int waitForPort(const std::string& log_path, pid_t server, double timeout_s) {
    const std::string head = "practice_server: listening on ";
    const double end = nowSeconds() + timeout_s;
    while (nowSeconds() < end) {
        std::ifstream in(log_path);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::size_t at = text.find(head);
        const std::size_t eol = at == std::string::npos ? at : text.find('\n', at);
        if (eol != std::string::npos) {
            const std::string line = text.substr(at, eol - at);
            const std::size_t colon = line.rfind(':');
            if (colon != std::string::npos) return std::atoi(line.c_str() + colon + 1);
        }
        if (waitpid(server, nullptr, WNOHANG) == server) return -1;
        usleep(10000);
    }
    return -1;
}

struct Sample {
    double t;      // seconds since the coach started
    long rss_kb;   // VmRSS
    long hwm_kb;   // VmHWM
    double cpu_s;  // user + system
};

bool readSample(pid_t pid, double t, Sample* s) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return false;
    s->t = t;
    s->rss_kb = s->hwm_kb = -1;
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) s->rss_kb = std::atol(line.c_str() + 6);
        if (line.compare(0, 6, "VmHWM:") == 0) s->hwm_kb = std::atol(line.c_str() + 6);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || s->rss_kb < 0) return false;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) fields >> skip;
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    s->cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return true;
}

double seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

struct MonitorOptions {
    std::string server_path;
    std::string coach_path;
    std::string server_log = "/dev/null";
    std::string coach_log = "/dev/null";
    int cycles = 6000;
    std::vector<std::string> extra;  // after "--": more server options
};

// False when a required option is missing.
bool parseArgs(int argc, char** argv, MonitorOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--") {
            for (++i; i < argc; ++i) o->extra.push_back(argv[i]);
            break;
        }
        if (i + 1 >= argc) break;
        if (opt == "--server")
            o->server_path = argv[++i];
        else if (opt == "--coach")
            o->coach_path = argv[++i];
        else if (opt == "--cycles")
            o->cycles = std::max(2, std::atoi(argv[++i]));
        else if (opt == "--server-log")
            o->server_log = argv[++i];
        else if (opt == "--coach-log")
            o->coach_log = argv[++i];
    }
    return !o->server_path.empty() && !o->coach_path.empty() && o->server_log != "/dev/null";
}

// Starts the server and waits for its port; -1 (the server gone) when it did not start.
int startServer(const MonitorOptions& o, pid_t* server) {
    std::vector<std::string> args = {o.server_path, "--port",        "0",
                                     "--synch",     "--half-cycles", std::to_string(o.cycles / 2)};
    args.insert(args.end(), o.extra.begin(), o.extra.end());
    *server = spawn(args, o.server_log);
    const int port = waitForPort(o.server_log, *server, 10.0);
    if (port <= 0) {
        std::fprintf(stderr, "match: the practice server did not start (see %s)\n",
                     o.server_log.c_str());
        kill(*server, SIGTERM);
        waitpid(*server, nullptr, 0);
        return -1;
    }
    return port;
}

struct MatchRun {
    std::vector<Sample> samples;
    rusage coach_usage{};
    int coach_status = 0;
    int server_status = 0;
    bool killed = false;  // stopped because the match did not end
};

// Samples the coach until both programs have ended.
void watchMatch(pid_t coach, pid_t server, double start, const std::string& server_log,
                MatchRun* run) {
    bool coach_done = false, server_done = false;
    double coach_end = -1.0;
    while (!coach_done || !server_done) {
        if (!coach_done) {
            Sample s;
            if (readSample(coach, nowSeconds() - start, &s)) run->samples.push_back(s);
            if (wait4(coach, &run->coach_status, WNOHANG, &run->coach_usage) == coach)
                coach_done = true;
        }
        if (!server_done && waitpid(server, &run->server_status, WNOHANG) == server)
            server_done = true;
        if (coach_done && !server_done && coach_end < 0.0) coach_end = nowSeconds();
        // A server still running 10 s after the coach left will not finish the match.
        const bool server_stuck = coach_end >= 0.0 && nowSeconds() - coach_end > 10.0;
        if ((nowSeconds() - start > 600.0 || server_stuck) && !run->killed) {
            std::fprintf(stderr, "match: the match did not end (see %s)\n", server_log.c_str());
            if (!coach_done) kill(coach, SIGTERM);
            if (!server_done) kill(server, SIGTERM);
            run->killed = true;
        }
        usleep(SAMPLE_MS * 1000);
    }
}

void printFigures(int cycles, double wall, const MatchRun& run) {
    const rusage& usage = run.coach_usage;
    const std::vector<Sample>& samples = run.samples;
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // The kick-off comes within the first few percent of the match; memory
    // after it is compared at 10 % of the samples and at the end.
    const Sample& early = samples[samples.size() / 10];
    const Sample& last = samples.back();
    long peak_hwm = 0, max_rss_after = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        peak_hwm = std::max(peak_hwm, samples[i].hwm_kb);
        if (i >= samples.size() / 10) max_rss_after = std::max(max_rss_after, samples[i].rss_kb);
    }
    std::printf("match cycles %d, coach exit status %d, server exit status %d\n", cycles,
                WIFEXITED(run.coach_status) ? WEXITSTATUS(run.coach_status) : -1,
                WIFEXITED(run.server_status) ? WEXITSTATUS(run.server_status) : -1);
    std::printf("match wall time %.2f s\n", wall);
    std::printf("match coach cpu %.3f s: user %.3f s, system %.3f s; per 1000 cycles %.1f ms\n",
                cpu, seconds(usage.ru_utime), seconds(usage.ru_stime),
                cpu * 1000.0 / (cycles / 1000.0));
    std::printf("match coach peak resident %.2f MiB (VmHWM; ru_maxrss %.2f MiB) (target <= 6)\n",
                static_cast<double>(peak_hwm) / 1024.0,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf(
        "match coach resident at 10%% %.2f MiB (t=%.1f s), at end %.2f MiB (t=%.1f s), "
        "highest after 10%% %.2f MiB, growth %ld KiB\n",
        static_cast<double>(early.rss_kb) / 1024.0, early.t,
        static_cast<double>(last.rss_kb) / 1024.0, last.t,
        static_cast<double>(max_rss_after) / 1024.0, last.rss_kb - early.rss_kb);
    std::printf("match samples %zu every %d ms\n", samples.size(), SAMPLE_MS);
}

}  // namespace

int main(int argc, char** argv) {
    MonitorOptions o;
    if (!parseArgs(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s --server PATH --coach PATH --server-log FILE [--cycles N] "
                     "[--coach-log FILE] [-- server options]\n",
                     argv[0]);
        return 2;
    }
    pid_t server = 0;
    const int port = startServer(o, &server);
    if (port <= 0) return 1;

    const double start = nowSeconds();
    const pid_t coach =
        spawn({o.coach_path, "--host", "127.0.0.1", "--port", std::to_string(port)}, o.coach_log);
    MatchRun run;
    watchMatch(coach, server, start, o.server_log, &run);
    const double wall = nowSeconds() - start;

    if (run.samples.size() < 10) {
        std::fprintf(stderr, "match: too few samples of the coach (%zu)\n", run.samples.size());
        return 1;
    }
    printFigures(o.cycles, wall, run);
    const bool ok = !run.killed && WIFEXITED(run.coach_status) &&
                    WEXITSTATUS(run.coach_status) == 0 && WIFEXITED(run.server_status) &&
                    WEXITSTATUS(run.server_status) == 0;
    if (!ok) std::printf("match FAILED: the figures above do not describe a whole match\n");
    return ok ? 0 : 1;
}
