/*
 * Draws every image the parsed style names and writes each one as a PNG into a folder.
 * drawStyleImages gathers texture cells by file name and sizes each file's canvas as its grid,
 * with each side rounded up to a power of two. A Painter then draws each cell according to the
 * file's stem; alpha-only files get the digit strip instead. Road-shield badges, the navigation
 * sky and the world backgrounds follow as separate files. Painter reads only palette colours and a
 * bold font path, so one instance serves every file, and drawPoiPlate builds one to draw a single
 * POI icon.
 */
#include "tools/styleart/StyleImages.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "shared/vxcc/items/tiles/HeatMapGeometry.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tools/styleart/Canvas.h"
#include "tools/stylegen/StyleDocument.h"
#include "tools/stylegen/StylePalette.h"
#include "tools/stylegen/StyleRules.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cluster digits' rectangles (left, top, right, bottom) in the 512 x 64 strip, as the
// cluster badges cut them: "0" to "9", then "+".
constexpr int kDigitRects[11][4] = {{0, 6, 41, 58},    {49, 6, 81, 58},   {89, 6, 126, 58},
                                    {132, 6, 168, 58}, {174, 6, 214, 58}, {219, 6, 254, 58},
                                    {260, 6, 299, 58}, {303, 6, 342, 58}, {345, 6, 385, 58},
                                    {388, 6, 427, 58}, {435, 6, 479, 58}};

// The sky image: 512 x 256, repeating across every 512 pixels of the screen.
constexpr int kSkyWidth = 512;
constexpr int kSkyHeight = 256;
// Zenith colours as 0xRRGGBB; drawSky blends towards one of them from the style's horizon colour.
constexpr uint32_t kZenithDay = 0x3C78C8;
constexpr uint32_t kZenithNight = 0x0A1630;

double channel(uint32_t rgb, int shift) {
  return ((rgb >> shift) & 0xFF) / 255.0;
}

// From the horizon colour at the bottom row to the zenith at the top, with soft light bands
// whose periods divide the width, so that the image joins itself where it repeats and a
// turn of the map shows. The night sky is darker and its bands fainter.
void drawSky(Canvas& canvas, const GLColor& horizon, bool night) {
  // The pixels are written straight into the buffer, so Cairo is flushed first and told at the
  // end, through mark_dirty, that the buffer changed. The loops assume the target is the 512 x 256
  // sky canvas.
  cairo_surface_t* surface = cairo_get_target(canvas.cr());
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint32_t zenith = night ? kZenithNight : kZenithDay;
  const double bandStrength = night ? 0.05 : 0.14;
  const double low[3] = {horizon.r, horizon.g, horizon.b};
  const double high[3] = {channel(zenith, 16), channel(zenith, 8), channel(zenith, 0)};
  for (int y = 0; y < kSkyHeight; ++y) {
    // 0 at the bottom row, 1 at the top one.
    const double up = 1.0 - static_cast<double>(y) / (kSkyHeight - 1);
    // An exponent below 1 moves the colour away from the horizon quickly: halfway up, blend is
    // 0.5^0.7, about 0.62.
    const double blend = std::pow(up, 0.7);
    // Bands fade out towards the horizon and the zenith.
    const double fade = std::sin(kPi * up);
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < kSkyWidth; ++x) {
      // across makes one full turn over the width, and the two sines take 2 and 5 turns of it, so
      // x = 512 would match x = 0. wave stays between 0 and 1, so light peaks at 0.14 by day and
      // 0.05 at night.
      const double across = 2 * kPi * x / kSkyWidth;
      const double wave =
          0.5 + 0.3 * std::sin(2 * across + 4 * up) + 0.2 * std::sin(5 * across + 1.3);
      const double light = bandStrength * fade * wave;
      // The alpha is opaque, so premultiplied and straight colour are the same and the channels
      // are stored as they are.
      uint32_t pixel = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const double sky = low[c] + (high[c] - low[c]) * blend;
        // Light lifts the colour towards white by that share of its remaining headroom: sky 0.5
        // with light 0.14 gives 0.57.
        const double value = std::clamp(sky + (1.0 - sky) * light, 0.0, 1.0);
        pixel |= static_cast<uint32_t>(std::lround(value * 255)) << (16 - 8 * c);
      }
      row[x] = pixel;
    }
  }
  cairo_surface_mark_dirty(surface);
}

