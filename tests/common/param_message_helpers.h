// Shared by the parameter-set tests: an independent splitter for the "(name value)"
// pairs of the recorded messages.
#ifndef ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H
#define ZELK_TESTS_COMMON_PARAM_MESSAGE_HELPERS_H

#include <string>
#include <utility>
#include <vector>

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

}  // namespace zelk::test

#endif
