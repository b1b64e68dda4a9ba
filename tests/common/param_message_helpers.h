// Shared by the parameter-set and player-type tests: restoring the
// process-wide sets, reading the recorded messages, and an independent
// splitter for "(name value)" pairs.
#ifndef ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H
#define ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/common/singleton_reset.h"

namespace zelk::test {

// Every test starts and ends with the built-in defaults and an empty set.
class ParamSetsTest : public ::testing::Test {
  protected:
    void SetUp() override { restoreSingletons(); }
    void TearDown() override { restoreSingletons(); }

    static void restoreSingletons() {
        resetServerParam();
        resetPlayerParam();
        resetPlayerTypeSet();
    }
};

inline std::vector<std::string> readDataLines(const std::string& file_name) {
    std::ifstream in(std::string(ZELK_TEST_DATA_DIR) + "/" + file_name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

inline std::string readDataMessage(const std::string& file_name) {
    const std::vector<std::string> lines = readDataLines(file_name);
    return lines.empty() ? std::string() : lines.front();
}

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

inline std::string unknownPairReport(const std::string& name, const std::string& value) {
    return "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. name=[" + name +
           "] value=[" + value + "]\n";
}

}  // namespace zelk::test

#endif
