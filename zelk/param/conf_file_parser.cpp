/*
 * Reads option settings line by line from a file or stream into a ParamMap. It skips blank and
 * comment lines, strips a required namespace prefix, turns the first delimiter character into a
 * space, then takes the first two whitespace-separated words as the name and the value. A name the
 * map does not know, or a value the option's analyze() refuses, is kept as a Mistake. When
 * place-telling is on, each Mistake is also reported with the file and line, and an unknown name
 * gets a registered long name within two edits as a hint.
 */
#include "zelk/param/conf_file_parser.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "zelk/param/param_map.h"
#include "zelk/util/internal/printable.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

const char* const kBlanks = " \t";

// Only spaces and tabs count as leading blanks here, so a line holding just "\r" is not skipped;
// it later yields an empty name and is dropped there.
bool isSkippedLine(const std::string& line) {
    const std::string::size_type first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return true;
    }
    // compare() with a length of 2 stops at the string's end, so a line that is a lone "/" does
    // not match "//" and is not a comment.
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
    // Example with ns "team": for "  team :: port 6000" the word is "team", and the "::" and the
    // blanks after it are erased, leaving "port 6000". "team::port 6000" also works, because the
    // word stops at ':'.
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

// Edits (insertions, deletions, substitutions) between a and b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // This is a single-row Levenshtein table: row[j] holds the previous row's value until it is
    // overwritten, and diagonal carries the old row[j-1]. For example, "prot" against "port" gives
    // 2, from two substitutions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option a mistyped name most likely meant: the closest within two edits; empty when
// none is that close.
std::string likelyMeant(const std::string& name, const ParamMap& options) {
    std::string best;
    // Starting at 3 admits only distances of 0 to 2. The strict < keeps the earliest registered
    // entry when two tie.
    std::size_t best_distance = 3;
    for (const ParamPtr& entry : options.entries()) {
        const std::size_t d = editDistance(name, entry->longName());
        if (d < best_distance) {
            best_distance = d;
            best = entry->longName();
        }
    }
    return best;
}

}  // namespace

ConfFileParser::ConfFileParser(const std::string& path, const std::string& delims,
                               const std::string& ns)
    : M_path(path), M_delims(delims), M_namespace(ns) {}

bool ConfFileParser::parse(ParamMap& param_map) {
    std::ifstream fin(M_path.c_str());
    if (!fin.is_open()) {
        reportError() << "***ERROR*** ConfFileParser. "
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
        // The namespace is checked before the delimiter is replaced, so the delimiter characters
        // never affect the "ns ::" prefix.
        if (!M_namespace.empty() && !stripNamespace(M_namespace, &line)) {
            continue;
        }
        // Only the first delimiter on the line becomes a space. With delims ":=", "port: 6000"
        // reads as name "port" and value "6000".
        if (!M_delims.empty()) {
            const std::string::size_type d = line.find_first_of(M_delims);
            if (d != std::string::npos) {
                line[d] = ' ';
            }
        }

        std::istringstream words(line);
        std::string name;
        std::string value;
        // Words after the second are ignored, and a missing value leaves value empty. That empty
        // value is then handed to analyze(), which a bool option refuses and a string option
        // accepts.
        words >> name >> value;
        if (name.empty()) {
            continue;
        }
        const ParamPtr param = param_map.findLongName(name);
        if (!param) {
            // An unknown name is only recorded, with no report of its own; it is told only through
            // tellWithPlace when place-telling is on.
            M_mistakes.push_back(Mistake{line_number, name, value, true});
            tellWithPlace(M_mistakes.back(), param_map);
        } else if (!param->analyze(value)) {
            // This report is written for every refused value, so with place-telling on the same
            // line is reported twice.
            reportErr() << "***ERROR*** ConfFileParser. "
                        << "Parse error at line " << line_number << " name=[" << name << "] value=["
                        << value << "]" << std::endl;
            M_mistakes.push_back(Mistake{line_number, name, value, false});
            tellWithPlace(M_mistakes.back(), param_map);
        }
    }

    // getline ends on end of file or on a read failure; eof() tells the two apart. The result
    // stays true either way.
    if (!in.eof()) {
        reportErr() << "***ERROR*** ConfFileParser. "
                    << "Parser did not reach the end of file. [" << M_path << "]" << std::endl;
    }
    return true;
}

void ConfFileParser::tellWithPlace(const Mistake& m, const ParamMap& param_map) const {
    if (!M_tell_place) {
        return;
    }
    if (m.unknown_name) {
        const std::string meant = likelyMeant(m.name, param_map);
        reportErr() << Printable{M_path} << ':' << m.line << ": ***WARNING*** no option is named ["
                    << Printable{m.name} << "]"
                    << (meant.empty() ? std::string() : " (did you mean " + meant + "?)")
                    << "; the line is skipped" << std::endl;
    } else {
        reportError() << Printable{M_path} << ':' << m.line << ": ***ERROR*** the option " << m.name
                      << " cannot take the value [" << Printable{m.value} << "]" << std::endl;
    }
}

}  // namespace zelk
