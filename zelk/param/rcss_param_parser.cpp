#include "zelk/param/rcss_param_parser.h"

#include <iostream>

#include "zelk/param/param_map.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// The type name was read into a 32-byte buffer; a longer one is refused
// rather than truncated or written past the buffer.
constexpr std::string::size_type kMaxTypeNameLength = 31;

std::string::size_type skipSpaces(const std::string& s, std::string::size_type pos) {
    while (pos < s.size() && scan::isSpace(s[pos])) {
        ++pos;
    }
    return pos;
}

// Removes every backslash run directly before a quote character: the fixpoint
// of repeatedly replacing "\<quote>" by "<quote>" from the start, in one pass.
std::string unescape(const std::string& text, char quote) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == quote) {
            while (!out.empty() && out.back() == '\\') {
                out.pop_back();
            }
        }
        out.push_back(c);
    }
    return out;
}

std::string cleanValue(const std::string& value) {
    // A lone quote character is both first and last; it is no quoted text.
    if (value.size() < 2) {
        return value;
    }
    const char first = value.front();
    if ((first == '\'' || first == '"') && value.back() == first) {
        return unescape(value.substr(1, value.size() - 2), first);
    }
    return value;
}

// " ( %s %n": the type name after the opening parenthesis; pos is set after
// the blanks that follow it. False (nothing set) for no name or one longer
// than the buffer took.
bool readTypeName(const std::string& msg, std::string* type_name, std::string::size_type* pos) {
    const std::string::size_type open = skipSpaces(msg, 0);
    if (open >= msg.size() || msg[open] != '(') {
        return false;
    }
    const std::string::size_type name_begin = skipSpaces(msg, open + 1);
    std::string::size_type name_end = name_begin;
    while (name_end < msg.size() && !scan::isSpace(msg[name_end])) {
        ++name_end;
    }
    if (name_end == name_begin || name_end - name_begin > kMaxTypeNameLength) {
        return false;
    }
    *type_name = msg.substr(name_begin, name_end - name_begin);
    *pos = skipSpaces(msg, name_end);
    return true;
}

enum class PairRead { READ, NONE_LEFT, FAILED };

// The next "(name value" pair from pos on, the value ending at ')' or a
// quoted one at its closing quote (kept with its quotes); pos is moved past
// it. A pair that breaks off is reported.
PairRead readPair(const std::string& msg, std::string::size_type* pos, std::string* name,
                  std::string* value) {
    const std::string::size_type open = msg.find('(', *pos);
    if (open == std::string::npos) {
        return PairRead::NONE_LEFT;
    }
    const std::string::size_type space = msg.find(' ', open + 1);
    if (space == std::string::npos) {
        reportErr() << "***ERROR*** RCSSParamParser. "
                    << "Failed to parse parameter name. " << Printable{msg} << std::endl;
        return PairRead::FAILED;
    }
    *name = msg.substr(open + 1, space - open - 1);

    const std::string::size_type end = msg.find_first_of(")\"", space);
    if (end == std::string::npos) {
        reportErr() << "***ERROR*** RCSSParamParser. "
                    << "Failed to parse parameter value for [" << Printable{*name} << "] in "
                    << Printable{msg} << std::endl;
        return PairRead::FAILED;
    }
    if (msg[end] != '"') {
        *value = msg.substr(space + 1, end - space - 1);
        *pos = end;
        return PairRead::READ;
    }
    const std::string::size_type close = msg.find('"', end + 1);
    if (close == std::string::npos) {
        reportErr() << "***ERROR*** RCSSParamParser. "
                    << "Failed to parse string parameter value for [" << Printable{*name} << "] in "
                    << Printable{msg} << std::endl;
        return PairRead::FAILED;
    }
    *value = msg.substr(end, close - end + 1);
    *pos = close + 1;
    return PairRead::READ;
}

}  // namespace

RCSSParamParser::RCSSParamParser(const std::string& msg) {
    if (!tokenize(msg)) {
        M_pairs.clear();
    }
}

bool RCSSParamParser::tokenize(const std::string& msg) {
    std::string::size_type pos = 0;
    if (!readTypeName(msg, &M_type_name, &pos)) {
        reportErr() << "***ERROR*** RCSSParamParser. "
                    << "Failed to parse parameter type name. " << Printable{msg} << std::endl;
        return false;
    }
    for (;;) {
        std::string name;
        std::string value;
        switch (readPair(msg, &pos, &name, &value)) {
            case PairRead::NONE_LEFT:
                return true;
            case PairRead::FAILED:
                return false;
            case PairRead::READ:
                M_pairs.emplace_back(std::move(name), cleanValue(value));
                break;
        }
    }
}

bool RCSSParamParser::parse(ParamMap& param_map) {
    if (M_pairs.empty()) {
        return false;
    }
    for (const Pair& pair : M_pairs) {
        const ParamPtr param = param_map.findLongName(pair.first);
        if (!param || !param->analyze(pair.second)) {
            reportErr() << "***ERROR*** RCSSParamParser. "
                        << "unknown parameter name or invalid value. name=["
                        << Printable{pair.first} << "] value=[" << Printable{pair.second} << "]"
                        << std::endl;
        }
    }
    return true;
}

}  // namespace zelk
