#include "zelk/coach_agent/coach_audio_sensor.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "zelk/util/debug_log.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The text from start to the end, cut at the last delimiter; false when the
// delimiter does not occur.
bool cutAtLastDelimiter(std::string_view text, char delimiter, std::string* out) {
    const std::size_t last = text.rfind(delimiter);
    if (last == std::string_view::npos) {
        return false;
    }
    out->assign(text.substr(0, last));
    return true;
}

// The rest of msg from pos on after its blanks, and the delimiter that closes
// it: '"' when it opens with '"' (then left out of the rest), otherwise ')'.
std::string_view messageBody(std::string_view msg, std::size_t pos, char* delimiter) {
    while (pos < msg.size() && msg[pos] == ' ') {
        ++pos;
    }
    *delimiter = ')';
    if (pos < msg.size() && msg[pos] == '"') {
        *delimiter = '"';
        ++pos;
    }
    return msg.substr(pos);
}

// Who spoke, as the head of a player's message names him.
struct PlayerSender {
    std::string_view team;  // quoted, as heard
    int unum = 0;
};

// " ( hear %ld ( %7s %31s %d" and the blanks after it, the sender starting
// with 'p'.
bool readPlayerSender(scan::Scanner& scan, PlayerSender* from) {
    long time = 0;
    std::string_view sender;
    scan.blank();
    bool ok = scan.literal("(");
    if (ok) {
        scan.blank();
        ok = scan.literal("hear") && scan.integer(&time);
    }
    if (ok) {
        scan.blank();
        ok = scan.literal("(") && scan.word(7, &sender) && scan.word(31, &from->team) &&
             scan.integer(&from->unum);
    }
    scan.blank();
    return ok && sender[0] == 'p';
}

void reportUnsupported(const MatchTime& now, std::string_view message) {
    reportErr() << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage()"
                << " heard unsupported message. [" << Printable{message} << "]" << std::endl;
}

void reportIllegalQuoted(const MatchTime& now, std::string_view text) {
    reportErr() << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage."
                << " Illegal quated message. [" << Printable{text} << "]" << std::endl;
}

// What a player said: from the blank after the sender on, up to the last
// delimiter. False, reported, when there is no such text.
bool readSaidText(std::string_view msg, std::size_t from, const MatchTime& now, std::string* text) {
    // A message with nothing after the sender's number has no blank to find.
    const std::size_t blank = msg.find(' ', from);
    if (blank == std::string_view::npos) {
        reportUnsupported(now, msg);
        return false;
    }
    char delimiter = ')';
    const std::string_view rest = messageBody(msg, blank, &delimiter);
    if (!cutAtLastDelimiter(rest, delimiter, text)) {
        reportIllegalQuoted(now, rest);
        return false;
    }
    return true;
}

}  // namespace

CoachAudioSensor::CoachAudioSensor(const std::string& team_name)
    : M_quoted_team_name('"' + team_name + '"') {}

void CoachAudioSensor::parsePlayerMessage(const std::string& message, const MatchTime& now) {
    // A NUL ends the text as it ends a server datagram.
    const std::string_view msg(message.c_str());

    scan::Scanner scan(msg);
    PlayerSender from;
    if (!readPlayerSender(scan, &from)) {
        reportUnsupported(now, msg);
        return;
    }
    const int unum = from.unum;
    if (!isUnum(unum)) {
        reportErr() << now << " ***ERROR*** CoachAudioSensor::parsePlayerMessage."
                    << " Illegal player number = " << unum << std::endl;
        return;
    }

    if (from.team != M_quoted_team_name) {
        return;
    }

    std::string text;
    if (!readSaidText(msg, static_cast<std::size_t>(scan.pos() - msg.data()), now, &text) ||
        text.empty()) {
        return;
    }

    if (now != M_player_message_time) {
        M_player_message_time = now;
        M_player_messages.clear();
    }
    M_player_messages.push_back(PlayerMessage{unum, 0.0, std::move(text)});
    dispatch(M_player_messages.back());
}

void CoachAudioSensor::dispatch(const PlayerMessage& message) {
    const ParserMap& parsers = M_parsers[message.unum - 1];
    const std::string& text = message.text;
    std::size_t pos = 0;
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
    const std::string_view msg(message.c_str());

    long time = 0;
    std::string_view sender;
    scan::Scanner scan(msg);
    scan.blank();
    bool ok = scan.literal("(");
    if (ok) {
        scan.blank();
        ok = scan.literal("hear") && scan.integer(&time) && scan.word(31, &sender);
    }
    if (!ok) {
        reportErr() << now << " ***ERRORR*** failed to parse trainer message. [" << Printable{msg}
                    << "]" << std::endl;
        return;
    }
    scan.blank();
    std::size_t pos = static_cast<std::size_t>(scan.pos() - msg.data());
    char delimiter = ')';
    const std::string_view rest = messageBody(msg, pos, &delimiter);
    M_trainer_message_time = now;
    if (!cutAtLastDelimiter(rest, delimiter, &M_trainer_message)) {
        M_trainer_message.assign(rest);
        reportIllegalQuoted(now, rest);
    }
}

bool CoachAudioSensor::addParser(int unum, std::shared_ptr<SayMessageParser> parser) {
    if (!isUnum(unum)) {
        reportErr() << "coach_audio_sensor:" << __LINE__ << " "
                    << " ***ERROR*** CoachAudioSensor::addParser()"
                    << " Illega uniform number = " << unum << std::endl;
        return false;
    }
    if (!parser) {
        reportErr() << "coach_audio_sensor:" << __LINE__ << " "
                    << " ***ERROR*** CoachAudioSensor::addParser()"
                    << " NULL parser object." << std::endl;
        return false;
    }
    const char header = parser->header();
    ParserMap& parsers = M_parsers[unum - 1];
    if (parsers.count(header) != 0) {
        reportErr() << "coach_audio_sensor:" << __LINE__ << " "
                    << " ***ERROR*** CoachAudioSensor::addParser()"
                    << " parser for [" << header << "] is already registered." << std::endl;
        return false;
    }
    parsers.emplace(header, std::move(parser));
    return true;
}

bool CoachAudioSensor::removeSayMessageParser(int unum, char header) {
    if (!isUnum(unum)) {
        reportErr() << "coach_audio_sensor:" << __LINE__ << " "
                    << " ***ERROR*** CoachAudioSensor::removeSayMessageParser()"
                    << " Illega uniform number = " << unum << std::endl;
        return false;
    }
    ParserMap& parsers = M_parsers[unum - 1];
    const auto it = parsers.find(header);
    if (it == parsers.end()) {
        reportErr() << " ***WARNING*** CoachAudioSensor::removeSayMessageParser()"
                    << " header [" << header << "] is not registered." << std::endl;
        return false;
    }
    parsers.erase(it);
    return true;
}

}  // namespace zelk
