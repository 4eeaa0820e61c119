#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"

VXCrossingDescriptor crossingDescriptorOf(const TsVisualAdvice& visualAdvice) {
  const auto direction = [](int32_t angle) { return 90.0f - static_cast<float>(angle); };
  VXCrossingDescriptor crossing;
  if (visualAdvice.adviceType == TsVisualAdvice::kUTurnAdvice) {
    crossing.crossingType = VXCrossingDescriptor::kUTurn;
    crossing.turnToRight = visualAdvice.routeAngle > 0;
  } else if (visualAdvice.adviceType == TsVisualAdvice::kRoundaboutAdvice) {
    crossing.crossingType = VXCrossingDescriptor::kRoundabout;
    crossing.directionUK = !visualAdvice.rightHandTraffic;
  }
  crossing.routeAngle = direction(visualAdvice.routeAngle);
  for (const int32_t angle : visualAdvice.allowedAngles) {
    crossing.allowedRoutesAngles.push_back(direction(angle));
  }
  for (const int32_t angle : visualAdvice.forbiddenAngles) {
    crossing.forbiddenRoutesAngles.push_back(direction(angle));
  }
  return crossing;
}
