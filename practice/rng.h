// Seeded random numbers: every random choice of the practice server comes from one of these,
// so a run is reproducible from its seed.
#ifndef ZELK_PRACTICE_RNG_H
#define ZELK_PRACTICE_RNG_H

#include <cstdint>
#include <random>

namespace practice {

class Rng {
  public:
    // Different streams of one seed give independent sequences (physics, play, network faults).
    Rng(std::uint64_t seed, std::uint64_t stream)
        : M_engine(seed * 0x9E3779B97F4A7C15ULL + stream) {}

    // Uniform in [lo, hi]; lo when the range is empty.
    double uniform(double lo, double hi) {
        if (!(hi > lo)) {
            return lo;
        }
        return std::uniform_real_distribution<double>(lo, hi)(M_engine);
    }
    // Uniform integer in [lo, hi].
    int integer(int lo, int hi) {
        if (hi <= lo) {
            return lo;
        }
        return std::uniform_int_distribution<int>(lo, hi)(M_engine);
    }
    bool chance(double p) { return p > 0.0 && uniform(0.0, 1.0) < p; }

  private:
    std::mt19937_64 M_engine;
};

}  // namespace practice

#endif
