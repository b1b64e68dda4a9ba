#include "zelk/util/report.h"

#include <iostream>

namespace zelk {

namespace {

// Writes to a stream without a buffer only set its bad bit: nothing is formatted.
std::ostream& dropped() {
    static std::ostream sink(nullptr);
    return sink;
}

std::ostream* g_out = &std::cout;
std::ostream* g_err = &std::cerr;

}  // namespace

std::ostream& reportOut() { return *g_out; }

std::ostream& reportErr() { return *g_err; }

void setReportSink(std::ostream* out, std::ostream* err) {
    g_out = out ? out : &dropped();
    g_err = err ? err : &dropped();
}

void resetReportSink() {
    g_out = &std::cout;
    g_err = &std::cerr;
}

}  // namespace zelk
