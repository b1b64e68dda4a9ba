#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {
namespace fuzz {

namespace {

// Accepts everything and writes nothing, should a stream be cleared again.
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
    // A stream in a bad state skips its formatting altogether: the library's
    // reporting code still runs, but no number is converted for nothing.
    static NullBuffer null_buffer;
    for (std::ostream* os : {&std::cout, &std::cerr, &std::clog}) {
        os->rdbuf(&null_buffer);
        os->setstate(std::ios::badbit);
    }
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
    resetServerParam();
    resetPlayerParam();
    resetPlayerTypeSet();
}

std::string readDataFile(const std::string& name) {
    std::ifstream in(std::string(ZELK_FUZZ_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

}  // namespace fuzz
}  // namespace zelk
