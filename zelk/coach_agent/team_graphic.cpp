#include "zelk/coach_agent/team_graphic.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

#include "zelk/util/scan.h"

namespace zelk {

namespace {

// Longest colour line or row read from a tile message.
constexpr std::size_t MAX_QUOTED_TEXT = 8191;

// " \"%8191[^\"]\" ": one to 8191 characters between double quotes.
bool readQuoted(scan::Scanner& scan, std::string* out) {
    std::string_view text;
    scan.blank();
    if (!scan.literal("\"") || !scan.until('"', MAX_QUOTED_TEXT, &text) || !scan.literal("\"")) {
        return false;
    }
    out->assign(text);
    scan.blank();
    return true;
}

void reportUnsupported(int width, int height, int nr_colors, int cpp) {
    std::cerr << "Unsupported xpm data. \n"
              << "  width=" << width << " height=" << height << " nr_colors=" << nr_colors
              << " cpp=" << cpp << "\n  Width must be " << TeamGraphic::TILE_SIZE
              << " x N and less then equal " << TeamGraphic::MAX_WIDTH << "\n  Height must be "
              << TeamGraphic::TILE_SIZE << " x N and less then equel " << TeamGraphic::MAX_HEIGHT
              << "\n  The number of color must be less than equal " << TeamGraphic::MAX_COLORS
              << "\n  And, characters per pixel must be 1." << std::endl;
}

}  // namespace

XpmTile::XpmTile(int width, int height, int chars_per_pixel)
    : M_width(width), M_height(height), M_chars_per_pixel(chars_per_pixel) {
    M_rows.reserve(TeamGraphic::TILE_SIZE);
}

std::ostream& XpmTile::print(std::ostream& os) const {
    os << '"' << M_width << ' ' << M_height << ' ' << M_colors.size() << ' ' << M_chars_per_pixel
       << '"';
    for (const XpmColorPtr& color : M_colors) {
        os << " \"" << *color << '"';
    }
    for (const std::string& row : M_rows) {
        os << " \"" << row << '"';
    }
    return os;
}

TeamGraphic::TeamGraphic() : M_width(0), M_height(0), M_chars_per_pixel(1) {}

void TeamGraphic::clear() {
    M_width = 0;
    M_height = 0;
    M_chars_per_pixel = 1;
    M_colors.clear();
    M_tiles.clear();
}

XpmColorPtr TeamGraphic::findColor(const std::string& color) const {
    for (const XpmColorPtr& c : M_colors) {
        if (*c == color) {
            return c;
        }
    }
    return nullptr;
}

bool TeamGraphic::loadXpm(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return false;
    }

    int width = 0;
    int height = 0;
    int nr_colors = 0;
    int cpp = 0;
    scan::Scanner scan(std::string_view(lines[0].c_str()));
    if (!scan.integer(&width) || !scan.integer(&height) || !scan.integer(&nr_colors) ||
        !scan.integer(&cpp) || width <= 0 || height <= 0 || nr_colors <= 0 || cpp <= 0) {
        std::cerr << "Illegal xpm header line [" << lines[0] << "]" << std::endl;
        return false;
    }

    if (width % TILE_SIZE != 0 || width > MAX_WIDTH || height % TILE_SIZE != 0 ||
        height > MAX_HEIGHT || nr_colors > MAX_COLORS || cpp != 1) {
        reportUnsupported(width, height, nr_colors, cpp);
        return false;
    }

    const std::size_t first_row = static_cast<std::size_t>(nr_colors) + 1;
    if (lines.size() < first_row) {
        std::cerr << "Illegal xpm data. The number of color is not valid." << std::endl;
        return false;
    }
    for (int i = 0; i < height; ++i) {
        const std::size_t line = first_row + static_cast<std::size_t>(i);
        if (line >= lines.size() || lines[line].size() != static_cast<std::size_t>(width)) {
            std::cerr << "Illegal xpm data format." << std::endl;
            return false;
        }
    }

    M_width = width;
    M_height = height;
    M_chars_per_pixel = 1;
    M_colors.clear();
    M_tiles.clear();
    for (std::size_t i = 1; i < first_row; ++i) {
        M_colors.push_back(std::make_shared<const std::string>(lines[i]));
    }

