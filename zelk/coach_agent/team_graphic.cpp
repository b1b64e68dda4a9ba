#include "zelk/coach_agent/team_graphic.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

#include "zelk/util/internal/printable.h"
#include "zelk/util/internal/scan.h"
#include "zelk/util/report.h"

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

// The numbers of an XPM values line: "<width> <height> <colours> <chars per pixel>".
struct XpmValues {
    int width = 0;
    int height = 0;
    int nr_colors = 0;
    int cpp = 0;
};

// " %d %d %d %d" with each number positive.
bool readImageValues(const std::string& line, XpmValues* v) {
    scan::Scanner scan(std::string_view(line.c_str()));
    return scan.integer(&v->width) && scan.integer(&v->height) && scan.integer(&v->nr_colors) &&
           scan.integer(&v->cpp) && v->width > 0 && v->height > 0 && v->nr_colors > 0 && v->cpp > 0;
}

bool supportedImage(const XpmValues& v) {
    return v.width % TeamGraphic::TILE_SIZE == 0 && v.width <= TeamGraphic::MAX_WIDTH &&
           v.height % TeamGraphic::TILE_SIZE == 0 && v.height <= TeamGraphic::MAX_HEIGHT &&
           v.nr_colors <= TeamGraphic::MAX_COLORS && v.cpp == 1;
}

void reportUnsupported(const XpmValues& v) {
    reportErr() << "Unsupported xpm data. \n"
                << "  width=" << v.width << " height=" << v.height << " nr_colors=" << v.nr_colors
                << " cpp=" << v.cpp << "\n  Width must be " << TeamGraphic::TILE_SIZE
                << " x N and less then equal " << TeamGraphic::MAX_WIDTH << "\n  Height must be "
                << TeamGraphic::TILE_SIZE << " x N and less then equel " << TeamGraphic::MAX_HEIGHT
                << "\n  The number of color must be less than equal " << TeamGraphic::MAX_COLORS
                << "\n  And, characters per pixel must be 1." << std::endl;
}

// Whether the colour lines and the rows of width pixels follow the values
// line; reports what is missing.
bool completeImage(const std::vector<std::string>& lines, const XpmValues& v) {
    const std::size_t first_row = static_cast<std::size_t>(v.nr_colors) + 1;
    if (lines.size() < first_row) {
        reportErr() << "Illegal xpm data. The number of color is not valid." << std::endl;
        return false;
    }
    for (int i = 0; i < v.height; ++i) {
        const std::size_t line = first_row + static_cast<std::size_t>(i);
        if (line >= lines.size() || lines[line].size() != static_cast<std::size_t>(v.width)) {
            reportErr() << "Illegal xpm data format." << std::endl;
            return false;
        }
    }
    return true;
}

// Which pixel characters a tile holds, so that its colours can be listed in
// the image's order without rescanning its rows per colour.
using PixelChars = std::array<bool, 256>;
using TileChars = std::map<TeamGraphic::Index, PixelChars>;

// Cuts the rows (starting at lines[first_row]) into tiles of TILE_SIZE.
TileChars cutIntoTiles(const std::vector<std::string>& lines, std::size_t first_row,
                       const XpmValues& v, TeamGraphic::Map& tiles) {
    constexpr int TILE = TeamGraphic::TILE_SIZE;
    TileChars used;
    for (int r = 0; r < v.height / TILE; ++r) {
        for (int c = 0; c < v.width / TILE; ++c) {
            auto tile = std::make_shared<XpmTile>(TILE, TILE, 1);
            PixelChars& chars = used[TeamGraphic::Index(c, r)];
            chars.fill(false);
            for (int y = 0; y < TILE; ++y) {
                const std::string& line = lines[first_row + static_cast<std::size_t>(r * TILE + y)];
                std::string piece = line.substr(static_cast<std::size_t>(c * TILE), TILE);
                for (char ch : piece) {
                    chars[static_cast<unsigned char>(ch)] = true;
                }
                tile->addRow(piece);
            }
            tiles.emplace(TeamGraphic::Index(c, r), std::move(tile));
        }
    }
    return used;
}

// Gives each tile the colour lines of the pixel characters it holds.
void addTileColors(const std::vector<XpmColorPtr>& colors, const TileChars& used,
                   TeamGraphic::Map& tiles) {
    for (const XpmColorPtr& color : colors) {
        // A colour line with no text defines no pixel character.
        if (color->empty()) {
            continue;
        }
        const unsigned char ch = static_cast<unsigned char>((*color)[0]);
        for (auto& [index, tile] : tiles) {
            if (used.at(index)[ch]) {
                tile->addColor(color);
            }
        }
    }
}

