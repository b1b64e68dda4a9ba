// Datagrams between the practice server and the coach: a loopback UDP endpoint, the optional
// zlib form of each message, and injected faults (drop, duplicate, reorder).
#ifndef ZELK_PRACTICE_TRANSPORT_H
#define ZELK_PRACTICE_TRANSPORT_H

#include <netinet/in.h>
#include <zlib.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "junk.h"
#include "rng.h"

namespace practice {

class UdpEndpoint {
  public:
    UdpEndpoint() = default;
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Binds a non-blocking socket to host:port (port 0: any free port). Reports on stderr.
    bool open(const std::string& host, int port);
    int fd() const { return M_fd; }
    int port() const { return M_port; }
    // One waiting datagram; false when nothing is waiting or on error.
    bool receive(std::string* data, sockaddr_in* from);
    bool sendTo(const std::string& bytes, const sockaddr_in& to);

  private:
    int M_fd = -1;
    int M_port = 0;
};

// Each message is its own zlib stream ended by a sync flush, so a lost datagram never affects
// the next one.
class ZlibCodec {
  public:
    explicit ZlibCodec(int level);
    ~ZlibCodec();
    ZlibCodec(const ZlibCodec&) = delete;
    ZlibCodec& operator=(const ZlibCodec&) = delete;

    std::string compress(const std::string& bytes);
    // False when the bytes are not a zlib stream.
    bool decompress(const std::string& bytes, std::string* out);

  private:
    z_stream M_deflate{};
    z_stream M_inflate{};
};

struct FaultConfig {
    double drop = 0.0;       // share of datagrams never sent
    double duplicate = 0.0;  // share sent twice
    double reorder = 0.0;    // share held back and sent after the next one
    int junk = 0;            // junk datagrams per cycle from the coach's server address
    // Opponents' "(change_player_type U)" notices the session never sends: every one, those
    // of the listed numbers, and each other one with the given chance (seeded).
    bool withhold_all_notices = false;
    std::set<int> withheld_notices;
    double withheld_notice_share = 0.0;
    // The first init is answered as before the team has players ("(error no_such_team)"), and
    // strangers on the server's host send the coach a reply, a refusal and an end of the match
    // first: from another port of the server's address and from 127.0.0.2.
    bool strangers = false;
};

// The conversation with one coach.
class CoachLink {
  public:
    // REQUIRES: endpoint outlives the link.
    CoachLink(UdpEndpoint* endpoint, const sockaddr_in& peer, const FaultConfig& faults,
              std::uint64_t seed);

    const sockaddr_in& peer() const { return M_peer; }
    // Sends the text and its NUL byte (or their zlib form), subject to the faults unless
    // `reliable` is set. False when the drop fault took it (a held-back one still goes out).
    bool send(const std::string& text, bool reliable = false);
    // Sends a held-back datagram, if any.
    void flush();
    // Sends the configured number of junk datagrams, outside the other faults.
    void sendJunk();
    // The text of a received datagram: decompressed when it is in zlib form, without the
    // trailing NUL bytes; `terminated` tells whether there was one.
    std::string decode(const std::string& datagram, bool* terminated = nullptr);
    // Level 0 switches compression off; 1 to 9 starts fresh streams.
    void setCompression(int level);
    int compression() const { return M_level; }
    long sent() const { return M_sent; }
    long junk_sent() const { return M_junk_sent; }

  private:
    void transmit(const std::string& bytes);

    UdpEndpoint* M_endpoint;
    sockaddr_in M_peer;
    FaultConfig M_faults;
    std::uint64_t M_seed;
    std::unordered_map<std::uint64_t, std::uint32_t> M_occurrences;  // per text key
    int M_level = 0;
    std::unique_ptr<ZlibCodec> M_codec;
    ZlibCodec M_decoder{1};
    std::string M_held;
    bool M_holding = false;
    long M_sent = 0;
    JunkMaker M_junk;
    long M_junk_sent = 0;
};

}  // namespace practice

#endif
