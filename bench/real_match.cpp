// One synchronous match on the real simulator for the cost benchmark: two
// scripted teams, and on each side either sample_coach ("coach"), the bare
// coach ("bare") or sample_coach without the condition model ("nocond", from
// --no-condition), both at the same protocol. Every process this program starts
// is its child, so wait4 gives each coach's own CPU time and peak resident size;
// the coaches' resident sizes are also sampled from /proc while the match runs,
// to see whether they stay flat. With --strace the coaches run under strace
// and their system calls are counted instead, over the match and over the
// rounds after the start-up: strace slows the traced process, so such a match
// gives no CPU figures.
//
// A round is one "(think)" answered: the bare coach counts them. Both coaches
// connect before the kick-off, within a round of each other, so the bare
// coach's count is every coach's divisor of its CPU time (each bare coach its
// own). Under strace each coach's rounds are its own "(done)" sent. A match of
// "coach" and "nocond" has no bare coach: both answered the same rounds, and
// the cycles of the match stand in for their count.
//
// Usage: zelk_real_match --server PATH --team PATH --coach PATH --bare PATH
//        [--no-condition PATH] --left coach|bare|nocond --right coach|bare|nocond
//        [--version V] [--half-time S]
//        [--seed N] [--out DIR] [--strace PATH] [--timeout S]
// Exit status: 0 when the match was played through, 1 when it was not (the
// files are in --out), 2 for bad options.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_MS = 50;
// Steps before the kick-off once all 22 players are on: about 50 ms each
// (the server slows down before the first cycle), time for both coaches to
// connect and for sample_coach to hand out its types.
constexpr int KICK_OFF_WAIT = 100;

double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool fileHas(const std::string& path, const std::string& text) {
    return readFile(path).find(text) != std::string::npos;
}

// A child with its standard output and error in files; env entries ("NAME=VALUE")
// are added to the environment; cpu >= 0 keeps it on that CPU.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_path,
            const std::string& err_path, const std::vector<std::string>& env = {}, int cpu = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof(set), &set) != 0) std::perror("sched_setaffinity");
    }
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
}

// Three UDP ports that were free a moment ago, all different.
bool pickPorts(std::array<int, 3>* ports) {
    std::array<int, 3> fds{-1, -1, -1};
    bool ok = true;
    for (std::size_t i = 0; i < fds.size() && ok; ++i) {
        fds[i] = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t len = sizeof(a);
        ok = fds[i] >= 0 && bind(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
             getsockname(fds[i], reinterpret_cast<sockaddr*>(&a), &len) == 0;
        (*ports)[i] = ntohs(a.sin_port);
    }
    for (const int fd : fds) {
        if (fd >= 0) close(fd);
    }
    return ok;
}

// Whether some socket on this host is bound to UDP port `port` (/proc/net/udp:
// the local address is the second field, "HEXADDR:HEXPORT").
bool udpPortBound(int port) {
    std::istringstream lines(readFile("/proc/net/udp"));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        const std::size_t colon = local.find(':');
        if (colon != std::string::npos &&
            std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) {
            return true;
        }
    }
    return false;
}

struct Options {
    std::string server, team, coach, bare, nocond, strace, out = "real-match";
    std::array<std::string, 2> kinds;  // "coach" or "bare", left and right
    std::string version = "9.4";
    int half_time = 150;  // simulated seconds a half, ten cycles each
    int seed = 1;
    int timeout = 600;
    int cpu = -1;         // the coaches' CPU, -1: where the scheduler puts them
    int others_cpu = -1;  // the server's and the teams' CPU, likewise
};

