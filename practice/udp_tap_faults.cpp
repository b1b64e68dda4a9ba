/*
 * Implements the fault model for one direction. parseTargetedLoss reads the "N:PREFIX" option
 * text. FaultyDirection::pass decides each datagram's fate from eight splitmix64 draws: targeted
 * losses first, then random loss, truncation, a byte flip, duplication, and a one-deep hold for
 * reordering. flush releases a held datagram when the caller's timer runs out; the generator state
 * and the held datagram carry over between calls.
 */
#include "udp_tap_faults.h"

#include <cerrno>
#include <cstdlib>

namespace practice {

bool parseTargetedLoss(const std::string& text, TargetedLoss* out) {
    TargetedLoss loss;
    loss.prefix = text;
    const size_t colon = text.find(':');
    // The count form applies only when the first non-digit is the colon, so "3:(eye" gives count
    // 3, while ":x" or "a1:b" keep the whole text as the prefix with count 1.
    if (colon != std::string::npos && colon > 0 && text.find_first_not_of("0123456789") == colon) {
        errno = 0;
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (errno != 0 || n < 1 || n > 1000000) {
            return false;
        }
        loss.count = static_cast<int>(n);
        loss.prefix = text.substr(colon + 1);
    }
    if (loss.prefix.empty()) {
        return false;
    }
    *out = loss;
    return true;
}

FaultyDirection::FaultyDirection(std::uint64_t seed, const FaultRates& rates,
                                 std::vector<TargetedLoss> targeted)
    : M_state(seed ^ 0x6A09E667F3BCC909ULL), M_rates(rates), M_targeted(std::move(targeted)) {}

// splitmix64: small, and the same numbers on every platform.
double FaultyDirection::uniform() {
    std::uint64_t z = (M_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

std::vector<std::string> FaultyDirection::pass(const std::string& datagram) {
    ++M_counts.datagrams;
    // All eight draws happen before any decision, even for a datagram that is then lost, so each
    // datagram uses the same stream positions whatever the rates.
    const double lose = uniform();
    const double cut = uniform();
    const double cut_at = uniform();
    const double flip = uniform();
    const double flip_at = uniform();
    const double flip_mask = uniform();
    const double twice = uniform();
    const double hold = uniform();

    for (TargetedLoss& t : M_targeted) {
        if (t.count > 0 && datagram.compare(0, t.prefix.size(), t.prefix) == 0) {
            --t.count;
            ++M_counts.targeted;
            M_targeted_losses.push_back(datagram);
            return {};
        }
    }
    if (lose < M_rates.loss) {
        ++M_counts.lost;
        return {};
    }
    std::string out = datagram;
    // Cut somewhere inside: at least one byte stays and at least one goes.
    if (cut < M_rates.truncate && out.size() >= 2) {
        // Example: a 10-byte datagram with cut_at 0.5 keeps 1 + 4 = 5 bytes; since cut_at is below
        // 1, at most 9 bytes remain.
        out.resize(1 + static_cast<size_t>(cut_at * static_cast<double>(out.size() - 1)));
        ++M_counts.truncated;
    }
    if (flip < M_rates.flip && !out.empty()) {
        const size_t at = static_cast<size_t>(flip_at * static_cast<double>(out.size()));
        // The mask lies in 1..255, because flip_mask below 1 gives at most 254 + 1, so at least
        // one bit of the chosen byte changes.
        const unsigned mask = 1u + static_cast<unsigned>(flip_mask * 255.0);
        out[at] = static_cast<char>(static_cast<unsigned char>(out[at]) ^ mask);
        ++M_counts.flipped;
    }
    std::vector<std::string> send{out};
    if (twice < M_rates.duplicate) {
        send.push_back(out);
        ++M_counts.duplicated;
    }
    // The held datagram goes after the new one and its duplicate, and the new one is not held in
    // its place, so at most one datagram waits at a time.
    if (M_holding) {
        // Behind the next one, never behind a chain.
        send.push_back(M_held);
        M_holding = false;
        return send;
    }
    // A duplicated datagram is never held back.
    if (hold < M_rates.reorder && send.size() == 1) {
        M_held = out;
        M_holding = true;
        ++M_counts.reordered;
        return {};
    }
    return send;
}

std::vector<std::string> FaultyDirection::flush() {
    if (!M_holding) {
        return {};
    }
    M_holding = false;
    return {M_held};
}

}  // namespace practice
