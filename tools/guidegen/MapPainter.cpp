/*
 * Renders the guide's JPEG pictures with Cairo from the extract's buildings and highways. The
 * constructor indexes each outline and road line once as a Shape with a lon/lat bounding box, and
 * sorts highways so major roads are stroked last. Each picture method creates a surface and
 * context, then builds a View that maps lon/lat to pixels for its rectangle. It calls drawMap for
 * the base map, adds dots, bands and text, and passes the surface to encodeJpeg. Shapes hold
 * pointers into the Extract, so the extract must outlive the painter.
 */
#include "tools/guidegen/MapPainter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tools/guidegen/JpegEncoder.h"

namespace guidegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Metres per degree of latitude on a spherical approximation. Multiplied by cos(latitude), it also
// serves for longitude.
constexpr double kMetresPerDegreeLat = 111320.0;
// Sets the spot scale kSpotWidth / 2 / 150 ≈ 2.13 px per metre, so a 640-pixel-wide spot picture
// spans 300 m across.
constexpr double kSpotRadiusMetres = 150;
constexpr const char* kFont = "DejaVu Sans";
constexpr const char* kCredit = "\xC2\xA9 OpenStreetMap contributors";

struct Rgb {
  double r, g, b;
};

struct RoadStyle {
  const char* kinds[8];
  double width;
  Rgb colour;
  bool dashed;
};

// Most important last: they are drawn over the minor ones.
constexpr RoadStyle kRoadStyles[] = {
    {{"footway", "path", "steps", "cycleway", "track", "bridleway", "corridor"},
     2,
     {0.86, 0.45, 0.40},
     true},
    {{"service"}, 4, {1, 1, 1}, false},
    {{"pedestrian", "living_street"}, 6, {0.90, 0.90, 0.93}, false},
    {{"residential", "unclassified", "road"}, 7, {1, 1, 1}, false},
    {{"tertiary", "tertiary_link"}, 8, {1, 1, 0.78}, false},
    {{"secondary", "secondary_link"}, 9, {0.98, 0.85, 0.55}, false},
    {{"primary", "primary_link", "trunk", "trunk_link", "motorway", "motorway_link"},
     10,
     {0.97, 0.70, 0.42},
     false},
};
// Style for any highway kind absent from the table. Its width of 3 is below 4, so it never gets a
// casing.
constexpr RoadStyle kOtherRoad = {{}, 3, {0.82, 0.82, 0.82}, false};

// Linear search where the first match wins, so a kind listed twice takes its earlier, more minor
// style. Null slots in a kinds array are skipped.
const RoadStyle& roadStyle(const char* kind) {
  for (const auto& style : kRoadStyles) {
    for (const char* name : style.kinds) {
      if (name != nullptr && std::strcmp(name, kind) == 0) {
        return style;
      }
    }
  }
  return kOtherRoad;
}

// The rank is the index into kRoadStyles, or -1 for unlisted kinds. For example, "service" gives 1
// and "motorway" gives 6, so unlisted roads sort first and the primary group last.
int roadRank(const char* kind) {
  const RoadStyle& style = roadStyle(kind);
  return &style == &kOtherRoad ? -1 : static_cast<int>(&style - kRoadStyles);
}

// Only exactly six characters are parsed; any other length falls back to mid grey. strtoul stops
// at the first non-hex character, so "12zz34" gives 0x12 and comes out as a nearly black blue.
Rgb parseColour(const std::string& hex) {
  unsigned value = 0x808080;
  if (hex.size() == 6) {
    value = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
  }
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

Surface newSurface(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy);
  // Cairo returns an error surface rather than null on failure, which is why the status is
  // checked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create a picture surface");
  }
  return surface;
}

Context newContext(cairo_surface_t* surface) {
  Context cairo(cairo_create(surface), cairo_destroy);
  // Grey antialiasing instead of subpixel keeps coloured fringes out of lines and text.
  cairo_set_antialias(cairo.get(), CAIRO_ANTIALIAS_GRAY);
  return cairo;
}

void setFont(cairo_t* cairo, double size, bool bold) {
  cairo_select_font_face(cairo, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo, size);
}

void dropLastCharacter(std::string& text) {
  // Steps back over UTF-8 continuation bytes (10xxxxxx) and then removes the lead byte, so a
  // multi-byte character goes as a whole. For example, "café" loses both bytes of "é" and becomes
  // "caf".
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
    text.pop_back();
  }
  if (!text.empty()) {
    text.pop_back();
  }
}

