/*
 * Equality and ordering for crossing descriptors, the keys of the cached advice images. Angles go
 * through compareAngles, so NaN has a fixed place in the order.
 */
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

#include <cmath>

namespace {

// -1, 0 or 1 as a is before, alike or after b.
int compareAngles(float a, float b) {
  const bool aNaN = std::isnan(a);
  const bool bNaN = std::isnan(b);
  if (aNaN || bNaN) {
    // A NaN against a number gives 1, so NaN sorts after; two NaNs give 0.
    return static_cast<int>(aNaN) - static_cast<int>(bNaN);
  }
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compareAngleLists(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compareAngles(a[i], b[i]); order != 0) {
      return order;
    }
  }
  // When the lists match up to the shorter length, the shorter list comes first.
  return a.size() < b.size() ? -1 : (b.size() < a.size() ? 1 : 0);
}

template <typename T>
int compareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

bool operator==(const VXCrossingDescriptor& a, const VXCrossingDescriptor& b) {
  if (a.crossingType != b.crossingType) {
    return false;
  }
  if (a.crossingType == VXCrossingDescriptor::kUTurn) {
    // A U-turn's angles and lists are ignored.
    return a.turnToRight == b.turnToRight;
  }
  if (a.routeAngle != b.routeAngle) {
    return false;
  }
  if (a.crossingType == VXCrossingDescriptor::kRoundabout && a.directionUK != b.directionUK) {
    return false;
  }
  return a.allowedRoutesAngles == b.allowedRoutesAngles &&
         a.forbiddenRoutesAngles == b.forbiddenRoutesAngles;
}

bool crossingStreetLess(const VXCrossingDescriptor& a, const VXCrossingDescriptor& b) {
  // Every field takes part for every crossing type; all six comparisons are computed, and the
  // first that is not alike decides.
  const int orders[] = {
      compareAngles(a.routeAngle, b.routeAngle),
      compareValues(a.crossingType, b.crossingType),
      compareValues(a.turnToRight, b.turnToRight),
      compareValues(a.directionUK, b.directionUK),
      compareAngleLists(a.allowedRoutesAngles, b.allowedRoutesAngles),
      compareAngleLists(a.forbiddenRoutesAngles, b.forbiddenRoutesAngles),
  };
  for (const int order : orders) {
    if (order != 0) {
      return order < 0;
    }
  }
  return false;
}
