// Loopback turnaround: this program plays the server in synchronous mode for
// three peers at once: the real coach, a bare echo program, and a second echo
// as a control. Each round sends a full view and "(think)" as two datagrams
// and times from sending the view until "(done)" comes back. Rounds alternate
// between the peers (in blocks of --block rounds, 1 by default), each after a
// short pause, so all three see the same background load; the control shows
// how far two identical peers differ in the same run.
//
// With --cpu N the driver and the peers run on that one CPU: no wake-up has
// to cross to another CPU, which on a virtual machine costs more, and more
// erratically, than the work being measured.
//
// --stream recorded (the default) sends the recorded match's views as they
// are. --stream reporting sends the same views with every field opponent's
// velocity pointing against its move, which no player type's physics allows:
// the analyzer rules out every type of all ten and reports each of them with
// a line on standard output, every cycle.
//
// Usage: zelk_turnaround_driver --coach PATH --echo PATH [--rounds N]
//        [--warmup N] [--block N] [--cpu N] [--gap-us N] [--stream S]
//        [--coach-log FILE]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_data.h"

namespace {

using zelk::bench::RecordedView;

constexpr long FIRST_PLAY_ON_CYCLE = 4;
constexpr long LAST_PLAY_ON_CYCLE = 233;
constexpr int REPLY_TIMEOUT_MS = 2000;

long long nowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Peer {
    std::string name;
    int fd = -1;
    pid_t pid = -1;
    sockaddr_in addr{};
    socklen_t addr_len = 0;
    long cycle = 0;
    std::size_t view_index = 0;
    int lost = 0;
    std::vector<double> samples_us;
    double cpu_user_s = 0.0;  // from the child's resource usage once it ended
    double cpu_sys_s = 0.0;
};

bool openSocket(Peer* peer, int* port) {
    peer->fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (peer->fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(peer->fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) < 0) return false;
    socklen_t len = sizeof(a);
    if (getsockname(peer->fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) return false;
    *port = ntohs(a.sin_port);
    return true;
}

bool spawn(Peer* peer, const std::string& path, int port, const std::string& log_path) {
    const std::string port_text = std::to_string(port);
    peer->pid = fork();
    if (peer->pid < 0) return false;
    if (peer->pid == 0) {
        const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl(path.c_str(), path.c_str(), "--host", "127.0.0.1", "--port", port_text.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

void sendText(const Peer& peer, const std::string& text) {
    // A datagram holds the text and its terminating NUL.
    sendto(peer.fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<const sockaddr*>(&peer.addr),
           peer.addr_len);
}

// Waits for a datagram starting with prefix; others are taken and dropped.
bool waitFor(Peer* peer, const char* prefix, int timeout_ms, bool learn_address) {
    const long long deadline = nowNs() + static_cast<long long>(timeout_ms) * 1000000LL;
    char buf[8192];
    while (true) {
        const long long left_ms = (deadline - nowNs()) / 1000000LL;
        if (left_ms < 0) return false;
        pollfd p{peer->fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left_ms) + 1) <= 0) continue;
        sockaddr_in from{};
        socklen_t from_len = sizeof(from);
        const ssize_t n = recvfrom(peer->fd, buf, sizeof(buf) - 1, 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n <= 0) continue;
        buf[n] = '\0';
        if (std::strncmp(buf, prefix, std::strlen(prefix)) == 0) {
            if (learn_address) {
                peer->addr = from;
                peer->addr_len = from_len;
            }
            return true;
        }
    }
}

// The velocity a field opponent gets in the reporting stream: 0.3 against its
// move along x (0.3 when it did not move). The server moves a player by its
// velocity and then decays it, so the shown velocity always points along the
// move; and a bounce (velocity times -0.1 x decay) would need a change of
// speed of more than 4 from the last shown 0.3, far beyond any type's dash.
const char* contraryVelocity(double dx) { return dx > 0.0 ? "-0.3000 0.0000" : "0.3000 0.0000"; }

// Rewrites the views of the reporting stream. A player entry reads
// ((p "TEAM" UNUM[ goalie]) X Y VX VY BODY NECK ...); the opponents are the
// team not named in the first entry (the coach plays on the left side).
std::vector<RecordedView> contraryViews(const std::vector<RecordedView>& views) {
    struct Entry {
        std::size_t vel_begin, vel_end;  // the "VX VY" text in the body
        int unum;
        double x;
    };
    std::vector<std::vector<Entry>> entries(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::string& b = views[i].body;
        std::string ours;
        for (std::size_t at = b.find("((p \""); at != std::string::npos;
             at = b.find("((p \"", at + 1)) {
            const std::size_t name_begin = at + 5;
            const std::size_t name_end = b.find('"', name_begin);
            const std::string name = b.substr(name_begin, name_end - name_begin);
            if (ours.empty()) ours = name;
            const std::size_t close = b.find(')', name_end);
            const bool goalie = b.compare(close - 6, 6, "goalie") == 0;
            if (name == ours || goalie) continue;
            Entry e;
            e.unum = std::atoi(b.c_str() + name_end + 1);
            char* end = nullptr;
            e.x = std::strtod(b.c_str() + close + 1, &end);
            std::strtod(end, &end);  // y
            e.vel_begin = static_cast<std::size_t>(end - b.c_str()) + 1;
            std::strtod(end, &end);  // vx
            std::strtod(end, &end);  // vy
            e.vel_end = static_cast<std::size_t>(end - b.c_str());
            entries[i].push_back(e);
        }
    }
    std::vector<RecordedView> out = views;
    for (std::size_t i = 0; i < views.size(); ++i) {
        // The stream runs round: the view before the first is the last.
        const std::size_t before = i == 0 ? views.size() - 1 : i - 1;
        std::map<int, double> prev_x;
        for (const Entry& e : entries[before]) prev_x[e.unum] = e.x;
        std::string& b = out[i].body;
        // From the back, so the earlier offsets stay right.
        for (auto e = entries[i].rbegin(); e != entries[i].rend(); ++e) {
            const auto p = prev_x.find(e->unum);
            const double dx = p == prev_x.end() ? 0.0 : e->x - p->second;
            b.replace(e->vel_begin, e->vel_end - e->vel_begin, contraryVelocity(dx));
        }
    }
    return out;
}

struct Fixtures {
    std::string server_param;
    std::string player_param;
    std::vector<std::string> player_types;
    std::vector<RecordedView> views;
};

// The handshake a server gives a coach in synchronous mode, with every
// opponent's type announced as changed so the analyzer works on all eleven.
void introduce(Peer* peer, const Fixtures& f) {
    sendText(*peer, "(init l ok)");
    sendText(*peer, f.server_param);
    sendText(*peer, f.player_param);
    for (const std::string& t : f.player_types) sendText(*peer, t);
    sendText(*peer, "(hear 0 referee play_on)");
    for (int unum = 1; unum <= 11; ++unum) {
        sendText(*peer, "(change_player_type " + std::to_string(unum) + ")");
    }
}

// The pause before each round lets the peer that answered last go back to
// its wait, as it would between two cycles of a real match; without it the
// next peer's round would pay for the previous peer's tail.
bool playRound(Peer* peer, const Fixtures& f, std::string* msg, bool record, int gap_us) {
    if (gap_us > 0) usleep(static_cast<useconds_t>(gap_us));
    ++peer->cycle;
    zelk::bench::makeSeeGlobal(peer->cycle, f.views[peer->view_index], msg);
    if (++peer->view_index == f.views.size()) peer->view_index = 0;
    const long long t0 = nowNs();
    sendText(*peer, *msg);
    sendText(*peer, "(think)");
    if (!waitFor(peer, "(done)", REPLY_TIMEOUT_MS, false)) {
        ++peer->lost;
        return false;
    }
    const long long t1 = nowNs();
    if (record) peer->samples_us.push_back(static_cast<double>(t1 - t0) / 1000.0);
    return true;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t k = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    if (k > 0) --k;
    return v[std::min(k, v.size() - 1)];
}

double mean(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

double seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

void finish(Peer* peer, const std::string& last_word) {
    if (peer->pid <= 0) return;
    sendText(*peer, last_word);
    rusage usage{};
    for (int i = 0; i < 300; ++i) {
        if (wait4(peer->pid, nullptr, WNOHANG, &usage) == peer->pid) {
            peer->cpu_user_s = seconds(usage.ru_utime);
            peer->cpu_sys_s = seconds(usage.ru_stime);
            return;
        }
        usleep(10000);
    }
    kill(peer->pid, SIGTERM);
    wait4(peer->pid, nullptr, 0, &usage);
}

struct Options {
    std::string coach_path;
    std::string echo_path;
    std::string coach_log = "/dev/null";
    std::string stream = "recorded";
    int rounds = 10000;
    int warmup = 500;
    int block = 1;
    int cpu = -1;
    int gap_us = 300;
};

// False (usage printed) when a path is missing or an option is unknown.
bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const char* value = argv[i + 1];
        if (opt == "--coach") {
            o->coach_path = value;
        } else if (opt == "--echo") {
            o->echo_path = value;
        } else if (opt == "--rounds") {
            o->rounds = std::max(1, std::atoi(value));
        } else if (opt == "--warmup") {
            o->warmup = std::max(0, std::atoi(value));
        } else if (opt == "--block") {
            o->block = std::max(1, std::atoi(value));
        } else if (opt == "--cpu") {
            o->cpu = std::atoi(value);
        } else if (opt == "--gap-us") {
            o->gap_us = std::max(0, std::atoi(value));
        } else if (opt == "--stream" &&
                   (std::strcmp(value, "recorded") == 0 || std::strcmp(value, "reporting") == 0)) {
            o->stream = value;
        } else if (opt == "--coach-log") {
            o->coach_log = value;
        } else {
            o->echo_path.clear();  // an unknown option: print the usage
            break;
        }
    }
    if (o->coach_path.empty() || o->echo_path.empty()) {
        std::fprintf(stderr,
                     "usage: %s --coach PATH --echo PATH [--rounds N] [--warmup N] [--block N] "
                     "[--cpu N] [--gap-us N] [--stream recorded|reporting] [--coach-log FILE]\n",
                     argv[0]);
        return false;
    }
    return true;
}

// Pins the driver to one CPU; the peers inherit it across fork and exec.
bool pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof(set), &set) != 0) {
        std::perror("turnaround: sched_setaffinity");
        return false;
    }
    return true;
}

