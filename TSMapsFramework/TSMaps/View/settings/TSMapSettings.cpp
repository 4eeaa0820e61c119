/*
 * Holds a map view's 34 settings and tells observers of every assignment, whether it comes through
 * a typed setter or by key. setSettingValue picks the typed setter for the key. Each setter stores
 * the value, then calls changed with the stored field. changed calls every observer registered
 * when it began, in the order they were added. settingValue and setSettingValue each switch over
 * all keys, so a new key needs a case in both, besides its enumerator and name.
 */
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettings.h"

#include <algorithm>
#include <string>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"

// Tokens start at 1 and go up by one per observer, so none is reused unless the 64-bit counter
// wraps.
TSMapSettings::ObserverToken TSMapSettings::addObserver(Observer observer) {
  const ObserverToken token = nextObserverToken_++;
  // Held through a shared pointer, so the copy made in changed copies pointers, not functions. An
  // observer removed during its own call also stays alive until that call returns.
  observers_.emplace_back(token, std::make_shared<const Observer>(std::move(observer)));
  return token;
}

// Removes every entry with the token; an unknown or already removed token changes nothing. Because
// changed walks a copy, an observer removed during a notification is still called for that change
// if it had not been reached yet.
void TSMapSettings::removeObserver(ObserverToken token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

// value refers to the variant the setter built from the stored field, so every observer sees the
// same value for one change.
void TSMapSettings::changed(TSMapSettingKey key, const TSMapSettingValue& value) {
  // A copy, so that observers may add or remove observers, or assign settings, while
  // being told.
  const auto observers = observers_;
  // If an observer assigns a setting, the nested changed tells all observers of that newer change
  // before this loop goes on. Observers later in the list then see the newer change before this
  // one.
  for (const auto& [token, observer] : observers) {
    (*observer)(key, value);
  }
}

// True for every key, since the mapSettings class has all 34.
bool TSMapSettings::respondsToSettingKey(TSMapSettingKey key) const {
  return tsMapSettingClassHasKey(TSMapSettingClass::mapSettings, key);
}

// Wraps the stored field in the variant alternative of its type: displayMode as int, compassOffset
// as platform::Point, annotationTapZoomLimit as float. An object setting may come back as an empty
// pointer of its class.
TSMapSettingValue TSMapSettings::settingValue(TSMapSettingKey key) const {
  switch (key) {
    case TSMapSettingKey::rotationEnabled:
      return rotationEnabled_;
    case TSMapSettingKey::panningEnabled:
      return panningEnabled_;
    case TSMapSettingKey::zoomWithCenterAnchor:
      return zoomWithCenterAnchor_;
    case TSMapSettingKey::inertiaEnabled:
      return inertiaEnabled_;
    case TSMapSettingKey::showCompass:
      return showCompass_;
    case TSMapSettingKey::showAccuracyCircle:
      return showAccuracyCircle_;
    case TSMapSettingKey::compassOffset:
      return compassOffset_;
    case TSMapSettingKey::enabledRendering:
      return enabledRendering_;
    case TSMapSettingKey::showDebugView:
      return showDebugView_;
    case TSMapSettingKey::orientationIndicatorType:
      return orientationIndicatorType_;
    case TSMapSettingKey::displayMode:
      return displayMode_;
    case TSMapSettingKey::cameraSettings:
      return cameraSettings_;
    case TSMapSettingKey::terrainElevationEnabled:
      return terrainElevationEnabled_;
    case TSMapSettingKey::poiDisplayingOption:
      return poiDisplayingOption_;
    case TSMapSettingKey::mapInternationalization:
      return mapInternationalization_;
    case TSMapSettingKey::zoomLimits:
      return zoomLimits_;
    case TSMapSettingKey::annotationTapZoomLimit:
      return annotationTapZoomLimit_;
    case TSMapSettingKey::trailSettings:
      return trailSettings_;
    case TSMapSettingKey::showCurrentPosition:
      return showCurrentPosition_;
    case TSMapSettingKey::showStreetNamePopUps:
      return showStreetNamePopUps_;
    case TSMapSettingKey::showBicycleLanes:
      return showBicycleLanes_;
    case TSMapSettingKey::showHouseNumbers:
      return showHouseNumbers_;
    case TSMapSettingKey::showOneWays:
      return showOneWays_;
    case TSMapSettingKey::showStreetBadges:
      return showStreetBadges_;
    case TSMapSettingKey::frameRate:
      return frameRate_;
    case TSMapSettingKey::showWikiTravelPOIs:
      return showWikiTravelPOIs_;
    case TSMapSettingKey::osmAttributionPosition:
      return osmAttributionPosition_;
    case TSMapSettingKey::companyAttributionPosition:
      return companyAttributionPosition_;
    case TSMapSettingKey::companyAttributionOffset:
      return companyAttributionOffset_;
    case TSMapSettingKey::drawingOrderType:
      return drawingOrderType_;
    case TSMapSettingKey::followUserPosition:
      return followUserPosition_;
    case TSMapSettingKey::headingMode:
      return headingMode_;
    case TSMapSettingKey::transparencyEnabled:
      return transparencyEnabled_;
    case TSMapSettingKey::showMapPoiIcons:
      return showMapPoiIcons_;
  }
  // Reached only for a value outside the enum, since every enumerator returns inside the switch;
  // the variant then holds bool false.
  return false;
}

// Goes through the typed setter, so a change by key notifies observers exactly as a typed
// assignment does.
void TSMapSettings::setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) {
  // Each property's setter with the value as the property's type; any other type is
  // dropped.
  const auto assign = [&]<class T>(void (TSMapSettings::*setter)(T)) {
    // T is deduced from the setter's parameter, and the variant must hold exactly that
    // alternative. An int given for the float annotationTapZoomLimit is not converted but dropped.
    if (const auto typed = tsMapSettingValueAs<T>(value)) {
      (this->*setter)(*typed);
    } else {
      // Copied into a std::string because %s needs a terminated string and a string_view need not
      // be one.
      const std::string name(tsMapSettingKeyName(key));
      // After the log nothing is stored and no observer is told, so the old value stays.
      tsLog(TSLogLevelError, "TSMapSettings: a value of another type for %s dropped", name.c_str());
    }
  };
  // A key outside the enum matches no case and is ignored without a log.
  switch (key) {
    case TSMapSettingKey::rotationEnabled:
      return assign(&TSMapSettings::setRotationEnabled);
    case TSMapSettingKey::panningEnabled:
      return assign(&TSMapSettings::setPanningEnabled);
    case TSMapSettingKey::zoomWithCenterAnchor:
      return assign(&TSMapSettings::setZoomWithCenterAnchor);
    case TSMapSettingKey::inertiaEnabled:
      return assign(&TSMapSettings::setInertiaEnabled);
    case TSMapSettingKey::showCompass:
      return assign(&TSMapSettings::setShowCompass);
    case TSMapSettingKey::showAccuracyCircle:
      return assign(&TSMapSettings::setShowAccuracyCircle);
    case TSMapSettingKey::compassOffset:
      return assign(&TSMapSettings::setCompassOffset);
    case TSMapSettingKey::enabledRendering:
      return assign(&TSMapSettings::setEnabledRendering);
    case TSMapSettingKey::showDebugView:
      return assign(&TSMapSettings::setShowDebugView);
    case TSMapSettingKey::orientationIndicatorType:
      return assign(&TSMapSettings::setOrientationIndicatorType);
    case TSMapSettingKey::displayMode:
      return assign(&TSMapSettings::setDisplayMode);
    case TSMapSettingKey::cameraSettings:
      return assign(&TSMapSettings::setCameraSettings);
    case TSMapSettingKey::terrainElevationEnabled:
      return assign(&TSMapSettings::setTerrainElevationEnabled);
    case TSMapSettingKey::poiDisplayingOption:
      return assign(&TSMapSettings::setPoiDisplayingOption);
    case TSMapSettingKey::mapInternationalization:
      return assign(&TSMapSettings::setMapInternationalization);
    case TSMapSettingKey::zoomLimits:
      return assign(&TSMapSettings::setZoomLimits);
    case TSMapSettingKey::annotationTapZoomLimit:
      return assign(&TSMapSettings::setAnnotationTapZoomLimit);
    case TSMapSettingKey::trailSettings:
      return assign(&TSMapSettings::setTrailSettings);
    case TSMapSettingKey::showCurrentPosition:
      return assign(&TSMapSettings::setShowCurrentPosition);
    case TSMapSettingKey::showStreetNamePopUps:
      return assign(&TSMapSettings::setShowStreetNamePopUps);
    case TSMapSettingKey::showBicycleLanes:
      return assign(&TSMapSettings::setShowBicycleLanes);
    case TSMapSettingKey::showHouseNumbers:
      return assign(&TSMapSettings::setShowHouseNumbers);
    case TSMapSettingKey::showOneWays:
      return assign(&TSMapSettings::setShowOneWays);
    case TSMapSettingKey::showStreetBadges:
      return assign(&TSMapSettings::setShowStreetBadges);
    case TSMapSettingKey::frameRate:
      return assign(&TSMapSettings::setFrameRate);
    case TSMapSettingKey::showWikiTravelPOIs:
      return assign(&TSMapSettings::setShowWikiTravelPOIs);
    case TSMapSettingKey::osmAttributionPosition:
      return assign(&TSMapSettings::setOsmAttributionPosition);
    case TSMapSettingKey::companyAttributionPosition:
      return assign(&TSMapSettings::setCompanyAttributionPosition);
    case TSMapSettingKey::companyAttributionOffset:
      return assign(&TSMapSettings::setCompanyAttributionOffset);
    case TSMapSettingKey::drawingOrderType:
      return assign(&TSMapSettings::setDrawingOrderType);
    case TSMapSettingKey::followUserPosition:
      return assign(&TSMapSettings::setFollowUserPosition);
    case TSMapSettingKey::headingMode:
      return assign(&TSMapSettings::setHeadingMode);
    case TSMapSettingKey::transparencyEnabled:
      return assign(&TSMapSettings::setTransparencyEnabled);
    case TSMapSettingKey::showMapPoiIcons:
      return assign(&TSMapSettings::setShowMapPoiIcons);
  }
}

