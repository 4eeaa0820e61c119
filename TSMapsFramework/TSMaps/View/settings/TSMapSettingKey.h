#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The settings of a map view, in the declaration order of TSMapSettings' properties.
enum class TSMapSettingKey {
  rotationEnabled,
  panningEnabled,
  zoomWithCenterAnchor,
  inertiaEnabled,
  showCompass,
  showAccuracyCircle,
  compassOffset,
  enabledRendering,
  showDebugView,
  orientationIndicatorType,
  displayMode,
  cameraSettings,
  terrainElevationEnabled,
  poiDisplayingOption,
  mapInternationalization,
  zoomLimits,
  annotationTapZoomLimit,
  trailSettings,
  showCurrentPosition,
  showStreetNamePopUps,
  showBicycleLanes,
  showHouseNumbers,
  showOneWays,
  showStreetBadges,
  frameRate,
  showWikiTravelPOIs,
  osmAttributionPosition,
  companyAttributionPosition,
  companyAttributionOffset,
  drawingOrderType,
  followUserPosition,
  headingMode,
  transparencyEnabled,
  showMapPoiIcons,
};

inline constexpr std::size_t kTSMapSettingKeyCount = 34;

// Every key, in declaration order.
const std::array<TSMapSettingKey, kTSMapSettingKeyCount>& allTSMapSettingKeys();

// The property's name, "rotationEnabled" for TSMapSettingKey::rotationEnabled.
std::string_view tsMapSettingKeyName(TSMapSettingKey key);
