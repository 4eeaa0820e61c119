/*
 * Runs one polygon through the tessellator and gathers the triangles it emits into a flat list of
 * floats, with helpers that build input rings. tessellate holds a Session for the whole run, sets
 * the winding rule, and adds each ring as a contour between beginPolygon and endPolygon. If the
 * tessellator then reports an error, it returns that code with an empty strip. Otherwise each
 * primitive goes through emitTrianglesCompact, and emitted stays true only while every call
 * returns 1.
 */
#pragma once

#include <array>
#include <vector>

#include "shared/vxcc/style/gl/Tessellator.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

// One polygon through the tessellator, as its callers run it.

using Ring = std::vector<std::array<double, 3>>;

struct Tessellation {
  std::vector<float> strip;  // two floats per vertex
  int error = 0;
  bool emitted = true;  // every primitive was accepted by the emitter
};

inline Tessellation tessellate(Tessellator& tessellator, const std::vector<Ring>& rings, int rule) {
  Tessellation result;
  Tessellator::Session session(tessellator);
  tessellator.setWindingRule(rule);
  tessellator.beginPolygon();
  for (const Ring& ring : rings) {
    // An empty ring passes a null pointer with a count of 0.
    tessellator.addContour(ring.empty() ? nullptr : ring.front().data(),
                           static_cast<int>(ring.size()));
  }
  tessellator.endPolygon();
  result.error = tessellator.errorCode();
  if (result.error != 0) {
    return result;
  }
  for (std::size_t index = 0; index < tessellator.primitives().size(); ++index) {
    // Because of &&, once one call fails the later primitives are not emitted into the strip.
    result.emitted = result.emitted &&
                     Tessellator::emitTrianglesCompact(tessellator.primitiveTypes()[index],
                                                       result.strip,
                                                       tessellator.primitives()[index]) == 1;
  }
  return result;
}

inline Ring rectangleRing(double x0, double y0, double x1, double y1, bool counterClockwise) {
  // Counter-clockwise in y-up coordinates when x0 < x1 and y0 < y1; the reversed order is
  // clockwise.
  Ring ring = {{{x0, y0, 0}}, {{x1, y0, 0}}, {{x1, y1, 0}}, {{x0, y1, 0}}};
  if (!counterClockwise) {
    return Ring(ring.rbegin(), ring.rend());
  }
  return ring;
}

// A Monaco area's rings, each as its own contour.
inline std::vector<Ring> ringsOf(const MonacoArea& area) {
  std::vector<Ring> rings;
  // The area's points lie one ring after another, and ringSizes gives each ring's count, so start
  // advances by each size.
  std::size_t start = 0;
  for (std::uint16_t size : area.ringSizes) {
    Ring ring;
    for (std::size_t index = start; index < start + size; ++index) {
      ring.push_back({{static_cast<double>(area.points[index].x),
                       static_cast<double>(area.points[index].y), 0.0}});
    }
    rings.push_back(std::move(ring));
    start += size;
  }
  return rings;
}
