// A team's logo in XPM form, cut into 8 x 8 tiles for the team graphic command.
#ifndef ZELK_COACH_AGENT_TEAM_GRAPHIC_H
#define ZELK_COACH_AGENT_TEAM_GRAPHIC_H

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zelk {

/// A colour line: the whole text of one XPM colour definition, its first
/// character being the pixel character it defines. Shared between a graphic
/// and its tiles, one stored text per distinct line.
using XpmColorPtr = std::shared_ptr<const std::string>;

/// One tile of a team graphic: its size, the image's colour lines that occur
/// in it (in the image's order) and its pixel rows.
class XpmTile {
  public:
    XpmTile(int width, int height, int chars_per_pixel);

    int width() const { return M_width; }
    int height() const { return M_height; }
    int chars_per_pixel() const { return M_chars_per_pixel; }
    const std::vector<XpmColorPtr>& colors() const { return M_colors; }
    const std::vector<std::string>& rows() const { return M_rows; }

    void addColor(XpmColorPtr color) { M_colors.push_back(std::move(color)); }
    void addRow(const std::string& row) { M_rows.push_back(row); }

    /// Writes the tile's text, with no line end: the quoted values line
    /// "\"<width> <height> <colours> <cpp>\"", then a blank and the quoted
    /// text of each colour line and each row. This is what a team graphic
    /// command carries after the tile index.
    std::ostream& print(std::ostream& os) const;

  private:
    int M_width;
    int M_height;
    int M_chars_per_pixel;
    std::vector<XpmColorPtr> M_colors;
    std::vector<std::string> M_rows;
};

/// A team graphic of at most MAX_WIDTH x MAX_HEIGHT pixels, one character per
/// pixel, held as tiles indexed by (column, row). Failures are reported on
/// standard error as described per operation; a refused image or tile
/// message leaves the stored tiles unchanged.
class TeamGraphic {
  public:
    static constexpr int TILE_SIZE = 8;
    static constexpr int MAX_WIDTH = 256;
    static constexpr int MAX_HEIGHT = 64;
    static constexpr int MAX_COLORS = 256;

    using Index = std::pair<int, int>;  ///< (column, row)
    using Map = std::map<Index, std::shared_ptr<XpmTile>>;

    TeamGraphic();

    /// Takes an image from its XPM lines (values line, colour lines, pixel
    /// rows, without the surrounding quotes) and cuts it into tiles, replacing
    /// what was held. Returns false (graphic unchanged) for no lines, a bad
    /// values line, an unsupported size, missing colour lines or bad rows.
    bool loadXpm(const std::vector<std::string>& lines);

    /// Reads one "(team_graphic_<l|r> (<col> <row> <tile text>))" message and
    /// stores its tile unless one is already stored at that index. Returns
    /// true if a tile was read. Colour lines read before a failure stay.
    bool parseTileMessage(const std::string& message);

    /// The stored colour line with exactly this text, or null.
    XpmColorPtr findColor(const std::string& color) const;

    /// Empties the graphic: size 0 x 0, no colours, no tiles.
    void clear();

    /// Writes "(<col> <row> <tile text>)\n" for each tile in index order.
    std::ostream& printTiles(std::ostream& os) const;

    int width() const { return M_width; }
    int height() const { return M_height; }
    int chars_per_pixel() const { return M_chars_per_pixel; }
    const std::vector<XpmColorPtr>& colors() const { return M_colors; }
    const Map& tiles() const { return M_tiles; }

  private:
    int M_width;
    int M_height;
    int M_chars_per_pixel;
    std::vector<XpmColorPtr> M_colors;
    Map M_tiles;
};

}  // namespace zelk

#endif
