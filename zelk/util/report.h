// Where the library's reports go: standard output and standard error unless a coach
// sends them elsewhere or silences them.
#ifndef ZELK_UTIL_REPORT_H
#define ZELK_UTIL_REPORT_H

#include <iosfwd>

namespace zelk {

/// The stream of the library's progress and conclusions (std::cout unless redirected).
std::ostream& reportOut();

/// The stream of the library's refusals, parse failures and errors (std::cerr unless
/// redirected).
std::ostream& reportErr();

/// Sends the library's reports to `out` and `err` from now on; a null stream drops
/// that kind of report. The streams are borrowed: each must outlive its use here,
/// until the next call. setReportSink(nullptr, nullptr) silences the library.
void setReportSink(std::ostream* out, std::ostream* err);

/// Back to std::cout and std::cerr.
void resetReportSink();

}  // namespace zelk

#endif
