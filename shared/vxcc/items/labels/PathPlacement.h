#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// One copy of a name laid along its road: the stretch of road the text covers, in map
// units relative to the view centre, and the same stretch in pixels for the glyphs.
struct PathPlacement {
  // Stored before any orientation was decided, so that the first decision always runs.
  static constexpr int32_t kNoAngle = 9999;

  // The view angle (degrees) the reading direction was last decided for.
  int32_t angle = kNoAngle;
  // Pixels per map unit of `screenPoints`; 0 until first scaled.
  float scale = 0.0f;
  float firstScale = 0.0f;
  // The copy's start point, the road's own points in between, and its end point.
  std::vector<vec2<float>> points;
  // `points` × `scale` with y turned downwards, consecutive duplicates dropped.
  std::vector<vec2<float>> screenPoints;
  // The covered length: in map units until first scaled, in pixels of `scale` after.
  float length = 0.0f;
  // The view centre at which the glyphs were last laid along the copy.
  double centerX = 0.0;
  double centerY = 0.0;
  bool placed = true;
  // The road point that ends the segment in which the copy starts.
  int32_t endSegment = 0;

  // Rebuilds `screenPoints` for pixel scale `newScale` and carries `length` over to it.
  // A scale that is not a positive finite number leaves no screen points and keeps the
  // length and scale, so that a later valid scale still finds the map length.
  static void rescale(PathPlacement& placement, float newScale);

  // Reverses the copy when, seen at view angle `viewAngle` (degrees), it would read upside
  // down and reversed it would not. Nothing happens when the angle equals the last one
  // decided. Answers whether the copy was reversed.
  static bool orientForReading(PathPlacement& placement, int32_t viewAngle);
};
