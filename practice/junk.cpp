/*
 * JunkMaker builds junk datagrams from one seeded Rng and a window of recently remembered real
 * messages. remember() fills that window, recent() draws from it, and the truncated, garbled, huge
 * and NUL kinds are built from what it returns. make() builds one chosen kind; next() picks the
 * kind itself and, given a codec, may compress, damage or bypass zlib. Because every helper draws
 * from the same M_rng, the bytes depend on the seed, on the order of calls and on which messages
 * were remembered before.
 */
#include "junk.h"

#include <algorithm>

#include "text.h"
#include "transport.h"

namespace practice {

namespace {

// Passed with the seed to Rng's constructor as its second argument.
constexpr std::uint64_t JUNK_STREAM = 6;
// The window keeps at most this many messages; the oldest is dropped first.
constexpr size_t RECENT_COUNT = 16;
// Bounds for the length drawn in huge(); the datagram is cut to exactly the drawn length.
constexpr size_t HUGE_MIN = 8192;
constexpr size_t HUGE_MAX = 16000;

// Texts that the coach rightly obeys even mid-match (a new init reply ends its session, a valid
// time_over ends the match, a compression reply changes the link) are not junk but commands.
bool obeyedByDesign(const std::string& text) {
    // Also checked in make(), so neither remembered material nor finished junk opens as one of
    // these commands.
    return startsWith(text, "(init") || startsWith(text, "(ok compression") ||
           text.find("time_over") != std::string::npos;
}

// Picked verbatim by make(); the empty entry makes make() return an empty datagram.
const char* const UNKNOWN_KEYWORDS[] = {
    "(sense_body 10 (view_mode high normal))",
    "(fullstate 10 (pmode play_on))",
    "(see 10 ((b) 1.0 2.0))",
    "(SEE_GLOBAL 10 ((b) 0 0 0 0))",
    "(see_globalx 10)",
    " (see_global 10 ((b) 0 0 0 0))",
    "see_global 10",
    "(hearx 10 referee play_on)",
    "(thinking)",
    "(Think)",
    "()",
    "(",
    ")",
    "",
    "\"",
    "(((((((((((((((((((((((((",
    "))))))))))))))))))))))))))",
};

const char* const BROKEN_BODIES[] = {
    "(see_global )",
    "(see_global abc def)",
    "(see_global 99999999999999999999999 ((b) 0 0 0 0))",
    "(see_global 1e999 ((b) 0 0 0 0))",
    "(see_global 12 ((g r) 52.5 0) ((b) x y",
    "(see_global 12 ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"",
    "(see_global 12 ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"Practice\" 99) 0 0 0 0 0 0)",
    "(see_global 12 ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"Practice\" -3) 0 0 0 0 0 0)",
    "(see_global 12 ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"Practice\" 3 goalie",
    "(see_global 12 ((g r) 52.5 0) ((b) 0 0 0 0) ((p \"Practice\" 3) nan nan inf inf 0 0)",
    "(hear )",
    "(hear x referee play_on)",
    "(hear 12 )",
    "(hear 12 referee",
    "(hear 12 referee )",
    "(hear 12 referee no_such_play_mode)",
    "(hear 12 (p \"",
    "(hear 12 (p \"Zelk\" x",
    "(hear 12 (p \"Zelk\" 3",
    "(hear 12 (p \"Zelk\" 3 \"abc",
    "(hear 12 (p \"Zelk\" 99 \"abc\")",
    "(hear 12 coach \"hello\")",
    "(change_player_type )",
    "(change_player_type x)",
    "(change_player_type",
    "(ok )",
    "(ok team_graphic -1 z)",
    "(ok team_graphic )",
    "(ok team_names (team l",
    "(ok team_names (team l ",
    "(ok change_player_type x y)",
    "(ok look",
    "(ok check_ball",
    "(error",
    "(warning ",
    "(score x",
    "(include ",
    "(clang (ver",
};

}  // namespace

JunkMaker::JunkMaker(std::uint64_t seed) : M_rng(seed, JUNK_STREAM) {}

void JunkMaker::remember(const std::string& text) {
    // Parameter messages and obeyed commands never enter the window, so recent() cannot return
    // them.
    if (startsWith(text, "(server_param") || startsWith(text, "(player_param") ||
        startsWith(text, "(player_type") || obeyedByDesign(text)) {
        return;
    }
    M_recent.push_back(text);
    // Trims after the push, so the window holds RECENT_COUNT messages once full.
    if (M_recent.size() > RECENT_COUNT) {
        M_recent.pop_front();
    }
}

std::string JunkMaker::recent() {
    if (M_recent.empty()) {
        // With nothing remembered, a small valid view at cycle 0 serves as the material.
        return "(see_global 0 ((g r) 52.5 0) ((b) 0 0 0 0))";
    }
    // Picks one remembered message through M_rng, so the choice follows the seed.
    return M_recent[static_cast<size_t>(M_rng.integer(0, static_cast<int>(M_recent.size()) - 1))];
}

std::string JunkMaker::make(JunkKind kind) {
    std::string out;
    switch (kind) {
        case JunkKind::RANDOM_BYTES:
            out = randomBytes(M_rng.integer(1, 300));
            break;
        case JunkKind::TRUNCATED:
            out = truncated();
            break;
        case JunkKind::GARBLED:
            out = garbled();
            break;
        case JunkKind::HUGE_DATAGRAM:
            out = huge();
            break;
        case JunkKind::NULS:
            out = withNuls();
            break;
        case JunkKind::UNKNOWN_KEYWORD: {
            const int count = int(sizeof(UNKNOWN_KEYWORDS) / sizeof(UNKNOWN_KEYWORDS[0]));
            out = UNKNOWN_KEYWORDS[M_rng.integer(0, count - 1)];
            break;
        }
        case JunkKind::BROKEN_BODY: {
            const int count = int(sizeof(BROKEN_BODIES) / sizeof(BROKEN_BODIES[0]));
            out = BROKEN_BODIES[M_rng.integer(0, count - 1)];
            break;
        }
        case JunkKind::BROKEN_ZLIB:
            out = brokenZlib();
            break;
    }
    // out is never empty when this holds, so out[0] exists; '[' replaces the leading byte so the
    // text no longer opens with a parenthesis.
    if (obeyedByDesign(out)) {
        out[0] = '[';
    }
    return out;
}

// Any of the 256 byte values, NUL included.
char JunkMaker::randomByte() { return static_cast<char>(M_rng.integer(0, 255)); }

std::string JunkMaker::randomBytes(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out.push_back(randomByte());
    }
    return out;
}