// Returns the smallest power of two not below value: 96 gives 128, 64 stays 64, and anything up to
// 1, including 0, gives 1.
int nextPowerOfTwo(double value) {
  int side = 1;
  while (side < value) {
    side <<= 1;
  }
  return side;
}

struct Cell {
  const IconStyle* texture;
  double x, y, width, height;
};

// One image file of the style and the textures that are cells of it.
struct ImageFile {
  // Grid and cell size come from the first texture that names the file; later textures only add
  // themselves to the list.
  int columns = 1;
  int rows = 1;
  int cellWidth = 0;
  int cellHeight = 0;
  bool coverage = false;
  std::vector<const IconStyle*> textures;
};

std::string stemOf(const std::string& file) {
  std::string stem = file.substr(0, file.rfind('.'));
  for (const char* suffix : {"@2x", "@3x"}) {
    const std::size_t at = stem.rfind(suffix);
    if (at != std::string::npos && at + 3 == stem.size()) {
      stem.erase(at);
    }
  }
  return stem;
}

class Painter {
 public:
  // The palette is held by reference and must outlive the Painter.
  Painter(const StylePalette& palette, const std::string& fontFolder)
      : p_(palette), bold_(fontFolder + "/DejaVuSans-Bold.ttf") {}

  void plate(Canvas& canvas, const Cell& cell, uint32_t colour, const std::string& letter) const {
    cairo_t* cr = canvas.cr();
    // For a 64-pixel cell this gives a 5.12 inset on each side, a 53.76 square with corner radius
    // 12.8, a 3.2-wide white rim and a 35.2-pixel letter.
    const double inset = cell.width * 0.08;
    roundedRectPath(cr, cell.x + inset, cell.y + inset, cell.width - 2 * inset,
                    cell.height - 2 * inset, cell.width * 0.2);
    canvas.setColour(colour);
    // fill_preserve keeps the path so the white rim strokes the same outline; half the rim's width
    // lies over the fill.
    cairo_fill_preserve(cr);
    canvas.setColour(0xFFFFFF);
    cairo_set_line_width(cr, cell.width * 0.05);
    cairo_stroke(cr);
    canvas.centredText(letter, cell.x + cell.width / 2, cell.y + cell.height / 2,
                       cell.height * 0.55, bold_);
  }

  void disc(Canvas& canvas, const Cell& cell, uint32_t colour, double radiusShare) const {
    cairo_t* cr = canvas.cr();
    // radiusShare is a share of the shorter side, so the disc fits a cell of any shape: 0.42 of 64
    // is 26.88.
    const double radius = std::min(cell.width, cell.height) * radiusShare;
    cairo_arc(cr, cell.x + cell.width / 2, cell.y + cell.height / 2, radius, 0, 2 * kPi);
    canvas.setColour(colour);
    cairo_fill_preserve(cr);
    canvas.setColour(0xFFFFFF);
    cairo_set_line_width(cr, radius * 0.25);
    cairo_stroke(cr);
  }

  void arrow(Canvas& canvas, const Cell& cell, uint32_t colour) const {
    cairo_t* cr = canvas.cr();
    const double cx = cell.x + cell.width / 2;
    const double cy = cell.y + cell.height / 2;
    const double size = std::min(cell.width, cell.height) * 0.42;
    cairo_move_to(cr, cx, cy - size);
    cairo_line_to(cr, cx + size * 0.8, cy + size);
    cairo_line_to(cr, cx, cy + size * 0.5);
    cairo_line_to(cr, cx - size * 0.8, cy + size);
    cairo_close_path(cr);
    canvas.setColour(colour);
    cairo_fill_preserve(cr);
    canvas.setColour(0xFFFFFF);
    cairo_set_line_width(cr, size * 0.15);
    cairo_stroke(cr);
  }

