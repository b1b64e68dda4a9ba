// The abstract agent driven by the client loop.
#ifndef ZELK_COMMON_SOCCER_AGENT_H
#define ZELK_COMMON_SOCCER_AGENT_H

namespace zelk {

class BasicClient;
class CmdLineParser;

/// An agent attached to one client. It reads its command line once (init) and
/// then only reacts to what the client's loop reports.
class SoccerAgent {
  public:
    SoccerAgent() = default;
    virtual ~SoccerAgent();

    SoccerAgent(const SoccerAgent&) = delete;
    SoccerAgent& operator=(const SoccerAgent&) = delete;

    /// Attaches the client (borrowed; it must outlive the agent's use of it),
    /// builds a command-line parser over argv (empty namespace) for the length
    /// of this call and returns configure's result.
    /// REQUIRES: client != nullptr (assertion "client").
    bool init(BasicClient* client, int argc, const char* const* argv);

    /// The attached client, nullptr before init.
    BasicClient* client() const { return M_client; }

    /// Reads the agent's options; false stops the program before connecting.
    virtual bool configure(CmdLineParser& parser) = 0;

    /// Called once when the loop starts; false ends the loop at once.
    virtual bool startSession() = 0;

    /// One or more datagrams are waiting; the agent must drain them all.
    virtual void handleMessage() = 0;

    /// A wait ended without a datagram: the count of consecutive time-outs and
    /// the sum of their intervals in milliseconds.
    virtual void handleTimeout(int timeout_count, int waited_msec) = 0;

    /// Called once when the session ends, whatever the reason.
    virtual void finishSession() = 0;

    /// Whether the agent never took part in a session: its options were malformed, or
    /// it could not join the server. The program entry then ends with a status of its
    /// own (EXIT_NEVER_TOOK_PART, zelk/net/program_entry.h). False unless overridden.
    virtual bool neverTookPart() const;

  private:
    BasicClient* M_client = nullptr;
};

}  // namespace zelk

#endif