std::string JunkMaker::truncated() {
    std::string out = recent();
    // Keeps between 1 and size-1 bytes: a 40-byte message becomes 1 to 39 bytes, while a 1-byte
    // one stays whole because max(1, 0) is 1.
    out.resize(static_cast<size_t>(M_rng.integer(1, std::max(1, int(out.size()) - 1))));
    // Half of the cut messages also end in a NUL.
    if (M_rng.chance(0.5)) {
        out.push_back('\0');
    }
    return out;
}

std::string JunkMaker::garbled() {
    std::string out = recent();
    // Ten characters, with an embedded NUL at index 4; index 9 is the last one read, so the
    // terminator never is.
    static const char hostile[] = "()\" \0-e9.x";
    const int n = M_rng.integer(1, 8);
    // The emptiness check covers an empty remembered message, for which no index exists.
    for (int i = 0; i < n && !out.empty(); ++i) {
        const size_t at = static_cast<size_t>(M_rng.integer(0, int(out.size()) - 1));
        out[at] = M_rng.chance(0.5) ? randomByte() : hostile[M_rng.integer(0, 9)];
    }
    return out;
}

std::string JunkMaker::huge() {
    const size_t size = static_cast<size_t>(M_rng.integer(HUGE_MIN, HUGE_MAX));
    const int form = M_rng.integer(0, 2);
    std::string out;
    // Form 0 repeats one recent message, form 1 opens a view with a run of unclosed parentheses,
    // form 2 is printable ASCII from 32 to 126.
    if (form == 0) {
        const std::string piece = recent();
        while (out.size() < size) {
            out += piece;
        }
    } else if (form == 1) {
        out = "(see_global 12 " + std::string(size, '(');
    } else {
        while (out.size() < size) {
            out.push_back(static_cast<char>(M_rng.integer(32, 126)));
        }
    }
    // Every form is cut to exactly size bytes; form 1 is longer than size before this cut because
    // of its prefix.
    out.resize(size);
    for (char& c : out) {
        // NULs from remembered material become spaces, so a huge datagram holds no NUL.
        c = c == '\0' ? ' ' : c;
    }
    return out;
}

