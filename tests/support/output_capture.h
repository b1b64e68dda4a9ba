// Captures what the code under test writes on standard output and standard error.
#ifndef ZELK_TESTS_SUPPORT_OUTPUT_CAPTURE_H
#define ZELK_TESTS_SUPPORT_OUTPUT_CAPTURE_H

#include <string>

namespace zelk::test {

/// Which of the two standard streams a capture takes over.
enum class Captured { STDOUT, STDERR, BOTH };

/// While alive, takes over file descriptors 1 and/or 2, so std::cout, std::cerr and stdio
/// are all caught in the order written. The destructor gives the streams back and drops the
/// text, except that after a test failure it writes the captured standard output out, where
/// gtest's own failure messages went. Captures nest: the inner one takes the text while it
/// lives.
///
///   OutputCapture out;
///   report();
///   EXPECT_EQ(out.stderrText(), "***ERROR*** ...\n");
class OutputCapture {
  public:
    explicit OutputCapture(Captured which = Captured::BOTH);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    /// Everything written on the stream since the start or the last clear(); "" for a
    /// stream this capture does not take.
    std::string stdoutText() const;
    std::string stderrText() const;

    /// Forgets what was written so far, so the next texts hold only what follows.
    void clear();

  private:
    struct Redirect {
        int fd = -1;     // 1 or 2; -1 when not taken
        int saved = -1;  // the stream's own descriptor, given back at the end
        int file = -1;   // the temporary file that takes the text
    };
    static void start(Redirect* r, int fd);
    static void stop(Redirect* r);
    static std::string text(const Redirect& r);
    static void forget(const Redirect& r);

    Redirect M_out;
    Redirect M_err;
};

}  // namespace zelk::test

#endif