bool parseOptions(int argc, char** argv, Options* o) {
    const std::map<std::string, std::string*> texts = {
        {"--server", &o->server}, {"--team", &o->team},      {"--coach", &o->coach},
        {"--bare", &o->bare},     {"--strace", &o->strace},  {"--out", &o->out},
        {"--no-condition", &o->nocond},
        {"--left", &o->kinds[0]}, {"--right", &o->kinds[1]}, {"--version", &o->version}};
    const std::map<std::string, int*> numbers = {{"--half-time", &o->half_time},
                                                 {"--seed", &o->seed},
                                                 {"--timeout", &o->timeout},
                                                 {"--cpu", &o->cpu},
                                                 {"--others-cpu", &o->others_cpu}};
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        const auto text = texts.find(argv[i]);
        const auto number = numbers.find(argv[i]);
        if (text != texts.end()) {
            *text->second = argv[i + 1];
        } else if (number != numbers.end()) {
            *number->second = std::atoi(argv[i + 1]);
        } else {
            return false;
        }
    }
    const auto kindOk = [o](const std::string& k) {
        return k == "coach" || k == "bare" || (k == "nocond" && !o->nocond.empty());
    };
    return !o->server.empty() && !o->team.empty() && !o->coach.empty() && !o->bare.empty() &&
           kindOk(o->kinds[0]) && kindOk(o->kinds[1]) && o->half_time > 0;
}

struct Child {
    std::string name;
    pid_t pid = -1;
    bool done = false;
    int status = 0;
    rusage usage{};
};

// One coach of the match and what was measured of it.
struct CoachRun {
    Child proc;
    std::string kind;  // "coach" or "bare"
    std::string side;  // "l" or "r"
    std::string team;
    long rss_peak_kb = 0;
    // From the first sample after a tenth of the play: the resident size then,
    // at the end and at its highest, and its anonymous part (heap, stack) then
    // and at its highest; the rest is pages of the program and its libraries.
    long rss_early_kb = -1, rss_last_kb = -1, rss_max_late_kb = 0;
    long anon_early_kb = -1, anon_max_late_kb = 0;
    struct Sample {
        double t;
        long rss_kb, anon_kb;
    };
    std::vector<Sample> samples;
};

// Fields of /proc/PID/status in KiB (-1 when missing).
struct Memory {
    long rss_kb = -1, hwm_kb = -1, anon_kb = -1;
};

Memory memoryOf(pid_t pid) {
    std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/status"));
    Memory m;
    const std::pair<const char*, long*> fields[] = {
        {"VmRSS:", &m.rss_kb}, {"VmHWM:", &m.hwm_kb}, {"RssAnon:", &m.anon_kb}};
    std::string line;
    while (std::getline(lines, line)) {
        for (const auto& [name, value] : fields) {
            const std::size_t n = std::strlen(name);
            if (line.compare(0, n, name) == 0) *value = std::atol(line.c_str() + n);
        }
    }
    return m;
}

class Match {
  public:
    explicit Match(const Options& o) : M_o(o) {}
    ~Match() { stopAll(); }
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    bool play();
    void report() const;
    const std::string& failure() const { return M_failure; }

  private:
    bool startServer();
    bool startTeams();
    bool startCoaches();
    void watch();
    void stopAll();
    bool reap(Child* c, int options);
    std::string path(const std::string& name) const { return M_o.out + "/" + name; }
    bool failWith(const std::string& why) {
        M_failure = why;
        return false;
    }

    const Options& M_o;
    std::array<int, 3> M_ports{};
    Child M_server;
    std::array<Child, 2> M_teams;
    std::array<CoachRun, 2> M_coaches;
    double M_kick_off = -1.0, M_end = -1.0;
    std::string M_failure;
};

bool Match::reap(Child* c, int options) {
    if (c->done || c->pid <= 0) return true;
    if (wait4(c->pid, &c->status, options, &c->usage) == c->pid) c->done = true;
    return c->done;
}

void Match::stopAll() {
    std::vector<Child*> all = {&M_server, &M_teams[0], &M_teams[1], &M_coaches[0].proc,
                               &M_coaches[1].proc};
    for (Child* c : all) {
        if (c->pid > 0 && !c->done) kill(c->pid, SIGTERM);
    }
    for (Child* c : all) reap(c, 0);
}

