/*
 * Implements the buffered debugging log. Each record method first checks accepts(), then formats a
 * head of cycle, level and kind letter, plus its numbers, into M_pending. Only flush(), close() or
 * a long text record move that buffer into the open file. writeRaw skips the buffer, so its text
 * can land in the file ahead of records appended earlier. All shape methods go through drawShape
 * and appendHead, so they share one layout and one way of handling colour.
 */
#include "zelk/util/debug_log.h"

#include <algorithm>
#include <cstdarg>
#include <initializer_list>

namespace zelk {

// Records are dropped until this instance is opened, given a time and given a non-zero level mask.
DebugLog debug_log;

namespace {

// Keeps each component within one byte so "%02x" prints exactly two hex digits; 300 becomes 255
// and -5 becomes 0.
int clampColor(int v) { return std::clamp(v, 0, 255); }

}  // namespace

DebugLog::DebugLog() : M_time(nullptr), M_file(nullptr), M_level_flags(0) {
    // Reserving more than FLUSH_THRESHOLD lets the buffer reach that size without reallocating.
    M_pending.reserve(PENDING_RESERVE);
}

DebugLog::~DebugLog() { close(); }

bool DebugLog::open(const std::string& path) {
    // Closing first writes the old file's pending output to it, so no records carry over into the
    // new file.
    close();
    M_file = std::fopen(path.c_str(), "w");
    return M_file != nullptr;
}

int DebugLog::close() {
    if (!M_file) {
        return 0;
    }
    flush();
    const int result = std::fclose(M_file);
    // The handle is forgotten even when fclose fails, so later calls never use the closed stream.
    M_file = nullptr;
    return result;
}

void DebugLog::flush() {
    if (M_file) {
        if (!M_pending.empty()) {
            std::fwrite(M_pending.data(), 1, M_pending.size(), M_file);
            std::fflush(M_file);
        }
        // The clearing is inside the file check, so without a file pending output is kept, not
        // dropped.
        M_pending.clear();
    }
}

void DebugLog::writeRaw(const char* text) {
    if (M_file && text) {
        std::fputs(text, M_file);
    }
}

void DebugLog::discardPending() { M_pending.clear(); }

// The time check is needed because every record dereferences M_time for its cycle. Example: flags
// 5 (binary 101) accept level 4 but not level 2.
bool DebugLog::accepts(int level) const { return M_file && (level & M_level_flags) != 0 && M_time; }

void DebugLog::appendf(const char* fmt, ...) {
    // Numbers printed with %.4f can be hundreds of characters long, so the
    // size is measured first instead of trusting a fixed buffer.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    // vsnprintf consumes ap, so the copy made above is kept for a second pass. The return value is
    // the full length needed; when it reaches the buffer size the output was cut, and it is redone
    // into a string sized n + 1 for the terminator, then trimmed to n. A zero or negative n
    // appends nothing.
    const int n = std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof(buf)) {
        M_pending.append(buf, static_cast<std::size_t>(n));
    } else if (n > 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), fmt, copy);
        big.resize(static_cast<std::size_t>(n));
        M_pending += big;
    }
    va_end(copy);
}

void DebugLog::appendColor(const char* color) {
    if (color) {
        M_pending += color;
    }
}

void DebugLog::appendColor(int r, int g, int b) {
    appendf("#%02x%02x%02x", clampColor(r), clampColor(g), clampColor(b));
}

void DebugLog::writeText(int level, const char* fmt, ...) {
    if (!accepts(level)) {
        return;
    }
    char buf[FORMAT_BUFFER_SIZE];
    // A failing vsnprintf then leaves an empty text, not uninitialised bytes.
    buf[0] = '\0';
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    // The head goes in after the text is formatted; cycle 120, level 4 gives "120 4 T " before the
    // text.
    appendf("%ld %d T ", M_time->cycle, level);
    M_pending += buf;
    M_pending += '\n';
    // Only text records check the threshold; drawing records just append, so pending output can
    // pass it until the next flush.
    if (M_pending.size() > FLUSH_THRESHOLD) {
        flush();
    }
}