bool loadFixtures(const std::string& stream, Fixtures* f) {
    const std::string data = zelk::bench::sourceDir() + "/tests/data/";
    f->server_param = zelk::bench::readLines(data + "server_param_v19.txt").at(0);
    f->player_param = zelk::bench::readLines(data + "player_param_v19.txt").at(0);
    f->player_types = zelk::bench::readLines(data + "player_types_v19.txt");
    f->views = zelk::bench::loadRecordedViews(data + "recorded-match.rcg.gz", FIRST_PLAY_ON_CYCLE,
                                              LAST_PLAY_ON_CYCLE);
    if (f->views.empty() || f->server_param.find("(synch_mode 1)") == std::string::npos) {
        std::fprintf(stderr, "turnaround: fixtures missing or not in synchronous mode\n");
        return false;
    }
    if (stream == "reporting") f->views = contraryViews(f->views);
    return true;
}

// The three peers: the echo, a second echo as the control (echo against echo
// shows how far two identical peers differ on this machine in this run), and
// the coach.
struct Peers {
    Peer echo;
    Peer control;
    Peer coach;

    Peers() {
        echo.name = "echo";
        control.name = "control";
        coach.name = "coach";
    }
    std::array<Peer*, 3> all() { return {&echo, &control, &coach}; }
    void finishAll() {
        finish(&echo, "(bye)");
        finish(&control, "(bye)");
        finish(&coach, "(hear " + std::to_string(coach.cycle) + " referee time_over)");
    }
};

