// Collects what the code under test writes to std::cerr.
#ifndef ZELK_TESTS_COACH_AGENT_CERR_CAPTURE_HELPERS_H
#define ZELK_TESTS_COACH_AGENT_CERR_CAPTURE_HELPERS_H

#include <iostream>
#include <sstream>
#include <string>

namespace zelk {
namespace test {

/// Takes over std::cerr while alive.
class CerrCapture {
  public:
    CerrCapture() : M_old(std::cerr.rdbuf(M_buf.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(M_old); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;

    std::string text() const { return M_buf.str(); }

  private:
    std::stringstream M_buf;
    std::streambuf* M_old;
};

}  // namespace test
}  // namespace zelk

#endif