// "(team_graphic_<l|r> (<col> <row>": the side letter is checked, the index
// only for being negative.
bool readTileIndex(scan::Scanner& scan, int* column, int* row) {
    char side = '\0';
    if (!scan.literal("(team_graphic_") || !scan.character(&side)) {
        return false;
    }
    scan.blank();
    if (!scan.literal("(") || !scan.integer(column) || !scan.integer(row)) {
        return false;
    }
    scan.blank();
    return (side == 'l' || side == 'r') && *column >= 0 && *row >= 0;
}

// " \"%d %d %d %d\" " of one tile: TILE_SIZE square, one character per
// pixel, at least one colour.
bool readTileValues(scan::Scanner& scan, XpmValues* v) {
    scan.blank();
    bool ok = scan.literal("\"") && scan.integer(&v->width) && scan.integer(&v->height) &&
              scan.integer(&v->nr_colors) && scan.integer(&v->cpp);
    if (ok) {
        scan.blank();
        ok = scan.literal("\"");
    }
    scan.blank();
    return ok && v->width == TeamGraphic::TILE_SIZE && v->height == TeamGraphic::TILE_SIZE &&
           v->nr_colors >= 1 && v->cpp == 1;
}

XpmColorPtr findIn(const std::vector<XpmColorPtr>& colors, const std::string& text) {
    for (const XpmColorPtr& c : colors) {
        if (*c == text) {
            return c;
        }
    }
    return nullptr;
}

// A tile's quoted colour lines; a line the graphic does not hold yet is added
// to colors, so each distinct line is stored once.
bool readTileColors(scan::Scanner& scan, int nr_colors, std::vector<XpmColorPtr>& colors,
                    XpmTile& tile) {
    std::string text;
    for (int i = 0; i < nr_colors; ++i) {
        if (!readQuoted(scan, &text)) {
            return false;
        }
        XpmColorPtr color = findIn(colors, text);
        if (!color) {
            color = std::make_shared<const std::string>(text);
            colors.push_back(color);
        }
        tile.addColor(std::move(color));
    }
    return true;
}

// A tile's quoted rows, each exactly width characters.
bool readTileRows(scan::Scanner& scan, const XpmValues& v, XpmTile& tile) {
    std::string text;
    for (int i = 0; i < v.height; ++i) {
        if (!readQuoted(scan, &text) || text.size() != static_cast<std::size_t>(v.width * v.cpp)) {
            return false;
        }
        tile.addRow(text);
    }
    return true;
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
    return findIn(M_colors, color);
}

bool TeamGraphic::loadXpm(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return false;
    }
    XpmValues v;
    if (!readImageValues(lines[0], &v)) {
        reportErr() << "Illegal xpm header line [" << lines[0] << "]" << std::endl;
        return false;
    }
    if (!supportedImage(v)) {
        reportUnsupported(v);
        return false;
    }
    if (!completeImage(lines, v)) {
        return false;
    }

    clear();
    M_width = v.width;
    M_height = v.height;
    const std::size_t first_row = static_cast<std::size_t>(v.nr_colors) + 1;
    for (std::size_t i = 1; i < first_row; ++i) {
        M_colors.push_back(std::make_shared<const std::string>(lines[i]));
    }
    const TileChars used = cutIntoTiles(lines, first_row, v, M_tiles);
    addTileColors(M_colors, used, M_tiles);
    return true;
}

bool TeamGraphic::parseTileMessage(const std::string& message) {
    scan::Scanner scan(std::string_view(message.c_str()));
    int column = -1;
    int row = -1;
    if (!readTileIndex(scan, &column, &row)) {
        return false;
    }
    // Compared by index, not by pixels, so that a huge index cannot overflow.
    if (column > (MAX_WIDTH - TILE_SIZE) / TILE_SIZE ||
        row > (MAX_HEIGHT - TILE_SIZE) / TILE_SIZE) {
        reportErr() << "Unsupported xpm tile index [" << column << "," << row << "]" << std::endl;
        return false;
    }

    const std::string_view header_text = scan.rest();
    XpmValues v;
    if (!readTileValues(scan, &v)) {
        reportErr() << "Illegal xpm header [" << Printable{header_text} << "]" << std::endl;
        return false;
    }
    auto tile = std::make_shared<XpmTile>(v.width, v.height, v.cpp);
    if (!readTileColors(scan, v.nr_colors, M_colors, *tile) || !readTileRows(scan, v, *tile)) {
        return false;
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
