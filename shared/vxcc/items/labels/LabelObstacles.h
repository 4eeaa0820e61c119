#pragma once

#include <vector>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Vec2.h"

// A box in label pixels: min x, min y, max x, max y.
using ScreenBox = BBox2<vec2<float>>;

struct ScreenSegment {
  vec2<float> a;
  vec2<float> b;
};

// The part of segment a-b inside the closed box; false, with a and b untouched, when the
// segment misses the box.
bool clipSegmentToBox(const ScreenBox& box, vec2<float>& a, vec2<float>& b);

// What a new label must not cover in one label pass: the boxes of the labels placed so far
// (and other occupied areas), and thick lines such as the route.
class LabelObstacles {
 public:
  // slideLeft's answer when it gave up.
  static constexpr float kNoRoom = -1000000.0f;
  static constexpr int kMaxSlideTests = 1000;

  // Two segments parallel to the given one, half of 16 × thickness pixels to either side.
  // A segment without length adds nothing.
  void addThickSegment(const ScreenSegment& segment, float thickness);
  void addBox(const ScreenBox& box) { placedBoxes.push_back(box); }

  // True when the box touches a placed box or, withSegments, an obstacle segment.
  bool collides(const ScreenBox& box, bool withSegments) const;
  // How far left (0 or negative) the box must move to be free of what lies within one box
  // width to its left; kNoRoom after kMaxSlideTests overlap tests.
  float slideLeft(const ScreenBox& box, bool withSegments);

  // Empties everything, keeping capacity.
  void clear();

  std::vector<ScreenBox> placedBoxes;
  std::vector<ScreenSegment> obstacleSegments;
  std::vector<ScreenBox> obstacleSegmentBoxes;

 private:
  // The obstacles one slide looks at; kept between calls for its capacity.
  std::vector<ScreenBox> slideObstacles_;
};