    // Which pixel characters each tile holds, so that its colours can be
    // listed in the image's order without rescanning its rows per colour.
    std::map<Index, std::array<bool, 256>> used;
    for (int r = 0; r < height / TILE_SIZE; ++r) {
        for (int c = 0; c < width / TILE_SIZE; ++c) {
            auto tile = std::make_shared<XpmTile>(TILE_SIZE, TILE_SIZE, 1);
            std::array<bool, 256>& chars = used[Index(c, r)];
            chars.fill(false);
            for (int y = 0; y < TILE_SIZE; ++y) {
                const std::string& line =
                    lines[first_row + static_cast<std::size_t>(r * TILE_SIZE + y)];
                std::string piece = line.substr(static_cast<std::size_t>(c * TILE_SIZE), TILE_SIZE);
                for (char ch : piece) {
                    chars[static_cast<unsigned char>(ch)] = true;
                }
                tile->addRow(piece);
            }
            M_tiles.emplace(Index(c, r), std::move(tile));
        }
    }

    for (const XpmColorPtr& color : M_colors) {
        // A colour line with no text defines no pixel character.
        if (color->empty()) {
            continue;
        }
        const unsigned char ch = static_cast<unsigned char>((*color)[0]);
        for (auto& [index, tile] : M_tiles) {
            if (used[index][ch]) {
                tile->addColor(color);
            }
        }
    }
    return true;
}

bool TeamGraphic::parseTileMessage(const std::string& message) {
    scan::Scanner scan(std::string_view(message.c_str()));
    char side = '\0';
    int column = -1;
    int row = -1;
    if (!scan.literal("(team_graphic_") || !scan.character(&side)) {
        return false;
    }
    scan.blank();
    if (!scan.literal("(") || !scan.integer(&column) || !scan.integer(&row)) {
        return false;
    }
    scan.blank();
    if ((side != 'l' && side != 'r') || column < 0 || row < 0) {
        return false;
    }

    // Compared by index, not by pixels, so that a huge index cannot overflow.
    if (column > (MAX_WIDTH - TILE_SIZE) / TILE_SIZE ||
        row > (MAX_HEIGHT - TILE_SIZE) / TILE_SIZE) {
        std::cerr << "Unsupported xpm tile index [" << column << "," << row << "]" << std::endl;
        return false;
    }

    const std::string_view header_text = scan.rest();
    int width = 0;
    int height = 0;
    int nr_colors = 0;
    int cpp = 0;
    scan.blank();
    bool ok = scan.literal("\"") && scan.integer(&width) && scan.integer(&height) &&
              scan.integer(&nr_colors) && scan.integer(&cpp);
    if (ok) {
        scan.blank();
        ok = scan.literal("\"");
    }
    scan.blank();
    if (!ok || width != TILE_SIZE || height != TILE_SIZE || nr_colors < 1 || cpp != 1) {
        std::cerr << "Illegal xpm header [" << header_text << "]" << std::endl;
        return false;
    }

    auto tile = std::make_shared<XpmTile>(width, height, cpp);
    std::string text;
    for (int i = 0; i < nr_colors; ++i) {
        if (!readQuoted(scan, &text)) {
            return false;
        }
        XpmColorPtr color = findColor(text);
        if (!color) {
            color = std::make_shared<const std::string>(text);
            M_colors.push_back(color);
        }
        tile->addColor(std::move(color));
    }
    for (int i = 0; i < height; ++i) {
        if (!readQuoted(scan, &text) || text.size() != static_cast<std::size_t>(width * cpp)) {
            return false;
        }
        tile->addRow(text);
    }

    M_tiles.emplace(Index(column, row), std::move(tile));
    M_width = std::max(M_width, (column + 1) * TILE_SIZE);
    M_height = std::max(M_height, (row + 1) * TILE_SIZE);
    return true;
}

std::ostream& TeamGraphic::printTiles(std::ostream& os) const {
    for (const auto& [index, tile] : M_tiles) {
        os << "(" << index.first << " " << index.second << " ";
        tile->print(os);
        os << ")\n";
    }
    return os;
}

}  // namespace zelk
