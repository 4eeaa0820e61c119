#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/crossings/TurnAngle.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

class CRoute;

// The angles of one advised crossing from which its picture is drawn. Angles are whole
// degrees of the turn, positive to the right.
class TsVisualAdvice {
 public:
  // The advice types drawn apart from a crossing.
  static constexpr int32_t kUTurnAdvice = 4;
  static constexpr int32_t kRoundaboutAdvice = 10;

  TsVisualAdvice() = default;
  // The picture of the advice at the crossing where route item `index` ends, measured
  // under the route's read lock. U-turns, forks, T-streets and the plain types are drawn
  // from the advice alone; roundabouts from the circle their items draw; every other
  // type from the angles of the roads that meet there.
  TsVisualAdvice(const AdviceInfo& info, std::size_t index, const TurnContext& context);

  // Moves the route and its nearest other road apart when they would be drawn within
  // 30 degrees of each other, and opens a fork of two near roads to 45 degrees.
  void spread(const std::vector<AngleInterval>* angleIntervals);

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

 private:
  void buildCrossing(std::size_t index, const TurnContext& context);
  // In its own file: the circle, its centre and the exits on the driving side.
  void buildRoundabout(std::size_t index, const TurnContext& context);
};

// The picture of an advised crossing: a U-turn advice turns right for a positive route
// angle, a roundabout circles clockwise under left-hand traffic, any other advice is a
// crossing; each turn angle a becomes the direction 90 - a.
VXCrossingDescriptor crossingDescriptorOf(const TsVisualAdvice& visualAdvice);
