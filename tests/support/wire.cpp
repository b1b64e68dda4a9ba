/*
 * Wraps zlib for test datagrams: deflateBytes compresses a whole message in one call ending with a
 * sync flush, and inflateBytes decompresses a datagram and keeps whatever came out before a stream
 * end or an error.
 */
#include "support/wire.h"

#include <zlib.h>

namespace zelk::test {

std::string deflateBytes(const std::string& bytes) {
    z_stream z{};
    deflateInit(&z, 6);
    // deflateBound plus a small margin leaves room for the sync flush marker, so one deflate call
    // can write everything.
    std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    // Z_SYNC_FLUSH emits all pending output on a byte boundary without ending the stream, which is
    // the form a compressing peer sends per message.
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

std::string inflateBytes(const std::string& bytes) {
    z_stream z{};
    inflateInit(&z);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    // Each round inflates into the 64 KiB buffer and appends what it produced. The loop stops once
    // the input is used up or inflate returns anything but Z_OK (stream end, error), so a corrupt
    // tail leaves the earlier output in place.
    while (status == Z_OK && z.avail_in > 0) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof(buf);
        status = inflate(&z, Z_SYNC_FLUSH);
        out.append(buf, sizeof(buf) - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

}  // namespace zelk::test