  void sidewaysArrow(Canvas& canvas, const Cell& cell, uint32_t colour) const {
    cairo_t* cr = canvas.cr();
    const double midY = cell.y + cell.height / 2;
    // A right-pointing arrow: a shaft 24% of the height tall from 10% to 60% across, then a head
    // out to 90%. It is filled only, with no rim.
    cairo_move_to(cr, cell.x + cell.width * 0.1, midY - cell.height * 0.12);
    cairo_line_to(cr, cell.x + cell.width * 0.6, midY - cell.height * 0.12);
    cairo_line_to(cr, cell.x + cell.width * 0.6, midY - cell.height * 0.35);
    cairo_line_to(cr, cell.x + cell.width * 0.9, midY);
    cairo_line_to(cr, cell.x + cell.width * 0.6, midY + cell.height * 0.35);
    cairo_line_to(cr, cell.x + cell.width * 0.6, midY + cell.height * 0.12);
    cairo_line_to(cr, cell.x + cell.width * 0.1, midY + cell.height * 0.12);
    cairo_close_path(cr);
    canvas.setColour(colour);
    cairo_fill(cr);
  }

  void pin(Canvas& canvas, const Cell& cell, uint32_t colour) const {
    cairo_t* cr = canvas.cr();
    const double cx = cell.x + cell.width / 2;
    const double radius = cell.width * 0.3;
    const double cy = cell.y + radius + cell.height * 0.08;
    // Cairo arcs run towards increasing angle, so going from 0.85π to 0.15π sweeps the long way
    // over the top and leaves the gap at the bottom. The line down to 95% of the height closes
    // that gap into the pin's point.
    cairo_arc(cr, cx, cy, radius, kPi * 0.85, kPi * 0.15);
    cairo_line_to(cr, cx, cell.y + cell.height * 0.95);
    cairo_close_path(cr);
    canvas.setColour(colour);
    cairo_fill_preserve(cr);
    canvas.setColour(0xFFFFFF);
    cairo_set_line_width(cr, cell.width * 0.05);
    cairo_stroke(cr);
    // The centre dot is filled with the white that is still set from the rim.
    cairo_arc(cr, cx, cy, radius * 0.35, 0, 2 * kPi);
    cairo_fill(cr);
  }

  // The heat map's colours from the coolest at the bottom to the hottest at the top, one
  // band each, opaque: the ramp's four plateaus and the step between its first two.
  void heatLegend(Canvas& canvas, const Cell& cell) const {
    constexpr float kBandValues[] = {0.1f, 0.225f, 0.35f, 0.6f, 0.9f};
    constexpr int kBands = static_cast<int>(std::size(kBandValues));
    // Five equal bands; index 0 sits at the bottom because each band's top is at height - (index +
    // 1) * band.
    const double band = cell.height / kBands;
    for (int index = 0; index < kBands; ++index) {
      const HeatMapVertex colour = heatMapColour(kBandValues[index]);
      cairo_rectangle(canvas.cr(), cell.x, cell.y + cell.height - (index + 1) * band, cell.width,
                      band);
      canvas.setColour(static_cast<uint32_t>(colour.red) << 16 |
                       static_cast<uint32_t>(colour.green) << 8 | colour.blue);
      cairo_fill(canvas.cr());
    }
  }

  // A grey square with a darker 1-pixel rim: the size of one heat-map cell.
  void unitSurface(Canvas& canvas, const Cell& cell) const {
    fill(canvas, cell, 0x606060);
    cairo_rectangle(canvas.cr(), cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2);
    canvas.setColour(0xA0A0A0);
    cairo_fill(canvas.cr());
  }

  void fill(Canvas& canvas, const Cell& cell, uint32_t colour, double alpha = 1.0) const {
    cairo_rectangle(canvas.cr(), cell.x, cell.y, cell.width, cell.height);
    canvas.setColour(colour, alpha);
    cairo_fill(canvas.cr());
  }

