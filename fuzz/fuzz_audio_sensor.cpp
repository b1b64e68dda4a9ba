// What the coach hears: one message per line into one sensor of the team
// "Orcas" ("T" + text: a trainer's message; "+" / "-" + unum byte + header:
// register / drop a parser; anything else: a player's message). Parsers of
// several behaviours are registered so that the dispatch over a text runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "zelk/coach_agent/coach_audio_sensor.h"
#include "zelk/coach_agent/say_message_parser.h"
#include "fuzz_support.h"

namespace {

// Consumes what its header's rule says, never past the text's end.
class RuleParser : public zelk::SayMessageParser {
  public:
    explicit RuleParser(char header) : M_header(header) {}
    char header() const override { return M_header; }
    int parse(int sender, double, const char* msg, const zelk::MatchTime&) override {
        if (sender < 1 || sender > 11 || msg == nullptr || *msg != M_header) {
            __builtin_trap();  // the sensor broke its side of the contract
        }
        const int len = static_cast<int>(std::strlen(msg));
        switch (M_header) {
            case 'a':
                return 1;  // the header alone
            case 'b':
                return 0;  // consumes nothing
            case 'c':
                return -1;  // fails
            default:
                // Declares its own length in the next character, honestly capped.
                return len < 2 ? len : std::min(len, 1 + (msg[1] & 7));
        }
    }

  private:
    char M_header;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    zelk::CoachAudioSensor sensor("Orcas");
    for (int unum = 1; unum <= 11; unum += 2) {
        for (char h : {'a', 'b', 'c', 'd'}) {
            sensor.addParser(unum, std::make_shared<RuleParser>(h));
        }
    }
    long cycle = 0;
    for (const std::string& line : zelk::fuzz::split(zelk::fuzz::asText(data, size), '\n')) {
        const zelk::MatchTime now(cycle, 0);
        cycle += (line.size() & 1);
        if (!line.empty() && line[0] == 'T') {
            sensor.readTrainerMessage(line.substr(1), now);
        } else if (line.size() >= 3 && line[0] == '+') {
            sensor.addParser(static_cast<signed char>(line[1]),
                             std::make_shared<RuleParser>(line[2]));
        } else if (line.size() >= 3 && line[0] == '-') {
            sensor.removeSayMessageParser(static_cast<signed char>(line[1]), line[2]);
        } else {
            sensor.parsePlayerMessage(line, now);
        }
    }
    return 0;
}
