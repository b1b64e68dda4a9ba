// udp_tap: a UDP relay between one client and a server on loopback that writes down every
// datagram the client sends and can put seeded faults on either direction. A server that closes
// a client's socket on a send error may drop what the client sent last (its "(bye)" when it exits
// at once); the tap still has it.
//
//   udp_tap --server PORT --log FILE [--port N] [--seed N]
//           [--c2s-loss P] [--c2s-duplicate P] [--c2s-reorder P] [--c2s-truncate P] [--c2s-flip P]
//           [--s2c-loss P] [--s2c-duplicate P] [--s2c-reorder P] [--s2c-truncate P] [--s2c-flip P]
//           [--drop-first-c2s [N:]PREFIX]... [--drop-first-s2c [N:]PREFIX]...
//
// The client sends to the tap's port (first line on stdout: "udp_tap: listening on
// 127.0.0.1:PORT") and hears every answer from that same port; the tap forwards to the server's
// PORT and, once the server answers from a port of its own, to that one, as a client of the
// simulator does. Every client datagram becomes one line of FILE, as the client sent it, before
// any fault: its text up to the first NUL byte, other control bytes as \xNN.
//
// Faults (c2s: client to server, s2c: server to client) are probabilities per datagram, drawn
// from the seed; they apply to the bytes, so compressed datagrams get them too. A reordered
// datagram goes out behind the next one of its direction, or after 50 ms when none comes.
// --drop-first-c2s "(init" loses the first client datagram starting with those bytes; "3:(eye"
// the first three; the option may be given again for other prefixes. Each such loss is reported
// on stdout when it happens ("udp_tap: lost by prefix, client to server: TEXT"), and at the end
// one line per direction counts every fault. Runs until SIGTERM or SIGINT; exit status 0 then,
// 2 for bad arguments or sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stop_signals.h"
#include "udp_tap_faults.h"

namespace {

using practice::FaultRates;
using practice::FaultyDirection;
using practice::TargetedLoss;
using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

constexpr int HOLD_MS = 50;

int bindLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string printable(const char* data, size_t len) {
    std::string out;
    for (size_t i = 0; i < len && data[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: udp_tap --server PORT --log FILE [--port N] [--seed N]\n"
                 "               [--c2s-loss|--c2s-duplicate|--c2s-reorder|--c2s-truncate|"
                 "--c2s-flip P]...\n"
                 "               [--s2c-loss|--s2c-duplicate|--s2c-reorder|--s2c-truncate|"
                 "--s2c-flip P]...\n"
                 "               [--drop-first-c2s [N:]PREFIX]... [--drop-first-s2c "
                 "[N:]PREFIX]...\n");
    return 2;
}

struct Direction {
    FaultRates rates;
    std::vector<TargetedLoss> targeted;
};

struct TapOptions {
    int server_port = -1;
    int listen_port = 0;
    const char* log_path = nullptr;
    unsigned long long seed = 1;
    Direction c2s;
    Direction s2c;
};

bool parseProbability(const char* text, double* value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
        return false;
    }
    *value = v;
    return true;
}

// The rate an option names in its direction ("--c2s-loss"), or null.
double* rateOf(const std::string& arg, TapOptions* o) {
    Direction* d = nullptr;
    if (arg.compare(0, 6, "--c2s-") == 0) {
        d = &o->c2s;
    } else if (arg.compare(0, 6, "--s2c-") == 0) {
        d = &o->s2c;
    } else {
        return nullptr;
    }
    const std::string kind = arg.substr(6);
    if (kind == "loss") return &d->rates.loss;
    if (kind == "duplicate") return &d->rates.duplicate;
    if (kind == "reorder") return &d->rates.reorder;
    if (kind == "truncate") return &d->rates.truncate;
    if (kind == "flip") return &d->rates.flip;
    return nullptr;
}

bool parseArgs(int argc, char** argv, TapOptions* o) {
    if (argc % 2 != 1) {
        return false;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        double* rate = rateOf(arg, o);
        if (rate != nullptr) {
            if (!parseProbability(value, rate)) {
                return false;
            }
        } else if (arg == "--server") {
            o->server_port = std::atoi(value);
        } else if (arg == "--port") {
            o->listen_port = std::atoi(value);
        } else if (arg == "--log") {
            o->log_path = value;
        } else if (arg == "--seed") {
            char* end = nullptr;
            o->seed = std::strtoull(value, &end, 10);
            if (*value == '\0' || *value == '-' || *end != '\0') {
                return false;
            }
        } else if (arg == "--drop-first-c2s" || arg == "--drop-first-s2c") {
            TargetedLoss t;
            if (!practice::parseTargetedLoss(value, &t)) {
                return false;
            }
            (arg == "--drop-first-c2s" ? o->c2s : o->s2c).targeted.push_back(t);
        } else {
            return false;
        }
    }
    return o->server_port > 0 && o->server_port <= 65535 && o->log_path != nullptr &&
           o->listen_port >= 0 && o->listen_port <= 65535;
}

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

class Relay {
  public:
    // REQUIRES: log stays open while the relay runs.
    Relay(int client_side, int server_side, const TapOptions& o, FILE* log)
        : M_client_side(client_side),
          M_server_side(server_side),
          M_server(loopback(o.server_port)),
          M_log(log),
          // One seed, a stream of its own for each direction.
          M_c2s(o.seed * 2 + 1, o.c2s.rates, o.c2s.targeted),
          M_s2c(o.seed * 2 + 2, o.s2c.rates, o.s2c.targeted) {}