  void compass(Canvas& canvas, const Cell& cell, bool needle) const {
    cairo_t* cr = canvas.cr();
    const double cx = cell.x + cell.width / 2;
    const double cy = cell.y + cell.height / 2;
    const double radius = cell.width * 0.45;
    if (!needle) {
      cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
      canvas.setColour(0xFFFFFF, 0.9);
      cairo_fill_preserve(cr);
      canvas.setColour(p_.labelText);
      cairo_set_line_width(cr, radius * 0.06);
      cairo_stroke(cr);
      return;
    }
    cairo_move_to(cr, cx, cy - radius * 0.85);
    cairo_line_to(cr, cx + radius * 0.2, cy);
    cairo_line_to(cr, cx - radius * 0.2, cy);
    cairo_close_path(cr);
    canvas.setColour(p_.accent);
    cairo_fill(cr);
    cairo_move_to(cr, cx, cy + radius * 0.85);
    cairo_line_to(cr, cx + radius * 0.2, cy);
    cairo_line_to(cr, cx - radius * 0.2, cy);
    cairo_close_path(cr);
    canvas.setColour(p_.rail);
    cairo_fill(cr);
  }

  void pulse(Canvas& canvas, const Cell& cell) const {
    cairo_t* cr = canvas.cr();
    const double cx = cell.x + cell.width / 2;
    const double cy = cell.y + cell.height / 2;
    // The gradient runs from 60% opacity at the centre to fully transparent at half the cell
    // width, so the corners outside that circle stay clear. The context holds its own reference to
    // the pattern, which is why the pattern can be destroyed after the fill.
    cairo_pattern_t* gradient = cairo_pattern_create_radial(cx, cy, 0, cx, cy, cell.width / 2);
    const double r = ((p_.marker >> 16) & 0xFF) / 255.0;
    const double g = ((p_.marker >> 8) & 0xFF) / 255.0;
    const double b = (p_.marker & 0xFF) / 255.0;
    cairo_pattern_add_color_stop_rgba(gradient, 0, r, g, b, 0.6);
    cairo_pattern_add_color_stop_rgba(gradient, 1, r, g, b, 0);
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
  }

  uint32_t trafficColour(const std::string& name) const {
    // rfind(prefix, 0) == 0 is a prefix test. The tests run in order, so a name that matches two
    // of them takes the first; a name that matches none gets the rail colour.
    if (name.rfind("red", 0) == 0 || name == "incident") {
      return p_.traffic[3];
    }
    if (name.rfind("orange", 0) == 0 || name == "construction" || name == "flow") {
      return p_.traffic[2];
    }
    if (name.rfind("blue", 0) == 0 || name == "weather" || name == "police") {
      return p_.route;
    }
    if (name.rfind("blocked", 0) == 0) {
      return p_.traffic[4];
    }
    return p_.rail;
  }

  // Draws one texture's cell of a file by the file's kind.
  void cell(Canvas& canvas, const std::string& stem, const IconStyle& texture,
            const Cell& cell) const {
    const std::string& name = texture.name;
    if (stem == "poi_icons") {
      // The code is read after a four-character prefix, so "poi_123" gives 123. A code with no
      // rule gets plate group 6 and the letter '?'.
      const CodeRule* rule = ruleFor(std::atoi(name.c_str() + 4));
      const int group = rule != nullptr ? rule->plateGroup : 6;
      const char letter = rule != nullptr && rule->letter != 0 ? rule->letter : '?';
      plate(canvas, cell, p_.plates[group], std::string(1, letter));
    } else if (stem == "traffic_icons") {
      plate(canvas, cell, trafficColour(name),
            std::string(1, static_cast<char>(std::toupper(name[0]))));
    } else if (stem == "traffic_colors" || stem == "route_pattern") {
      fill(canvas, cell, stem == "route_pattern" ? 0xFFFFFF : trafficColour(name));
    } else if (stem == "custom_pins") {
      // Custom pin 33 is drawn in the accent colour; every other pin uses the marker colour.
      pin(canvas, cell, texture.id == 33 ? p_.accent : p_.marker);
    } else if (stem == KitTextures::kHeatMapLegendFile) {
      heatLegend(canvas, cell);
    } else if (stem == KitTextures::kHeatMapUnitSurfaceFile) {
      unitSurface(canvas, cell);
    } else if (stem == "popup_marker") {
      pin(canvas, cell, p_.marker);
    } else if (stem == "cluster_badge") {
      disc(canvas, cell, p_.accent, 0.42);
    } else if (stem == "compass_base" || stem == "compass_needle") {
      compass(canvas, cell, stem == "compass_needle");
    } else if (stem == "marker_pulse") {
      pulse(canvas, cell);
    } else if (stem == "oneway_arrow") {
      sidewaysArrow(canvas, cell, p_.arrow);
    } else if (stem == "popup_background") {
      popup(canvas, cell);
    } else if (stem.rfind("ccp", 0) == 0) {
      if (stem.find("arrow") != std::string::npos || stem.find("heading") != std::string::npos ||
          stem == "ccp_2d" || stem == "ccp_3d") {
        arrow(canvas, cell, p_.marker);
      } else {
        disc(canvas, cell, p_.marker, 0.35);
      }
    } else {
      fill(canvas, cell, 0xFFFFFF);
    }
  }

