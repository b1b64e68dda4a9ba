// Junk datagrams for the flood fault: what a broken or hostile peer at the server's address might
// send. Every datagram comes from a seeded generator, so a flood is reproducible.
#ifndef ZELK_PRACTICE_JUNK_H
#define ZELK_PRACTICE_JUNK_H

#include <cstdint>
#include <deque>
#include <string>

#include "rng.h"

namespace practice {

class ZlibCodec;

enum class JunkKind {
    RANDOM_BYTES,     // any byte values, short
    TRUNCATED,        // a recent real message cut short
    GARBLED,          // a recent real message with some bytes overwritten
    HUGE_DATAGRAM,    // 8192 bytes or more, no NUL
    NULS,             // NUL bytes alone or inside a real message
    UNKNOWN_KEYWORD,  // well formed, but no message the coach knows
    BROKEN_BODY,      // a known keyword with a body that cannot be read
    BROKEN_ZLIB,      // bytes that claim to be a zlib stream and are not (compression on)
};

class JunkMaker {
  public:
    explicit JunkMaker(std::uint64_t seed);

    // Remembers a real message as material for truncated and garbled junk. Parameter messages
    // are left out: junk built from them would change the match's facts, not test robustness.
    void remember(const std::string& text);

    // One datagram to send as it is. With a codec (compression on), part of the junk is valid
    // zlib of junk text, part broken zlib, part raw bytes.
    std::string next(ZlibCodec* codec, JunkKind* kind = nullptr);

    // The kind alone, for tests; the bytes as next() makes them without compression.
    std::string make(JunkKind kind);

  private:
    std::string recent();
    char randomByte();
    std::string randomBytes(int count);
    std::string truncated();
    std::string garbled();
    std::string huge();
    std::string withNuls();
    std::string brokenZlib();

    Rng M_rng;
    std::deque<std::string> M_recent;
};

}  // namespace practice

#endif
