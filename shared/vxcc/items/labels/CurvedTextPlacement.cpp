/*
 * Places copies of a curved name along its road path, and finds the point at the path's middle.
 * placeAlongPath splits the road into equal intervals and cuts out each copy's stretch of path.
 * fitPlacement then boxes each segment and tests the boxes against the shared label tree, the view
 * box and the road's bends. Copies shown in the last layout are recognised by their end segment
 * and are tested without the end margin.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "shared/vxcc/base/geometry/LabelBox.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/labels/CurvedText.h"

namespace {

constexpr float kDegreesPerRadian = 57.2957763671875f;
// The sharpest turn of the road, either way, that a copy may lie over.
constexpr float kMaxBendDegrees = 45.0f;

bool usableScale(float scale) {
  return std::isfinite(scale) && scale > 0.0f;
}

// The path point at `distance` along the segment from point `index` to the next, by the
// points' cumulative distances. The point stays within the segment, also where the
// distances do not grow.
vec2<double> pointAt(const CurvedText& text, int index, double distance) {
  // Example: points at distances 100 and 200, asked for 150, give t = 0.5 and the middle of the
  // segment. A request for 250 is clamped to the second point, and a zero-length span gives the
  // first.
  const auto i = static_cast<std::size_t>(index);
  const vec2<int32_t>& a = text.pathPoints[i];
  const vec2<int32_t>& b = text.pathPoints[i + 1];
  const double from = text.pathDistances[i];
  const double span = static_cast<double>(text.pathDistances[i + 1]) - from;
  const double t = span > 0.0 ? std::clamp((distance - from) / span, 0.0, 1.0) : 0.0;
  return {a.x + (static_cast<double>(b.x) - a.x) * t, a.y + (static_cast<double>(b.y) - a.y) * t};
}

vec2<float> moved(const vec2<double>& point, float originX, float originY) {
  return {static_cast<float>(point.x + originX), static_cast<float>(point.y + originY)};
}

double segmentLength(const vec2<float>& a, const vec2<float>& b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

int32_t negated(int32_t angle) {
  // INT_MIN has no positive counterpart in int32, so it maps to INT_MAX instead of overflowing.
  return angle == INT_MIN ? INT_MAX : -angle;
}

// The copy's points cut to whole map units, as its boxes are built from them.
void truncatePoints(const std::vector<vec2<float>>& points, std::vector<vec2<float>>& out) {
  out.clear();
  for (const vec2<float>& p : points) {
    out.emplace_back(static_cast<float>(saturatingTruncate(p.x)),
                     static_cast<float>(saturatingTruncate(p.y)));
  }
}

// Starts a copy afresh, keeping the capacity of its point lists for the next attempt.
void resetCopy(PathPlacement& copy) {
  copy.angle = PathPlacement::kNoAngle;
  copy.scale = 0.0f;
  copy.firstScale = 0.0f;
  copy.points.clear();
  copy.screenPoints.clear();
  copy.length = 0.0f;
  copy.centerX = 0.0;
  copy.centerY = 0.0;
  copy.placed = true;
}

// True when the road turns by more than the limit, either way, between two consecutive
// segments of non-zero length.
bool bendsTooSharply(const std::vector<vec2<float>>& points) {
  bool hasPrevious = false;
  float previous = 0.0f;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const float dx = points[k].x - points[k - 1].x;
    const float dy = points[k].y - points[k - 1].y;
    // Zero-length segments have no direction, so they neither break nor start a comparison.
    if (dx == 0.0f && dy == 0.0f) {
      continue;
    }
    const float a = std::atan2(dy, dx) * kDegreesPerRadian;
    if (hasPrevious) {
      float d = a - previous;
      // Reduces the turn into [0, 360): the int cast truncates toward zero, and 360 is added when
      // the result is negative. Example: 170° then −170° gives d = −340, which becomes 20 and is
      // allowed; 10° then 70° gives 60, which is too sharp.
      d -= 360.0f * static_cast<float>(static_cast<int>(d / 360.0f));
      if (d < 0.0f) {
        d += 360.0f;
      }
      if (d > kMaxBendDegrees && d <= 360.0f - kMaxBendDegrees) {
        return true;
      }
    }
    previous = a;
    hasPrevious = true;
  }
  return false;
}

}  // namespace

void CurvedText::placeAlongPath(int first, int last, float spacing, const IntBox& viewBox,
                                LabelRTree* tree, float originX, float originY, float scale,
                                int32_t viewAngle, float lengthDivisor,
                                const std::vector<PathPlacement>& previous) {
  placements.clear();
  // Both arrays are read by index, so the usable points are bounded by the shorter one, and first
  // and last are clamped into it.
  const int count = static_cast<int>(std::min(pathPoints.size(), pathDistances.size()));
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  const double textWidth = static_cast<double>(textBox.width());
  if (first >= last || tree == nullptr || !usableScale(scale) || textWidth <= 0.0) {
    return;
  }
  // The measured width is in pixels; dividing by pixels per map unit gives the name's length along
  // the road in map units.
  const double textLength = textWidth / scale;
  const double base = pathDistances[static_cast<std::size_t>(first)];
  const double roadLength =
      static_cast<double>(pathDistances[static_cast<std::size_t>(last)]) - base;
  // A name seen before may take a road barely longer than itself; a new one needs room.
  if (!(roadLength > (previous.empty() ? 1.2 * textLength : textLength))) {
    return;
  }
  const double perCopy = static_cast<double>(spacing) + textWidth / lengthDivisor;
  // Example: a road of 1000 at 300 per copy gives 3 repeats and an interval of 1000 / 4 = 250, so
  // copies are centred at 250, 500 and 750. With no repeat, the interval is half the road and the
  // one copy sits in the middle.
  const int repeats = perCopy > 0.0 && std::isfinite(perCopy)
                          ? std::max(saturatingTruncate(roadLength / perCopy), 0)
                          : 0;
  const double interval = repeats > 0 ? roadLength / (repeats + 1.0) : roadLength / 2.0;
  const auto height = static_cast<float>(static_cast<double>(textBox.height()) / scale);
  const auto averageCharacter =
      name.empty() ? 0.0f : static_cast<float>(textLength / static_cast<double>(name.size()));

  int start = first;
  PathPlacement copy;
  // Each copy starts half its length before its interval mark, so it is centred on it. The loop
  // stops where a copy would run past the road's end, and the pass cap bounds it when intervals
  // are tiny.
  double at = interval - textLength / 2.0;
  for (int pass = 0; at < roadLength - textLength && pass < kMaxPlacementPasses;
       ++pass, at += interval) {
    if (at < 0.0) {
      // Would begin before the road does.
      continue;
    }
    // at only grows, so start moves forward to the segment holding the copy's start and never past
    // the second-to-last point.
    while (start + 1 < last &&
           static_cast<double>(pathDistances[static_cast<std::size_t>(start) + 1]) - base < at) {
      ++start;
    }
    resetCopy(copy);
    // This segment index identifies the copy between layouts: a previous copy with the same
    // endSegment and some points counts as shown.
    copy.endSegment = start + 1;
    copy.points.push_back(moved(pointAt(*this, start, base + at), originX, originY));
    int k = start + 1;
    // Path points strictly inside the copy's stretch become its corners. k ends on the first point
    // past the copy's end, so segment k − 1 holds the end, which pointAt interpolates.
    while (k < last && static_cast<double>(pathDistances[static_cast<std::size_t>(k)]) - base <
                           at + textLength) {
      const vec2<int32_t>& p = pathPoints[static_cast<std::size_t>(k)];
      copy.points.push_back(
          moved({static_cast<double>(p.x), static_cast<double>(p.y)}, originX, originY));
      ++k;
    }
    copy.points.push_back(moved(pointAt(*this, k - 1, base + at + textLength), originX, originY));
    double length = 0.0;
    for (std::size_t i = 1; i < copy.points.size(); ++i) {
      length += segmentLength(copy.points[i - 1], copy.points[i]);
    }
    copy.length = static_cast<float>(length);

    const bool shownBefore =
        std::any_of(previous.begin(), previous.end(), [&](const PathPlacement& p) {
          return p.endSegment == copy.endSegment && !p.points.empty();
        });
    PathPlacement::rescale(copy, scale);
    // Shown copies get no end extension; new ones get a margin of one average character at each
    // end.
    if (fitPlacement(copy, viewBox, tree, height, shownBefore ? 0.0f : averageCharacter)) {
      PathPlacement::orientForReading(copy, negated(viewAngle));
      // copy is reused after the move; resetCopy clears its vectors, which puts them back in a
      // known empty state.
      placements.push_back(std::move(copy));
    }
  }
}

bool CurvedText::fitPlacement(const PathPlacement& placement, const IntBox& viewBox,
                              LabelRTree* tree, float height, float endExtension) {
  if (tree == nullptr) {
    return false;
  }
  // Scratch of the job thread that fits copies, kept between calls.
  thread_local std::vector<vec2<float>> points;
  thread_local std::vector<LabelBox> boxes;
  truncatePoints(placement.points, points);
  boxes.clear();
  // The last segment that has a length: the one whose end is lengthened.
  std::size_t lastSegment = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (!(points[k] == points[k - 1])) {
      lastSegment = k;
    }
  }
  IntBox bounds;
  double accumulated = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const vec2<float>& p1 = points[k - 1];
    const vec2<float>& p2 = points[k];
    if (p1 == p2) {
      continue;
    }
    LabelBox box;
    const double length = LabelBox::initFromSegment(box, p1.x, p1.y, p2.x, p2.y, height);
    const bool isFirst = accumulated == 0.0;
    const bool isLast = k == lastSegment;
    if (endExtension > 0.0f && (isFirst || isLast)) {
      // Scales the segment about its fixed end, so the free end moves outward by endExtension.
      // Example: a segment 20 long with extension 5 gives grow 1.25, so the start moves 5 units
      // before p1.
      const double grow = 1.0 + endExtension / length;
      vec2<float> from = p1;
      vec2<float> to = p2;
      if (isFirst) {
        from = {static_cast<float>(p2.x - (static_cast<double>(p2.x) - p1.x) * grow),
                static_cast<float>(p2.y - (static_cast<double>(p2.y) - p1.y) * grow)};
      }
      if (isLast) {
        to = {static_cast<float>(p1.x - (static_cast<double>(p1.x) - p2.x) * grow),
              static_cast<float>(p1.y - (static_cast<double>(p1.y) - p2.y) * grow)};
      }
      LabelBox extended;
      // The thicker extended box is only tested; the plain box is what counts toward the bounds
      // and what gets inserted.
      LabelBox::initFromSegment(extended, from.x, from.y, to.x, to.y, 2.0f * height);
      if (LabelRTree::overlaps(tree, extended)) {
        return false;
      }
    } else if (LabelRTree::overlaps(tree, box)) {
      return false;
    }
    bounds.add(box.bounds);
    boxes.push_back(box);
    accumulated += length;
  }
  if (boxes.empty() || !bounds.overlaps(viewBox)) {
    return false;
  }
  if (points.size() >= 3 && bendsTooSharply(points)) {
    return false;
  }
  // Boxes go into the tree only after every test has passed. A rejected copy therefore leaves the
  // tree unchanged, and a copy's own segments never test against each other.
  for (const LabelBox& box : boxes) {
    LabelRTree::insert(tree, box);
  }
  return true;
}

bool CurvedText::midpointAnchor(int first, int last, double originX, double originY, float scale,
                                vec2<double>& anchor) const {
  const int count = static_cast<int>(std::min(pathPoints.size(), pathDistances.size()));
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  const double textWidth = static_cast<double>(textBox.width());
  if (first >= last || !usableScale(scale) || textWidth <= 0.0) {
    return false;
  }
  const double base = pathDistances[static_cast<std::size_t>(first)];
  const double roadLength =
      static_cast<double>(pathDistances[static_cast<std::size_t>(last)]) - base;
  // Example: a name 300 pixels wide at scale 2 is 150 units long, so it needs a road longer than
  // 50 units.
  if (textWidth / scale / 3.0 >= roadLength) {
    return false;
  }
  const double half = roadLength / 2.0;
  int i = first + 1;
  // Stops at the first point beyond the half-way distance, so segment i − 1 holds the midpoint.
  while (i < last &&
         static_cast<double>(pathDistances[static_cast<std::size_t>(i)]) - base <= half) {
    ++i;
  }
  const vec2<double> point = pointAt(*this, i - 1, base + half);
  anchor = {originX + point.x, -(originY + point.y)};
  return true;
}
