#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "common/player_param.h"
#include "common/player_type.h"
#include "common/server_param.h"

namespace zelk {
namespace fuzz {

namespace {

// Accepts everything, so the library's formatting still runs (and is checked by
// the sanitizers) without a write per report.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

void silenceStreams() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    if (std::getenv("ZELK_FUZZ_VERBOSE") != nullptr) {
        return;
    }
    static NullBuffer null_buffer;
    std::cout.rdbuf(&null_buffer);
    std::cerr.rdbuf(&null_buffer);
    std::clog.rdbuf(&null_buffer);
}

std::string asText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void resetParameterSingletons() {
    ServerParam::instance().setDefaults();
    PlayerParam::instance().setDefaults();
    PlayerTypeSet::instance().clear();
}

std::string readDataFile(const std::string& name) {
    std::ifstream in(std::string(ZELK_FUZZ_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

}  // namespace fuzz
}  // namespace zelk
