// The map settings of the engine-backed view: which of them it takes, and for each the
// engine calls that make it visible. Every setter stores its value first.

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/interface/overlays/VXTrailInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// A compass offset in points as the engine takes it: truncated, NaN as 0, saturated.
int compassCoordinate(double value) {
  // Casting NaN or an out-of-range double to int is undefined, so these cases are settled before
  // the cast.
  if (std::isnan(value)) {
    return 0;
  }
  // Both limits are exactly representable as doubles; e.g. 3e9 gives INT_MAX and -3e9 gives
  // INT_MIN.
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  // Truncates toward zero, e.g. 12.7 gives 12 and -3.9 gives -3.
  return static_cast<int>(value);
}

// The follower mode and the marker's heading mode of each heading mode; mode 4 also sets
// the navigation zoom of the route mode.
struct HeadingModeRow {
  // Passed as is to VX_FollowHeading.
  int followHeading;
  // When true, the marker heading comes from the orientation indicator type; when false, the
  // engine gets 0.
  bool triangleHeading;
};
// Indexed by heading mode, so only modes 0 to 4 reach the engine; e.g. mode 2 gives follower mode
// 1 with the orientation-based marker heading.
constexpr std::array<HeadingModeRow, 5> kHeadingModes = {{
    {0, false},
    {0, true},
    {1, true},
    {2, true},
    {3, false},
}};
constexpr int kNavigationHeadingMode = 4;

// Calls the setter with the value when it holds the setting's type.
template <class T, class Setter>
void apply(const TSMapSettingValue& value, Setter setter) {
  // A value of another type leaves the setting unchanged and logs nothing.
  if (auto held = tsMapSettingValueAs<T>(value)) {
    setter(std::move(*held));
  }
}

// Used by setCameraSettings for each field when it is given no settings.
constexpr float kDefaultCameraCenter = 0.3f;
constexpr float kDefaultCameraTilt = 15.0f;
constexpr float kDefaultCameraDistance = 144.0f;

}  // namespace

// Answers from the shared key table for this class, not from the switch below, so a key the table
// lists but the switch lacks is accepted and then ignored by the default case.
bool TSVectorMapView::respondsToSettingKey(TSMapSettingKey key) const {
  return tsMapSettingClassHasKey(TSMapSettingClass::vectorMapView, key);
}

