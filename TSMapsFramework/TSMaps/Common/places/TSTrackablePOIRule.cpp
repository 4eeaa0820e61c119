/*
 * Formats a rule for logs in field order. The U-turn flag prints as 1 or 0, and the speed prints
 * with six decimals, e.g. the default 22.222222.
 */
#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOIRule.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrackablePOIRule::description() const {
  return tsFormat(
      "Route distance:%d Aerial distance:%d Number of turns:%d Max GPS accuracy:%d Min speed "
      "ignore distance after turn:%f Max distance after turn:%d Eliminate if U-turn:%d",
      routeDistance_, aerialDistance_, numberOfTurns_, maxGPSAccuracy_,
      minSpeedIgnoreDistanceAfterTurn_, maxDistanceAfterTurn_, eliminateIfUTurn_ ? 1 : 0);
}
