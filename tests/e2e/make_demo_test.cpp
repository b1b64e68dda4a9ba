// What `make demo` builds: a newcomer waits for the two programs the demo runs,
// not for the whole tree with its tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The commands `make demo` would run, without running them.
std::vector<std::string> demoCommands() {
    const std::string command =
        std::string("make -n -C ") + ZELK_SOURCE_DIR + " demo BUILD_DIR=build-demo JOBS=2 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return lines;
    }
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof(buf), pipe)) > 0;) {
        text.append(buf, n);
    }
    ::pclose(pipe);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(MakeDemo, BuildsOnlyTheCoachAndThePracticeServer) {
    const std::vector<std::string> lines = demoCommands();
    int builds = 0;
    for (const std::string& line : lines) {
        if (line.find("cmake --build") == std::string::npos) {
            continue;
        }
        ++builds;
        EXPECT_NE(line.find("--target sample_coach practice_server"), std::string::npos) << line;
    }
    EXPECT_EQ(builds, 1) << ::testing::PrintToString(lines);
}

}  // namespace
