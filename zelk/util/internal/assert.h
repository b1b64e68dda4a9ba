// An assertion that holds in every build type, NDEBUG or not, for programmer errors only.
#ifndef ZELK_UTIL_INTERNAL_ASSERT_H
#define ZELK_UTIL_INTERNAL_ASSERT_H

#include <cstdio>
#include <cstdlib>

namespace zelk {

/// Writes "<file>:<line>: <function>: Assertion `<condition>' failed." to
/// standard error, past any report sink, and aborts.
[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line,
                                         const char* function) {
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    std::abort();
}

}  // namespace zelk

/// Aborts through zelk::assertionFailed when the condition is false.
#define ZELK_ASSERT(condition)          \
    ((condition) ? static_cast<void>(0) \
                 : ::zelk::assertionFailed(#condition, __FILE__, __LINE__, __func__))

#endif
