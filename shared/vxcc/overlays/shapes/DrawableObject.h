#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/overlays/shapes/DottedOutline.h"

// One shape the host put on the map: its place, its outline relative to its origin, what the
// hit test reads and what draws it. Built completely before the layer links it; after that
// only the GL thread touches its drawing, under the layer's mutex.
struct DrawableObject {
  enum Kind : int32_t { kPolygon = 0, kCircle = 1, kPolyline = 2 };

  int32_t id = 0;
  int32_t kind = kPolygon;
  // Mercator, inclusive; empty (min above max) until the first point.
  int32_t minX = INT32_MAX;
  int32_t minY = INT32_MAX;
  int32_t maxX = INT32_MIN;
  int32_t maxY = INT32_MIN;
  // The first point or the centre; every ring below is relative to it.
  float originX = 0.0f;
  float originY = 0.0f;
  std::vector<vec2<float>> outlinePoints;
  // A mask's outer ring; empty when the mask reaches the world's edges.
  std::vector<vec2<float>> outerRing;
  GLColor fillColour;
  GLColor outlineColour;
  // Screen points: a polyline's line and the outline (a polyline's background line).
  int32_t lineWidth = 0;
  int32_t outlineWidth = 1;
  // A dotted outline's dash and gap in screen points; spacing 0 draws it solid.
  float dotLength = 0.0f;
  float dotSpacing = 0.0f;
  // The closed ring (and a mask's closed outer ring) the dots are laid along.
  std::vector<vec2<float>> dottedPath;
  std::vector<vec2<float>> secondDottedPath;
  // The widest line built, in screen points (0 without lines): a polyline's hit tolerance.
  float builtLineWidth = 0.0f;
  bool ready = false;
  // The fill (a polyline's line) and the solid outline (a polyline's background line), filled
  // before linking; committed and drawn by the GL thread.
  mutable RenderQueue fillQueue;
  mutable RenderQueue outlineQueue;
  // Empty unless the outline is dotted; rebuilt per map scale while drawing.
  mutable DottedOutline dotted;

  void growBounds(double x, double y);
  void coverWorld();
  bool hasDottedOutline() const { return dottedPath.size() >= 2; }
  bool boundsContain(int32_t x, int32_t y) const {
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
  }
};
