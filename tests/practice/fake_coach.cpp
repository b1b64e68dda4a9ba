/*
 * Implements FakeCoach on a UdpPeer socket with the wire and compression helpers of the test
 * support library. send optionally appends the protocol terminator and deflates, while receive
 * inflates datagrams that start like a zlib stream and strips trailing NUL bytes. waitFor and
 * collectUntil loop over receive against a single deadline. Each received datagram also re-points
 * M_peer_port at its sender, so later sends go to whichever port spoke last.
 */
#include "fake_coach.h"

#include <chrono>

#include "support/wire.h"

namespace practice_test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamps at zero, so a deadline that has passed never yields a negative wait.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

void FakeCoach::send(const std::string& text, bool terminate) {
    std::string bytes = terminate ? zelk::test::wire(text) : text;
    if (M_compressed) {
        bytes = zelk::test::deflateBytes(bytes);
    }
    M_socket.sendTo(M_peer_port, bytes);
}

bool FakeCoach::receive(std::string* text, int timeout_ms) {
    const std::optional<zelk::test::Datagram> d = M_socket.receive(timeout_ms);
    if (!d || d->bytes.empty()) {
        return false;
    }
    M_peer_port = d->from_port;
    std::string bytes = d->bytes;
    // 0x78 is the first byte of a zlib header at the default window size; plain protocol text
    // begins with '(' and so is never taken for compressed data.
    M_last_compressed = static_cast<unsigned char>(bytes[0]) == 0x78;
    if (M_last_compressed) {
        bytes = zelk::test::inflateBytes(bytes);
    }
    // Removes every trailing NUL, whether it came from the terminator or from inflating.
    while (!bytes.empty() && bytes.back() == '\0') {
        bytes.pop_back();
    }
    *text = bytes;
    return true;
}

std::string FakeCoach::waitFor(const std::string& prefix, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string text;
    // Each receive is given only the time left, so the loop as a whole is bounded by timeout_ms
    // rather than by timeout_ms per message.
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
