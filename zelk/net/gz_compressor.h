// zlib compression of single messages, each datagram one fresh zlib stream.
#ifndef ZELK_NET_GZ_COMPRESSOR_H
#define ZELK_NET_GZ_COMPRESSOR_H

#include <cstddef>
#include <memory>
#include <string>

namespace zelk {

/// The highest compression level; 0 is none.
constexpr int MAX_COMPRESSION_LEVEL = 9;

struct GZCompressorImpl;
struct GZDecompressorImpl;

/// Compresses one message at a time into a zlib-format stream start ended by a
/// sync flush (no trailer). The output buffer is allocated once and only grown.
class GZCompressor {
  public:
    /// Levels above MAX_COMPRESSION_LEVEL are taken as that level; others go
    /// to zlib unchanged.
    explicit GZCompressor(int level = MAX_COMPRESSION_LEVEL);
    ~GZCompressor();

    GZCompressor(const GZCompressor&) = delete;
    GZCompressor& operator=(const GZCompressor&) = delete;

    /// Replaces dest with the compressed form of src[0, size). Returns zlib's
    /// status of the last step: Z_BUF_ERROR (-5) after a complete message,
    /// Z_MEM_ERROR (-4) with dest empty when the buffer could not be had.
    int compress(const char* src, int size, std::string& dest);

    /// Level for the following messages (above MAX_COMPRESSION_LEVEL taken as
    /// that level); zlib's status.
    int setLevel(int level);

    /// The output buffer's size in bytes (0 before the first message).
    std::size_t capacity() const;

  private:
    std::unique_ptr<GZCompressorImpl> M_impl;
};

/// Decompresses one datagram at a time (zlib format, window bits 15).
class GZDecompressor {
  public:
    GZDecompressor();
    ~GZDecompressor();

    GZDecompressor(const GZDecompressor&) = delete;
    GZDecompressor& operator=(const GZDecompressor&) = delete;

    /// Replaces dest with the bytes inflated from src[0, size). Returns zlib's
    /// status of the last step (Z_BUF_ERROR when the input is used up); on
    /// corrupt input an error status with dest holding what came before it.
    int decompress(const char* src, int size, std::string& dest);

    /// The output buffer's size in bytes (0 before the first datagram).
    std::size_t capacity() const;

  private:
    std::unique_ptr<GZDecompressorImpl> M_impl;
};

}  // namespace zelk

#endif
