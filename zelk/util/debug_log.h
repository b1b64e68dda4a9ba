// Buffered, line-oriented log of debugging records (text and simple drawings).
#ifndef ZELK_UTIL_DEBUG_LOG_H
#define ZELK_UTIL_DEBUG_LOG_H

#include <cstdio>
#include <initializer_list>
#include <string>

#include "zelk/util/types.h"

namespace zelk {

/// A log of records, each stamped with the bound game time's cycle and a
/// level. A record is appended to the pending output only when a file is
/// open, the record's level shares a bit with level_flags() and a time is
/// bound; otherwise the call does nothing. Pending output reaches the file
/// on flush() (or close()); a text record that brings it past
/// FLUSH_THRESHOLD characters flushes by itself.
/// Not copyable: it owns its file.
class DebugLog {
  public:
    /// Characters reserved for the pending output.
    static constexpr std::size_t PENDING_RESERVE = 32768;
    /// A text record that leaves more pending characters than this flushes.
    static constexpr std::size_t FLUSH_THRESHOLD = 24576;
    /// Size of the formatting buffer of text records (the text is cut at
    /// one less).
    static constexpr std::size_t FORMAT_BUFFER_SIZE = 2048;

    DebugLog();
    /// Closes the log (flushing what is pending).
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    /// Opens path for writing, replacing its content; a file open before is
    /// closed first. Returns false if the file cannot be opened.
    bool open(const std::string& path);
    /// If a file is open: flushes, closes and forgets it. Returns the close
    /// result (0 if no file was open).
    int close();
    /// If a file is open, writes the pending output (if any) to it and
    /// flushes the file; then empties the pending output.
    void flush();
    /// If a file is open, writes text straight to it, bypassing the pending
    /// output. A null text writes nothing.
    void writeRaw(const char* text);
    /// Empties the pending output.
    void discardPending();

    /// Text record "<cycle> <level> T <text>"; the formatted text is cut at
    /// FORMAT_BUFFER_SIZE - 1 characters.
    void writeText(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    /// Drawing records. A colour is a name (null: none written) or red, green
    /// and blue, each 0 to 255 (values outside are clamped), written as
    /// "#rrggbb". A null text is written as an empty one.
    void drawMessage(int level, double x, double y, const char* text, const char* color = nullptr);
    void drawMessage(int level, double x, double y, const char* text, int r, int g, int b);
    void drawPoint(int level, double x, double y, const char* color = nullptr);
    void drawPoint(int level, double x, double y, int r, int g, int b);
    void drawLine(int level, double x1, double y1, double x2, double y2,
                  const char* color = nullptr);
    void drawLine(int level, double x1, double y1, double x2, double y2, int r, int g, int b);
    void drawTriangle(int level, double x1, double y1, double x2, double y2, double x3, double y3,
                      const char* color = nullptr);
    void drawTriangle(int level, double x1, double y1, double x2, double y2, double x3, double y3,
                      int r, int g, int b);
    void drawRect(int level, double v1, double v2, double v3, double v4,
                  const char* color = nullptr);
    void drawRect(int level, double v1, double v2, double v3, double v4, int r, int g, int b);
    void drawCircle(int level, double x, double y, double radius, const char* color = nullptr);
    void drawCircle(int level, double x, double y, double radius, int r, int g, int b);

    /// Binds the game time whose cycle stamps every record; null unbinds.
    /// The time is borrowed and must outlive the binding.
    void setTime(const MatchTime* time) { M_time = time; }
    /// Sets the bit mask of enabled levels.
    void setLevelFlags(int flags) { M_level_flags = flags; }

    const MatchTime* time() const { return M_time; }
    int level_flags() const { return M_level_flags; }
    bool isOpen() const { return M_file != nullptr; }
    /// The output not yet written to the file.
    const std::string& pending() const { return M_pending; }

  private:
    bool accepts(int level) const;
    void appendf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void appendColor(const char* color);
    void appendColor(int r, int g, int b);
    /// One drawing record: head, numbers, colour, end of line.
    void drawShape(int level, char kind, std::initializer_list<double> numbers, const char* color);
    void drawShape(int level, char kind, std::initializer_list<double> numbers, int r, int g,
                   int b);

    const MatchTime* M_time;
    std::FILE* M_file;
    int M_level_flags;
    std::string M_pending;
};

/// The process-wide log. Closed, unbound and with no level enabled until
/// someone opens it.
extern DebugLog debug_log;

}  // namespace zelk

#endif
