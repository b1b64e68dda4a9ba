// The team graphic: an XPM image given as lines (first byte odd) or a run of
// tile messages, one per line (first byte even). Every tile of a taken image
// is then written as a tile message and read back into a fresh graphic, which
// must give the same text whenever the tile can be quoted at all.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zelk/coach_agent/team_graphic.h"
#include "fuzz_support.h"

namespace {

bool quotable(const std::string& s) {
    return !s.empty() && s.size() < 8192 && s.find('"') == std::string::npos &&
           s.find('\0') == std::string::npos;
}

bool quotable(const zelk::XpmTile& tile) {
    if (tile.colors().empty()) {
        return false;
    }
    for (const auto& c : tile.colors()) {
        if (!quotable(*c)) {
            return false;
        }
    }
    for (const auto& r : tile.rows()) {
        if (!quotable(r)) {
            return false;
        }
    }
    return true;
}

void checkRoundTrip(const zelk::TeamGraphic& graphic) {
    for (const auto& entry : graphic.tiles()) {
        const zelk::XpmTile& tile = *entry.second;
        if (!quotable(tile)) {
            continue;
        }
        std::ostringstream text;
        tile.print(text);
        std::ostringstream msg;
        msg << "(team_graphic_l (" << entry.first.first << ' ' << entry.first.second << ' '
            << text.str() << "))";
        zelk::TeamGraphic copy;
        if (!copy.parseTileMessage(msg.str())) {
            __builtin_trap();  // a tile the graphic wrote could not be read back
        }
        std::ostringstream again;
        copy.tiles().begin()->second->print(again);
        if (again.str() != text.str()) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::silenceStreams();
    if (size < 1) {
        return 0;
    }
    const std::vector<std::string> lines =
        zelk::fuzz::split(zelk::fuzz::asText(data + 1, size - 1), '\n');
    zelk::TeamGraphic graphic;
    std::ostringstream os;
    if ((data[0] & 1) != 0) {
        if (graphic.loadXpm(lines)) {
            checkRoundTrip(graphic);
        }
    } else {
        for (const std::string& line : lines) {
            graphic.parseTileMessage(line);
        }
        checkRoundTrip(graphic);
    }
    graphic.printTiles(os);
    if (!graphic.colors().empty()) {
        (void)graphic.findColor(*graphic.colors().front());
    }
    graphic.clear();
    return 0;
}
