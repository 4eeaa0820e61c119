/*
 * Draws a single legend PNG for a kit style. It shows a title, then each zoom-18 road code with
 * its line at three zooms, each shape code with its area swatch or line, and each POI code with
 * its icon and a label in its title font. Rows are kRow apart down a fixed-width canvas whose
 * height is worked out before any drawing.
 */
#include "tools/styleart/StyleLegend.h"

#include <string>

#include "shared/vxcc/style/StyleCollection.h"
#include "tools/styleart/Canvas.h"
#include "tools/styleart/LineStroke.h"
#include "tools/styleart/StyleImages.h"
#include "tools/stylegen/StylePalette.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kRow = 28;
constexpr int kLegendZooms[3] = {12, 15, 17};

void label(Canvas& canvas, const std::string& text, double x, double y, uint32_t colour,
           const std::string& font, double size) {
  cairo_t* cr = canvas.cr();
  canvas.setColour(colour);
  cairo_text_extents_t extents;
  // Drawing an empty string shows nothing but leaves the font face and size set on the context, so
  // the measurement that follows uses the label's font. If the font cannot be loaded, both calls
  // return early and nothing is drawn.
  canvas.centredText("", 0, 0, size, font);
  cairo_text_extents(cr, text.c_str(), &extents);
  // Centring at x plus half the ink width makes the text start at x: an 80-wide label at x 16 is
  // centred at 56 and spans 16 to 96.
  canvas.centredText(text, x + extents.width / 2, y, size, font);
}

}  // namespace

bool drawStyleLegend(const StyleCollection& style, const KitStyle& kit, const std::string& path,
                     const std::string& fontFolder, std::string& error) {
  const auto content = style.snapshot();
  const StylePalette& p = kit.palette;
  const std::string sans = fontFolder + "/DejaVuSans.ttf";
  const std::string bold = fontFolder + "/DejaVuSans-Bold.ttf";
  const auto& roads = content->roadCodes[18];
  const auto& shapes = content->shapeCodes[18];
  const auto& pois = content->poiCodes[18];
  // Six rows are added to the entries: the top margin, three headings and two blank rows between
  // sections. This leaves the last entry one row above the bottom edge.
  const int height = kRow * (static_cast<int>(roads.size() + shapes.size() + pois.size()) + 6);
  Canvas canvas(kWidth, height);
  cairo_t* cr = canvas.cr();
  canvas.setColour(p.land);
  cairo_paint(cr);
  double y = kRow;
  label(canvas, kit.folder + ": roads at zooms 12, 15 and 17", 16, y, p.labelText, bold, 16);
  y += kRow;
  // A code's text is its number followed by its code name if it has one, otherwise by its style
  // type name.
  const auto name = [&](int code) {
    const auto found = content->styleTypeNames.find(static_cast<uint16_t>(code));
    const auto codeName = content->codeNames.find(static_cast<uint16_t>(code));
    std::string text = std::to_string(code);
    if (codeName != content->codeNames.end()) {
      text += " " + codeName->second;
    } else if (found != content->styleTypeNames.end()) {
      text += " " + found->second;
    }
    return text;
  };
  for (const int32_t code : roads) {
    label(canvas, std::to_string(code), 16, y, p.labelText, sans, 12);
    for (int column = 0; column < 3; ++column) {
      const auto record = content->find(false, static_cast<uint16_t>(code),
                                        static_cast<uint16_t>(kLegendZooms[column]));
      if (record == nullptr || !record->line.enabled) {
        continue;
      }
      // The three columns start at 120, 420 and 720, and each line is 240 long.
      const double left = 120 + column * 300;
      cairo_move_to(cr, left, y);
      cairo_line_to(cr, left + 240, y);
      strokeLineCasing(cr, record->line);
      strokeLineFill(cr, record->line);
      // Both strokes keep the path, so it is cleared here; without that, the next column's stroke
      // would draw this line again.
      cairo_new_path(cr);
    }
    y += kRow;
  }
  y += kRow;
  label(canvas, "Areas and lines", 16, y, p.labelText, bold, 16);
  y += kRow;
  for (const int32_t code : shapes) {
    const auto record = content->find(false, static_cast<uint16_t>(code), 18);
    if (record != nullptr && record->polygon.enabled) {
      cairo_rectangle(cr, 16, y - 10, 80, 20);
      setStyleColour(cr, record->polygon.fillColor.value);
      cairo_fill_preserve(cr);
      // Without an outline the rim uses the fill colour, so every swatch gets the same 1-pixel
      // edge.
      setStyleColour(cr, record->polygon.outline ? record->polygon.outlineColor.value
                                                : record->polygon.fillColor.value);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    } else if (record != nullptr && record->line.enabled) {
      cairo_move_to(cr, 16, y);
      cairo_line_to(cr, 96, y);
      strokeLineFill(cr, record->line);
      cairo_new_path(cr);
    }
    label(canvas, name(code), 120, y, p.labelText, sans, 12);
    y += kRow;
  }
  y += kRow;
  label(canvas, "Places and POIs with their label fonts", 16, y, p.labelText, bold, 16);
  y += kRow;
  for (const int32_t code : pois) {
    const auto record = content->find(false, static_cast<uint16_t>(code), 18);
    // A code with no record at zoom 18 gets no row, and y is not advanced, so the following rows
    // move up.
    if (record == nullptr) {
      continue;
    }
    if (record->point.icon) {
      drawPoiPlate(canvas, 16, y - 12, 24, code, p, fontFolder);
    }
    const StyleFont& font = record->text.title.font;
    // Uses the title font's first file, or DejaVuSans.ttf if it lists none, and size 11 when the
    // font size is not positive.
    const std::string file = font.fileNames.empty() ? "DejaVuSans.ttf" : font.fileNames.front();
    label(canvas, name(code), 120, y, p.labelText, fontFolder + "/" + file,
          font.size > 0 ? font.size : 11);
    y += kRow;
  }
  return canvas.writePNG(path, error);
}