// Like every setter below, it stores first and then notifies. An observer reading the accessor
// from inside its call therefore already sees the new value.
void TSMapSettings::setRotationEnabled(bool enabled) {
  rotationEnabled_ = enabled;
  // Told even when enabled equals the old value, so assigning true to a true setting still reaches
  // every observer.
  changed(TSMapSettingKey::rotationEnabled, rotationEnabled_);
}

void TSMapSettings::setPanningEnabled(bool enabled) {
  panningEnabled_ = enabled;
  changed(TSMapSettingKey::panningEnabled, panningEnabled_);
}

void TSMapSettings::setZoomWithCenterAnchor(bool anchored) {
  zoomWithCenterAnchor_ = anchored;
  changed(TSMapSettingKey::zoomWithCenterAnchor, zoomWithCenterAnchor_);
}

void TSMapSettings::setInertiaEnabled(bool enabled) {
  inertiaEnabled_ = enabled;
  changed(TSMapSettingKey::inertiaEnabled, inertiaEnabled_);
}

void TSMapSettings::setShowCompass(bool show) {
  showCompass_ = show;
  changed(TSMapSettingKey::showCompass, showCompass_);
}

void TSMapSettings::setShowAccuracyCircle(bool show) {
  showAccuracyCircle_ = show;
  changed(TSMapSettingKey::showAccuracyCircle, showAccuracyCircle_);
}

