/*
 * Routes each severity's reports to a stream kept in a table indexed by the enum's value. report()
 * and its three shorthands read the table, and the setters overwrite its entries, putting a shared
 * unbuffered sink in place of a null stream so that writes to it are dropped.
 */
#include "zelk/util/report.h"

#include <iostream>

namespace zelk {

namespace {

// Writes to a stream without a buffer only set its bad bit: nothing is formatted.
std::ostream& dropped() {
    static std::ostream sink(nullptr);
    return sink;
}

// Entries are in the order PROGRESS, WARNING, ERROR, matching the Severity values 0, 1, 2 that
// sinkOf indexes by.
std::ostream* g_sinks[] = {&std::cout, &std::cerr, &std::cerr};

std::ostream*& sinkOf(Severity severity) { return g_sinks[static_cast<int>(severity)]; }

}  // namespace

const char* toString(Severity severity) {
    switch (severity) {
        case Severity::PROGRESS:
            return "PROGRESS";
        case Severity::WARNING:
            return "WARNING";
        case Severity::ERROR:
            return "ERROR";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an int.
    return "UNKNOWN";
}

std::ostream& report(Severity severity) { return *sinkOf(severity); }

std::ostream& reportOut() { return report(Severity::PROGRESS); }

std::ostream& reportErr() { return report(Severity::WARNING); }

std::ostream& reportError() { return report(Severity::ERROR); }

void setReportSink(Severity severity, std::ostream* sink) {
    sinkOf(severity) = sink ? sink : &dropped();
}

void setReportSink(std::ostream* out, std::ostream* err) {
    setReportSink(Severity::PROGRESS, out);
    setReportSink(Severity::WARNING, err);
    // With err null the errors fall back to std::cerr instead of the dropped sink.
    setReportSink(Severity::ERROR, err ? err : &std::cerr);
}

void resetReportSink() {
    sinkOf(Severity::PROGRESS) = &std::cout;
    sinkOf(Severity::WARNING) = &std::cerr;
    sinkOf(Severity::ERROR) = &std::cerr;
}

}  // namespace zelk
