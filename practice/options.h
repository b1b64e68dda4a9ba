// The practice server's command line.
#ifndef ZELK_PRACTICE_OPTIONS_H
#define ZELK_PRACTICE_OPTIONS_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "transport.h"

namespace practice {

struct Options {
    std::string host = "127.0.0.1";
    int port = 6002;
    char side = 'l';
    std::string opponent = "Practice";
    std::uint64_t seed = 1;
    int ms_per_cycle = 100;
    bool synch = false;
    int synch_timeout_ms = 2000;
    int half_cycles = 3000;
    int before_kick_off_views = 30;
    int opponent_notice_view = 3;
    long silent_from = -1;
    int linger_seconds = 30;
    bool box_noise = false;  // per-component noise instead of the polar draw
    FaultConfig faults;
    std::string replay;
    bool verbose = false;
    std::string dump;  // file that receives every message sent to the coach
    bool help = false;
    std::vector<std::pair<std::string, std::string>> server_params;  // overrides
    std::vector<std::pair<std::string, std::string>> player_params;  // overrides
};

// Reads the arguments after the program name. On failure writes one line naming the problem to
// `error` and returns false.
bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

void printUsage(std::ostream& out);

}  // namespace practice

#endif
