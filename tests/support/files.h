// Files for tests: the recorded data in tests/data, temporary files, whole files as text.
#ifndef ZELK_TESTS_SUPPORT_FILES_H
#define ZELK_TESTS_SUPPORT_FILES_H

#include <string>
#include <vector>

namespace zelk::test {

/// The path of a file in tests/data.
std::string dataPath(const std::string& name);

/// The contents of a file in tests/data, without its trailing line ends.
std::string readDataFile(const std::string& name);

/// The non-empty lines of a file in tests/data.
std::vector<std::string> readDataLines(const std::string& name);

/// The first non-empty line of a file in tests/data: a recorded message; "" when none.
std::string readDataMessage(const std::string& name);

/// The lines of a gzip-compressed file (a plain one is read as it is); empty when it
/// cannot be opened.
std::vector<std::string> readGzipLines(const std::string& path);

/// The bytes of a file as they are; "" when it cannot be read.
std::string readFile(const std::string& path);

/// A fresh temporary file path; the file exists, empty, and is the caller's to remove.
std::string tempPath();

}  // namespace zelk::test

#endif
