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

}  // namespace

int main(int argc, char** argv) {
    int server_port = -1;
    int listen_port = 0;
    const char* log_path = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--server") {
            server_port = std::atoi(argv[i + 1]);
        } else if (arg == "--port") {
            listen_port = std::atoi(argv[i + 1]);
        } else if (arg == "--log") {
            log_path = argv[i + 1];
        } else {
            return usage();
        }
    }
    if (argc % 2 != 1 || server_port <= 0 || server_port > 65535 || log_path == nullptr ||
        listen_port < 0 || listen_port > 65535) {
        return usage();
    }

    FILE* log = std::fopen(log_path, "w");
    if (log == nullptr) {
        std::fprintf(stderr, "udp_tap: cannot write %s: %s\n", log_path, std::strerror(errno));
        return 2;
    }
    const int client_side = bindLoopback(listen_port);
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

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(server_port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in client{};
    bool client_known = false;

    static char buf[65536];
    pollfd fds[2] = {{client_side, POLLIN, 0}, {server_side, POLLIN, 0}};
    while (!g_stop) {
        if (poll(fds, 2, 200) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t from_len = sizeof(from);
            const ssize_t n = recvfrom(client_side, buf, sizeof(buf), 0,
                                       reinterpret_cast<sockaddr*>(&from), &from_len);
            if (n >= 0) {
                client = from;
                client_known = true;
                std::fprintf(log, "%s\n", printable(buf, static_cast<size_t>(n)).c_str());
                std::fflush(log);
                sendto(server_side, buf, static_cast<size_t>(n), 0,
                       reinterpret_cast<sockaddr*>(&server), sizeof(server));
            }
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t from_len = sizeof(from);
            const ssize_t n = recvfrom(server_side, buf, sizeof(buf), 0,
                                       reinterpret_cast<sockaddr*>(&from), &from_len);
            if (n >= 0) {
                // The server answers from the port dedicated to this client: talk to it there.
                server = from;
                if (client_known) {
                    sendto(client_side, buf, static_cast<size_t>(n), 0,
                           reinterpret_cast<sockaddr*>(&client), sizeof(client));
                }
            }
        }
    }
    std::fclose(log);
    return 0;
}