// Dispatches one key to its setter after checking the value's type; keys without a case fall to
// default and are ignored.
void TSVectorMapView::setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) {
  switch (key) {
    case TSMapSettingKey::rotationEnabled:
      apply<bool>(value, [this](bool v) { setRotationEnabled(v); });
      break;
    case TSMapSettingKey::panningEnabled:
      apply<bool>(value, [this](bool v) { setPanningEnabled(v); });
      break;
    case TSMapSettingKey::zoomWithCenterAnchor:
      apply<bool>(value, [this](bool v) { setZoomWithCenterAnchor(v); });
      break;
    case TSMapSettingKey::inertiaEnabled:
      apply<bool>(value, [this](bool v) { setInertiaEnabled(v); });
      break;
    case TSMapSettingKey::showCompass:
      apply<bool>(value, [this](bool v) { setShowCompass(v); });
      break;
    case TSMapSettingKey::showAccuracyCircle:
      apply<bool>(value, [this](bool v) { setShowAccuracyCircle(v); });
      break;
    case TSMapSettingKey::compassOffset:
      apply<platform::Point>(value, [this](platform::Point v) { setCompassOffset(v); });
      break;
    case TSMapSettingKey::orientationIndicatorType:
      apply<int>(value, [this](int v) { setOrientationIndicatorType(v); });
      break;
    case TSMapSettingKey::displayMode:
      apply<int>(value, [this](int v) { setDisplayMode(v); });
      break;
    case TSMapSettingKey::cameraSettings:
      apply<std::shared_ptr<TSCameraSettings>>(
          value, [this](std::shared_ptr<TSCameraSettings> v) { setCameraSettings(std::move(v)); });
      break;
    case TSMapSettingKey::terrainElevationEnabled:
      apply<bool>(value, [this](bool v) { setTerrainElevationEnabled(v); });
      break;
    case TSMapSettingKey::poiDisplayingOption:
      apply<int>(value, [this](int v) { setPoiDisplayingOption(v); });
      break;
    case TSMapSettingKey::mapInternationalization:
      apply<std::shared_ptr<TSMapInternationalizationSettings>>(
          value, [this](std::shared_ptr<TSMapInternationalizationSettings> v) {
            setMapInternationalization(std::move(v));
          });
      break;
    case TSMapSettingKey::zoomLimits:
      apply<TSMapZoomLimits>(value, [this](TSMapZoomLimits v) { setZoomLimits(v); });
      break;
    case TSMapSettingKey::annotationTapZoomLimit:
      apply<float>(value, [this](float v) { setAnnotationTapZoomLimit(v); });
      break;
    case TSMapSettingKey::trailSettings:
      apply<std::shared_ptr<TSTrailSettings>>(
          value, [this](std::shared_ptr<TSTrailSettings> v) { setTrailSettings(std::move(v)); });
      break;
    case TSMapSettingKey::showCurrentPosition:
      apply<bool>(value, [this](bool v) { setShowCurrentPosition(v); });
      break;
    case TSMapSettingKey::showStreetNamePopUps:
      apply<bool>(value, [this](bool v) { setShowStreetNamePopUps(v); });
      break;
    case TSMapSettingKey::showBicycleLanes:
      apply<bool>(value, [this](bool v) { setShowBicycleLanes(v); });
      break;
    case TSMapSettingKey::showHouseNumbers:
      apply<bool>(value, [this](bool v) { setShowHouseNumbers(v); });
      break;
    case TSMapSettingKey::showOneWays:
      apply<bool>(value, [this](bool v) { setShowOneWays(v); });
      break;
    case TSMapSettingKey::showStreetBadges:
      apply<bool>(value, [this](bool v) { setShowStreetBadges(v); });
      break;
    case TSMapSettingKey::frameRate:
      apply<int>(value, [this](int v) { setFrameRate(v); });
      break;
    case TSMapSettingKey::showWikiTravelPOIs:
      apply<bool>(value, [this](bool v) { setShowWikiTravelPOIs(v); });
      break;
    case TSMapSettingKey::drawingOrderType:
      apply<int>(value, [this](int v) { setDrawingOrderType(v); });
      break;
    case TSMapSettingKey::followUserPosition:
      apply<bool>(value, [this](bool v) { setFollowUserPosition(v); });
      break;
    case TSMapSettingKey::headingMode:
      apply<int>(value, [this](int v) { setHeadingMode(v); });
      break;
    case TSMapSettingKey::transparencyEnabled:
      apply<bool>(value, [this](bool v) { setTransparencyEnabled(v); });
      break;
    case TSMapSettingKey::showMapPoiIcons:
      apply<bool>(value, [this](bool v) { setShowMapPoiIcons(v); });
      break;
    default:
      break;
  }
}