// Taken by value and stored whole; observers get the point as the platform::Point alternative.
void TSMapSettings::setCompassOffset(platform::Point offset) {
  compassOffset_ = offset;
  changed(TSMapSettingKey::compassOffset, compassOffset_);
}

void TSMapSettings::setEnabledRendering(bool enabled) {
  enabledRendering_ = enabled;
  changed(TSMapSettingKey::enabledRendering, enabledRendering_);
}

void TSMapSettings::setShowDebugView(bool show) {
  showDebugView_ = show;
  changed(TSMapSettingKey::showDebugView, showDebugView_);
}

// Any int is stored and passed on as given, for example 1, the default.
void TSMapSettings::setOrientationIndicatorType(int type) {
  orientationIndicatorType_ = type;
  changed(TSMapSettingKey::orientationIndicatorType, orientationIndicatorType_);
}

// Per the accessor's rule, only 1 selects the tilted view: 2 is stored but shows the flat view,
// like 0.
void TSMapSettings::setDisplayMode(int mode) {
  displayMode_ = mode;
  changed(TSMapSettingKey::displayMode, displayMode_);
}

// Moving the pointer in shares the caller's object instead of copying it. An empty pointer is
// stored and sent as an empty pointer of TSCameraSettings, not as another alternative.
void TSMapSettings::setCameraSettings(std::shared_ptr<TSCameraSettings> settings) {
  cameraSettings_ = std::move(settings);
  // The variant gets its own copy of the pointer, so observers hold the same object the settings
  // do.
  changed(TSMapSettingKey::cameraSettings, cameraSettings_);
}

void TSMapSettings::setTerrainElevationEnabled(bool enabled) {
  terrainElevationEnabled_ = enabled;
  changed(TSMapSettingKey::terrainElevationEnabled, terrainElevationEnabled_);
}

// Stored as given. The default 7 is the flags 1, 2 and 4 together, so all three kinds are shown; 3
// would leave out the kind chosen by 4.
void TSMapSettings::setPoiDisplayingOption(int option) {
  poiDisplayingOption_ = option;
  changed(TSMapSettingKey::poiDisplayingOption, poiDisplayingOption_);
}

