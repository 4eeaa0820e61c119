/*
 * Keeps the boxes and thick-line segments that a label pass must avoid, answers whether a box
 * collides with them, and finds a leftward shift that frees a box. Each segment is stored with its
 * bounding box at the same index, so both tests check the cheap box first and only then clip the
 * segment against the candidate box with a parametric clip. slideLeft gathers its obstacles into a
 * reused scratch vector and empties it before every return.
 */
#include "shared/vxcc/items/labels/LabelObstacles.h"

#include <cmath>

namespace {

ScreenBox boundsOf(const vec2<float>& a, const vec2<float>& b) {
  ScreenBox box;
  box.add(a);
  box.add(b);
  return box;
}

// Narrows [enter, leave] of a-b's parameter to the side p·t ≤ q of one box edge.
bool clipEdge(float p, float q, float& enter, float& leave) {
  // An edge parallel to the segment keeps all of it when q ≥ 0 and none of it otherwise.
  if (p == 0.0f) {
    return q >= 0.0f;
  }
  const float t = q / p;
  // With p < 0 the segment enters through this edge, so t can only raise enter; with p > 0 it
  // leaves, so t can only lower leave. The range is empty once enter would pass leave.
  if (p < 0.0f) {
    if (t > leave) {
      return false;
    }
    if (t > enter) {
      enter = t;
    }
  } else {
    if (t < enter) {
      return false;
    }
    if (t < leave) {
      leave = t;
    }
  }
  return true;
}

}  // namespace

bool clipSegmentToBox(const ScreenBox& box, vec2<float>& a, vec2<float>& b) {
  // A NaN or infinite end is reported as a miss, leaving a and b untouched.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
    return false;
  }
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  float enter = 0.0f;
  float leave = 1.0f;
  // The four edges are tested as p·t ≤ q: left, right, bottom, top. Example: for a=(−5,0), b=(5,0)
  // and a box spanning x 0 to 10 with y 0 inside it, the left edge gives enter 0.5, so a becomes
  // (0,0) and b stays (5,0).
  if (!clipEdge(-dx, a.x - box.minimum.x, enter, leave) ||
      !clipEdge(dx, box.maximum.x - a.x, enter, leave) ||
      !clipEdge(-dy, a.y - box.minimum.y, enter, leave) ||
      !clipEdge(dy, box.maximum.y - a.y, enter, leave)) {
    return false;
  }
  const vec2<float> start{a.x + enter * dx, a.y + enter * dy};
  const vec2<float> end{a.x + leave * dx, a.y + leave * dy};
  a = start;
  b = end;
  return true;
}

void LabelObstacles::addThickSegment(const ScreenSegment& segment, float thickness) {
  const float dx = segment.b.x - segment.a.x;
  const float dy = segment.b.y - segment.a.y;
  const float length = std::hypot(dx, dy);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    return;
  }
  // Each parallel lies 8 × thickness from the centre line along the unit normal, so thickness 2
  // puts them 16 pixels to either side.
  const float offset = 8.0f * thickness;
  const vec2<float> normal{-dy / length * offset, dx / length * offset};
  for (const float side : {1.0f, -1.0f}) {
    const ScreenSegment parallel{{segment.a.x + side * normal.x, segment.a.y + side * normal.y},
                                 {segment.b.x + side * normal.x, segment.b.y + side * normal.y}};
    obstacleSegments.push_back(parallel);
    obstacleSegmentBoxes.push_back(boundsOf(parallel.a, parallel.b));
  }
}

// Placed boxes are tested before segments, so withSegments only adds tests and never removes a
// hit.
bool LabelObstacles::collides(const ScreenBox& box, bool withSegments) const {
  for (const ScreenBox& placed : placedBoxes) {
    if (placed.overlaps(box)) {
      return true;
    }
  }
  if (!withSegments) {
    return false;
  }
  for (std::size_t i = 0; i < obstacleSegments.size(); ++i) {
    if (!obstacleSegmentBoxes[i].overlaps(box)) {
      continue;
    }
    vec2<float> a = obstacleSegments[i].a;
    vec2<float> b = obstacleSegments[i].b;
    if (clipSegmentToBox(box, a, b)) {
      return true;
    }
  }
  return false;
}

float LabelObstacles::slideLeft(const ScreenBox& box, bool withSegments) {
  const float boxWidth = box.maximum.x - box.minimum.x;
  // The search box is the box widened by one width to the left. Only obstacles reaching into it
  // are collected, and a segment enters as the bounds of its clipped part.
  const ScreenBox search(box.minimum.x - boxWidth, box.minimum.y, box.maximum.x, box.maximum.y);
  slideObstacles_.clear();
  for (const ScreenBox& placed : placedBoxes) {
    if (placed.overlaps(search)) {
      slideObstacles_.push_back(placed);
    }
  }
  if (withSegments) {
    for (std::size_t i = 0; i < obstacleSegments.size(); ++i) {
      if (!obstacleSegmentBoxes[i].overlaps(search)) {
        continue;
      }
      vec2<float> a = obstacleSegments[i].a;
      vec2<float> b = obstacleSegments[i].b;
      if (clipSegmentToBox(search, a, b)) {
        slideObstacles_.push_back(boundsOf(a, b));
      }
    }
  }
  ScreenBox current = box;
  float displacement = 0.0f;
  int tests = 0;
  // Each round rescans from the first obstacle. The test counter runs across all rounds, which
  // bounds the loop even when the box keeps hitting new obstacles.
  for (;;) {
    const ScreenBox* hit = nullptr;
    for (const ScreenBox& obstacle : slideObstacles_) {
      if (tests == kMaxSlideTests) {
        slideObstacles_.clear();
        return kNoRoom;
      }
      ++tests;
      if (obstacle.overlaps(current)) {
        hit = &obstacle;
        break;
      }
    }
    if (hit == nullptr) {
      slideObstacles_.clear();
      return displacement;
    }
    // The box's right edge moves to one pixel left of the hit obstacle's left edge. Example: for a
    // box at x 100 to 140 and an obstacle starting at 120, move is 120 − 140 − 1 = −21, giving 79
    // to 119.
    const float move = hit->minimum.x - current.maximum.x - 1.0f;
    displacement += move;
    current.minimum.x += move;
    current.maximum.x += move;
  }
}

void LabelObstacles::clear() {
  placedBoxes.clear();
  obstacleSegments.clear();
  obstacleSegmentBoxes.clear();
}
