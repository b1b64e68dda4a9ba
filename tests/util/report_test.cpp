#include "zelk/util/report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "support/output_capture.h"

namespace zelk {
namespace {

TEST(ReportSink, RedirectsSilencesAndGivesBackTheStandardStreams) {
    test::OutputCapture fds;
    std::ostringstream out;
    std::ostringstream err;

    setReportSink(&out, &err);
    reportOut() << "progress " << 1 << std::endl;
    reportErr() << "trouble " << 2 << std::endl;
    setReportSink(nullptr, &err);
    reportOut() << "dropped" << std::endl;
    reportErr() << "kept" << std::endl;
    setReportSink(nullptr, nullptr);
    reportErr() << "dropped" << std::endl;
    resetReportSink();
    reportOut() << "out again" << std::endl;
    reportErr() << "err again" << std::endl;

    EXPECT_EQ(out.str(), "progress 1\n");
    EXPECT_EQ(err.str(), "trouble 2\nkept\n");
    EXPECT_EQ(fds.stdoutText(), "out again\n");
    EXPECT_EQ(fds.stderrText(), "err again\n");
}

}  // namespace
}  // namespace zelk
