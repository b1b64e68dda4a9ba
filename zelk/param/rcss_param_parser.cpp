#include "zelk/param/rcss_param_parser.h"

#include <iostream>

#include "zelk/param/param_map.h"
#include "zelk/util/scan.h"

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

}  // namespace

RCSSParamParser::RCSSParamParser(const std::string& msg) {
    if (!tokenize(msg)) {
        M_pairs.clear();
    }
}

bool RCSSParamParser::tokenize(const std::string& msg) {
    // " ( %s %n": blanks, '(', blanks, a non-blank word, blanks.
    std::string::size_type pos = skipSpaces(msg, 0);
    std::string::size_type name_begin = std::string::npos;
    if (pos < msg.size() && msg[pos] == '(') {
        name_begin = skipSpaces(msg, pos + 1);
    }
    std::string::size_type name_end = name_begin;
    while (name_end < msg.size() && !scan::isSpace(msg[name_end])) {
        ++name_end;
    }
    if (name_begin == std::string::npos || name_end == name_begin ||
        name_end - name_begin > kMaxTypeNameLength) {
        std::cerr << "***ERROR*** RCSSParamParser. "
                  << "Failed to parse parameter type name. " << msg << std::endl;
        return false;
    }
    M_type_name = msg.substr(name_begin, name_end - name_begin);
    pos = skipSpaces(msg, name_end);

    while (true) {
        const std::string::size_type open = msg.find('(', pos);
        if (open == std::string::npos) {
            return true;
        }
        const std::string::size_type space = msg.find(' ', open + 1);
        if (space == std::string::npos) {
            std::cerr << "***ERROR*** RCSSParamParser. "
                      << "Failed to parse parameter name. " << msg << std::endl;
            return false;
        }
        std::string name = msg.substr(open + 1, space - open - 1);

        const std::string::size_type end = msg.find_first_of(")\"", space);
        if (end == std::string::npos) {
            std::cerr << "***ERROR*** RCSSParamParser. "
                      << "Failed to parse parameter value for [" << name << "] in " << msg
                      << std::endl;
            return false;
        }

        std::string value;
        if (msg[end] == '"') {
            const std::string::size_type close = msg.find('"', end + 1);
            if (close == std::string::npos) {
                std::cerr << "***ERROR*** RCSSParamParser. "
                          << "Failed to parse string parameter value for [" << name << "] in "
                          << msg << std::endl;
                return false;
            }
            value = msg.substr(end, close - end + 1);
            pos = close + 1;
        } else {
            value = msg.substr(space + 1, end - space - 1);
            pos = end;
        }

        M_pairs.emplace_back(std::move(name), cleanValue(value));
    }
}

bool RCSSParamParser::parse(ParamMap& param_map) {
    if (M_pairs.empty()) {
        return false;
    }
    for (const Pair& pair : M_pairs) {
        const ParamPtr param = param_map.findLongName(pair.first);
        if (!param || !param->analyze(pair.second)) {
            std::cerr << "***ERROR*** RCSSParamParser. "
                      << "unknown parameter name or invalid value. name=[" << pair.first
                      << "] value=[" << pair.second << "]" << std::endl;
        }
    }
    return true;
}

}  // namespace zelk