namespace {

// Appends the record head: cycle, level, kind letter and each number with a
// blank after it.
void appendHead(std::string& out, long cycle, int level, char kind,
                std::initializer_list<double> numbers) {
    char buf[400];
    int n = std::snprintf(buf, sizeof(buf), "%ld %d %c ", cycle, level, kind);
    out.append(buf, static_cast<std::size_t>(n));
    for (double v : numbers) {
        // An over-long result is redone in a string sized from the returned length, as in appendf.
        n = std::snprintf(buf, sizeof(buf), "%.4f ", v);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof(buf)) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n > 0) {
            std::string big(static_cast<std::size_t>(n) + 1, '\0');
            std::snprintf(big.data(), big.size(), "%.4f ", v);
            big.resize(static_cast<std::size_t>(n));
            out += big;
        }
    }
}

}  // namespace

void DebugLog::drawMessage(int level, double x, double y, const char* text, const char* color) {
    if (!accepts(level)) {
        return;
    }
    // Message records use kind 'm' with the position as numbers; x=1.5, y=-2 at cycle 10, level 1
    // gives "10 1 m 1.5000 -2.0000 ".
    appendHead(M_pending, M_time->cycle, level, 'm', {x, y});
    if (color) {
        // Here the colour is wrapped in "(c ...) " before the text, while shapes write it bare
        // after their numbers.
        M_pending += "(c ";
        M_pending += color;
        M_pending += ") ";
    }
    if (text) {
        M_pending += text;
    }
    M_pending += '\n';
}

void DebugLog::drawMessage(int level, double x, double y, const char* text, int r, int g, int b) {
    if (!accepts(level)) {
        return;
    }
    appendHead(M_pending, M_time->cycle, level, 'm', {x, y});
    M_pending += "(c ";
    appendColor(r, g, b);
    M_pending += ") ";
    if (text) {
        M_pending += text;
    }
    M_pending += '\n';
}

void DebugLog::drawShape(int level, char kind, std::initializer_list<double> numbers,
                         const char* color) {
    if (!accepts(level)) {
        return;
    }
    appendHead(M_pending, M_time->cycle, level, kind, numbers);
    // With a null colour name the line ends right after the last number's trailing blank.
    appendColor(color);
    M_pending += '\n';
}

void DebugLog::drawShape(int level, char kind, std::initializer_list<double> numbers, int r, int g,
                         int b) {
    if (!accepts(level)) {
        return;
    }
    appendHead(M_pending, M_time->cycle, level, kind, numbers);
    appendColor(r, g, b);
    M_pending += '\n';
}

void DebugLog::drawPoint(int level, double x, double y, const char* color) {
    // Each wrapper only picks the kind letter and how many numbers follow: a point is 'p' with
    // two, a circle 'c' with three.
    drawShape(level, 'p', {x, y}, color);
}

void DebugLog::drawPoint(int level, double x, double y, int r, int g, int b) {
    drawShape(level, 'p', {x, y}, r, g, b);
}

void DebugLog::drawLine(int level, double x1, double y1, double x2, double y2, const char* color) {
    drawShape(level, 'l', {x1, y1, x2, y2}, color);
}

void DebugLog::drawLine(int level, double x1, double y1, double x2, double y2, int r, int g,
                        int b) {
    drawShape(level, 'l', {x1, y1, x2, y2}, r, g, b);
}

void DebugLog::drawTriangle(int level, double x1, double y1, double x2, double y2, double x3,
                            double y3, const char* color) {
    drawShape(level, 't', {x1, y1, x2, y2, x3, y3}, color);
}

void DebugLog::drawTriangle(int level, double x1, double y1, double x2, double y2, double x3,
                            double y3, int r, int g, int b) {
    drawShape(level, 't', {x1, y1, x2, y2, x3, y3}, r, g, b);
}

void DebugLog::drawRect(int level, double v1, double v2, double v3, double v4, const char* color) {
    drawShape(level, 'r', {v1, v2, v3, v4}, color);
}

void DebugLog::drawRect(int level, double v1, double v2, double v3, double v4, int r, int g,
                        int b) {
    drawShape(level, 'r', {v1, v2, v3, v4}, r, g, b);
}

void DebugLog::drawCircle(int level, double x, double y, double radius, const char* color) {
    drawShape(level, 'c', {x, y, radius}, color);
}

void DebugLog::drawCircle(int level, double x, double y, double radius, int r, int g, int b) {
    drawShape(level, 'c', {x, y, radius}, r, g, b);
}

}  // namespace zelk