// Starts every peer and plays the handshake with it.
bool startPeers(const Options& o, const Fixtures& f, Peers* peers) {
    for (Peer* p : peers->all()) {
        int port = 0;
        const bool is_coach = p == &peers->coach;
        if (!openSocket(p, &port) || !spawn(p, is_coach ? o.coach_path : o.echo_path, port,
                                            is_coach ? o.coach_log : "/dev/null")) {
            std::perror("turnaround: socket or fork");
            return false;
        }
    }
    for (Peer* p : peers->all()) {
        if (!waitFor(p, "(init", 10000, true)) {
            std::fprintf(stderr, "turnaround: no init from %s\n", p->name.c_str());
            peers->finishAll();
            return false;
        }
        introduce(p, f);
    }
    return true;
}

// The warm-up, then the timed rounds, peer by peer in blocks. 1 when too many
// replies were lost.
int playAllRounds(const Options& o, const Fixtures& f, Peers* peers) {
    std::string msg;
    msg.reserve(4096);
    for (int i = 0; i < o.warmup; ++i) {
        for (Peer* p : peers->all()) playRound(p, f, &msg, false, o.gap_us);
    }
    for (int done = 0; done < o.rounds; done += o.block) {
        const int n = std::min(o.block, o.rounds - done);
        for (Peer* p : peers->all()) {
            for (int i = 0; i < n; ++i) playRound(p, f, &msg, true, o.gap_us);
        }
        if (peers->echo.lost + peers->control.lost + peers->coach.lost > 10) {
            std::fprintf(stderr, "turnaround: too many lost replies\n");
            return 1;
        }
    }
    return 0;
}

