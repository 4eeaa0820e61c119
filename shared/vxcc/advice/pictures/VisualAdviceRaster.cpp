/*
 * Fills an RGBA raster with the built picture. rasterize() takes the style, checks the raster's
 * size and fills it with the background colour. It then turns, moves and shifts each part from
 * shapes() into rounded integer points and hands them to the scanline sweep, whose bands PixelFill
 * paints in the part's packed colour. Later parts overwrite earlier ones, and finally the packed
 * words are split into bytes.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/base/geometry/ScanlineSweep.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// Pixels whose centres lie inside a polygon take one packed colour. The raster's origin is its
// centre and its row 0 the bottom of the picture; pixel (c, r) covers [c - W, c - W + 1) ×
// [r - H, r - H + 1) in geometry units. Everything outside the raster is clipped.
struct PixelFill {
  // Row-major, columns words per row.
  uint32_t* pixels;
  int columns;
  int rows;
  // The packed colour of the shape being filled, set before each sweep.
  uint32_t value;

  // The first index whose centre (index + 0.5 - half) is at or beyond `v`, clamped to
  // [0, limit].
  static int firstCentreAtOrAfter(double v, int half, int limit) {
    // With half = 128: v = -127.6 gives ceil(-0.1) = 0, whose centre -127.5 lies at or beyond v; v
    // = 0 gives 128, whose centre is 0.5.
    const double index = std::ceil(v + half - 0.5);
    return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(limit)));
  }

  void band(int upperY, int lowerY, const std::vector<float>& upper,
            const std::vector<float>& lower) {
    const int halfColumns = columns / 2;
    const int halfRows = rows / 2;
    const int firstRow = firstCentreAtOrAfter(upperY, halfRows, rows);
    const int endRow = firstCentreAtOrAfter(lowerY, halfRows, rows);
    // Rows run only when firstRow < endRow, which needs upperY < lowerY, so span is never zero
    // where it divides.
    const double span = static_cast<double>(lowerY) - upperY;
    forEachCrossingPair(upper, lower, [&](float a0, float a1, float b0, float b1) {
      for (int row = firstRow; row < endRow; ++row) {
        // t places the row's centre between the band's top and bottom; the left and right edges
        // are interpolated from the a pair to the b pair.
        const double t = (row - halfRows + 0.5 - upperY) / span;
        const double left = a0 + t * (static_cast<double>(b0) - a0);
        const double right = a1 + t * (static_cast<double>(b1) - a1);
        const int first = firstCentreAtOrAfter(left, halfColumns, columns);
        const int end = firstCentreAtOrAfter(right, halfColumns, columns);
        // max(first, end) turns a reversed span into an empty fill.
        std::fill(pixels + static_cast<std::size_t>(row) * columns + first,
                  pixels + static_cast<std::size_t>(row) * columns + std::max(first, end), value);
      }
    });
  }
};

}  // namespace

std::vector<uint8_t> VisualAdviceGeometry::rasterize(const VisualAdviceStyle& style, int mode) {
  // The style is kept even when the result is empty.
  style_ = style;
  if (!built_) {
    return {};
  }
  // Doubling in 64 bits cannot overflow for any uint32_t side. The limit caps each buffer: 4096 ×
  // 4096 words, 64 MiB.
  const uint64_t columns = 2ull * style_.width;
  const uint64_t rows = 2ull * style_.height;
  if (columns == 0 || rows == 0 || columns > kMaxRasterSide || rows > kMaxRasterSide) {
    return {};
  }
  std::vector<uint32_t> raster;
  std::vector<uint8_t> bytes;
  try {
    raster.assign(columns * rows, GLColor::toPacked(style_.backgroundColor));
    bytes.resize(columns * rows * 4);
  } catch (const std::bad_alloc&) {
    return {};
  }

  // Mode 1 only changes crossings; other values and types draw the normal picture.
  const bool straightView = mode == 1 && crossing_.crossingType == VXCrossingDescriptor::kCrossing;
  Street straightApproach;
  Street straightRoute;
  if (straightView) {
    // The opposite direction, wrapped into [0, 360): route 90 gives 270, and route -200 gives -20,
    // which becomes 340.
    float behind = std::fmod(crossing_.routeAngle + 180.0f, 360.0f);
    if (behind < 0.0f) {
      behind += 360.0f;
    }
    straightApproach = makeStreet(style_.routeWidth, style_.approachLength, behind, 0.0f, 0.0f);
    straightRoute =
        makeStreet(style_.routeWidth, style_.routeLength, crossing_.routeAngle, 0.0f, 0.0f);
  }
  const std::vector<Shape> parts = shapes(straightView ? &straightApproach : nullptr,
                                          straightView ? &straightRoute : nullptr, true);

  PixelFill fill{raster.data(), static_cast<int>(columns), static_cast<int>(rows), 0};
  std::vector<vec2<int>> points;
  for (const Shape& shape : parts) {
    const float radians = shape.angle * kRadiansPerDegree;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    points.clear();
    bool finite = true;
    for (std::size_t i = 0; i < shape.count && finite; ++i) {
      const vec2<float>& p = shape.points[i];
      const float x = c * p.x - s * p.y + shape.x;
      const float y = s * p.x + c * p.y + shape.y + verticalOffset_;
      finite = std::isfinite(x) && std::isfinite(y);
      // The loop stops at the first non-finite point. Rounded values outside the int range
      // saturate instead of overflowing.
      points.push_back({saturatingTruncate(std::round(x)), saturatingTruncate(std::round(y))});
    }
    if (!finite || points.size() < 3) {
      continue;
    }
    fill.value = GLColor::toPacked(shape.colour);
    runScanlineSweep(points.data(), RingLayout::singleRing(static_cast<int>(points.size())), fill);
  }
  // Packed colours hold red in the lowest byte: written out byte by byte, not by the host's
  // byte order.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const uint32_t v = raster[i];
    bytes[4 * i] = static_cast<uint8_t>(v);
    bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8);
    bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16);
    bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
  }
  return bytes;
}
