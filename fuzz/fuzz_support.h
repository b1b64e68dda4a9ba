// Shared helpers of the libFuzzer programs.
#ifndef ZELK_FUZZ_FUZZ_SUPPORT_H
#define ZELK_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk {
namespace fuzz {

/// Sends std::cout, std::cerr and std::clog to a sink and puts them in a bad
/// state, so that reports cost neither a write nor formatting; once per
/// process, unless ZELK_FUZZ_VERBOSE is set in the environment (useful when
/// replaying a crash). The few C stdio writes (the sample coach's type table)
/// go to the descriptors that scripts/fuzz.sh closes with -close_fd_mask=3.
void silenceStreams();

/// A choice among n from a selector byte, so that seeds can start with the
/// digit of their choice ('0' picks 0, '1' picks 1, ...).
inline unsigned pick(std::uint8_t b, unsigned n) { return static_cast<std::uint8_t>(b - '0') % n; }

/// The input as text, embedded NUL bytes included.
std::string asText(const std::uint8_t* data, std::size_t size);

/// Splits text at every sep; an empty text gives no parts, a trailing sep no
/// extra empty part.
std::vector<std::string> split(const std::string& text, char sep);

/// The process-wide parameter sets back to their built-in defaults and the
/// player type set emptied, so that inputs do not depend on each other.
void resetParameterSingletons();

/// Contents of a file of tests/data (empty when it cannot be read).
std::string readDataFile(const std::string& name);

}  // namespace fuzz
}  // namespace zelk

#endif
