#include "zelk/param/conf_file_parser.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "zelk/param/param_map.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

const char* const kBlanks = " \t";

bool isSkippedLine(const std::string& line) {
    const std::string::size_type first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return true;
    }
    return line[first] == '#' || line[first] == ';' || line.compare(first, 2, "//") == 0;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strips "ns ::" (blanks allowed around the "::") from the front of line and
// returns true when the word equals ns; lines of other or no namespace are
// refused.
bool stripNamespace(const std::string& ns, std::string* line) {
    const std::string& s = *line;
    std::string::size_type pos = 0;
    while (pos < s.size() && isSpace(s[pos])) {
        ++pos;
    }
    const std::string::size_type word_begin = pos;
    while (pos < s.size() && !isSpace(s[pos]) && s[pos] != ':') {
        ++pos;
    }
    const std::string word = s.substr(word_begin, pos - word_begin);
    while (pos < s.size() && isSpace(s[pos])) {
        ++pos;
    }
    if (word != ns || s.compare(pos, 2, "::") != 0) {
        return false;
    }
    pos += 2;
    while (pos < s.size() && isSpace(s[pos])) {
        ++pos;
    }
    line->erase(0, pos);
    return true;
}

}  // namespace

ConfFileParser::ConfFileParser(const std::string& path, const std::string& delims,
                               const std::string& ns)
    : M_path(path), M_delims(delims), M_namespace(ns) {}

bool ConfFileParser::parse(ParamMap& param_map) {
    std::ifstream fin(M_path.c_str());
    if (!fin.is_open()) {
        reportErr() << "***ERROR*** ConfFileParser. "
                    << "Failed to open config file [" << M_path << "]" << std::endl;
        return false;
    }
    return parseStream(fin, param_map);
}

bool ConfFileParser::parseStream(std::istream& in, ParamMap& param_map) {
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (isSkippedLine(line)) {
            continue;
        }
        if (!M_namespace.empty() && !stripNamespace(M_namespace, &line)) {
            continue;
        }
        if (!M_delims.empty()) {
            const std::string::size_type d = line.find_first_of(M_delims);
            if (d != std::string::npos) {
                line[d] = ' ';
            }
        }

        std::istringstream words(line);
        std::string name;
        std::string value;
        words >> name >> value;
        if (name.empty()) {
            continue;
        }
        const ParamPtr param = param_map.findLongName(name);
        if (param && !param->analyze(value)) {
            reportErr() << "***ERROR*** ConfFileParser. "
                        << "Parse error at line " << line_number << " name=[" << name << "] value=["
                        << value << "]" << std::endl;
        }
    }

    if (!in.eof()) {
        reportErr() << "***ERROR*** ConfFileParser. "
                    << "Parser did not reach the end of file. [" << M_path << "]" << std::endl;
    }
    return true;
}

}  // namespace zelk
