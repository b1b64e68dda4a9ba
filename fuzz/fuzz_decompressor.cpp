// The decompressor on arbitrary datagrams (one stream reused for several, as the
// client does), and the compressor's output read back through the same stream.
// The compressors, one per level, live for the whole run as the client's does:
// every message is a fresh stream, and setting up a deflate stream (a few
// hundred kilobytes) per input cost more than the input.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "zelk/net/gz_compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 2) {
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    // First byte: where the rest is cut into two datagrams, and the level.
    const int cut = 1 + static_cast<int>(data[0]) % n;

    zelk::GZDecompressor decompressor;
    std::string out;
    decompressor.decompress(bytes, 0, out);  // an empty datagram must not stall the growth loop
    decompressor.decompress(bytes, n, out);
    decompressor.decompress(bytes, cut, out);
    if (cut < n) {
        decompressor.decompress(bytes + cut, n - cut, out);
    }

    // Whatever came before, the stream was reset: a sound message reads back whole.
    static zelk::GZCompressor compressors[10] = {
        zelk::GZCompressor(0), zelk::GZCompressor(1), zelk::GZCompressor(2),
        zelk::GZCompressor(3), zelk::GZCompressor(4), zelk::GZCompressor(5),
        zelk::GZCompressor(6), zelk::GZCompressor(7), zelk::GZCompressor(8),
        zelk::GZCompressor(9)};
    std::string packed;
    compressors[data[0] % 10].compress(bytes, n, packed);
    if (packed.empty()) {
        std::abort();
    }
    const int status = decompressor.decompress(packed.data(), static_cast<int>(packed.size()), out);
    if (out != std::string(bytes, static_cast<std::size_t>(n))) {
        (void)status;
        std::abort();
    }
    return 0;
}
