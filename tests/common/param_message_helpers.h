// Shared by the parameter-set tests: an independent splitter for the "(name value)"
// pairs of the recorded messages, and the check of a recorded message against a table.
#ifndef ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H
#define ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/output_capture.h"
#include "zelk/param/param_map.h"

namespace zelk::test {

// Pairs of the recorded messages: "(name value)" with no parenthesis inside
// the value; quotes are left on.
inline std::vector<std::pair<std::string, std::string>> splitPairs(const std::string& msg) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t pos = msg.find('(', 1);
    while (pos != std::string::npos) {
        const std::size_t space = msg.find(' ', pos);
        const std::size_t close = msg.find(')', pos);
        if (space == std::string::npos || close == std::string::npos || close < space) {
            break;
        }
        pairs.emplace_back(msg.substr(pos + 1, space - pos - 1),
                           msg.substr(space + 1, close - space - 1));
        pos = msg.find('(', close);
    }
    return pairs;
}

// A parameter and the text its entry prints once a message has set it.
struct PrintedValue {
    const char* name;
    const char* text;
};

// Reads the recorded message of tests/data/`file` into `set` (a ServerParam or a PlayerParam) at
// protocol 19: no report, and every pair of the message, in the message's order, is a row of
// `table` whose parameter prints the row's text.
template <typename ParamSet>
void expectRecordedMessagePrints(ParamSet& set, const std::string& file,
                                 const std::vector<PrintedValue>& table) {
    const std::string msg = readDataMessage(file);
    const auto pairs = splitPairs(msg);
    ASSERT_EQ(pairs.size(), table.size());

    OutputCapture capture(Captured::STDERR);
    EXPECT_TRUE(set.parse(msg, 19.0));
    EXPECT_EQ(capture.stderrText(), "");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const PrintedValue& row = table[i];
        EXPECT_EQ(pairs[i].first, row.name) << "row " << i;
        const ParamPtr entry = set.paramMap().findLongName(row.name);
        ASSERT_TRUE(entry) << row.name;
        std::ostringstream printed;
        entry->printValue(printed);
        EXPECT_EQ(printed.str(), row.text) << row.name;
    }
}

}  // namespace zelk::test

#endif
