/*
 * Captures standard output and error by pointing descriptors 1 and 2 at unlinked temporary files,
 * so all text written through either descriptor lands there. start swaps a file in, text reads it
 * back, forget empties it and stop swaps the saved descriptor back. Each step first flushes the
 * C++ and stdio buffers, so no text ends up on the wrong side of a swap.
 */
#include "support/output_capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace zelk::test {

namespace {

// Text still in a stream or stdio buffer must reach the descriptor before it changes hands.
void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

}  // namespace

OutputCapture::OutputCapture(Captured which) {
    // Flushing first sends earlier text to where it was going before the swap.
    flushAll();
    if (which != Captured::STDERR) start(&M_out, STDOUT_FILENO);
    if (which != Captured::STDOUT) start(&M_err, STDERR_FILENO);
}

OutputCapture::~OutputCapture() {
    // Read before stop closes the file, and written out after the streams are back, so it reaches
    // the real stdout.
    const std::string lost = ::testing::Test::HasFailure() ? stdoutText() : "";
    flushAll();
    stop(&M_out);
    stop(&M_err);
    std::cout << lost << std::flush;
}

std::string OutputCapture::stdoutText() const { return text(M_out); }

std::string OutputCapture::stderrText() const { return text(M_err); }

void OutputCapture::clear() {
    flushAll();
    forget(M_out);
    forget(M_err);
}

void OutputCapture::start(Redirect* r, int fd) {
    char name[] = "/tmp/zelk_output_captureXXXXXX";
    // The file is unlinked at once, so it disappears when its last descriptor closes.
    r->file = ::mkstemp(name);
    if (r->file < 0) {
        throw std::runtime_error("OutputCapture: no temporary file");
    }
    ::unlink(name);
    r->fd = fd;
    // In a nested capture the saved descriptor is the outer capture's file, so stop hands later
    // text back to it.
    r->saved = ::dup(fd);
    ::dup2(r->file, fd);
}

void OutputCapture::stop(Redirect* r) {
    // An fd of -1 marks a stream this capture did not take.
    if (r->fd < 0) return;
    ::dup2(r->saved, r->fd);
    ::close(r->saved);
    ::close(r->file);
    r->fd = -1;
}

std::string OutputCapture::text(const Redirect& r) {
    if (r.fd < 0) return "";
    flushAll();
    std::string all;
    char buf[4096];
    off_t at = 0;
    ssize_t n;
    // pread reads from offset 0 without moving the offset that the redirected descriptor writes
    // at.
    while ((n = ::pread(r.file, buf, sizeof(buf), at)) > 0) {
        all.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return all;
}

void OutputCapture::forget(const Redirect& r) {
    if (r.fd < 0) return;
    // The redirected descriptor shares the file offset, so writing starts again at 0.
    if (::ftruncate(r.file, 0) != 0 || ::lseek(r.file, 0, SEEK_SET) != 0) {
        throw std::runtime_error("OutputCapture: cannot clear");
    }
}

}  // namespace zelk::test
