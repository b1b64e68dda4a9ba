/*
 * Parses the coach's hear messages, one kind from players and one from the trainer, and passes
 * each player text to the say-message parsers registered for that uniform number.
 * parsePlayerMessage checks the header and keeps only our own team's messages. It stores the text
 * in a list that is cleared whenever the match time changes, then dispatch walks the text and lets
 * the parser whose header matches the current character consume a piece. Parsers are added and
 * removed per uniform number, with at most one per header character, and the trainer's text is
 * stored whole with its time.
 */
#include "coach_agent/coach_audio_sensor.h"

#include <cctype>
#include <iostream>
#include <limits>
#include <string_view>
#include <utility>

#include "util/debug_log.h"

namespace zelk {

namespace {

// Reads a text the way the server-message scan patterns do, but never past
// the end of the text and with numbers that saturate instead of overflowing.
class Scanner {
  public:
    // Positions are offsets into a viewed text, so the text must outlive the scanner.
    explicit Scanner(std::string_view text) : M_text(text), M_pos(0) {}

    std::size_t pos() const { return M_pos; }

    // A blank in a pattern: any amount of white space, possibly none.
    void skipSpace() {
        while (M_pos < M_text.size() && std::isspace(static_cast<unsigned char>(M_text[M_pos]))) {
            ++M_pos;
        }
    }

    // Literal characters of a pattern match exactly.
    bool literal(std::string_view lit) {
        // substr clamps at the end, so a literal running past the end compares unequal and the
        // position is left unchanged.
        if (M_text.substr(M_pos, lit.size()) != lit) {
            return false;
        }
        M_pos += lit.size();
        return true;
    }

    // %<width>s: one to width characters up to the next white space.
    bool token(std::size_t width, std::string* out) {
        skipSpace();
        const std::size_t start = M_pos;
        // Stops at the width, at white space or at the end; the leading blanks skipped first do
        // not count toward the width.
        while (M_pos < M_text.size() && M_pos - start < width &&
               !std::isspace(static_cast<unsigned char>(M_text[M_pos]))) {
            ++M_pos;
        }
        if (M_pos == start) {
            return false;
        }
        out->assign(M_text.substr(start, M_pos - start));
        return true;
    }

    // %d / %ld: optional sign and at least one digit.
    template <typename Int>
    bool integer(Int* out) {
        skipSpace();
        std::size_t p = M_pos;
        bool negative = false;
        if (p < M_text.size() && (M_text[p] == '+' || M_text[p] == '-')) {
            negative = M_text[p] == '-';
            ++p;
        }
        const std::size_t digits = p;
        // The value is built with its sign already applied, so a negative number can reach the
        // type's minimum, whose magnitude exceeds the maximum.
        Int value = 0;
        bool saturated = false;
        while (p < M_text.size() && std::isdigit(static_cast<unsigned char>(M_text[p]))) {
            const int d = M_text[p] - '0';
            // Once saturated, the remaining digits are still consumed, so the position lands after
            // the whole number.
            if (!saturated) {
                if (negative) {
                    // Tests value * 10 - d < min without computing it, since (min + d) / 10
                    // truncates toward zero: for int and d = 9 the bound is -214748363, so
                    // -214748364 saturates; with d = 8 the bound is -214748364 and the result is
                    // exactly the minimum.
                    if (value < (std::numeric_limits<Int>::min() + d) / 10) {
                        value = std::numeric_limits<Int>::min();
                        saturated = true;
                    } else {
                        value = value * 10 - d;
                    }
                } else if (value > (std::numeric_limits<Int>::max() - d) / 10) {
                    value = std::numeric_limits<Int>::max();
                    saturated = true;
                } else {
                    value = value * 10 + d;
                }
            }
            ++p;
        }
        // A bare sign with no digit fails, leaving the position after the skipped blanks and
        // before the sign.
        if (p == digits) {
            return false;
        }
        M_pos = p;
        *out = value;
        return true;
    }