// Same as the camera settings: the pointer is moved in and sent as the
// TSMapInternationalizationSettings pointer alternative, empty or not.
void TSMapSettings::setMapInternationalization(
    std::shared_ptr<TSMapInternationalizationSettings> settings) {
  mapInternationalization_ = std::move(settings);
  changed(TSMapSettingKey::mapInternationalization, mapInternationalization_);
}

// Stored as given, with no check on either end. The default range is 0 to 19.
void TSMapSettings::setZoomLimits(TSMapZoomLimits limits) {
  zoomLimits_ = limits;
  changed(TSMapSettingKey::zoomLimits, zoomLimits_);
}

// With the default 12, a tap at zoom 11.5 selects nothing, while one at 12.5 can select.
void TSMapSettings::setAnnotationTapZoomLimit(float zoomLevel) {
  annotationTapZoomLimit_ = zoomLevel;
  changed(TSMapSettingKey::annotationTapZoomLimit, annotationTapZoomLimit_);
}

// An empty pointer switches the trail off and is still sent, so observers learn of the switch-off.
void TSMapSettings::setTrailSettings(std::shared_ptr<TSTrailSettings> settings) {
  trailSettings_ = std::move(settings);
  changed(TSMapSettingKey::trailSettings, trailSettings_);
}

void TSMapSettings::setShowCurrentPosition(bool show) {
  showCurrentPosition_ = show;
  changed(TSMapSettingKey::showCurrentPosition, showCurrentPosition_);
}

void TSMapSettings::setShowStreetNamePopUps(bool show) {
  showStreetNamePopUps_ = show;
  changed(TSMapSettingKey::showStreetNamePopUps, showStreetNamePopUps_);
}

void TSMapSettings::setShowBicycleLanes(bool show) {
  showBicycleLanes_ = show;
  changed(TSMapSettingKey::showBicycleLanes, showBicycleLanes_);
}

void TSMapSettings::setShowHouseNumbers(bool show) {
  showHouseNumbers_ = show;
  changed(TSMapSettingKey::showHouseNumbers, showHouseNumbers_);
}

void TSMapSettings::setShowOneWays(bool show) {
  showOneWays_ = show;
  changed(TSMapSettingKey::showOneWays, showOneWays_);
}

void TSMapSettings::setShowStreetBadges(bool show) {
  showStreetBadges_ = show;
  changed(TSMapSettingKey::showStreetBadges, showStreetBadges_);
}

// Stored as given; the default is 30 frames per second.
void TSMapSettings::setFrameRate(int rate) {
  frameRate_ = rate;
  changed(TSMapSettingKey::frameRate, frameRate_);
}

void TSMapSettings::setShowWikiTravelPOIs(bool show) {
  showWikiTravelPOIs_ = show;
  changed(TSMapSettingKey::showWikiTravelPOIs, showWikiTravelPOIs_);
}

// The two attribution positions both default to 6 and are stored as given.
void TSMapSettings::setOsmAttributionPosition(int position) {
  osmAttributionPosition_ = position;
  changed(TSMapSettingKey::osmAttributionPosition, osmAttributionPosition_);
}

void TSMapSettings::setCompanyAttributionPosition(int position) {
  companyAttributionPosition_ = position;
  changed(TSMapSettingKey::companyAttributionPosition, companyAttributionPosition_);
}

// Sent as the platform::Point alternative, like compassOffset.
void TSMapSettings::setCompanyAttributionOffset(platform::Point offset) {
  companyAttributionOffset_ = offset;
  changed(TSMapSettingKey::companyAttributionOffset, companyAttributionOffset_);
}

void TSMapSettings::setDrawingOrderType(int type) {
  drawingOrderType_ = type;
  changed(TSMapSettingKey::drawingOrderType, drawingOrderType_);
}

void TSMapSettings::setFollowUserPosition(bool follow) {
  followUserPosition_ = follow;
  changed(TSMapSettingKey::followUserPosition, followUserPosition_);
}

// Stored as given; the default is 0.
void TSMapSettings::setHeadingMode(int mode) {
  headingMode_ = mode;
  changed(TSMapSettingKey::headingMode, headingMode_);
}

void TSMapSettings::setTransparencyEnabled(bool enabled) {
  transparencyEnabled_ = enabled;
  changed(TSMapSettingKey::transparencyEnabled, transparencyEnabled_);
}

// The last key in declaration order. A key added after it must also raise kTSMapSettingKeyCount
// and get a name, or the name table's compile check fails.
void TSMapSettings::setShowMapPoiIcons(bool show) {
  showMapPoiIcons_ = show;
  changed(TSMapSettingKey::showMapPoiIcons, showMapPoiIcons_);
}