// Unlike the accuracy circle and compass setters, this one does not write the cache's settings
// copy; that copy changes only when cacheStateSaveCurrentMapSetting runs.
void TSVectorMapView::setShowCurrentPosition(bool show) {
  showCurrentPosition_ = show;
  VX_ShowPosition(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowAccuracyCircle(bool show) {
  showAccuracyCircle_ = show;
  VX_ShowAccuracyCircle(show ? 1 : 0);
  // Written to the cache at once, so the cache follows this change even before the next save.
  currentCache()->mapSettingsCache()->setShowAccuracyCircle(show);
  requestRender();
}

// Visibility and offset go out in one engine call, so each of the two setters re-sends the other's
// stored value; e.g. an offset of (12.7, -3.2) is sent as (12, -3).
void TSVectorMapView::sendNorthIndicator() {
  VX_SetNorthIndicator(showCompass_ ? 1 : 0, compassCoordinate(compassOffset_.x),
                       compassCoordinate(compassOffset_.y));
}

// The field is set before sendNorthIndicator, which reads it.
void TSVectorMapView::setShowCompass(bool show) {
  showCompass_ = show;
  sendNorthIndicator();
  currentCache()->mapSettingsCache()->setShowCompass(show);
  requestRender();
}

void TSVectorMapView::setCompassOffset(platform::Point offset) {
  compassOffset_ = offset;
  sendNorthIndicator();
  currentCache()->mapSettingsCache()->setCompassOffset(offset);
  requestRender();
}

// Only mode 1 turns the 3D view on; any other value, such as 2, sends 0 while displayMode_ keeps
// the value given.
void TSVectorMapView::setDisplayMode(int mode) {
  displayMode_ = mode;
  VX_SetView3D(mode == 1 ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setTerrainElevationEnabled(bool enabled) {
  terrainElevationEnabled_ = enabled;
  VX_SetViewTerrain(enabled ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowStreetNamePopUps(bool show) {
  showStreetNamePopUps_ = show;
  VX_ShowStreetNamesAsPopups(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowBicycleLanes(bool show) {
  showBicycleLanes_ = show;
  VX_RenderBicycleLanes(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowStreetBadges(bool show) {
  showStreetBadges_ = show;
  VX_ShowStreetSigns(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowMapPoiIcons(bool show) {
  showMapPoiIcons_ = show;
  VX_SetPOIIconVisibility(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowOneWays(bool show) {
  showOneWays_ = show;
  VX_ShowOneWays(show ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setShowHouseNumbers(bool show) {
  showHouseNumbers_ = show;
  VX_RenderHouseNumbers(show ? 1 : 0);
  requestRender();
}

// Unlike the other display setters, this one requests no render.
void TSVectorMapView::setShowWikiTravelPOIs(bool show) {
  showWikiTravelPOIs_ = show;
  VX_ShowWikiCityPOIs(show ? 1 : 0);
}

void TSVectorMapView::setPoiDisplayingOption(int option) {
  poiDisplayingOption_ = option;
  // The low three bits are three separate flags; e.g. option 5 (binary 101) sends (1, 0, 1),
  // option 2 sends (0, 1, 0), and higher bits are ignored.
  VX_SetPOIViewState(option & 1, (option >> 1) & 1, (option >> 2) & 1);
  requestRender();
}

void TSVectorMapView::setMapInternationalization(
    std::shared_ptr<TSMapInternationalizationSettings> settings) {
  // A null is stored as given even though the defaults are what the engine receives.
  mapInternationalization_ = settings;
  // The settings always hold languages: none stands for the defaults.
  const auto& languages = settings != nullptr
                              ? *settings
                              : *TSMapInternationalizationSettings::mapInternationalization();
  VX_SetMapLanguage(languages.primaryInternationalLanguage());
  VX_SetMapFallbackLanguage(languages.fallbackInternationalLanguage());
  VX_SetInternationalization(
      TSUtils::vxMapLanguageOptionForTSMapLanguageOption(languages.primaryOption()),
      TSUtils::vxMapLanguageOptionForTSMapLanguageOption(languages.fallbackOption()),
      languages.showBothOptions() ? 1 : 0, languages.backupToTransliterated() ? 1 : 0);
  requestRender();
}

void TSVectorMapView::setTrailSettings(std::shared_ptr<TSTrailSettings> settings) {
  trailSettings_ = settings;
  if (settings != nullptr) {
    const platform::Color& colour = settings->color();
    const float rgba[4] = {static_cast<float>(colour.red), static_cast<float>(colour.green),
                           static_cast<float>(colour.blue), static_cast<float>(colour.alpha)};
    // The width is truncated to int, e.g. 2.7 becomes 2; any non-null settings switch trail
    // logging and showing on.
    VX_SetTrailType(settings->isDotted() ? 1 : 0, rgba, static_cast<int>(settings->width()));
    VX_SetLogTrail(1);
    VX_SetShowTrail(1);
    VX_SetPedestrianTrail(settings->enablePedestrianTrail() ? 1 : 0,
                          settings->pedestrianTrailSmoothLevel());
  } else {
    // No settings clears the recorded trail and stops both logging and showing it; the pedestrian
    // trail option is not sent on this path.
    VX_ClearTrail();
    VX_SetLogTrail(0);
    VX_SetShowTrail(0);
  }
  requestRender();
}

void TSVectorMapView::setFrameRate(int framesPerSecond) {
  // frameRate_ keeps even a rate the engine refuses, and no render is requested.
  frameRate_ = framesPerSecond;
  // The engine refuses a rate of 0 or less and keeps its own.
  VX_SetFrameRate(static_cast<float>(framesPerSecond));
}

void TSVectorMapView::setCameraSettings(std::shared_ptr<TSCameraSettings> settings) {
  cameraSettings_ = settings;
  // No settings means the 0.3 centre, 15 tilt and 144 distance defaults; the null itself is
  // stored.
  VX_FreeCameraSetCenterPosition(settings != nullptr ? settings->center() : kDefaultCameraCenter);
  VX_FreeCameraSetRotationAngle(settings != nullptr ? settings->tilt() : kDefaultCameraTilt);
  VX_FreeCameraSetDistance(settings != nullptr ? settings->distance() : kDefaultCameraDistance);
}

void TSVectorMapView::setZoomLimits(TSMapZoomLimits limits) {
  zoomLimits_ = limits;
  // Minimum and maximum are passed unchecked, in that order.
  VX_SetZoomLimits(limits.mapZoomLimitMin, limits.mapZoomLimitMax);
}

void TSVectorMapView::setFollowUserPosition(bool follow) {
  followUserPosition_ = follow;
  currentCache()->mapSettingsCache()->setFollowUserPosition(follow);
  // Turning follow on centres on the current position before the engine starts following and
  // requests no render here; turning it off requests one.
  if (follow) {
    centerOnCurrentPosition();
    VX_FollowPositions(1);
  } else {
    VX_FollowPositions(0);
    requestRender();
  }
}

void TSVectorMapView::setHeadingMode(int mode) {
  headingMode_ = mode;
  // Stored and cached before the range check, so an out-of-range mode such as 7 is remembered
  // although nothing is sent to the engine.
  currentCache()->mapSettingsCache()->setHeadingMode(mode);
  if (mode < 0 || mode >= static_cast<int>(kHeadingModes.size())) {
    return;
  }
  const HeadingModeRow& row = kHeadingModes[static_cast<std::size_t>(mode)];
  int followerMode = row.followHeading;
  VX_FollowHeading(followerMode);
  // Reads orientationIndicatorType_ as it stands at this call.
  VX_SetHeadingMode(row.triangleHeading
                        ? TSUtils::triangleHeadingForOrientationType(orientationIndicatorType_)
                        : 0);
  // Only mode 4 also zooms, to the navigation level for routeMode_.
  if (mode == kNavigationHeadingMode) {
    VX_SetZoom(TSUtils::defaultNavigationZoomLevelForRouteMode(routeMode_), 0, 500);
  }
}

void TSVectorMapView::setRouteOnlyIncidents(bool routeOnly) {
  routeOnlyIncidents_ = routeOnly;
  currentCache()->setRenderRouteOnlyIncidents(routeOnly);
  // While the map is not visible, only the field and the cache change.
  if (mapVisible()) {
    VX_SetPreNavigationFlag(routeOnly ? 1 : 0);
  }
}

void TSVectorMapView::setTrafficMinZoomLevel(unsigned level) {
  trafficMinZoomLevel_ = level;
  // This call runs whether or not the map is visible; the engine call below runs only while it is,
  // with its flag taken from whether the current traffic mode shows incidents.
  setTrafficIncidentsZoomThreshold(static_cast<int>(level));
  currentCache()->setMinimumIncidentsZoomLevel(level);
  if (mapVisible()) {
    VX_SetTrafficIncidentsZoomThreshold(
        TSUtils::shouldShowIncidentsForTrafficMode(trafficMode()) ? 1 : 0, level);
  }
}

void TSVectorMapView::setDrawingOrderType(int type) {
  drawingOrderType_ = type;
  // The result is only logged; drawingOrderType_ stays stored either way.
  bool result = false;
  // Type 1 sends the order {1, 0}, type 0 sends {0, 1}, and any other type sends an empty list.
  if (type == 1) {
    const int order[] = {1, 0};
    result = VX_SetDrawingOrder(order, 2);
  } else if (type == 0) {
    const int order[] = {0, 1};
    result = VX_SetDrawingOrder(order, 2);
  } else {
    result = VX_SetDrawingOrder(nullptr, 0);
  }
  tsLog(TSLogLevelDebug, "TSVectorMapView setDrawingOrderType drawingOrderType = %ld result = %d",
        static_cast<long>(type), result ? 1 : 0);
  requestRender();
}

// Prefers the engine's order: {1, 0} reads as 1 and {0, 1} as 0 even if drawingOrderType_ differs.
// Any other reply, or a count other than 2, falls back to the stored type, as happens after
// setting type 2.
int TSVectorMapView::drawingOrderType() const {
  int order[2] = {0, 0};
  if (VX_GetDrawingOrder(order, 2) == 2) {
    if (order[0] == 1 && order[1] == 0) {
      return 1;
    }
    if (order[0] == 0 && order[1] == 1) {
      return 0;
    }
  }
  return drawingOrderType_;
}