// `text` cut at a character boundary, with an ellipsis, so that it fits `width`.
std::string fitted(cairo_t* cairo, std::string text, double width) {
  cairo_text_extents_t extents;
  cairo_text_extents(cairo, text.c_str(), &extents);
  if (extents.x_advance <= width) {
    return text;
  }
  // Tries ever shorter prefixes plus the ellipsis, one character at a time, measuring each. If
  // even the bare ellipsis is too wide, an empty string comes back.
  while (!text.empty()) {
    dropLastCharacter(text);
    const std::string candidate = text + "\xE2\x80\xA6";
    cairo_text_extents(cairo, candidate.c_str(), &extents);
    if (extents.x_advance <= width) {
      return candidate;
    }
  }
  return {};
}

void showText(cairo_t* cairo, double x, double y, const std::string& text, double maxWidth) {
  // y is the text baseline, not the top of the glyphs.
  cairo_move_to(cairo, x, y);
  cairo_show_text(cairo, fitted(cairo, text, maxWidth).c_str());
}

void drawDot(cairo_t* cairo, double x, double y, double radius, const std::string& colour) {
  const Rgb fill = parseColour(colour);
  // A white disc 3 px wider is filled first, then the coloured disc over it, so the dot stands
  // clear of the roads beneath.
  cairo_arc(cairo, x, y, radius + 3, 0, 2 * kPi);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_fill(cairo);
  cairo_arc(cairo, x, y, radius, 0, 2 * kPi);
  cairo_set_source_rgb(cairo, fill.r, fill.g, fill.b);
  cairo_fill(cairo);
}

void drawCaption(cairo_t* cairo, double top, double width, const std::string& name) {
  // A 58 px translucent band with the name baseline 28 px and the credit baseline 48 px below its
  // top. The 16 px side margins leave width - 32 for text.
  cairo_rectangle(cairo, 0, top, width, 58);
  cairo_set_source_rgba(cairo, 0, 0, 0, 0.6);
  cairo_fill(cairo);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  setFont(cairo, 22, true);
  showText(cairo, 16, top + 28, name, width - 32);
  setFont(cairo, 12, false);
  showText(cairo, 16, top + 48, kCredit, width - 32);
}

}  // namespace

// A rectangle of the picture showing the ground around a centre at a fixed scale, in
// a local equirectangular projection (good enough within a city).
class MapPainter::View {
 public:
  View(LonLat centre, double pixelsPerMetre, double left, double top, double width, double height)
      : centre_(centre),
        pixelsPerMetre_(pixelsPerMetre),
        xScale_(pixelsPerMetre * kMetresPerDegreeLat * std::cos(centre.lat * kPi / 180)),
        yScale_(pixelsPerMetre * kMetresPerDegreeLat),
        left_(left),
        top_(top),
        width_(width),
        height_(height) {}

  double pixelsPerMetre() const { return pixelsPerMetre_; }
  double x(const LonLat& point) const {
    return left_ + width_ / 2 + (point.lon - centre_.lon) * xScale_;
  }
  double y(const LonLat& point) const {
    // Subtracts because latitude grows northwards while pixel y grows downwards.
    return top_ + height_ / 2 - (point.lat - centre_.lat) * yScale_;
  }
  // Inverts x and y at the rectangle's edges; drawMap uses the result to skip shapes whose boxes
  // lie outside.
  Box box() const {
    const double halfLon = width_ / 2 / xScale_;
    const double halfLat = height_ / 2 / yScale_;
    return {centre_.lon - halfLon, centre_.lat - halfLat, centre_.lon + halfLon,
            centre_.lat + halfLat};
  }
  void clip(cairo_t* cairo) const {
    cairo_rectangle(cairo, left_, top_, width_, height_);
    cairo_clip(cairo);
  }
  void path(cairo_t* cairo, const std::vector<LonLat>& points) const {
    // On the empty path, the first line_to acts as a move_to, so no stray segment comes from the
    // previous position.
    cairo_new_path(cairo);
    for (const auto& point : points) {
      cairo_line_to(cairo, x(point), y(point));
    }
  }

 private:
  LonLat centre_;
  double pixelsPerMetre_;
  double xScale_;
  double yScale_;
  double left_, top_, width_, height_;
};

MapPainter::Box MapPainter::boxOf(const std::vector<LonLat>& points) {
  // Starts inverted so the first point sets every side. An empty list would keep the inverted box,
  // which overlaps no real view.
  Box box{180, 90, -180, -90};
  for (const auto& point : points) {
    box.west = std::min(box.west, point.lon);
    box.east = std::max(box.east, point.lon);
    box.south = std::min(box.south, point.lat);
    box.north = std::max(box.north, point.lat);
  }
  return box;
}

