#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// A reachable area: the outline of what can be reached from the input's start within its
// range, and (when the input asks for them) the unreached holes inside it, as Mercator
// polygons. The first polygon is always the square of the whole world, so a reader that
// shades it with the others as holes shades everything but the area.
class CDriveHull : public CRouterOutput {
 public:
  // Road pieces as Mercator x, y pairs; a lone last value is ignored.
  using Pieces = std::vector<std::vector<int32_t>>;

  // The longest contour `contourSizes` can count.
  static constexpr std::size_t kLargestContour = INT16_MAX;

  explicit CDriveHull(int32_t uniqueId);

  int32_t getOutputType() const override { return kDriveHullOutput; }

  // Rasterises the pieces reached within the range into a grid of about 100 cells on the
  // longer side and traces the outline of the filled cells; the pieces beyond the range
  // (may be missing) decide which holes are kept. 10 without an input or inner pieces,
  // 9 when they hold no point or no outline can be traced, else 0.
  RouteStatus build(const Pieces* innerBoundary, const Pieces* outerBoundary);
  // The box of the polygons after the world square.
  void updateBoundingBox();
  // Minimum x, minimum y, maximum x, maximum y of the box; whether the area is valid.
  bool getBoundingBox(std::array<int32_t, 4>& box) const;
  // 1 inside, 0 outside (a point in a hole is outside), 2 without a valid area.
  int32_t containsPoint(double x, double y) const;

  // Edge of a grid cell in Mercator units, a power of two.
  int32_t cellSize = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  uint32_t cellExponent = 0;
  // The grid's first cell.
  int32_t originX = 0;
  int32_t originY = 0;
  // The longest step between consecutive points of the reached pieces.
  float maxStep = 0.0f;
  int32_t pieceCount = 0;
  // All polygons one after the other, their point counts in order.
  std::vector<MercatorPosition> points;
  std::vector<int16_t> contourSizes;
  // The input's start.
  int32_t centerX = 0;
  int32_t centerY = 0;
  // The first points of the reached pieces with the least and greatest y and x.
  MercatorPosition minYPoint;
  MercatorPosition maxYPoint;
  MercatorPosition minXPoint;
  MercatorPosition maxXPoint;
  // The pieces beyond the range, their points as grid cells (column, row) after a build.
  Pieces outerPieces;
};
