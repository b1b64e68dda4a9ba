// The client that owns the socket towards the server and the program's wait loop.
#ifndef ZELK_NET_BASIC_CLIENT_H
#define ZELK_NET_BASIC_CLIENT_H

#include <memory>
#include <string>
#include <vector>

#include "zelk/net/basic_socket.h"

namespace zelk {

class GZCompressor;
class GZDecompressor;
class SoccerAgent;
class UDPSocket;

/// Sends the agent's texts as datagrams (text and its NUL, or the zlib form
/// while compression is on) and drives the agent from one select loop.
class BasicClient {
  public:
    /// Size of a datagram's receive buffer: a longer one yields this many bytes.
    static constexpr int MAX_MESG = 8192;
    /// How many datagrams one wake-up's drain takes before it looks for a
    /// held-back signal, and between two looks.
    static constexpr int SIGNAL_CHECK_EVERY = 16;

    BasicClient();
    virtual ~BasicClient();  ///< closes the socket, releases the streams

    BasicClient(const BasicClient&) = delete;
    BasicClient& operator=(const BasicClient&) = delete;

    /// Opens a new socket towards host:port (releasing any previous one). On
    /// success the server counts as alive and the interval is applied; on
    /// failure reports "BasicClinet::connectTo() Failed to create connection."
    /// and clears the server-alive flag.
    bool connectTo(const std::string& host, int port, int interval_msec);

    /// Why the last connectTo failed (BasicSocket::Failure::NONE after a success or
    /// before any).
    BasicSocket::Failure connectFailure() const;

    void setServerAlive(bool alive) { M_server_alive = alive; }
    bool isServerAlive() const { return M_server_alive; }

    /// Wait time of one select; values below 10 are reported and refused.
    void setIntervalMSec(int interval_msec);
    int intervalMSec() const { return M_interval_msec; }

    /// Sends msg (NUL-terminated) as one datagram: the bytes sent, 0 when
    /// nothing was sent (no socket, empty compressed form), -1 when the socket
    /// did not send it whole.
    int sendMessage(const char* msg);

    /// Takes one waiting datagram: its size in bytes, 0 when none is waiting
    /// or a termination request is pending (net/internal/termination.h), negative on a receive error
    /// (message() unchanged when <= 0). The message is the text up to the first NUL byte
    /// (decompressed first while compression is on). A recorded request is seen
    /// at every call, a signal still held back at every SIGNAL_CHECK_EVERY-th
    /// call since the loop last woke up. The socket hands over what is waiting
    /// several datagrams a system call (UDPSocket::receiveBatched): a drain
    /// ends with what was waiting when it last asked the system, and one that
    /// arrives after is taken at the next wake-up, which comes at once.
    int recvMessage();

    /// The text of the last datagram taken.
    const std::string& message() const { return M_message; }

    /// From now on only the sender of the last datagram taken is heard, and
    /// every datagram goes to its port: the agent calls it on the server's
    /// init reply. False (nothing changed) without a socket or a datagram taken.
    bool pinServer();
    /// The port the last datagram taken came from, 0 before the first (or without a socket).
    int senderPort() const;
    /// The port of the server's connection once pinned, else 0.
    int serverPort() const;

    /// Runs the agent: startSession, one handleMessage or handleTimeout per wait
    /// while the server is alive, then finishSession, which a termination signal
    /// leaves to runProgram. docs/ARCHITECTURE.md ("The loop") tells the rest.
    /// REQUIRES: agent != nullptr (assertion "agent").
    void run(SoccerAgent* agent);

    /// Levels 0 (off) to MAX_COMPRESSION_LEVEL (net/gz_compressor.h); others
    /// are reported and refused. Returns the level in force before the call.
    /// Each level from 1 on starts fresh zlib streams.
    int setCompressionLevel(int level);
    int compressionLevel() const { return M_compression_level; }

    /// Datagrams dropped because they did not come from the server's address
    /// (0 without a socket).
    long droppedDatagramCount() const;

  private:
    static void flushOutput();

    std::shared_ptr<UDPSocket> M_socket;
    bool M_server_alive;
    int M_interval_msec;
    std::string M_message;

    int M_compression_level;
    std::shared_ptr<GZCompressor> M_compressor;
    std::shared_ptr<GZDecompressor> M_decompressor;
    std::string M_compressed_buf;

    long M_dropped_before = 0;  // drops counted by sockets already replaced
    int M_recv_since_signal_check = 0;
    unsigned long M_received_count = 0;  // datagrams taken from the server
};

}  // namespace zelk

#endif