MapPainter::MapPainter(const Extract& extract) {
  for (const auto& outline : extract.buildings) {
    // Outlines under 3 points and lines under 2 points are dropped, since they enclose or draw
    // nothing.
    if (outline.size() >= 3) {
      buildings_.push_back({boxOf(outline), &outline, nullptr});
    }
  }
  for (const auto& highway : extract.highways) {
    if (highway.line.size() >= 2) {
      highways_.push_back({boxOf(highway.line), &highway.line, highway.kind.c_str()});
    }
  }
  // stable_sort keeps extract order within a rank, which keeps the drawing order, and so the
  // bytes, the same from run to run.
  std::stable_sort(highways_.begin(), highways_.end(), [](const Shape& a, const Shape& b) {
    return roadRank(a.kind) < roadRank(b.kind);
  });
}

void MapPainter::drawMap(void* context, const View& view) const {
  // The context arrives as void* and is always a cairo_t* from this file's picture methods.
  auto* cairo = static_cast<cairo_t*>(context);
  // The clip confines the base map to the view's rectangle, and restore removes it, so later title
  // and footer drawing in cityOverview is not clipped.
  cairo_save(cairo);
  view.clip(cairo);
  cairo_set_source_rgb(cairo, 0.95, 0.94, 0.91);
  cairo_paint(cairo);
  const Box visible = view.box();
  // Road widths are set for the spot pictures' scale and thin out on wider views.
  const double widthScale =
      std::clamp(view.pixelsPerMetre() / (kSpotWidth / 2.0 / kSpotRadiusMetres), 0.3, 1.0);
  // By the widthScale above, a spot picture's ratio is 1, giving full widths. An overview at 0.06
  // px/m gives about 0.03, which is clamped to 0.3, so a primary road draws 3 px wide.
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  for (const auto& building : buildings_) {
    if (building.box.intersects(visible)) {
      view.path(cairo, *building.points);
      cairo_close_path(cairo);
      cairo_set_source_rgb(cairo, 0.84, 0.80, 0.76);
      cairo_fill_preserve(cairo);
      cairo_set_source_rgb(cairo, 0.74, 0.69, 0.65);
      cairo_set_line_width(cairo, 1);
      cairo_stroke(cairo);
    }
  }
  // Casings under all fills, so crossings look joined.
  for (const auto& highway : highways_) {
    const RoadStyle& style = roadStyle(highway.kind);
    // Only solid roads at least 4 wide get a casing, drawn 2 px wider in grey and in the same rank
    // order.
    if (highway.box.intersects(visible) && !style.dashed && style.width >= 4) {
      view.path(cairo, *highway.points);
      cairo_set_source_rgb(cairo, 0.70, 0.68, 0.66);
      cairo_set_line_width(cairo, (style.width + 2) * widthScale);
      cairo_stroke(cairo);
    }
  }
  const double dashes[] = {4, 3};
  // The coloured fills go over all the casings, still in rank order, so major roads cover minor
  // ones.
  for (const auto& highway : highways_) {
    const RoadStyle& style = roadStyle(highway.kind);
    if (highway.box.intersects(visible)) {
      view.path(cairo, *highway.points);
      cairo_set_source_rgb(cairo, style.colour.r, style.colour.g, style.colour.b);
      cairo_set_line_width(cairo, style.width * widthScale);
      // A dash count of 0 turns dashing off. It must be set on every stroke because the dash state
      // carries over from the previous road.
      cairo_set_dash(cairo, dashes, style.dashed ? 2 : 0, 0);
      cairo_stroke(cairo);
    }
  }
  cairo_set_dash(cairo, nullptr, 0, 0);
  cairo_restore(cairo);
}

std::string MapPainter::spotPicture(const PictureSpot& spot) const {
  Surface surface = newSurface(kSpotWidth, kSpotHeight);
  Context cairo = newContext(surface.get());
  // The view is centred on the spot, so its dot lands in the middle of the picture.
  const View view(spot.position, kSpotWidth / 2.0 / kSpotRadiusMetres, 0, 0, kSpotWidth,
                  kSpotHeight);
  drawMap(cairo.get(), view);
  drawDot(cairo.get(), view.x(spot.position), view.y(spot.position), 9, spot.colour);
  drawCaption(cairo.get(), kSpotHeight - 58, kSpotWidth, spot.name);
  return encodeJpeg(surface.get());
}

