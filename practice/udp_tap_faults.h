// The faults udp_tap puts on one direction of a conversation: seeded loss, duplication,
// reordering, truncation and byte flips, and the loss of chosen datagrams by their first bytes.
// Standard library only; no sockets, so that tests can check exactly what comes out.
#ifndef ZELK_PRACTICE_UDP_TAP_FAULTS_H
#define ZELK_PRACTICE_UDP_TAP_FAULTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace practice {

// Each a probability per datagram, in [0, 1].
struct FaultRates {
    double loss = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0;
    double truncate = 0.0;
    double flip = 0.0;

    bool none() const {
        return loss <= 0.0 && duplicate <= 0.0 && reorder <= 0.0 && truncate <= 0.0 && flip <= 0.0;
    }
};

// The first `count` datagrams whose bytes start with `prefix` are lost.
struct TargetedLoss {
    std::string prefix;
    int count = 1;
};

// Reads "PREFIX" (one datagram) or "N:PREFIX" (the first N); false for an empty prefix or a bad
// count, out unchanged.
bool parseTargetedLoss(const std::string& text, TargetedLoss* out);

struct FaultCounts {
    long datagrams = 0;  // offered to pass()
    long lost = 0;       // at random
    long targeted = 0;   // lost by prefix
    long duplicated = 0;
    long reordered = 0;
    long truncated = 0;
    long flipped = 0;
};

// One direction. Every datagram draws the same amount of randomness whatever the rates, so a
// seed gives each datagram the same fate in every run with the same rates, and changing one rate
// changes only the faults of that kind.
class FaultyDirection {
  public:
    FaultyDirection(std::uint64_t seed, const FaultRates& rates,
                    std::vector<TargetedLoss> targeted);

    // What to send now for one datagram, in order: nothing (lost, or held back behind the next
    // one), the datagram, possibly damaged, once or twice, and a datagram held back before it.
    // A targeted loss takes the datagram before any random fault.
    std::vector<std::string> pass(const std::string& datagram);

    // The held-back datagram, if any, to send when nothing came behind it in time.
    std::vector<std::string> flush();
    bool holding() const { return M_holding; }

    // The losses by prefix, in the order they happened (each datagram as it came).
    const std::vector<std::string>& targetedLosses() const { return M_targeted_losses; }
    const FaultCounts& counts() const { return M_counts; }

  private:
    double uniform();

    std::uint64_t M_state;
    const FaultRates M_rates;
    std::vector<TargetedLoss> M_targeted;
    std::vector<std::string> M_targeted_losses;
    FaultCounts M_counts;
    std::string M_held;
    bool M_holding = false;
};

}  // namespace practice

#endif
