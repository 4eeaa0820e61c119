/*
 * Builds the one-line log text of navigation settings, turning each zoom level entry into
 * "(minimum-maximum: zoom)" and joining the entries with tsArrayDescription.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSArrayDescription.h"
#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSNavigationSettings::description() const {
  const std::string zoomLevels =
      tsArrayDescription(zoomLevelConfigurations_, [](const TSZoomLevelConfiguration& entry) {
        return tsFormat("(%f-%f: %f)", entry.minimumSpeed(), entry.maximumSpeed(),
                        entry.zoomLevel());
      });
  // The enums are cast to long to match %ld, and the bool enableSplitRoute_ is promoted to int for
  // %d, so it prints 0 or 1. Transport mode, alignment and the display flags are left out.
  return tsFormat(
      "NavigationType:%ld ; SpeedThresholdInCity:%f ; SpeedThresholdOutsideCity:%f ; "
      "DistanceFormat:%ld ;Split route:%d ; ZoomLevelConfigurations :%s",
      static_cast<long>(navigationType_), speedWarningThreshold_.speedWarningThresholdInCity,
      speedWarningThreshold_.speedWarningThresholdOutsideCity, static_cast<long>(distanceFormat_),
      enableSplitRoute_, zoomLevels.c_str());
}
