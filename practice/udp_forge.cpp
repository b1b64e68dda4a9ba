// udp_forge: sends datagrams to a port on loopback from an address of the caller's choosing, as a
// stranger on the server's host would: for the checks that a coach listens only to its server.
//
//   udp_forge --to-port PORT [--from ADDRESS] TEXT...
//
// Each TEXT goes as one datagram (with its NUL, as the simulator's messages), from a port the
// system chooses on ADDRESS (default 127.0.0.1; any 127.x.x.x is this host's) to 127.0.0.1:PORT.
// Exit status 0 when every datagram went out, 1 when one did not, 2 for bad arguments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: udp_forge --to-port PORT [--from ADDRESS] TEXT..." << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string from = "127.0.0.1";
    long port = 0;
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--to-port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535) {
                return usage();
            }
        } else if (arg == "--from" && i + 1 < argc) {
            from = argv[++i];
        } else if (arg.compare(0, 2, "--") == 0) {
            return usage();
        } else {
            texts.push_back(arg);
        }
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (port == 0 || texts.empty() || ::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1) {
        return usage();
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        std::cerr << "udp_forge: " << from << ": " << std::strerror(errno) << std::endl;
        return 2;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    for (const std::string& text : texts) {
        if (::sendto(fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof(to)) != static_cast<ssize_t>(text.size() + 1)) {
            std::cerr << "udp_forge: " << std::strerror(errno) << std::endl;
            status = 1;
        }
    }
    ::close(fd);
    return status;
}