bool Match::startServer() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!pickPorts(&M_ports)) return failWith("no free UDP ports");
        // Only the command line counts: HOME keeps ~/.rcssserver out of the match.
        mkdir(path("home").c_str(), 0755);
        const std::vector<std::string> args = {
            "stdbuf",
            "-oL",
            M_o.server,
            "server::port=" + std::to_string(M_ports[0]),
            "server::coach_port=" + std::to_string(M_ports[1]),
            "server::olcoach_port=" + std::to_string(M_ports[2]),
            "server::synch_mode=true",
            "server::auto_mode=true",
            "server::half_time=" + std::to_string(M_o.half_time),
            "server::nr_extra_halfs=0",
            "server::penalty_shoot_outs=false",
            "server::kick_off_wait=" + std::to_string(KICK_OFF_WAIT),
            "server::connect_wait=1000",
            "server::game_over_wait=50",
            "server::game_logging=false",
            "server::text_logging=false",
            "player::random_seed=" + std::to_string(M_o.seed)};
        M_server = Child{"server"};
        M_server.pid = spawn(args, path("server.out"), path("server.err"), {"HOME=" + path("home")},
                             M_o.others_cpu);
        const double deadline = nowSeconds() + 10.0;
        while (nowSeconds() < deadline && !reap(&M_server, WNOHANG) && !udpPortBound(M_ports[0])) {
            usleep(20000);
        }
        // A server that lost a port to another program ends at once: give it the time.
        usleep(300000);
        if (!reap(&M_server, WNOHANG) && udpPortBound(M_ports[0])) return true;
        if (!M_server.done) {
            kill(M_server.pid, SIGTERM);
            reap(&M_server, 0);
        }
    }
    return failWith("the server did not start (see " + path("server.err") + ")");
}

bool Match::startTeams() {
    const std::array<std::string, 2> sides = {"l", "r"};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& team = M_coaches[i].team;
        M_teams[i] = Child{"team " + team};
        M_teams[i].pid = spawn(
            {M_o.team, "--team", team, "--host", "127.0.0.1", "--port", std::to_string(M_ports[0]),
             "--seed", std::to_string(M_o.seed * 2 + static_cast<int>(i))},
            path("team-" + sides[i] + ".out"), path("team-" + sides[i] + ".err"), {},
            M_o.others_cpu);
        // One team at a time, so that the first takes the left side.
        const std::string all_on = "scripted_team: " + team + " connected 11 players";
        const double deadline = nowSeconds() + 60.0;
        while (!fileHas(path("team-" + sides[i] + ".out"), all_on)) {
            if (nowSeconds() > deadline || reap(&M_teams[i], WNOHANG)) {
                return failWith("team " + team + " did not connect (see " +
                                path("team-" + sides[i] + ".err") + ")");
            }
            usleep(20000);
        }
    }
    return true;
}

bool Match::startCoaches() {
    for (CoachRun& c : M_coaches) {
        const bool bare = c.kind == "bare";
        std::vector<std::string> args;
        if (!M_o.strace.empty()) {
            // Every call a line; eight characters of each text show "(done)".
            args = {M_o.strace, "-s", "8", "-o", path("coach-" + c.side + ".strace"), "--"};
        }
        const std::vector<std::string> own =
            bare ? std::vector<std::string>{M_o.bare,
                                            "--host",
                                            "127.0.0.1",
                                            "--port",
                                            std::to_string(M_ports[2]),
                                            "--team",
                                            c.team,
                                            "--version",
                                            M_o.version}
                 : std::vector<std::string>{c.kind == "nocond" ? M_o.nocond : M_o.coach,
                                            "--host",
                                            "127.0.0.1",
                                            "--port",
                                            std::to_string(M_ports[2]),
                                            "-t",
                                            c.team,
                                            "--version",
                                            M_o.version};
        args.insert(args.end(), own.begin(), own.end());
        c.proc = Child{c.kind + " " + c.side};
        c.proc.pid = spawn(args, path("coach-" + c.side + ".out"), path("coach-" + c.side + ".err"),
                           {}, M_o.cpu);
    }
    const double deadline = nowSeconds() + 30.0;
    for (CoachRun& c : M_coaches) {
        while (!fileHas(path("server.out"), "online coach (" + c.team + ") connected.")) {
            if (nowSeconds() > deadline || reap(&c.proc, WNOHANG)) {
                return failWith("the " + c.kind + " coach of " + c.team + " did not connect (see " +
                                path("coach-" + c.side + ".err") + ")");
            }
            usleep(20000);
        }
    }
    if (fileHas(path("server.out"), "Kick_off_left")) {
        return failWith("a coach connected after the kick-off; the rounds differ");
    }
    return true;
}