  // The plate is stretched between its end caps, each 1/8 of the image or wider: the corners
  // stay inside the caps, so the stretched middle is straight.
  void popup(Canvas& canvas, const Cell& cell) const {
    cairo_t* cr = canvas.cr();
    roundedRectPath(cr, cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2,
                    cell.width * 0.125);
    canvas.setColour(p_.labelHalo);
    cairo_fill_preserve(cr);
    canvas.setColour(p_.labelText, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }

  // The road shields: 2 columns x 8 rows; cells by road class and country.
  void shields(Canvas& canvas, int columns, int rows) const {
    // Keys are cell indices in row-major order; any index not in the map gets mid grey 0x6E6E6E.
    std::map<int, uint32_t> colours{
        {6, p_.motorwayCasing},   {0, p_.motorwayCasing}, {4, p_.primaryCasing},
        {14, p_.secondaryCasing}, {3, 0x6E6E6E},          {2, 0x2B5DA8},
        {10, 0x333333},           {11, 0x1F4E9E},         {15, 0x6E6E6E}};
    const double width = static_cast<double>(canvas.width()) / columns;
    const double height = static_cast<double>(canvas.height()) / rows;
    for (int index = 0; index < columns * rows; ++index) {
      const auto found = colours.find(index);
      const uint32_t colour = found != colours.end() ? found->second : 0x6E6E6E;
      // With 2 columns and 8 rows on a 128 x 256 canvas, cells are 64 x 32, and index 5 is column
      // 1, row 2, at (64, 64).
      const double x = (index % columns) * width;
      const double y = (index / columns) * height;
      roundedRectPath(canvas.cr(), x + 2, y + 2, width - 4, height - 4, height * 0.2);
      canvas.setColour(colour);
      cairo_fill_preserve(canvas.cr());
      canvas.setColour(0xFFFFFF);
      cairo_set_line_width(canvas.cr(), 2);
      cairo_stroke(canvas.cr());
    }
  }

  void digits(Canvas& canvas) const {
    const char* const glyphs = "0123456789+";
    canvas.setColour(0xFFFFFF);
    for (int index = 0; index < 11; ++index) {
      const int* rect = kDigitRects[index];
      // Each glyph is centred in its rectangle at 95% of the rectangle's height, so 52-pixel
      // rectangles give 49.4-pixel text. Only alpha is written for these files, so the white
      // serves just to make the glyphs opaque.
      canvas.centredText(std::string(1, glyphs[index]), (rect[0] + rect[2]) / 2.0,
                         (rect[1] + rect[3]) / 2.0, (rect[3] - rect[1]) * 0.95, bold_);
    }
  }

 private:
  const StylePalette& p_;
  std::string bold_;
};

}  // namespace

void drawPoiPlate(Canvas& canvas, double x, double y, double size, int code,
                  const StylePalette& palette, const std::string& fontFolder) {
  const Painter painter(palette, fontFolder);
  IconStyle texture;
  // cell() reads the code back from this name, after its four-character prefix.
  texture.name = "poi_" + std::to_string(code);
  painter.cell(canvas, "poi_icons", texture, Cell{&texture, x, y, size, size});
}