std::string JunkMaker::withNuls() {
    // Half the time a run of 1 to 64 NULs alone; otherwise 1 to 3 NULs inserted into a recent
    // message.
    if (M_rng.chance(0.5)) {
        return std::string(static_cast<size_t>(M_rng.integer(1, 64)), '\0');
    }
    std::string out = recent();
    const int n = M_rng.integer(1, 3);
    for (int i = 0; i < n; ++i) {
        // The position may equal the length, so a NUL can also land at the end.
        out.insert(static_cast<size_t>(M_rng.integer(0, int(out.size()))), 1, '\0');
    }
    return out;
}

std::string JunkMaker::brokenZlib() {
    std::string out;
    // Form 2 leaves out empty, so that datagram is random bytes with no header.
    const int form = M_rng.integer(0, 2);
    if (form == 0) {
        out = "\x78\x9c";  // a zlib header followed by noise
    } else if (form == 1) {
        out = "\x78\x01";  // a header and a stored block that claims more than it holds
        out += std::string("\x00\xff\x7f\x00\x80", 5);
    }
    // Every form ends in 1 to 200 random bytes.
    return out + randomBytes(M_rng.integer(1, 200));
}

std::string JunkMaker::next(ZlibCodec* codec, JunkKind* kind) {
    // The kinds up to BROKEN_BODY; BROKEN_ZLIB is left out when there is no codec.
    const int plain_kinds = static_cast<int>(JunkKind::BROKEN_BODY) + 1;
    if (codec == nullptr) {
        const JunkKind k = static_cast<JunkKind>(M_rng.integer(0, plain_kinds - 1));
        if (kind) {
            *kind = k;
        }
        return make(k);
    }
    // With compression the coach inflates everything first: junk text in valid zlib, damaged
    // zlib of a real message, noise behind a zlib header, or plain bytes that are no zlib at all.
    const int form = M_rng.integer(0, 3);
    if (form == 0) {
        const JunkKind k = static_cast<JunkKind>(M_rng.integer(0, plain_kinds - 1));
        if (kind) {
            *kind = k;
        }
        std::string text = make(k);
        // Compressed junk text gets a trailing NUL, as the damaged real message below does; NUL
        // and random-byte junk is compressed as it stands.
        if (k != JunkKind::NULS && k != JunkKind::RANDOM_BYTES) {
            text.push_back('\0');
        }
        return codec->compress(text);
    }
    if (kind) {
        *kind = JunkKind::BROKEN_ZLIB;
    }
    if (form == 1) {
        std::string bytes = codec->compress(recent() + '\0');
        if (M_rng.chance(0.5) && bytes.size() > 2) {
            // Cutting to 2 to size-1 bytes keeps the two header bytes and loses at least the last
            // byte.
            bytes.resize(static_cast<size_t>(M_rng.integer(2, int(bytes.size()) - 1)));
        } else {
            // Otherwise up to four bytes at random positions are overwritten with random values.
            for (int i = 0; i < 4 && !bytes.empty(); ++i) {
                bytes[static_cast<size_t>(M_rng.integer(0, int(bytes.size()) - 1))] =
                    static_cast<char>(M_rng.integer(0, 255));
            }
        }
        return bytes;
    }
    if (form == 2) {
        return make(JunkKind::BROKEN_ZLIB);
    }
    // The last form sends plain junk uncompressed; *kind still reads BROKEN_ZLIB, set above for
    // every form but the first.
    return make(static_cast<JunkKind>(M_rng.integer(0, plain_kinds - 1)));
}

}  // namespace practice