// Samples the coaches until every process has ended.
void Match::watch() {
    const double start = nowSeconds();
    while (true) {
        if (M_kick_off < 0.0 && fileHas(path("server.out"), "Kick_off_left")) {
            M_kick_off = nowSeconds();
        }
        for (CoachRun& c : M_coaches) {
            if (M_o.strace.empty() && !c.proc.done) {
                const Memory m = memoryOf(c.proc.pid);
                if (m.rss_kb > 0) c.samples.push_back({nowSeconds(), m.rss_kb, m.anon_kb});
                // The kernel's own peak (ru_maxrss) is kept loosely: the larger counts.
                c.rss_peak_kb = std::max(c.rss_peak_kb, m.hwm_kb);
            }
            reap(&c.proc, WNOHANG);
        }
        reap(&M_teams[0], WNOHANG);
        reap(&M_teams[1], WNOHANG);
        if (reap(&M_server, WNOHANG) && M_end < 0.0) M_end = nowSeconds();
        const bool all_done = M_server.done && M_teams[0].done && M_teams[1].done &&
                              M_coaches[0].proc.done && M_coaches[1].proc.done;
        if (all_done) return;
        // The clients end within moments of the server; a match past its time has hung.
        if ((M_end > 0.0 && nowSeconds() - M_end > 15.0) || nowSeconds() - start > M_o.timeout) {
            M_failure = M_end > 0.0
                            ? "a team or coach did not end with the match"
                            : "the match did not end within " + std::to_string(M_o.timeout) + " s";
            stopAll();
            return;
        }
        usleep(SAMPLE_MS * 1000);
    }
}

bool Match::play() {
    mkdir(M_o.out.c_str(), 0755);
    for (std::size_t i = 0; i < 2; ++i) {
        M_coaches[i].kind = M_o.kinds[i];
        M_coaches[i].side = i == 0 ? "l" : "r";
        M_coaches[i].team = i == 0 ? "Larks" : "Rooks";
    }
    if (!startServer() || !startTeams() || !startCoaches()) {
        stopAll();
        return false;
    }
    watch();
    for (CoachRun& c : M_coaches) {
        if (c.samples.empty() || M_kick_off < 0.0) continue;
        // Flat means from a tenth of the play on: by then the type changes of the
        // kick-off are made and the first opponents settled.
        const double from = M_kick_off + 0.1 * ((M_end > 0.0 ? M_end : nowSeconds()) - M_kick_off);
        auto early = std::find_if(c.samples.begin(), c.samples.end(),
                                  [from](const CoachRun::Sample& s) { return s.t >= from; });
        if (early == c.samples.end()) --early;
        c.rss_early_kb = early->rss_kb;
        c.anon_early_kb = early->anon_kb;
        c.rss_last_kb = c.samples.back().rss_kb;
        for (auto s = early; s != c.samples.end(); ++s) {
            c.rss_max_late_kb = std::max(c.rss_max_late_kb, s->rss_kb);
            c.anon_max_late_kb = std::max(c.anon_max_late_kb, s->anon_kb);
        }
    }
    if (!M_failure.empty()) return false;
    if (M_kick_off < 0.0) return failWith("the match never kicked off");
    for (const Child* c :
         {&M_server, &M_teams[0], &M_teams[1], &M_coaches[0].proc, &M_coaches[1].proc}) {
        if (!WIFEXITED(c->status) || WEXITSTATUS(c->status) != 0) {
            return failWith(c->name + " did not end with status 0");
        }
    }
    return true;
}

