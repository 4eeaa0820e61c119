#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

class CRoute;

// The angles of one advised crossing from which its picture is drawn. Angles are whole
// degrees of the turn, positive to the right.
class TsVisualAdvice {
 public:
  // The advice types drawn apart from a crossing.
  static constexpr int32_t kUTurnAdvice = 4;
  static constexpr int32_t kRoundaboutAdvice = 10;

  int32_t adviceType = AdviceInfo::kNoManeuver;
  // The turn the route makes.
  int32_t routeAngle = 0;
  // The other roads of the crossing that may and may not be taken.
  std::vector<int32_t> allowedAngles;
  std::vector<int32_t> forbiddenAngles;
  // False only for a roundabout on a road with left-hand traffic.
  bool rightHandTraffic = true;
  // Not owned.
  CRoute* route = nullptr;
};

// The picture of an advised crossing: a U-turn advice turns right for a positive route
// angle, a roundabout circles clockwise under left-hand traffic, any other advice is a
// crossing; each turn angle a becomes the direction 90 - a.
VXCrossingDescriptor crossingDescriptorOf(const TsVisualAdvice& visualAdvice);
