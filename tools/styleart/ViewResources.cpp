#include "tools/styleart/ViewResources.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "tools/styleart/Canvas.h"

namespace {

constexpr uint32_t kBubbleWhite = 0xFFFFFF;
constexpr uint32_t kRimGrey = 0x9A9A9A;
constexpr uint32_t kRouteBlue = 0x2A7DE1;
constexpr uint32_t kPinBlue = 0x1E6FD9;
constexpr uint32_t kPinRim = 0x0F3F85;
constexpr double kRimWidth = 1.0;
constexpr double kCornerRadius = 8.0;

// The bubble is 50 points high. Its halves are 21 points wide: the 10-point caps on either
// side of one stretched column. The arrow piece is 32 x 66: one stretched column before its
// 31-point right cap, and 24 rows above one stretched row and the 41-point bottom cap, so
// that drawn 20 x 65 it shows the bubble's middle and, below it, the arrow 15 points long,
// centred on the width it is squeezed into.
constexpr double kBubbleHeight = 50.0;
constexpr double kHalfWidth = 21.0;
constexpr double kArrowPieceWidth = 32.0;
constexpr double kArrowPieceHeight = 66.0;
constexpr double kArrowCentreX = 1.0 + 31.0 / 2.0;
constexpr double kArrowHalfBase = 10.0;

void setColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void fillAndRim(cairo_t* cr) {
  setColour(cr, kBubbleWhite);
  cairo_fill_preserve(cr);
  setColour(cr, kRimGrey);
  cairo_set_line_width(cr, kRimWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A rounded bubble whose open side runs past the picture, so only the closed side's rim
// and the top and bottom rims show.
void bubbleHalf(cairo_t* cr, bool left) {
  const double inset = kRimWidth / 2;
  const double x = left ? inset : -2 * kCornerRadius;
  const double width = kHalfWidth + 2 * kCornerRadius - inset;
  const double y = inset;
  const double height = kBubbleHeight - kRimWidth;
  roundedRectPath(cr, x, y, width, height, kCornerRadius);
  fillAndRim(cr);
}

// The bubble's middle, open on both sides, with the arrow below it. The bubble's bottom rim
// lies one row lower than on the halves: the stretched row is left out when the piece is
// drawn 65 points high.
void bubbleArrow(cairo_t* cr) {
  const double top = kRimWidth / 2;
  const double bottom = kBubbleHeight + kRimWidth / 2;
  const double left = -2.0;
  const double right = kArrowPieceWidth + 2.0;
  cairo_move_to(cr, left, top);
  cairo_line_to(cr, right, top);
  cairo_line_to(cr, right, bottom);
  cairo_line_to(cr, kArrowCentreX + kArrowHalfBase, bottom);
  cairo_line_to(cr, kArrowCentreX, kArrowPieceHeight - kRimWidth / 2);
  cairo_line_to(cr, kArrowCentreX - kArrowHalfBase, bottom);
  cairo_line_to(cr, left, bottom);
  cairo_close_path(cr);
  fillAndRim(cr);
}

// A blue disc with a white arrow turning right: the quick-route button.
void quickRouteIcon(cairo_t* cr) {
  cairo_arc(cr, 15, 15, 14, 0, 2 * M_PI);
  setColour(cr, kRouteBlue);
  cairo_fill(cr);
  setColour(cr, kBubbleWhite);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 11, 23);
  cairo_line_to(cr, 11, 14);
  cairo_line_to(cr, 19, 14);
  cairo_stroke(cr);
  cairo_move_to(cr, 17, 9);
  cairo_line_to(cr, 23, 14);
  cairo_line_to(cr, 17, 19);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A black chevron pointing right: the details button.
void detailArrowIcon(cairo_t* cr) {
  setColour(cr, 0x000000);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 3, 3);
  cairo_line_to(cr, 10, 10);
  cairo_line_to(cr, 3, 17);
  cairo_stroke(cr);
}

// The default annotation: a blue pin whose tip is the picture's centre, where the map
// anchors default annotations.
void bluePin(cairo_t* cr) {
  const double cx = 32, tipY = 32, headY = 14, radius = 11;
  // The sides are the tangents from the tip to the head.
  const double tangent = std::acos(radius / (tipY - headY));
  cairo_move_to(cr, cx, tipY);
  cairo_arc(cr, cx, headY, radius, M_PI / 2 + tangent, 2.5 * M_PI - tangent);
  cairo_close_path(cr);
  setColour(cr, kPinBlue);
  cairo_fill_preserve(cr);
  setColour(cr, kPinRim);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_arc(cr, cx, headY, 4, 0, 2 * M_PI);
  setColour(cr, kBubbleWhite);
  cairo_fill(cr);
}

bool drawOne(const std::filesystem::path& path, double widthPoints, double heightPoints,
             double scale, const std::function<void(cairo_t*)>& draw, std::string& error) {
  Canvas canvas(static_cast<int>(std::lround(widthPoints * scale)),
                static_cast<int>(std::lround(heightPoints * scale)));
  cairo_scale(canvas.cr(), scale, scale);
  draw(canvas.cr());
  return canvas.writePNG(path.string(), error);
}

}  // namespace

bool drawViewResources(const std::string& bundle, std::string& error) {
  const std::filesystem::path root = bundle;
  const std::filesystem::path callout = root / "MapViewResources";
  const std::filesystem::path dayStyle = root / "MapResources" / "DayStyle";
  std::error_code made;
  std::filesystem::create_directories(callout, made);
  std::filesystem::create_directories(dayStyle, made);
  struct Picture {
    const char* name;
    double width;
    double height;
    std::function<void(cairo_t*)> draw;
  };
  const Picture pictures[] = {
      {"popup_element_left", kHalfWidth, kBubbleHeight, [](cairo_t* cr) { bubbleHalf(cr, true); }},
      {"popup_element_right", kHalfWidth, kBubbleHeight,
       [](cairo_t* cr) { bubbleHalf(cr, false); }},
      {"popup_element_center", kArrowPieceWidth, kArrowPieceHeight, bubbleArrow},
      {"icon_popup_quickroute", 30, 30, quickRouteIcon},
      {"icon_arrow_black", 13, 20, detailArrowIcon},
  };
  for (const Picture& picture : pictures) {
    for (const double scale : {1.0, 2.0}) {
      const std::string file = std::string(picture.name) + (scale == 1.0 ? ".png" : "@2x.png");
      if (!drawOne(callout / file, picture.width, picture.height, scale, picture.draw, error)) {
        return false;
      }
    }
  }
  return drawOne(dayStyle / "icon_bluepin.png", 64, 64, 1.0, bluePin, error) &&
         drawOne(dayStyle / "icon_bluepin_retina.png", 64, 64, 2.0, bluePin, error);
}
