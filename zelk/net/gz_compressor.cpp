/*
 * Compresses and inflates single messages with zlib, each through a z_stream that is reset after
 * use, so every message starts a fresh stream. Both directions share runStream. It points the
 * stream at a reusable malloc'd OutputBuffer and steps zlib with a sync flush until it stops
 * returning Z_OK. Whenever output space runs out it grows the buffer by half, and at the end it
 * copies the produced bytes into dest. The buffer is sized from the first input, kept across calls
 * and only grows.
 */
#include "zelk/net/gz_compressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zelk {

namespace {

// Shared by both directions: the malloc'd output block and its bookkeeping.
struct OutputBuffer {
    char* data = nullptr;
    std::size_t size = 0;  // produced by the current call, 0 between calls
    std::size_t capacity = 0;

    ~OutputBuffer() { std::free(data); }

    bool allocate(std::size_t cap) {
        // At least one byte: growth by halves must be able to move on.
        cap = cap == 0 ? 1 : cap;
        // Called only while data is null, so no earlier block is overwritten.
        data = static_cast<char*>(std::malloc(cap));
        if (data == nullptr) {
            return false;
        }
        capacity = cap;
        return true;
    }

    // Grows by half the capacity (at least one byte), keeping the contents.
    bool grow() {
        std::size_t added = capacity / 2;
        // Examples: 1 grows to 2, 1022 to 1533.
        added = added == 0 ? 1 : added;
        // realloc leaves the old block in place on failure, so data stays valid for the
        // destructor.
        char* bigger = static_cast<char*>(std::realloc(data, capacity + added));
        if (bigger == nullptr) {
            return false;
        }
        data = bigger;
        capacity += added;
        return true;
    }
};

// The deflate / inflate loop both directions share; Step runs one zlib step.
template <typename Step, typename Reset>
int runStream(z_stream& stream, OutputBuffer& out, std::size_t first_capacity, const char* src,
              int size, std::string& dest, Step step, Reset reset) {
    dest.clear();
    // dest was cleared just before, so an error here returns it empty; a null src is refused even
    // with size 0.
    if (src == nullptr || size < 0) {
        return Z_STREAM_ERROR;
    }
    if (out.data == nullptr && !out.allocate(first_capacity)) {
        return Z_MEM_ERROR;
    }

    stream.next_out = reinterpret_cast<Bytef*>(out.data);
    stream.avail_out = static_cast<uInt>(out.capacity);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src));
    stream.avail_in = static_cast<uInt>(size);
    // Output is counted by the growth of total_out, not from next_out, which is repointed after
    // each grow.
    const uLong total_before = stream.total_out;

    int status = Z_OK;
    bool out_of_memory = false;
    do {
        // Grown only when full, so used equals the old capacity; next_out is recomputed because
        // realloc may have moved the block.
        if (stream.avail_out == 0) {
            const std::size_t used = out.capacity;
            if (!out.grow()) {
                out_of_memory = true;
                break;
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data + used);
            stream.avail_out = static_cast<uInt>(out.capacity - used);
        }
        // With Z_SYNC_FLUSH zlib returns Z_OK while it makes progress and Z_BUF_ERROR once the
        // input is used up and all output flushed, which ends the loop; Z_STREAM_END or an error
        // ends it too.
        status = step(stream);
    } while (status == Z_OK);

    out.size = static_cast<std::size_t>(stream.total_out - total_before);
    // After a failed grow dest stays empty, even though part of the output was produced.
    if (out_of_memory) {
        status = Z_MEM_ERROR;
    } else {
        dest.assign(out.data, out.size);
    }
    out.size = 0;

    // The reset starts a new stream for the next message and keeps the allocated state; the stream
    // is left on the buffer with no input, holding no pointer into src.
    reset(stream);
    stream.next_out = reinterpret_cast<Bytef*>(out.data);
    stream.avail_out = static_cast<uInt>(out.capacity);
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return status;
}

// Only the upper bound is applied: 12 becomes 9, while -1 and other values pass to zlib unchanged.
int clampLevel(int level) { return std::min(level, MAX_COMPRESSION_LEVEL); }

}  // namespace

struct GZCompressorImpl {
    z_stream stream;
    OutputBuffer out;

    explicit GZCompressorImpl(int level) {
        std::memset(&stream, 0, sizeof(stream));
        stream.zalloc = Z_NULL;
        stream.zfree = Z_NULL;
        stream.opaque = Z_NULL;
        // MAX_WBITS without an offset selects the zlib wrapper rather than gzip or raw deflate,
        // matching inflateInit2 below.
        deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        deflateParams(&stream, level, Z_DEFAULT_STRATEGY);
    }

    ~GZCompressorImpl() { deflateEnd(&stream); }
};

struct GZDecompressorImpl {
    z_stream stream;
    OutputBuffer out;

    GZDecompressorImpl() {
        std::memset(&stream, 0, sizeof(stream));
        stream.zalloc = Z_NULL;
        stream.zfree = Z_NULL;
        stream.opaque = Z_NULL;
        inflateInit2(&stream, MAX_WBITS);
    }

    ~GZDecompressorImpl() { inflateEnd(&stream); }
};

GZCompressor::GZCompressor(int level)
    : M_impl(std::make_unique<GZCompressorImpl>(clampLevel(level))) {}

GZCompressor::~GZCompressor() = default;

int GZCompressor::compress(const char* src, int size, std::string& dest) {
    // First-buffer guess of a little over the input: 1000 bytes give 1022, an empty message 12.
    // Later calls reuse the buffer and ignore it.
    const std::size_t first = size > 0 ? static_cast<std::size_t>(size * 1.01 + 12) : 12;
    return runStream(
        M_impl->stream, M_impl->out, first, src, size, dest,
        [](z_stream& s) { return deflate(&s, Z_SYNC_FLUSH); },
        [](z_stream& s) { deflateReset(&s); });
}

int GZCompressor::setLevel(int level) {
    // deflateReset keeps the parameters, so the new level holds for every following compress.
    return deflateParams(&M_impl->stream, clampLevel(level), Z_DEFAULT_STRATEGY);
}

std::size_t GZCompressor::capacity() const { return M_impl->out.capacity; }

GZDecompressor::GZDecompressor() : M_impl(std::make_unique<GZDecompressorImpl>()) {}

GZDecompressor::~GZDecompressor() = default;

int GZDecompressor::decompress(const char* src, int size, std::string& dest) {
    // Inflated output is guessed at twice the input: 300 bytes give 600, and 0 becomes 1 byte in
    // allocate.
    const std::size_t first = size > 0 ? static_cast<std::size_t>(size) * 2 : 0;
    return runStream(
        M_impl->stream, M_impl->out, first, src, size, dest,
        [](z_stream& s) { return inflate(&s, Z_SYNC_FLUSH); },
        [](z_stream& s) { inflateReset(&s); });
}

std::size_t GZDecompressor::capacity() const { return M_impl->out.capacity; }

}  // namespace zelk
