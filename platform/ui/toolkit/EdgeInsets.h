#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// Distances inward from each edge of a rectangle, in points.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// The rectangle shrunk by the insets (grown by negative ones); never narrower than 0.
inline Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
  const double width = rect.size.width - insets.left - insets.right;
  const double height = rect.size.height - insets.top - insets.bottom;
  return {{rect.origin.x + insets.left, rect.origin.y + insets.top},
          {width > 0 ? width : 0, height > 0 ? height : 0}};
}

}  // namespace platform