void printResults(const Options& o, Peers* peers) {
    const Peer& echo = peers->echo;
    const Peer& control = peers->control;
    const Peer& coach = peers->coach;
    std::printf("turnaround placement: %s; %d us pause before each round; %s views\n",
                o.cpu >= 0 ? ("driver and peers on cpu " + std::to_string(o.cpu)).c_str()
                           : "as the scheduler places them",
                o.gap_us, o.stream.c_str());
    std::printf("turnaround rounds: %zu each (lost replies: echo %d, control %d, coach %d)\n",
                coach.samples_us.size(), echo.lost, control.lost, coach.lost);
    for (const Peer* p : peers->all()) {
        const double n = static_cast<double>(o.warmup + static_cast<int>(p->samples_us.size()));
        std::printf(
            "turnaround %-7s median %7.1f us  p99 %8.1f us  mean %8.1f us  "
            "cpu/round user %5.1f us system %5.1f us\n",
            p->name.c_str(), percentile(p->samples_us, 0.5), percentile(p->samples_us, 0.99),
            mean(p->samples_us), p->cpu_user_s * 1e6 / n, p->cpu_sys_s * 1e6 / n);
    }
    const double echo_med = percentile(echo.samples_us, 0.5);
    const double echo_p99 = percentile(echo.samples_us, 0.99);
    const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    // A secondary figure: the target is the ratio in a real match (scripts/bench-real.sh).
    std::printf("turnaround ratio coach/echo median %.3f (no target)  p99 %.3f\n",
                ratio(percentile(coach.samples_us, 0.5), echo_med),
                ratio(percentile(coach.samples_us, 0.99), echo_p99));
    std::printf("turnaround control echo/echo median %.3f  p99 %.3f (1.0 on a quiet machine)\n",
                ratio(percentile(control.samples_us, 0.5), echo_med),
                ratio(percentile(control.samples_us, 0.99), echo_p99));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) return 2;
    signal(SIGPIPE, SIG_IGN);
    if (o.cpu >= 0 && !pinTo(o.cpu)) return 1;
    Fixtures f;
    if (!loadFixtures(o.stream, &f)) return 1;

    Peers peers;
    if (!startPeers(o, f, &peers)) return 1;
    usleep(200000);  // let every peer take in the handshake before timing starts
    const int status = playAllRounds(o, f, &peers);
    peers.finishAll();
    printResults(o, &peers);
    return status;
}
