/*
 * Tests how the report streams are routed. setReportSink points reportOut and reportErr at given
 * streams or silences them with null, and reportError follows the error stream but stays on stderr
 * when that is silenced, unless the Severity::ERROR overload silences or redirects errors on their
 * own. resetReportSink returns all of them to stdout and stderr, which OutputCapture reads at the
 * descriptor level.
 */
#include "zelk/util/report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "support/output_capture.h"

namespace zelk {
namespace {

// Puts the standard streams back whatever a test left.
struct ReportSinkTest : ::testing::Test {
    // Resetting here keeps a failed test from leaving later tests writing into a dead or silenced
    // sink.
    void TearDown() override { resetReportSink(); }
};

TEST_F(ReportSinkTest, RedirectsSilencesAndGivesBackTheStandardStreams) {
    test::OutputCapture fds;
    std::ostringstream out;
    std::ostringstream err;

    setReportSink(&out, &err);
    reportOut() << "progress " << 1 << std::endl;
    reportErr() << "trouble " << 2 << std::endl;
    // With an error stream set, reportError writes into the same stream as reportErr.
    reportError() << "fatal " << 3 << std::endl;
    setReportSink(nullptr, &err);
    reportOut() << "dropped" << std::endl;
    reportErr() << "kept" << std::endl;
    setReportSink(nullptr, nullptr);
    reportErr() << "dropped" << std::endl;
    resetReportSink();
    reportOut() << "out again" << std::endl;
    reportErr() << "err again" << std::endl;

    EXPECT_EQ(out.str(), "progress 1\n");
    EXPECT_EQ(err.str(), "trouble 2\nfatal 3\nkept\n");
    EXPECT_EQ(fds.stdoutText(), "out again\n");
    EXPECT_EQ(fds.stderrText(), "err again\n");
}

// A coach that silences the library must still learn why it could not play.
TEST_F(ReportSinkTest, ErrorsStayOnUnlessSilencedOnTheirOwn) {
    test::OutputCapture fds;
    // With both sinks null, errors still reach stderr, which the next check shows.
    setReportSink(nullptr, nullptr);
    reportOut() << "progress" << std::endl;
    reportErr() << "warning" << std::endl;
    reportError() << "cannot play" << std::endl;
    EXPECT_EQ(fds.stdoutText(), "");
    EXPECT_EQ(fds.stderrText(), "cannot play\n");

    fds.clear();
    // The ERROR overload with null silences errors alone; the other sinks keep their earlier
    // setting.
    setReportSink(Severity::ERROR, nullptr);
    reportError() << "unheard" << std::endl;
    EXPECT_EQ(fds.stderrText(), "");

    std::ostringstream errors;
    setReportSink(Severity::ERROR, &errors);
    report(Severity::ERROR) << "kept apart" << std::endl;
    // reportErr is still silenced by the earlier call, so only the ERROR sink changed.
    reportErr() << "still silent" << std::endl;
    EXPECT_EQ(errors.str(), "kept apart\n");
    EXPECT_EQ(fds.stderrText(), "");
    EXPECT_STREQ(toString(Severity::WARNING), "WARNING");
}

}  // namespace
}  // namespace zelk
