// Realistic messages for the benchmarks, and the number-conversion baseline
// every parser figure is compared with.
#ifndef ZELK_BENCH_BENCH_DATA_H
#define ZELK_BENCH_BENCH_DATA_H

#include <string>
#include <string_view>
#include <vector>

namespace zelk {
namespace bench {

/// One full-field view of a recorded cycle, in the coach's current format,
/// without its head and time: it starts with " ((g l) -52.5 0)" and runs to
/// the closing ")". Prefix it with "(see_global " and a cycle number.
struct RecordedView {
    long cycle;
    std::string body;
};

/// The whole text of a file; empty (and a line on std::cerr) when unreadable.
std::string readFile(const std::string& path);

/// The non-empty lines of a text file, without their line ends; none (and a
/// line on std::cerr) when unreadable.
std::vector<std::string> readLines(const std::string& path);

/// The views of every "(show" line of a game log (plain or gzip), in order,
/// with the teams' names as they appear in the log's "(team" line. Only
/// cycles in [first_cycle, last_cycle] are kept.
std::vector<RecordedView> loadRecordedViews(const std::string& rcg_path, long first_cycle,
                                            long last_cycle);

/// Writes "(see_global CYCLE" followed by the body into out (reusing its room).
void makeSeeGlobal(long cycle, const RecordedView& view, std::string* out);

/// The baseline: one pass over text that finds every number (a run starting
/// with a digit, '-' or '.') and converts it with std::from_chars, and
/// nothing else. Returns the sum of the values so the work cannot be dropped.
double convertAllNumbers(std::string_view text);

/// How many numbers convertAllNumbers finds in text.
int countNumbers(std::string_view text);

/// Where the checked-in and test fixtures live (set by the build).
std::string sourceDir();

}  // namespace bench
}  // namespace zelk

#endif
