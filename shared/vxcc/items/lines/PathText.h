#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// Symbols laid evenly along a polyline.
struct PathText {
  // The most placing passes (a dot, or the carry into the next segment) of one call.
  static constexpr int kMaxDotPasses = 10000;
  // The most placing passes (a mark, or the carry into the next segment) of one walk of
  // marks along a polyline.
  static constexpr int kMaxMarkPasses = 1000;
  // Segments longer than this many spacings are cut to the clip box first.
  static constexpr float kClipLengthInSpacings = 50.0f;

  // Dots every `spacing` along the points, the first spacing × (int)(1 − phase / spacing)
  // from the start. Without `texCoords` each dot appends its centre (x, y); with them a
  // quad of half-size spacing / 3 as six vertices of one triangle strip, with texture
  // coordinates from (0, 0) to (1, 1). With a clip box (min x, min y, max x, max y) only
  // dots over it are made; dots keep their places along the line wherever the box lies.
  // Nothing for a spacing that is not a positive finite number or fewer than two points.
  static void placeDots(const std::vector<vec2<float>>& points, std::vector<float>& positions,
                        float spacing, float phase, std::vector<float>* texCoords,
                        const float* clipBox);

  // Marks every `spacing` along points `firstIndex` to `lastIndex`, the first
  // spacing × (int)((f − phase) / spacing + 1) − f along, f the first point's cumulative
  // distance: each mark appends its position (x, y) and the direction of its segment
  // (radians). Segments of no length are passed over. Nothing for a spacing that is not a
  // positive finite number.
  static void placeAlongPolyline(const std::vector<vec2<int32_t>>& points,
                                 const std::vector<uint32_t>& distances, int firstIndex,
                                 int lastIndex, std::vector<float>& positions,
                                 std::vector<float>& angles, float spacing, float phase);
};