// The rounds the bare coach on `side` answered (its last line), -1 when unknown.
long roundsOf(const std::string& out_path, const std::string& team) {
    const std::string text = readFile(out_path);
    const std::string head = "zelk_echo_coach: " + team + " answered ";
    const std::size_t at = text.rfind(head);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + head.size());
}

// What strace wrote down of one coach: its system calls over the whole match,
// and those of its rounds after the first STEADY_FROM (the start-up, with its
// parameter messages, reports and type table, left out), by name.
struct SyscallCount {
    static constexpr long STEADY_FROM = 100;
    long rounds = 0;  // "(done)" sent
    long total = 0;
    long steady_total = 0;
    long steady_rounds = 0;
    std::map<std::string, long> steady_by_name;
};

// Reads strace's log ("name(args) = result" a line). A round ends with the
// sendto of "(done)".
SyscallCount countSyscalls(const std::string& strace_path) {
    SyscallCount count;
    std::map<std::string, long> window;  // calls since the last "(done)"
    long window_total = 0;
    std::istringstream lines(readFile(strace_path));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t open = line.find('(');
        if (open == 0 || open == std::string::npos ||
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != open) {
            continue;  // signals, exit, resumed calls
        }
        ++count.total;
        ++window[line.substr(0, open)];
        ++window_total;
        if (line.compare(0, open, "sendto") == 0 && line.find("\"(done)") != std::string::npos) {
            ++count.rounds;
            if (count.rounds > SyscallCount::STEADY_FROM) {
                for (const auto& [name, calls] : window) count.steady_by_name[name] += calls;
                count.steady_total += window_total;
                ++count.steady_rounds;
            }
            window.clear();
            window_total = 0;
        }
    }
    return count;
}

