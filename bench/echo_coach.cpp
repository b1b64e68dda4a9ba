// The bare peer of the turnaround benchmark: introduces itself like a coach,
// then answers every "(think)" with "(done)" and parses nothing else. It waits
// the way the coach's client loop does (select, then every waiting datagram),
// so the difference to the real coach is the coach's own work.
//
// Usage: zelk_echo_coach --host 127.0.0.1 --port N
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

// A non-blocking socket that has sent the introduction to host:port; -1 (reported)
// on failure.
int introduce(const char* host, int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || fcntl(fd, F_SETFL, O_NONBLOCK) < 0) {
        std::perror("socket");
        return -1;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host, &server.sin_addr) != 1) {
        std::fprintf(stderr, "echo: bad host %s\n", host);
        return -1;
    }
    static const char init[] = "(init Echo (version 9.4))";
    sendto(fd, init, sizeof(init), 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
    return fd;
}

bool startsWith(const char* buf, ssize_t len, const char* head, std::size_t head_len) {
    return static_cast<std::size_t>(len) >= head_len && std::memcmp(buf, head, head_len) == 0;
}

// Reads every queued datagram, answering "(think)" with "(done)". False once
// "(bye)" came.
bool answerQueued(int fd) {
    static const char think[] = "(think)";
    static const char done[] = "(done)";
    static const char bye[] = "(bye)";
    char buf[8192];
    while (true) {
        sockaddr_in from{};
        socklen_t from_len = sizeof(from);
        const ssize_t len =
            recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (len <= 0) return true;
        if (startsWith(buf, len, think, sizeof(think) - 1)) {
            sendto(fd, done, sizeof(done), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
        } else if (startsWith(buf, len, bye, sizeof(bye) - 1)) {
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* host = "127.0.0.1";
    int port = 6002;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--host") == 0) host = argv[i + 1];
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    }
    const int fd = introduce(host, port);
    if (fd < 0) return 1;

    int silent_waits = 0;
    while (silent_waits < 200) {  // 10 s of silence ends it, as a coach gives up
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 50 * 1000};
        const int n = select(fd + 1, &readable, nullptr, nullptr, &wait);
        if (n < 0) return 1;
        if (n == 0) {
            ++silent_waits;
            continue;
        }
        silent_waits = 0;
        if (!answerQueued(fd)) return 0;
    }
    return 0;
}
