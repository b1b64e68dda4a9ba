// Where the library's reports go: standard output and standard error unless a coach
// sends them elsewhere or silences them, by severity.
#ifndef ZELK_UTIL_REPORT_H
#define ZELK_UTIL_REPORT_H

#include <iosfwd>

namespace zelk {

/// How much a report matters.
enum class Severity {
    PROGRESS,  ///< progress and conclusions (std::cout unless redirected)
    WARNING,   ///< refusals, parse failures and errors the session goes on after (std::cerr)
    ERROR,     ///< what stops the start or ends the session (std::cerr)
};

/// The name of a severity, e.g. "WARNING".
const char* toString(Severity severity);

/// The stream of the reports of one severity.
std::ostream& report(Severity severity);

/// The stream of the library's progress and conclusions: report(Severity::PROGRESS).
std::ostream& reportOut();

/// The stream of the library's refusals and parse failures: report(Severity::WARNING).
std::ostream& reportErr();

/// The stream of the errors that stop the start or end the session without a match:
/// report(Severity::ERROR).
std::ostream& reportError();

/// Sends the reports of one severity to `sink` from now on; null drops them. The stream
/// is borrowed: it must outlive its use here, until the next call for that severity.
void setReportSink(Severity severity, std::ostream* sink);

/// Progress to `out`, warnings and errors to `err` from now on; a null stream drops that
/// kind of report, except the errors: with `err` null they go to std::cerr, so that
/// setReportSink(nullptr, nullptr) quiets the library but still lets it say why it could
/// not play. Silence the errors on their own with setReportSink(Severity::ERROR, nullptr).
/// The streams are borrowed as above.
void setReportSink(std::ostream* out, std::ostream* err);

/// Back to std::cout for progress and std::cerr for the rest.
void resetReportSink();

}  // namespace zelk

#endif
