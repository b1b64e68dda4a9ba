/*
 * Carries the coach's datagrams: UdpEndpoint owns a non-blocking UDP socket, ZlibCodec compresses
 * or restores one message at a time, and CoachLink sends texts to one peer through a shared
 * endpoint. CoachLink appends a NUL, compresses when a level is set, and for unreliable messages
 * may drop, hold back, duplicate or add junk, all derived from a seed. decode undoes the framing
 * for incoming datagrams. open must succeed before receive or sendTo use the descriptor.
 */
#include "transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace practice {

namespace {

// Base stream number for fault draws; each repeat of the same text moves 8 streams further.
constexpr std::uint64_t FAULT_STREAM = 5;
constexpr size_t MAX_DATAGRAM = 65536;

}  // namespace

UdpEndpoint::~UdpEndpoint() {
    if (M_fd >= 0) {
        ::close(M_fd);
    }
}

bool UdpEndpoint::open(const std::string& host, int port) {
    // Non-blocking, so receive returns false at once when nothing is queued; on a later failure
    // the descriptor stays open until the destructor.
    M_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (M_fd < 0) {
        std::cerr << "practice_server: socket: " << std::strerror(errno) << std::endl;
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        std::cerr << "practice_server: bad address " << host << std::endl;
        return false;
    }
    if (::bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        std::cerr << "practice_server: bind " << host << ":" << port << ": " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    socklen_t len = sizeof(addr);
    ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks one, and getsockname reports which.
    M_port = ntohs(addr.sin_port);
    // Room for bursts of views when the cycle is short.
    int size = 1 << 20;
    ::setsockopt(M_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    ::setsockopt(M_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    return true;
}

bool UdpEndpoint::receive(std::string* data, sockaddr_in* from) {
    // A datagram larger than this buffer is cut to its size by recvfrom.
    char buf[MAX_DATAGRAM];
    socklen_t len = sizeof(*from);
    const ssize_t n =
        ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(from), &len);
    if (n < 0) {
        return false;
    }
    data->assign(buf, static_cast<size_t>(n));
    return true;
}

bool UdpEndpoint::sendTo(const std::string& bytes, const sockaddr_in& to) {
    // True only when the whole buffer went out.
    return ::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof(to)) == static_cast<ssize_t>(bytes.size());
}

ZlibCodec::ZlibCodec(int level) {
    // Window bits 15 give a zlib header, whose first byte decode tests for.
    deflateInit2(&M_deflate, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    inflateInit2(&M_inflate, 15);
}

ZlibCodec::~ZlibCodec() {
    deflateEnd(&M_deflate);
    inflateEnd(&M_inflate);
}

std::string ZlibCodec::compress(const std::string& bytes) {
    // Room beyond deflateBound for the sync-flush marker.
    std::string out(deflateBound(&M_deflate, bytes.size()) + 16, '\0');
    M_deflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    M_deflate.avail_in = static_cast<uInt>(bytes.size());
    M_deflate.next_out = reinterpret_cast<Bytef*>(&out[0]);
    M_deflate.avail_out = static_cast<uInt>(out.size());
    deflate(&M_deflate, Z_SYNC_FLUSH);
    out.resize(out.size() - M_deflate.avail_out);
    // Resetting makes each message a separate stream with its own header, so messages can be
    // decoded on their own.
    deflateReset(&M_deflate);
    return out;
}

bool ZlibCodec::decompress(const std::string& bytes, std::string* out) {
    out->clear();
    M_inflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    M_inflate.avail_in = static_cast<uInt>(bytes.size());
    char buf[8192];
    int status = Z_OK;
    // Inflates in 8 KiB pieces until the input is used and a piece is left unfilled. Z_BUF_ERROR,
    // no progress possible, also counts as success, and resetting afterwards prepares for the next
    // independent stream.
    while (status == Z_OK) {
        M_inflate.next_out = reinterpret_cast<Bytef*>(buf);
        M_inflate.avail_out = sizeof(buf);
        status = inflate(&M_inflate, Z_SYNC_FLUSH);
        out->append(buf, sizeof(buf) - M_inflate.avail_out);
        if (M_inflate.avail_in == 0 && M_inflate.avail_out != 0) {
            break;
        }
    }
    inflateReset(&M_inflate);
    return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
}

CoachLink::CoachLink(UdpEndpoint* endpoint, const sockaddr_in& peer, const FaultConfig& faults,
                     std::uint64_t seed)
    : M_endpoint(endpoint), M_peer(peer), M_faults(faults), M_seed(seed), M_junk(seed) {}

void CoachLink::setCompression(int level) {
    M_level = level;
    // A level of zero or below sends plain text.
    M_codec = level > 0 ? std::make_unique<ZlibCodec>(level) : nullptr;
}

bool CoachLink::send(const std::string& text, bool reliable) {
    if (M_faults.junk > 0) {
        // Texts are kept only when junk is configured.
        M_junk.remember(text);
    }
    std::string bytes = text;
    bytes.push_back('\0');
    if (M_codec) {
        bytes = M_codec->compress(bytes);
    }
    // Reliable messages skip every fault and can overtake a held message.
    if (reliable) {
        transmit(bytes);
        return true;
    }
    // The faults of a message follow from the seed, its text and how often that text went out
    // before, not from its place in the stream: replies whose timing varies then leave the
    // faults of the views and announcements as they are, and a seed gives the same match.
    std::uint64_t key = 14695981039346656037ULL;  // FNV-1a
    for (const char c : text) {
        key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // Counting repeats per text gives each repetition fresh draws; all three chances are drawn
    // every time, so later draws do not depend on which faults fire.
    Rng rng(M_seed ^ key, FAULT_STREAM + 8 * M_occurrences[key]++);
    const bool drop = rng.chance(M_faults.drop);
    const bool reorder = rng.chance(M_faults.reorder);
    const bool duplicate = rng.chance(M_faults.duplicate);
    // A dropped message leaves any held one still held.
    if (drop) {
        return false;
    }
    // With a message already held, the new one goes out first and then the held one, so at most
    // one is ever held, and reorder is ignored here.
    if (M_holding) {
        transmit(bytes);
        flush();
    } else if (reorder) {
        M_held = bytes;
        M_holding = true;
        return true;
    } else {
        transmit(bytes);
    }
    if (duplicate) {
        transmit(bytes);
    }
    return true;
}

// Sends any held message; callers use this to release it when nothing follows.
void CoachLink::flush() {
    if (M_holding) {
        M_holding = false;
        transmit(M_held);
    }
}

void CoachLink::sendJunk() {
    for (int i = 0; i < M_faults.junk; ++i) {
        // Only junk that fully went out is counted.
        if (M_endpoint->sendTo(M_junk.next(M_codec.get()), M_peer)) {
            ++M_junk_sent;
        }
    }
}

void CoachLink::transmit(const std::string& bytes) {
    if (M_endpoint->sendTo(bytes, M_peer)) {
        ++M_sent;
    }
}

std::string CoachLink::decode(const std::string& datagram, bool* terminated) {
    std::string text = datagram;
    // A zlib stream starts with 0x78; a plain message with '('. The coach may still send plain
    // text just after compression was agreed, so both are accepted at any time.
    if (!datagram.empty() && static_cast<unsigned char>(datagram[0]) == 0x78) {
        std::string out;
        // When decompression fails, the raw bytes are used as the text.
        if (M_decoder.decompress(datagram, &out)) {
            text = out;
        }
    }
    if (terminated) {
        *terminated = !text.empty() && text.back() == '\0';
    }
    // Trailing NULs and newlines are stripped in any mix.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

}  // namespace practice