void Match::report() const {
    const bool strace = !M_o.strace.empty();
    std::printf("real match: protocol %s, %d cycles, seed %d, left %s, right %s%s\n",
                M_o.version.c_str(), M_o.half_time * 20, M_o.seed, M_o.kinds[0].c_str(),
                M_o.kinds[1].c_str(), strace ? ", system calls counted with strace" : "");
    if (M_kick_off > 0.0 && M_end > M_kick_off) {
        std::printf("real pace: %.0f cycles/s from the kick-off\n",
                    M_o.half_time * 20 / (M_end - M_kick_off));
    }
    // Each coach's divisor: its own count when bare, else the bare coach's.
    std::array<long, 2> rounds{};
    for (std::size_t i = 0; i < 2; ++i) {
        rounds[i] = roundsOf(path("coach-" + M_coaches[i].side + ".out"), M_coaches[i].team);
    }
    const bool no_bare = M_coaches[0].kind != "bare" && M_coaches[1].kind != "bare";
    for (std::size_t i = 0; i < 2; ++i) {
        if (no_bare) {
            rounds[i] = static_cast<long>(M_o.half_time) * 20;
        } else if (M_coaches[i].kind != "bare") {
            rounds[i] = rounds[1 - i];
        }
    }
    std::array<double, 2> per_round{};
    std::array<double, 2> steady_per_round{};  // strace only
    for (std::size_t i = 0; i < 2; ++i) {
        const CoachRun& c = M_coaches[i];
        const double n = static_cast<double>(rounds[i]);
        if (rounds[i] <= 0) {
            std::printf("real %s %-5s: no count of rounds\n", c.side.c_str(), c.kind.c_str());
            continue;
        }
        if (strace) {
            const SyscallCount count = countSyscalls(path("coach-" + c.side + ".strace"));
            if (count.steady_rounds == 0) {
                std::printf("real %s %-5s: no rounds in the strace log\n", c.side.c_str(),
                            c.kind.c_str());
                continue;
            }
            const double steady = static_cast<double>(count.steady_rounds);
            per_round[i] = static_cast<double>(count.total) / static_cast<double>(count.rounds);
            steady_per_round[i] = static_cast<double>(count.steady_total) / steady;
            std::printf(
                "real %s %-5s rounds %ld system calls %.2f a round over the match, %.2f a round "
                "after the first %ld:",
                c.side.c_str(), c.kind.c_str(), count.rounds, per_round[i], steady_per_round[i],
                SyscallCount::STEADY_FROM);
            for (const auto& [name, calls] : count.steady_by_name) {
                if (static_cast<double>(calls) / steady >= 0.005) {
                    std::printf(" %s %.2f", name.c_str(), static_cast<double>(calls) / steady);
                }
            }
            std::printf("\n");
            continue;
        }
        const double user = seconds(c.proc.usage.ru_utime);
        const double sys = seconds(c.proc.usage.ru_stime);
        per_round[i] = (user + sys) * 1e6 / n;
        std::printf(
            "real %s %-5s rounds %ld cpu %.3f s (user %.3f, system %.3f): %.1f us a round; "
            "peak resident %.2f MiB; resident at a tenth of the play %.2f MiB, at the end %.2f "
            "MiB, growth %ld KiB (anonymous %ld KiB); switches a round %.2f voluntary, %.2f "
            "involuntary; page faults %ld\n",
            c.side.c_str(), c.kind.c_str(), rounds[i], user + sys, user, sys, per_round[i],
            static_cast<double>(std::max(c.proc.usage.ru_maxrss, c.rss_peak_kb)) / 1024.0,
            static_cast<double>(c.rss_early_kb) / 1024.0,
            static_cast<double>(c.rss_last_kb) / 1024.0, c.rss_max_late_kb - c.rss_early_kb,
            c.anon_max_late_kb - c.anon_early_kb, static_cast<double>(c.proc.usage.ru_nvcsw) / n,
            static_cast<double>(c.proc.usage.ru_nivcsw) / n,
            c.proc.usage.ru_minflt + c.proc.usage.ru_majflt);
    }
    const bool condition_pair = (M_coaches[0].kind == "nocond") != (M_coaches[1].kind == "nocond");
    if (per_round[0] > 0.0 && per_round[1] > 0.0 && no_bare && condition_pair && !strace) {
        const std::size_t with = M_coaches[0].kind == "nocond" ? 1 : 0;
        std::printf("real ratio coach/nocond cpu a round %.3f (target <= 1.10)\n",
                    per_round[with] / per_round[1 - with]);
    } else if (per_round[0] > 0.0 && per_round[1] > 0.0) {
        const bool control = M_coaches[0].kind == M_coaches[1].kind;
        const std::size_t coach = M_coaches[0].kind == "coach" ? 0 : 1;
        const double ratio =
            control ? per_round[0] / per_round[1] : per_round[coach] / per_round[1 - coach];
        std::printf("real ratio %s %s a round %.3f (%s)\n", control ? "left/right" : "coach/bare",
                    strace ? "system calls" : "cpu", ratio,
                    control  ? "control: two bare coaches"
                    : strace ? "target <= 1"
                             : "target <= 1.15");
        if (strace && !control) {
            std::printf(
                "real ratio coach/bare system calls a round after the start-up %.3f "
                "(target <= 1)\n",
                steady_per_round[coach] / steady_per_round[1 - coach]);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s --server PATH --team PATH --coach PATH --bare PATH "
                     "[--no-condition PATH] --left coach|bare|nocond --right coach|bare|nocond "
                     "[--version V] [--half-time S] [--seed N] [--out DIR] [--strace PATH] "
                     "[--timeout S]\n",
                     argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Match match(o);
    const bool played = match.play();
    match.report();
    if (!played)
        std::printf("real match FAILED: %s (files in %s)\n", match.failure().c_str(),
                    o.out.c_str());
    return played ? 0 : 1;
}