bool drawStyleImages(const StyleCollection& style, const KitStyle& kit, const std::string& folder,
                     const std::string& fontFolder, std::string& error) {
  const auto content = style.snapshot();
  std::map<std::string, ImageFile> files;
  for (const auto* textures : {&content->textures, &content->customTextures}) {
    for (const auto& [id, texture] : *textures) {
      // seen is kept per texture: a texture that lists the same file for two densities joins that
      // file once, while different textures sharing a file all join its list.
      std::set<std::string> seen;
      for (const auto& [density, name] : texture->fileNames) {
        if (!seen.insert(name).second) {
          continue;
        }
        // files is a std::map, so images are drawn and written in file-name order.
        ImageFile& file = files[name];
        if (file.textures.empty()) {
          file.columns = texture->columns;
          file.rows = texture->rows;
          file.cellWidth = texture->widthFor(density);
          file.cellHeight = texture->heightFor(density);
          file.coverage = texture->alphaOnly;
        }
        file.textures.push_back(texture.get());
      }
    }
  }
  const Painter painter(kit.palette, fontFolder);
  for (const auto& [name, file] : files) {
    // "@3x" images are drawn at 4x, the next power of two, while the style declares 3x.
    const double scale = name.find("@3x") != std::string::npos ? 4.0 / 3.0 : 1.0;
    // Each side is the grid at that scale, rounded up: 4 columns of 96 at 3x give exactly 512,
    // while 3 columns of 40 give 120, which rounds up to 128.
    const int width = nextPowerOfTwo(file.columns * file.cellWidth * scale);
    const int height = nextPowerOfTwo(file.rows * file.cellHeight * scale);
    Canvas canvas(width, height);
    const std::string stem = stemOf(name);
    if (file.coverage) {
      // Every alpha-only file gets the digit strip, whatever textures it holds.
      painter.digits(canvas);
      if (!canvas.writeCoveragePNG(folder + "/" + name, error)) {
        return false;
      }
      continue;
    }
    // The canvas is split evenly, so rounding up widens every cell: 128 across 3 columns gives
    // 42.67.
    const double cellWidth = static_cast<double>(width) / file.columns;
    const double cellHeight = static_cast<double>(height) / file.rows;
    for (const IconStyle* texture : file.textures) {
      const Cell cell{texture, texture->locationColumn * cellWidth,
                      texture->locationRow * cellHeight, cellWidth, cellHeight};
      painter.cell(canvas, stem, *texture, cell);
    }
    // The first failed write returns false with the error from Canvas; any files written before it
    // stay in the folder.
    if (!canvas.writePNG(folder + "/" + name, error)) {
      return false;
    }
  }
  for (const auto& [id, badge] : content->badges) {
    if (badge->fileName.empty() || badge->columns <= 0 || badge->rows <= 0) {
      continue;
    }
    // Each badge cell is 64 x 32, with both sides rounded up to powers of two.
    Canvas canvas(nextPowerOfTwo(badge->columns * 64), nextPowerOfTwo(badge->rows * 32));
    painter.shields(canvas, badge->columns, badge->rows);
    if (!canvas.writePNG(folder + "/" + badge->fileName, error)) {
      return false;
    }
  }
  if (!content->navigation.sky.empty()) {
    Canvas canvas(kSkyWidth, kSkyHeight);
    // Night is chosen only when the kit folder is exactly "NightStyle".
    drawSky(canvas, content->navigation.horizonColor.value, kit.folder == "NightStyle");
    if (!canvas.writePNG(folder + "/" + content->navigation.sky, error)) {
      return false;
    }
  }
  // No land data of the whole world exists here: the world backgrounds are flat water.
  for (const std::string& name : content->world.backgroundTextures) {
    Canvas canvas(64, 64);
    cairo_rectangle(canvas.cr(), 0, 0, 64, 64);
    canvas.setColour(kit.palette.water);
    cairo_fill(canvas.cr());
    if (!canvas.writePNG(folder + "/" + name, error)) {
      return false;
    }
  }
  return true;
}