    // Until a stop signal or a failed poll.
    void run() {
        pollfd fds[2] = {{M_client_side, POLLIN, 0}, {M_server_side, POLLIN, 0}};
        while (!g_stop) {
            if (poll(fds, 2, M_c2s.holding() || M_s2c.holding() ? 10 : 200) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (fds[0].revents & POLLIN) {
                fromClient();
            }
            if (fds[1].revents & POLLIN) {
                fromServer();
            }
            releaseHeld();
        }
    }

    void report() const {
        reportDirection("client to server", M_c2s);
        reportDirection("server to client", M_s2c);
    }

  private:
    void fromClient() {
        sockaddr_in from{};
        const ssize_t n = receive(M_client_side, &from);
        if (n >= 0) {
            M_client = from;
            M_client_known = true;
            std::fprintf(M_log, "%s\n", printable(M_buf, static_cast<size_t>(n)).c_str());
            std::fflush(M_log);
            forward(&M_c2s, &M_c2s_held_since, std::string(M_buf, static_cast<size_t>(n)),
                    "client to server");
        }
    }

    void fromServer() {
        sockaddr_in from{};
        const ssize_t n = receive(M_server_side, &from);
        if (n >= 0) {
            // The server answers from the port dedicated to this client: talk to it there.
            // A lost answer still shows the port.
            M_server = from;
            forward(&M_s2c, &M_s2c_held_since, std::string(M_buf, static_cast<size_t>(n)),
                    "server to client");
        }
    }

    void forward(FaultyDirection* d, Clock::time_point* held_since, const std::string& datagram,
                 const char* name) {
        const size_t lost_before = d->targetedLosses().size();
        const bool was_holding = d->holding();
        send(d, d->pass(datagram));
        if (!was_holding && d->holding()) {
            *held_since = Clock::now();
        }
        if (d->targetedLosses().size() > lost_before) {
            std::printf("udp_tap: lost by prefix, %s: %s\n", name,
                        printable(datagram.data(), std::min<size_t>(datagram.size(), 100)).c_str());
            std::fflush(stdout);
        }
    }

    void releaseHeld() {
        const auto now = Clock::now();
        for (auto [d, since] :
             {std::make_pair(&M_c2s, M_c2s_held_since), std::make_pair(&M_s2c, M_s2c_held_since)}) {
            if (d->holding() && now - since >= std::chrono::milliseconds(HOLD_MS)) {
                send(d, d->flush());
            }
        }
    }

    void send(const FaultyDirection* d, const std::vector<std::string>& datagrams) {
        for (const std::string& out : datagrams) {
            if (d == &M_c2s) {
                sendto(M_server_side, out.data(), out.size(), 0,
                       reinterpret_cast<const sockaddr*>(&M_server), sizeof(M_server));
            } else if (M_client_known) {
                // Always from the socket the client talks to: the client hears one peer.
                sendto(M_client_side, out.data(), out.size(), 0,
                       reinterpret_cast<const sockaddr*>(&M_client), sizeof(M_client));
            }
        }
    }

    static void reportDirection(const char* name, const FaultyDirection& d) {
        const practice::FaultCounts& c = d.counts();
        std::printf(
            "udp_tap: %s: %ld datagrams, lost %ld, lost by prefix %ld, duplicated %ld, "
            "reordered %ld, truncated %ld, flipped %ld\n",
            name, c.datagrams, c.lost, c.targeted, c.duplicated, c.reordered, c.truncated,
            c.flipped);
    }

    ssize_t receive(int fd, sockaddr_in* from) {
        socklen_t from_len = sizeof(*from);
        return recvfrom(fd, M_buf, sizeof(M_buf), 0, reinterpret_cast<sockaddr*>(from), &from_len);
    }

    static char M_buf[65536];
    const int M_client_side;
    const int M_server_side;
    sockaddr_in M_server;
    sockaddr_in M_client{};
    bool M_client_known = false;
    FILE* M_log;
    FaultyDirection M_c2s;
    FaultyDirection M_s2c;
    Clock::time_point M_c2s_held_since;
    Clock::time_point M_s2c_held_since;
};

char Relay::M_buf[65536];

}  // namespace

int main(int argc, char** argv) {
    TapOptions options;
    if (!parseArgs(argc, argv, &options)) {
        return usage();
    }
    FILE* log = std::fopen(options.log_path, "w");
    if (log == nullptr) {
        std::fprintf(stderr, "udp_tap: cannot write %s: %s\n", options.log_path,
                     std::strerror(errno));
        return 2;
    }
    const int client_side = bindLoopback(options.listen_port);
    const int server_side = bindLoopback(0);
    if (client_side < 0 || server_side < 0) {
        std::fprintf(stderr, "udp_tap: cannot bind: %s\n", std::strerror(errno));
        return 2;
    }
    sockaddr_in bound{};
    socklen_t bound_len = sizeof(bound);
    getsockname(client_side, reinterpret_cast<sockaddr*>(&bound), &bound_len);
    std::printf("udp_tap: listening on 127.0.0.1:%d\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    practice::catchStopSignals(onSignal);
    Relay relay(client_side, server_side, options, log);
    relay.run();
    relay.report();
    std::fclose(log);
    return 0;
}
