// The shield's size and its places along its road piece.
#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Points added to the measured number's width and height, after converting pixels to points by
// density, before the 24-point floor applies.
constexpr float kShieldPaddingX = 16.0f;
constexpr float kShieldPaddingY = 19.0f;
constexpr float kSmallestShield = 24.0f;
// Added only to the Mercator size, so the room a shield claims is 6 points larger each way than
// the shield drawn.
constexpr float kShieldMargin = 6.0f;

bool positiveFinite(float value) {
  return std::isfinite(value) && value > 0.0f;
}

// Sums in 64 bits and clamps to the int32 range, so an offset pushed past the range sticks at the
// limit instead of wrapping.
int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The minimums are already squared distances. Example: sameCodeMin 100 rejects a same-code badge 9
// cells away (81 < 100) but keeps one exactly 10 away (100 is not below 100).
bool tooClose(const std::vector<PlacedBadge>& placed, float x, float y, int32_t code,
              int32_t sameCodeMin, int32_t otherCodeMin) {
  for (const PlacedBadge& other : placed) {
    const float dx = x - other.x;
    const float dy = y - other.y;
    const float squared = dx * dx + dy * dy;
    const auto minimum = static_cast<float>(other.code == code ? sameCodeMin : otherCodeMin);
    if (squared < minimum) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Example: a 40×20-pixel number at density 2 gives 20+16 = 36 wide and max(10+19, 24) = 29 high;
// at scale 0.5 the Mercator width is (36+6)/0.5 = 84.
BadgeText::ShieldSize BadgeText::shieldSize(const VXViewState& view) const {
  ShieldSize size;
  size.width = std::max(static_cast<float>(textBox.width()) / view.density + kShieldPaddingX,
                        kSmallestShield);
  size.height = std::max(static_cast<float>(textBox.height()) / view.density + kShieldPaddingY,
                         kSmallestShield);
  size.mercatorWidth = (size.width + kShieldMargin) / view.scale;
  size.mercatorHeight = (size.height + kShieldMargin) / view.scale;
  return size;
}

void BadgeText::placeAlongPath(int firstIndex, int lastIndex, float step, float start,
                               const VXViewState& view, LabelRTree* tree, vec2<int32_t> offset,
                               std::vector<PlacedBadge>& placed, int32_t code, float unitX,
                               float unitY, int32_t sameCodeMin, int32_t otherCodeMin,
                               float boxWidth, float boxHeight) {
  // Only points that have both a position and a distance count; last is clipped to the final such
  // point, and at least two are needed to form a piece.
  const int pointCount = static_cast<int>(std::min(pathPoints.size(), pathDistances.size()));
  const int first = std::max(firstIndex, 0);
  const int last = std::min(lastIndex, pointCount - 1);
  if (first >= last || !positiveFinite(step) || !positiveFinite(unitX) || !positiveFinite(unitY) ||
      tree == nullptr) {
    return;
  }
  // Grid positions are measured from the first visible area's minimum corner.
  const MercatorBox& area = view.visibleAreas[0];
  // The walk distance is kept in double over the whole stretch, so the step carries from one piece
  // into the next instead of restarting at each point.
  double d = static_cast<double>(pathDistances[static_cast<std::size_t>(first)]) + start;
  if (!std::isfinite(d)) {
    return;
  }
  for (int k = first; k < last; ++k) {
    const auto from = static_cast<std::size_t>(k);
    const double startDistance = pathDistances[from];
    const double endDistance = pathDistances[from + 1];
    const double length = endDistance - startDistance;
    // Pieces of zero or negative length are skipped and d stays where it is.
    if (length <= 0.0) {
      continue;
    }
    const vec2<int32_t>& a = pathPoints[from];
    const vec2<int32_t>& b = pathPoints[from + 1];
    // A long piece may take several copies; a piece shorter than the step may take none.
    while (d < endDistance) {
      const double t = (d - startDistance) / length;
      // Interpolates in double, truncates with saturation, then shifts by offset into Mercator.
      const vec2<int32_t> q{
          saturatingAdd(saturatingTruncate(a.x + (static_cast<double>(b.x) - a.x) * t), offset.x),
          saturatingAdd(saturatingTruncate(a.y + (static_cast<double>(b.y) - a.y) * t), offset.y)};
      const auto gridX = static_cast<float>((static_cast<double>(q.x) - area.minX) / unitX);
      const auto gridY = static_cast<float>((static_cast<double>(q.y) - area.minY) / unitY);
      // The cheap grid-distance test runs first; only copies that pass it build a rotated box and
      // query the tree.
      if (!tooClose(placed, gridX, gridY, code, sameCodeMin, otherCodeMin)) {
        LabelBox box;
        // The box is built relative to the view centre.
        rotatedRectBounds(box, static_cast<float>(q.x - view.centerX),
                          static_cast<float>(q.y - view.centerY), boxWidth, boxHeight,
                          view.angleSin, view.angleCos);
        if (!LabelRTree::overlaps(tree, box)) {
          placed.push_back({gridX, gridY, code});
          placedPoints.push_back(q);
          LabelRTree::insert(tree, box);
        }
      }
      // In double, adding a small step to a very large d can leave it unchanged; without this
      // check the loop would never end.
      const double next = d + step;
      if (next <= d) {
        // A step too small to move the walk at this distance.
        return;
      }
      d = next;
    }
  }
}
