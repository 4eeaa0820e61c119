#include "tools/guidegen/MarkerImages.h"

#include <cairo.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/image/PNGWriter.h"
#include "platform/ui/toolkit/Bitmap.h"

namespace guidegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Cairo measures from pixel corners; the marker's positions name pixels, whose centres
// lie half a pixel further.
constexpr double kDiscX = MarkerShape::kDiscCentreX + 0.5;
constexpr double kDiscY = MarkerShape::kDiscCentreY + 0.5;
constexpr double kDiscRadius = MarkerShape::kDiscDiameter / 2.0;
constexpr double kOuterRadius = kDiscRadius + MarkerShape::kRingWidth;
// The pointer's sides meet a pixel below the image, so that the anchor pixel, the last
// row, is wholly covered rather than a sliver of a sharp tip.
constexpr double kTipY = MarkerShape::kAnchorY + 2.0;

void setColour(cairo_t* cr, const std::string& colour) {
  const unsigned long rgb = std::stoul(colour, nullptr, 16);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// A circle of `radius` about the disc centre joined to the pointer's tip by the two
// tangents from the tip.
void pinPath(cairo_t* cr, double radius, double tipY) {
  const double distance = tipY - kDiscY;
  // The angle between the downward axis and the radius to a tangent point.
  const double half = std::acos(radius / distance);
  const double down = kPi / 2;
  cairo_new_path(cr);
  cairo_arc(cr, kDiscX, kDiscY, radius, down + half, down - half + 2 * kPi);
  cairo_line_to(cr, kDiscX, tipY);
  cairo_close_path(cr);
}

}  // namespace

platform::RGBAImage markerImage(const std::string& colour) {
  platform::Bitmap bitmap(MarkerShape::kSize, MarkerShape::kSize);
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  // The white outline: the ring and the pointer's rim.
  pinPath(cr, kOuterRadius, kTipY);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  // The coloured body: the disc and the pointer inside the rim.
  pinPath(cr, kDiscRadius, kTipY - MarkerShape::kRingWidth * 2.5);
  setColour(cr, colour);
  cairo_fill(cr);
  cairo_destroy(cr);
  return bitmap.toRGBAImage();
}

void writeMarkerImage(const std::filesystem::path& path, const std::string& colour) {
  std::filesystem::create_directories(path.parent_path());
  const auto written = platform::writePNG(path, markerImage(colour));
  if (!written) {
    throw std::runtime_error("cannot write " + path.string() + ": " + written.error());
  }
}

}  // namespace guidegen