  private:
    std::string_view M_text;
    std::size_t M_pos;
};

// The text from start to the end, cut at the last delimiter; false when the
// delimiter does not occur.
bool cutAtLastDelimiter(std::string_view text, char delimiter, std::string* out) {
    // The last occurrence is taken, so delimiters inside the text are kept: for [abc")] with '"'
    // the result is [abc].
    const std::size_t last = text.rfind(delimiter);
    if (last == std::string_view::npos) {
        return false;
    }
    out->assign(text.substr(0, last));
    return true;
}

void reportUnsupported(const MatchTime& now, std::string_view message) {
    std::cerr << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage()"
              << " heard unsupported message. [" << message << "]" << std::endl;
}

void reportIllegalQuoted(const MatchTime& now, std::string_view text) {
    std::cerr << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage."
              << " Illegal quated message. [" << text << "]" << std::endl;
}

}  // namespace

// Stored with quotes because the team token of a hear message is compared whole, quotes included.
CoachAudioSensor::CoachAudioSensor(const std::string& team_name)
    : M_quoted_team_name('"' + team_name + '"') {}

void CoachAudioSensor::parsePlayerMessage(const std::string& message, const MatchTime& now) {
    // A NUL ends the text as it ends a server datagram.
    const std::string_view msg(message.c_str());

    long time = 0;
    std::string sender;
    std::string team;
    int unum = 0;
    Scanner scan(msg);
    scan.skipSpace();
    bool ok = scan.literal("(");
    if (ok) {
        scan.skipSpace();
        ok = scan.literal("hear") && scan.integer(&time);
    }
    if (ok) {
        scan.skipSpace();
        // The team token is read up to 31 characters, quotes included, and the sender's uniform
        // number follows it.
        ok = scan.literal("(") && scan.token(7, &sender) && scan.token(31, &team) &&
             scan.integer(&unum);
    }
    scan.skipSpace();
    // sender is nonempty whenever ok holds, because token fails on an empty read.
    if (!ok || sender[0] != 'p') {
        reportUnsupported(now, msg);
        return;
    }

    if (unum < 1 || TEAM_SIZE < unum) {
        std::cerr << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage."
                  << " Illegal player number = " << unum << std::endl;
        return;
    }

    // Messages from any other team are dropped without a report.
    if (team != M_quoted_team_name) {
        return;
    }

    // A message with nothing after the sender's number has no blank to find.
    std::size_t pos = scan.pos();
    // Skips the first token after the number up to the following blank, and the text starts after
    // the blanks: for (hear 12 (p "T" 3 45) "abc") the skipped token is 45), the delimiter becomes
    // '"' and the stored text is abc.
    while (pos < msg.size() && msg[pos] != ' ') {
        ++pos;
    }
    if (pos == msg.size()) {
        reportUnsupported(now, msg);
        return;
    }
    while (pos < msg.size() && msg[pos] == ' ') {
        ++pos;
    }
    // An unquoted text runs up to the last ')' of the rest, and a text opening with '"' runs up to
    // the last '"'.
    char delimiter = ')';
    if (pos < msg.size() && msg[pos] == '"') {
        delimiter = '"';
        ++pos;
    }
    const std::string_view rest = msg.substr(pos);
    std::string text;
    if (!cutAtLastDelimiter(rest, delimiter, &text)) {
        reportIllegalQuoted(now, rest);
        return;
    }
    // An empty text is neither stored nor dispatched.
    if (text.empty()) {
        return;
    }

    // Messages of one match time accumulate, and the first message of a new time discards the
    // earlier ones.
    if (now != M_player_message_time) {
        M_player_message_time = now;
        M_player_messages.clear();
    }
    // The direction is stored as 0.0 and reaches every parser as such.
    M_player_messages.push_back(PlayerMessage{unum, 0.0, std::move(text)});
    dispatch(M_player_messages.back());
}

void CoachAudioSensor::dispatch(const PlayerMessage& message) {
    // unum was checked to be 1 to TEAM_SIZE in parsePlayerMessage, which keeps this index in
    // range.
    const ParserMap& parsers = M_parsers[message.unum - 1];
    const std::string& text = message.text;
    std::size_t pos = 0;
    // Each parser returns how many characters it consumed, and the next header is read right after
    // them, so the text is a run of header-prefixed pieces. An unknown header drops the rest,
    // logged at debug level 2, while earlier pieces stay parsed.
    while (pos < text.size()) {
        const auto it = parsers.find(text[pos]);
        if (it == parsers.end()) {
            debug_log.writeText(2, "CoachAudioSensor: unsupported message [%s] in [%s]",
                                text.c_str() + pos, text.c_str());
            return;
        }
        // Held here so that a parser removing itself stays alive for its call.
        const std::shared_ptr<SayMessageParser> parser = it->second;
        const int n =
            parser->parse(message.unum, message.dir, text.c_str() + pos, M_player_message_time);
        // A parser that consumes nothing would keep the dispatch in place.
        if (n <= 0) {
            return;
        }
        pos += static_cast<std::size_t>(n);
    }
}

void CoachAudioSensor::readTrainerMessage(const std::string& message, const MatchTime& now) {
    // The same NUL cut as for player messages.
    const std::string_view msg(message.c_str());

    long time = 0;
    std::string sender;
    Scanner scan(msg);
    scan.skipSpace();
    bool ok = scan.literal("(");
    if (ok) {
        scan.skipSpace();
        // The trainer's sender is one token of up to 31 characters, with no team or uniform number
        // after it.
        ok = scan.literal("hear") && scan.integer(&time) && scan.token(31, &sender);
    }
    if (!ok) {
        std::cerr << now << " ***ERRORR*** failed to parse trainer message. [" << msg << "]"
                  << std::endl;
        return;
    }
    scan.skipSpace();
    std::size_t pos = scan.pos();
    while (pos < msg.size() && msg[pos] == ' ') {
        ++pos;
    }
    char delimiter = ')';
    if (pos < msg.size() && msg[pos] == '"') {
        delimiter = '"';
        ++pos;
    }
    const std::string_view rest = msg.substr(pos);
    // The time is stored even when the text is not closed, and then the whole rest becomes the
    // message.
    M_trainer_message_time = now;
    if (!cutAtLastDelimiter(rest, delimiter, &M_trainer_message)) {
        M_trainer_message.assign(rest);
        reportIllegalQuoted(now, rest);
    }
}

// A second parser for a header already taken is refused and the first stays registered; the map
// shares ownership, so a parser lives at least as long as it is registered.
bool CoachAudioSensor::addParser(int unum, std::shared_ptr<SayMessageParser> parser) {
    if (unum < 1 || TEAM_SIZE < unum) {
        std::cerr << "coach_audio_sensor:" << __LINE__ << " "
                  << " ***ERROR*** CoachAudioSensor::addParser()"
                  << " Illega uniform number = " << unum << std::endl;
        return false;
    }
    if (!parser) {
        std::cerr << "coach_audio_sensor:" << __LINE__ << " "
                  << " ***ERROR*** CoachAudioSensor::addParser()"
                  << " NULL parser object." << std::endl;
        return false;
    }
    const char header = parser->header();
    ParserMap& parsers = M_parsers[unum - 1];
    if (parsers.count(header) != 0) {
        std::cerr << "coach_audio_sensor:" << __LINE__ << " "
                  << " ***ERROR*** CoachAudioSensor::addParser()"
                  << " parser for [" << header << "] is already registered." << std::endl;
        return false;
    }
    parsers.emplace(header, std::move(parser));
    return true;
}

// Removal from inside a parse call is possible because dispatch holds its own reference to the
// running parser.
bool CoachAudioSensor::removeSayMessageParser(int unum, char header) {
    if (unum < 1 || TEAM_SIZE < unum) {
        std::cerr << "coach_audio_sensor:" << __LINE__ << " "
                  << " ***ERROR*** CoachAudioSensor::removeSayMessageParser()"
                  << " Illega uniform number = " << unum << std::endl;
        return false;
    }
    ParserMap& parsers = M_parsers[unum - 1];
    const auto it = parsers.find(header);
    if (it == parsers.end()) {
        std::cerr << " ***WARNING*** CoachAudioSensor::removeSayMessageParser()"
                  << " header [" << header << "] is not registered." << std::endl;
        return false;
    }
    parsers.erase(it);
    return true;
}

}  // namespace zelk
