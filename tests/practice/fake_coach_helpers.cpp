/*
 * Implements the two test helpers with POSIX calls and zlib. ServerProcess forks the program with
 * its standard output on a pipe, reads until the first newline to learn the port, and keeps
 * draining the pipe into M_output while it waits for the exit. M_status stays -1 until waitpid
 * reaps the child, and that value gates kill in signal and in the destructor. FakeCoach binds a
 * loopback UDP socket on a port chosen by the system, deflates outgoing datagrams while
 * compression is on and inflates incoming ones that start with a zlib header.
 */
#include "fake_coach_helpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace practice_test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Ends with a sync flush rather than Z_FINISH, so the result is a zlib header plus flushed data
// with no final block; the buffer is sized from deflateBound plus 16 so that the single deflate
// call has room for all of its output.
std::string zlibCompress(const std::string& bytes) {
    z_stream z{};
    deflateInit(&z, 6);
    std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Inflates in 64 KiB chunks until the input is used up or inflate returns anything other than
// Z_OK, such as the end of the stream, and keeps whatever each round produced.
std::string zlibInflate(const std::string& bytes) {
    z_stream z{};
    inflateInit(&z);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status == Z_OK && z.avail_in > 0) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof(buf);
        status = inflate(&z, Z_SYNC_FLUSH);
        out.append(buf, sizeof(buf) - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args) {
    int pipe_fds[2];
    // If no pipe can be made the object stays with M_pid -1 and port() 0.
    if (::pipe(pipe_fds) != 0) {
        return;
    }
    M_pid = ::fork();
    if (M_pid == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        // "--port 0" comes before the caller's arguments in the child's argument list.
        std::vector<std::string> all{program, "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            // execv needs writable char pointers, and `all` lives until execv replaces the
            // process, so the pointers stay valid.
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    M_out = pipe_fds[0];
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Reads until a newline appears or five seconds pass, whichever comes first.
    while (M_output.find('\n') == std::string::npos && remainingMs(deadline) > 0) {
        drain(remainingMs(deadline));
    }
    // Takes the last ':' before the first newline, so a first line ending in ":36000" gives port
    // 36000; with no newline at all the whole output is searched.
    const size_t colon = M_output.find_last_of(':', M_output.find('\n'));
    if (colon != std::string::npos) {
        M_port = std::atoi(M_output.c_str() + colon + 1);
    }
}

ServerProcess::~ServerProcess() {
    // Only a child that has not been reaped is killed, and waitpid then reaps it so no zombie is
    // left.
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, SIGKILL);
        ::waitpid(M_pid, nullptr, 0);
    }
    if (M_out >= 0) {
        ::close(M_out);
    }
}

// Does at most one read of up to 4096 bytes; at end of file poll reports readable, read returns 0
// and nothing is appended.
void ServerProcess::drain(int timeout_ms) {
    pollfd fd{M_out, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) {
        return;
    }
    char buf[4096];
    const ssize_t n = ::read(M_out, buf, sizeof(buf));
    if (n > 0) {
        M_output.append(buf, static_cast<size_t>(n));
    }
}

int ServerProcess::wait(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (M_status < 0) {
        int status = 0;
        if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
            // A normal exit gives its exit code; death by signal gives 128 plus the signal number,
            // so SIGKILL (9) gives 137.
            M_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (remainingMs(deadline) == 0) {
            // M_status stays -1, so a later wait or the destructor still treats the child as
            // running.
            return -1;
        }
        // Doubles as a pause of up to 10 ms between waitpid polls while keeping the pipe drained.
        drain(10);
    }
    // After the exit, reads leftover output until a 5 ms drain adds nothing, for at most 100
    // rounds.
    for (int i = 0; i < 100; ++i) {
        const size_t before = M_output.size();
        drain(5);
        if (M_output.size() == before) {
            break;
        }
    }
    return M_status;
}

void ServerProcess::signal(int sig) {
    if (M_pid > 0 && M_status < 0) {
        ::kill(M_pid, sig);
    }
}

const std::string& ServerProcess::output() { return M_output; }

FakeCoach::FakeCoach(int server_port) : M_server_port(server_port), M_peer_port(server_port) {
    M_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port is left zero by the value initialisation, so bind takes any free loopback port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    // Asks for a 1 MiB receive buffer.
    int size = 1 << 20;
    ::setsockopt(M_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

FakeCoach::~FakeCoach() { ::close(M_fd); }

void FakeCoach::send(const std::string& text, bool terminate) {
    std::string bytes = text;
    if (terminate) {
        bytes.push_back('\0');
    }
    if (M_compressed) {
        bytes = zlibCompress(bytes);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // M_peer_port starts as the server's port and is moved by receive to whichever port last sent.
    to.sin_port = htons(static_cast<uint16_t>(M_peer_port));
    ::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

bool FakeCoach::receive(std::string* text, int timeout_ms) {
    pollfd fd{M_fd, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) {
        return false;
    }
    char buf[65536];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n =
        ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) {
        return false;
    }
    // The conversation moves to the sender's port from here on.
    M_peer_port = ntohs(from.sin_port);
    std::string bytes(buf, static_cast<size_t>(n));
    M_last_compressed = !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x78;
    if (M_last_compressed) {
        bytes = zlibInflate(bytes);
    }
    while (!bytes.empty() && bytes.back() == '\0') {
        bytes.pop_back();
    }
    *text = bytes;
    return true;
}

std::string FakeCoach::waitFor(const std::string& prefix, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string text;
    while (receive(&text, remainingMs(deadline))) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            return text;
        }
    }
    return "";
}

std::vector<std::string> FakeCoach::collectUntil(
    const std::function<bool(const std::string&)>& last, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> out;
    std::string text;
    while (receive(&text, remainingMs(deadline))) {
        out.push_back(text);
        if (last(text)) {
            break;
        }
    }
    return out;
}

}  // namespace practice_test
