/*
 * Sets up a picture style. adviceSide() turns a scaled or halved size into whole pixels.
 * setDefaults() resets every field before scaling, so factors never compound. applyScale()
 * multiplies the pixel sides and all lengths, and setColors() copies colours, sizes and flags from
 * the navigation settings as they are, leaving scale alone.
 */
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"

#include <cmath>
#include <limits>

#include "shared/vxcc/style/NavigationSettings.h"

uint32_t adviceSide(double value) {
  // The negated test also catches NaN: NaN, -3 and 0 all give 0, and 0.9 truncates to 0.
  if (!(value > 0.0)) {
    return 0;
  }
  constexpr double kLargest = std::numeric_limits<uint32_t>::max();
  // The limit is exact in a double, so 1e10 returns the maximum.
  return value >= kLargest ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(value);
}

void VisualAdviceStyle::setDefaults(float factor) {
  *this = VisualAdviceStyle{};
  applyScale(factor);
}

void VisualAdviceStyle::applyScale(float factor) {
  // Factors accumulate: applyScale(2) called twice gives scale 4 and width 512.
  scale *= factor;
  // Scaled in double, then truncated: 128 × 1.5 gives 192, and a factor of 0.001 gives 0.
  width = adviceSide(static_cast<double>(width) * factor);
  height = adviceSide(static_cast<double>(height) * factor);
  // Colours, flags, overlapAngle and overlapAlpha are not scaled.
  for (float* length :
       {&streetWidth, &routeWidth, &routeLength, &approachLength, &straightApproachLength,
        &straightRouteLength, &streetLength, &uturnRadius, &roundaboutRadius, &uturnExitLength,
        &uturnApproachLength, &arrowTip, &arrowNotch, &arrowHeadWidth, &arrowBarb}) {
    *length *= factor;
  }
}

void VisualAdviceStyle::setColors(const NavigationSettings& settings) {
  allowedColor = settings.adviceAllowedColor.value;
  forbiddenColor = settings.adviceForbiddenColor.value;
  routeColor = settings.adviceRouteColor.value;
  backgroundColor = settings.adviceBackgroundColor.value;
  const AdviceSizes& sizes = settings.adviceSizes;
  // An odd size loses a pixel: 255 / 2 = 127.5 becomes 127, so the raster is 254 wide.
  width = adviceSide(sizes.adviceWidth / 2.0);
  height = adviceSide(sizes.adviceHeight / 2.0);
  streetWidth = sizes.streetWidth;
  routeWidth = sizes.courseWidth;
  approachLength = sizes.streetHeight;
  routeLength = sizes.courseDestHeight;
  roundaboutRadius = sizes.circleRadius;
  uturnRadius = sizes.uturnCircleRadius;
  arrowNotch = sizes.arrowHeightDown;
  arrowTip = sizes.arrowHeightUp;
  arrowHeadWidth = sizes.arrowWidth;
  arrowBarb = sizes.arrowSideWidth;
  streetLength = sizes.streetDestHeight;
  straightApproachLength = sizes.courseBaseForStraightAhead;
  straightRouteLength = sizes.courseDestForStraightAhead;
  uturnApproachLength = sizes.uturnBaseHeight;
  uturnExitLength = sizes.uturnDestHeight;
  centerRoundabout = settings.autoEnlargeBaseForCircle;
  centerCrossing = settings.autoEnlargeBaseForCrossing;
  centerUturn = settings.autoEnlargeBaseForUTurn;
  fadeOverlap = settings.transparentOverlap;
  overlapAngle = settings.overlapAngle;
  overlapAlpha = settings.overlapAlpha;
}
