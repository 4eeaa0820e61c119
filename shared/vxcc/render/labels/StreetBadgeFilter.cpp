/*
 * Decides whether a badge is kept as a street badge candidate: its box must be valid, not small on
 * both sides at the given scale, and overlapping the view box; in 3D its text must also not start
 * with "St".
 */
#include "shared/vxcc/render/labels/StreetBadgeFilter.h"

#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr double kMinimumWidth = 12.0;
constexpr double kMinimumHeight = 8.0;

}  // namespace

bool isStreetBadgeCandidate(const BadgeText& badge, double scale, const MercatorBox& viewBox,
                            bool view3D) {
  const ItemBox& box = badge.box;
  if (!box.valid()) {
    return false;
  }
  // Rejected only when both sides are small: at scale 1 a 10 by 20 box passes.
  if (static_cast<double>(box.width()) * scale < kMinimumWidth &&
      static_cast<double>(box.height()) * scale < kMinimumHeight) {
    return false;
  }
  if (box.maximum.x < viewBox.minX || box.minimum.x > viewBox.maxX ||
      box.maximum.y < viewBox.minY || box.minimum.y > viewBox.maxY) {
    return false;
  }
  return !(view3D && badge.text[0] == 'S' && badge.text[1] == 't');
}
