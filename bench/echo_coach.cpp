// The bare coach, the baseline of the benchmarks: introduces itself with a team
// name and protocol version, asks for the views with "(eye on)" once the server
// has answered, answers every "(think)" with "(done)" and parses nothing else.
// It waits the way the coach's client loop does (select with the coach's 50 ms
// interval, then every waiting datagram), so the difference to the real coach
// in the same match is the coach's own work.
//
// It ends on "(bye)" (the turnaround driver's farewell), on the referee's end
// of the match (answered with "(bye)", as a coach does) and after 5 s of
// silence, and then writes on standard output how many "(think)" it answered:
// "zelk_echo_coach: TEAM answered N (think)".
//
// Usage: zelk_echo_coach [--host 127.0.0.1] [--port 6002] [--team Echo] [--version 9.4]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WAIT_MS = 50;
constexpr int SILENT_WAITS = 5000 / WAIT_MS;

struct Options {
    const char* host = "127.0.0.1";
    int port = 6002;
    const char* team = "Echo";
    const char* version = "9.4";
};

// False (usage printed) on an unknown option or one without its value.
bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i += 2) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value != nullptr && std::strcmp(argv[i], "--host") == 0) {
            o->host = value;
        } else if (value != nullptr && std::strcmp(argv[i], "--port") == 0) {
            o->port = std::atoi(value);
        } else if (value != nullptr && std::strcmp(argv[i], "--team") == 0) {
            o->team = value;
        } else if (value != nullptr && std::strcmp(argv[i], "--version") == 0) {
            o->version = value;
        } else {
            std::fprintf(stderr, "usage: %s [--host ADDR] [--port N] [--team NAME] [--version V]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

// Sends text and its NUL, as every message of the protocol travels.
void sendText(int fd, const char* text, const sockaddr_in& to) {
    sendto(fd, text, std::strlen(text) + 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

// A non-blocking socket that has sent the introduction; -1 (reported) on failure.
int introduce(const Options& o, sockaddr_in* server) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || fcntl(fd, F_SETFL, O_NONBLOCK) < 0) {
        std::perror("zelk_echo_coach: socket");
        return -1;
    }
    server->sin_family = AF_INET;
    server->sin_port = htons(static_cast<uint16_t>(o.port));
    if (inet_pton(AF_INET, o.host, &server->sin_addr) != 1) {
        std::fprintf(stderr, "zelk_echo_coach: bad host %s (a dotted IPv4 address)\n", o.host);
        return -1;
    }
    char init[256];
    std::snprintf(init, sizeof(init), "(init %s (version %s))", o.team, o.version);
    sendText(fd, init, *server);
    return fd;
}

bool startsWith(const char* buf, ssize_t len, const char* head) {
    const std::size_t head_len = std::strlen(head);
    return static_cast<std::size_t>(len) >= head_len && std::memcmp(buf, head, head_len) == 0;
}

// The referee's last word: "(hear T referee time_over)".
bool isTimeOver(const char* buf, ssize_t len) {
    static const char tail[] = " referee time_over)";
    const std::size_t text_len = strnlen(buf, static_cast<std::size_t>(len));
    const std::size_t tail_len = sizeof(tail) - 1;
    return startsWith(buf, len, "(hear ") && text_len >= tail_len &&
           std::memcmp(buf + text_len - tail_len, tail, tail_len) == 0;
}

// Reads every queued datagram and answers it. False once the session is over.
bool answerQueued(int fd, sockaddr_in* server, long* thinks) {
    char buf[8192];
    while (true) {
        sockaddr_in from{};
        socklen_t from_len = sizeof(from);
        const ssize_t len =
            recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (len <= 0) return true;
        // The server answers the init from the port it talks to this client on.
        *server = from;
        if (startsWith(buf, len, "(think)")) {
            sendText(fd, "(done)", *server);
            ++*thinks;
        } else if (startsWith(buf, len, "(init ")) {
            sendText(fd, "(eye on)", *server);
        } else if (startsWith(buf, len, "(bye)")) {
            return false;
        } else if (isTimeOver(buf, len)) {
            sendText(fd, "(bye)", *server);
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) return 2;
    sockaddr_in server{};
    const int fd = introduce(o, &server);
    if (fd < 0) return 1;

    long thinks = 0;
    int silent_waits = 0;
    int status = 0;
    while (silent_waits < SILENT_WAITS) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, WAIT_MS * 1000};
        const int n = select(fd + 1, &readable, nullptr, nullptr, &wait);
        if (n < 0) {
            status = 1;
            break;
        }
        if (n == 0) {
            ++silent_waits;
            continue;
        }
        silent_waits = 0;
        if (!answerQueued(fd, &server, &thinks)) break;
    }
    std::printf("zelk_echo_coach: %s answered %ld (think)\n", o.team, thinks);
    return status;
}
