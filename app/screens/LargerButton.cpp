/*
 * Grows the hit test by kTouchMargin on each side, half-open: at origin 0, a 44-wide button takes
 * x from -30 up to but not including 74.
 */
#include "app/screens/LargerButton.h"

bool LargerButton::pointInside(platform::Point point) const {
  const platform::Rect& area = bounds();
  return point.x >= area.origin.x - kTouchMargin &&
         point.x < area.origin.x + area.size.width + kTouchMargin &&
         point.y >= area.origin.y - kTouchMargin &&
         point.y < area.origin.y + area.size.height + kTouchMargin;
}
