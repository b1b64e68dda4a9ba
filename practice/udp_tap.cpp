// udp_tap: a UDP relay between one client and a server on loopback that writes down every
// datagram the client sends. A server that closes a client's socket on a send error may drop what
// the client sent last (its "(bye)" when it exits at once); the tap still has it.
//
//   udp_tap --server PORT --log FILE [--port N]
//
// The client sends to the tap's port (first line on stdout: "udp_tap: listening on
// 127.0.0.1:PORT"); the tap forwards to the server's PORT and, once the server answers from a
// port of its own, to that one, as a client of the simulator does. Every client datagram becomes
// one line of FILE: its text up to the first NUL byte, other control bytes as \xNN. Runs until
// SIGTERM or SIGINT; exit status 0 then, 2 for bad arguments or sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stop_signals.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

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
    std::fprintf(stderr, "usage: udp_tap --server PORT --log FILE [--port N]\n");
    return 2;
}

struct TapOptions {
    int server_port = -1;
    int listen_port = 0;
    const char* log_path = nullptr;
};

bool parseArgs(int argc, char** argv, TapOptions* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--server") {
            o->server_port = std::atoi(argv[i + 1]);
        } else if (arg == "--port") {
            o->listen_port = std::atoi(argv[i + 1]);
        } else if (arg == "--log") {
            o->log_path = argv[i + 1];
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o->server_port > 0 && o->server_port <= 65535 &&
           o->log_path != nullptr && o->listen_port >= 0 && o->listen_port <= 65535;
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
    Relay(int client_side, int server_side, int server_port, FILE* log)
        : M_client_side(client_side),
          M_server_side(server_side),
          M_server(loopback(server_port)),
          M_log(log) {}

    // Until a stop signal or a failed poll.
    void run() {
        pollfd fds[2] = {{M_client_side, POLLIN, 0}, {M_server_side, POLLIN, 0}};
        while (!g_stop) {
            if (poll(fds, 2, 200) < 0) {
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
        }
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
            sendto(M_server_side, M_buf, static_cast<size_t>(n), 0,
                   reinterpret_cast<sockaddr*>(&M_server), sizeof(M_server));
        }
    }

    void fromServer() {
        sockaddr_in from{};
        const ssize_t n = receive(M_server_side, &from);
        if (n >= 0) {
            // The server answers from the port dedicated to this client: talk to it there.
            M_server = from;
            if (M_client_known) {
                sendto(M_client_side, M_buf, static_cast<size_t>(n), 0,
                       reinterpret_cast<sockaddr*>(&M_client), sizeof(M_client));
            }
        }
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
    Relay(client_side, server_side, options.server_port, log).run();
    std::fclose(log);
    return 0;
}