std::string MapPainter::cityOverview(const Boundary& city, const std::string& cityName,
                                     const std::vector<PictureSpot>& spots) const {
  constexpr double kTitleHeight = 96;
  constexpr double kFooterHeight = 40;
  Surface surface = newSurface(kPreviewWidth, kPreviewHeight);
  Context cairo = newContext(surface.get());
  cairo_t* c = cairo.get();
  const double mapHeight = kPreviewHeight - kTitleHeight - kFooterHeight;
  const LonLat centre{(city.southWest.lon + city.northEast.lon) / 2,
                      (city.southWest.lat + city.northEast.lat) / 2};
  const double cosLat = std::cos(centre.lat * kPi / 180);
  // max(1.0, …) keeps a zero-size boundary box from dividing by zero in the scale below.
  const double widthMetres =
      std::max(1.0, (city.northEast.lon - city.southWest.lon) * kMetresPerDegreeLat * cosLat);
  const double heightMetres =
      std::max(1.0, (city.northEast.lat - city.southWest.lat) * kMetresPerDegreeLat);
  // Takes the smaller of the two fits so the whole box shows, less 8% as a margin. For a 10 km by
  // 5 km box, 640 / 10000 = 0.064 beats 1000 / 5000 = 0.2, giving about 0.059 px/m.
  const double scale = 0.92 * std::min(kPreviewWidth / widthMetres, mapHeight / heightMetres);
  const View view(centre, scale, 0, kTitleHeight, kPreviewWidth, mapHeight);
  drawMap(c, view);

  // Boundary rings and dots are clipped to the map band and restored before the title, so the
  // title text is not clipped.
  cairo_save(c);
  view.clip(c);
  cairo_set_source_rgb(c, 0.55, 0.20, 0.45);
  cairo_set_line_width(c, 3);
  for (const auto& ring : city.rings) {
    view.path(c, ring);
    cairo_close_path(c);
    cairo_stroke(c);
  }
  for (const auto& spot : spots) {
    drawDot(c, view.x(spot.position), view.y(spot.position), 5, spot.colour);
  }
  cairo_restore(c);

  // A 96 px title bar and a 40 px footer bar frame the map band, which covers the rows between
  // them.
  cairo_rectangle(c, 0, 0, kPreviewWidth, kTitleHeight);
  cairo_set_source_rgb(c, 0.16, 0.18, 0.22);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  setFont(c, 34, true);
  showText(c, 24, 50, cityName, kPreviewWidth - 48);
  setFont(c, 18, false);
  showText(c, 24, 80, std::to_string(spots.size()) + " spots", kPreviewWidth - 48);
  cairo_rectangle(c, 0, kPreviewHeight - kFooterHeight, kPreviewWidth, kFooterHeight);
  cairo_set_source_rgb(c, 0.16, 0.18, 0.22);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  setFont(c, 14, false);
  showText(c, 24, kPreviewHeight - 14, kCredit, kPreviewWidth - 48);
  return encodeJpeg(surface.get());
}

std::string MapPainter::spotCard(const PictureSpot& spot) const {
  Surface surface = newSurface(kPreviewWidth, kPreviewHeight);
  Context cairo = newContext(surface.get());
  cairo_t* c = cairo.get();
  // The white paint shows below the map, which only fills the top kSpotHeight rows through its
  // clip.
  cairo_set_source_rgb(c, 1, 1, 1);
  cairo_paint(c);
  const View view(spot.position, kSpotWidth / 2.0 / kSpotRadiusMetres, 0, 0, kSpotWidth,
                  kSpotHeight);
  drawMap(c, view);
  drawDot(c, view.x(spot.position), view.y(spot.position), 9, spot.colour);

  const Rgb accent = parseColour(spot.colour);
  // An 8 px bar in the spot's colour separates the map from the text.
  cairo_rectangle(c, 0, kSpotHeight, kPreviewWidth, 8);
  cairo_set_source_rgb(c, accent.r, accent.g, accent.b);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.12, 0.12, 0.14);
  setFont(c, 30, true);
  showText(c, 24, kSpotHeight + 64, spot.name, kPreviewWidth - 48);
  setFont(c, 20, false);
  double y = kSpotHeight + 112;
  // Fact lines start at kSpotHeight + 112 and run 36 px apart, so the first two baselines fall at
  // 538 and 574.
  for (const auto& line : spot.facts) {
    cairo_set_source_rgb(c, 0.30, 0.30, 0.34);
    showText(c, 24, y, line, kPreviewWidth - 48);
    y += 36;
  }
  cairo_set_source_rgb(c, 0.45, 0.45, 0.48);
  setFont(c, 14, false);
  showText(c, 24, kPreviewHeight - 20, kCredit, kPreviewWidth - 48);
  return encodeJpeg(surface.get());
}

void releaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace guidegen
