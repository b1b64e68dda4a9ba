// Messages as they travel: text with its NUL, and the zlib form of a compressing peer.
#ifndef ZELK_TESTS_SUPPORT_WIRE_H
#define ZELK_TESTS_SUPPORT_WIRE_H

#include <string>

namespace zelk::test {

/// text + NUL, the wire form of an uncompressed message.
inline std::string wire(const std::string& text) { return text + std::string(1, '\0'); }

/// The zlib form (level 6, sync flush) of the bytes, as a compressing peer sends them.
std::string deflateBytes(const std::string& bytes);

/// The zlib form of text + NUL.
inline std::string deflateMessage(const std::string& text) { return deflateBytes(wire(text)); }

/// The inflated bytes of a zlib datagram; what inflates before an error.
std::string inflateBytes(const std::string& bytes);

}  // namespace zelk::test

#endif
