/*
 * Finds and reads the test data files, reads whole or gzip-compressed files, and makes temporary
 * files; the data readers all go through dataPath and then readFile or a line reader.
 */
#include "support/files.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelk::test {

std::string dataPath(const std::string& name) {
    // ZELK_TEST_DATA_DIR comes from the build, and name is joined to it with a '/'.
    return std::string(ZELK_TEST_DATA_DIR) + "/" + name;
}

std::string readDataFile(const std::string& name) {
    std::string text = readFile(dataPath(name));
    // e.g. "abc\r\n\n" ends as "abc".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> readDataLines(const std::string& name) {
    std::ifstream in(dataPath(name));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Empty lines are dropped, but a line holding only '\r' is kept.
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string readDataMessage(const std::string& name) {
    const std::vector<std::string> lines = readDataLines(name);
    return lines.empty() ? std::string() : lines.front();
}

std::vector<std::string> readGzipLines(const std::string& path) {
    std::vector<std::string> lines;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return lines;
    std::string current;
    char buf[1 << 16];
    int n;
    // gzread decompresses, or passes a plain file through unchanged; the loop ends at end of file
    // or on an error.
    while ((n = gzread(f, buf, sizeof(buf))) > 0) {
        for (int i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                lines.push_back(current);
                current.clear();
            } else {
                current += buf[i];
            }
        }
    }
    // A last line without a trailing newline is kept; empty lines in the middle are kept too,
    // unlike in readDataLines.
    if (!current.empty()) lines.push_back(current);
    gzclose(f);
    return lines;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath() {
    char name[] = "/tmp/zelk_testXXXXXX";
    // mkstemp fills in the XXXXXX and creates the file; only the descriptor is closed, so the
    // empty file stays for the caller.
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
        ::close(fd);
    }
    return name;
}

}  // namespace zelk::test
