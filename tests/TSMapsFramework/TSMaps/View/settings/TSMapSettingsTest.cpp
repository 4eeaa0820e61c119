/*
 * Tests the map settings model. TSMapSettings holds one typed value per key and tells its
 * observers of each assignment. routeMapSettingChange hands a change either to the view classes
 * whose tables hold the key or to the saved state's copy of the settings. The helpers record what
 * observers and receivers are told, and changedValue derives, for any key, a value of that key's
 * type that differs from its default, so loops over allTSMapSettingKeys cover every key without
 * code for each key. The tests fix the key order and names, the defaults, assignment that keeps
 * out-of-range values and silently drops values of another type, and how observers are treated
 * when they are added or removed during a notification.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingRouting.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettings.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"

namespace {

using Key = TSMapSettingKey;
using Change = std::pair<Key, TSMapSettingValue>;

// The five keys in the map view's table; each of the other 34 − 5 = 29 keys belongs to the
// engine-backed view.
const std::set<Key> kMapViewKeys = {Key::enabledRendering, Key::showDebugView,
                                    Key::osmAttributionPosition, Key::companyAttributionPosition,
                                    Key::companyAttributionOffset};

// Records every change told to it.
struct Recorder {
  // Key–value pairs in the order they were told.
  std::vector<Change> changes;
  // The returned observer refers back to this recorder, so the recorder must stay alive for as
  // long as the settings may call it.
  TSMapSettings::Observer observer() {
    return [this](Key key, const TSMapSettingValue& value) { changes.emplace_back(key, value); };
  }
};

// A receiver with the table of a settings class, recording what is set on it.
class RecordingReceiver : public TSMapSettingReceiver {
 public:
  explicit RecordingReceiver(TSMapSettingClass settingClass) : settingClass_(settingClass) {}
  // Answers from the shared class table, so this receiver accepts exactly the keys that the
  // routing would send to its class.
  bool respondsToSettingKey(Key key) const override {
    return tsMapSettingClassHasKey(settingClass_, key);
  }
  void setSettingValue(Key key, const TSMapSettingValue& value) override {
    received.emplace_back(key, value);
  }
  std::vector<Change> received;

 private:
  TSMapSettingClass settingClass_;
};

// A value of the key's type that differs from its default.
TSMapSettingValue changedValue(const TSMapSettings& settings, Key key) {
  // std::visit dispatches on the alternative held now, so the result always has the key's own
  // type: for example, frameRate 30 becomes 41, annotationTapZoomLimit 12.0 becomes 12.5, and
  // compassOffset (0, 0) becomes (3, −4).
  return std::visit(
      [&](const auto& current) -> TSMapSettingValue {
        using T = std::decay_t<decltype(current)>;
        if constexpr (std::is_same_v<T, bool>) {
          return !current;
        } else if constexpr (std::is_same_v<T, int>) {
          return current + 11;
        } else if constexpr (std::is_same_v<T, float>) {
          return current + 0.5f;
        } else if constexpr (std::is_same_v<T, platform::Point>) {
          return platform::Point{current.x + 3, current.y - 4};
        } else if constexpr (std::is_same_v<T, TSMapZoomLimits>) {
          // A fixed pair that differs from the default 0 to 19, but not from itself if it was
          // already assigned.
          return TSMapZoomLimits{2.5f, 17.0f};
        } else {
          // Object settings: a fresh instance when empty, none otherwise.
          return current ? T() : std::make_shared<typename T::element_type>();
        }
      },
      settings.settingValue(key));
}

TEST(TSMapSettingsTest, KeysAreTheThirtyFourPropertiesInDeclarationOrder) {
  const std::vector<std::string> names = {"rotationEnabled",
                                          "panningEnabled",
                                          "zoomWithCenterAnchor",
                                          "inertiaEnabled",
                                          "showCompass",
                                          "showAccuracyCircle",
                                          "compassOffset",
                                          "enabledRendering",
                                          "showDebugView",
                                          "orientationIndicatorType",
                                          "displayMode",
                                          "cameraSettings",
                                          "terrainElevationEnabled",
                                          "poiDisplayingOption",
                                          "mapInternationalization",
                                          "zoomLimits",
                                          "annotationTapZoomLimit",
                                          "trailSettings",
                                          "showCurrentPosition",
                                          "showStreetNamePopUps",
                                          "showBicycleLanes",
                                          "showHouseNumbers",
                                          "showOneWays",
                                          "showStreetBadges",
                                          "frameRate",
                                          "showWikiTravelPOIs",
                                          "osmAttributionPosition",
                                          "companyAttributionPosition",
                                          "companyAttributionOffset",
                                          "drawingOrderType",
                                          "followUserPosition",
                                          "headingMode",
                                          "transparencyEnabled",
                                          "showMapPoiIcons"};
  const auto& keys = allTSMapSettingKeys();
  ASSERT_EQ(keys.size(), names.size());
  for (std::size_t index = 0; index < keys.size(); ++index) {
    // Each key's numeric value equals its position in the list, so the list follows the
    // enumeration's order.
    EXPECT_EQ(static_cast<std::size_t>(keys[index]), index);
    EXPECT_EQ(tsMapSettingKeyName(keys[index]), names[index]);
  }
}

TEST(TSMapSettingsTest, NewSettingsHoldTheDefaults) {
  const auto settings = TSMapSettings::mapSettings();
  const std::vector<std::pair<Key, TSMapSettingValue>> defaults = {
      {Key::rotationEnabled, true},
      {Key::panningEnabled, true},
      {Key::zoomWithCenterAnchor, false},
      {Key::inertiaEnabled, true},
      {Key::showCompass, false},
      {Key::showAccuracyCircle, true},
      {Key::compassOffset, platform::Point{0, 0}},
      {Key::enabledRendering, false},
      {Key::showDebugView, false},
      {Key::orientationIndicatorType, 1},
      {Key::displayMode, 0},
      {Key::cameraSettings, std::shared_ptr<TSCameraSettings>()},
      {Key::terrainElevationEnabled, false},
      {Key::poiDisplayingOption, 7},
      {Key::zoomLimits, TSMapZoomLimits{0.0f, 19.0f}},
      {Key::annotationTapZoomLimit, 12.0f},
      {Key::trailSettings, std::shared_ptr<TSTrailSettings>()},
      {Key::showCurrentPosition, true},
      {Key::showStreetNamePopUps, false},
      {Key::showBicycleLanes, false},
      {Key::showHouseNumbers, true},
      {Key::showOneWays, true},
      {Key::showStreetBadges, true},
      {Key::frameRate, 30},
      {Key::showWikiTravelPOIs, false},
      {Key::osmAttributionPosition, 6},
      {Key::companyAttributionPosition, 6},
      {Key::companyAttributionOffset, platform::Point{0, 0}},
      {Key::drawingOrderType, 0},
      {Key::followUserPosition, false},
      {Key::headingMode, 0},
      {Key::transparencyEnabled, false},
      {Key::showMapPoiIcons, true},
  };
  for (const auto& [key, value] : defaults) {
    // Values are compared as variants, so a default held in the wrong alternative fails even when
    // the number matches.
    EXPECT_EQ(settings->settingValue(key), value) << tsMapSettingKeyName(key);
  }
  // The one default object: label languages of their own defaults, one per settings.
  const auto languages = settings->mapInternationalization();
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(languages->primaryInternationalLanguage(), 1);
  EXPECT_EQ(languages->fallbackOption(), 3);
  EXPECT_NE(TSMapSettings::mapSettings()->mapInternationalization(), languages);
}

TEST(TSMapSettingsTest, EverySetterTellsTheObserversKeyAndValueAndKeyValueCodingMatches) {
  TSMapSettings settings;
  Recorder recorder;
  settings.addObserver(recorder.observer());
  for (const Key key : allTSMapSettingKeys()) {
    SCOPED_TRACE(std::string(tsMapSettingKeyName(key)));
    // Each key is changed only once on these settings, so changedValue always starts from that
    // key's default.
    const TSMapSettingValue value = changedValue(settings, key);
    recorder.changes.clear();
    settings.setSettingValue(key, value);
    EXPECT_EQ(settings.settingValue(key), value);
    // Exactly one notification per assignment, carrying the key and the value as assigned.
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0], (Change{key, value}));
    // The same value again is told again: assigning a setting its value re-applies it.
    settings.setSettingValue(key, value);
    EXPECT_EQ(recorder.changes.size(), 2u);
  }
  // Typed setters tell the same; a null object is an empty pointer of its class.
  recorder.changes.clear();
  settings.setShowOneWays(false);
  settings.setCameraSettings(nullptr);
  settings.setCompassOffset({5, -6});
  EXPECT_EQ(recorder.changes,
            (std::vector<Change>{{Key::showOneWays, false},
                                 {Key::cameraSettings, std::shared_ptr<TSCameraSettings>()},
                                 {Key::compassOffset, platform::Point{5, -6}}}));
}

TEST(TSMapSettingsTest, AValueOfAnotherTypeIsDroppedUntold) {
  TSMapSettings settings;
  Recorder recorder;
  settings.addObserver(recorder.observer());
  // Each value holds another alternative than the key's own: float for an int key, int for a bool
  // key and for a float key, and a pointer of another class for trailSettings. So 0 is not taken
  // as false, and 3 is not taken as 3.0.
  settings.setSettingValue(Key::frameRate, 12.0f);
  settings.setSettingValue(Key::showOneWays, 0);
  settings.setSettingValue(Key::trailSettings, std::make_shared<TSCameraSettings>());
  settings.setSettingValue(Key::annotationTapZoomLimit, 3);
  EXPECT_TRUE(recorder.changes.empty());
  // All four values stay at their defaults of 30, true, empty and 12.
  EXPECT_EQ(settings.frameRate(), 30);
  EXPECT_TRUE(settings.showOneWays());
  EXPECT_EQ(settings.trailSettings(), nullptr);
  EXPECT_EQ(settings.annotationTapZoomLimit(), 12.0f);
}

TEST(TSMapSettingsTest, ObserversComeAndGoBetweenChanges) {
  TSMapSettings settings;
  Recorder first;
  Recorder late;
  std::vector<Key> nested;
  // Declared before the lambda, which reads it by reference; it is set when addObserver returns,
  // before any call, so the removal inside uses the right token.
  TSMapSettings::ObserverToken selfRemoving = 0;
  const auto firstToken = settings.addObserver(first.observer());
  selfRemoving = settings.addObserver([&](Key key, const TSMapSettingValue&) {
    nested.push_back(key);
    settings.removeObserver(selfRemoving);
    settings.addObserver(late.observer());
    // A setting assigned while being told is told in turn.
    settings.setHeadingMode(2);
  });
  // One outer change: first is told, then the self-removing observer, whose nested change reaches
  // first and late but not itself, while late never sees frameRate.
  settings.setFrameRate(20);
  EXPECT_EQ(nested, std::vector<Key>{Key::frameRate});
  // The observer added meanwhile was told only the nested change.
  EXPECT_EQ(first.changes, (std::vector<Change>{{Key::frameRate, 20}, {Key::headingMode, 2}}));
  EXPECT_EQ(late.changes, (std::vector<Change>{{Key::headingMode, 2}}));
  // After its removal, first is no longer told; late still is.
  settings.removeObserver(firstToken);
  settings.setShowCompass(true);
  EXPECT_EQ(first.changes.size(), 2u);
  EXPECT_EQ(late.changes.back(), (Change{Key::showCompass, true}));
  // The self-removing observer stayed removed, and its single call stands.
  EXPECT_EQ(nested.size(), 1u);
}

// Out-of-range and non-finite values are the views' and the engine's to refuse or clamp:
// the settings keep exactly what was assigned and tell it as it is.
TEST(TSMapSettingsTest, BadValuesAreKeptAsAssigned) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  TSMapSettings settings;
  Recorder recorder;
  settings.addObserver(recorder.observer());
  // Zero, negative and INT_MAX frame rates, infinite and reversed zoom limits, a huge compass
  // offset, and ints far from the defaults.
  const std::vector<std::pair<Key, TSMapSettingValue>> cases = {
      {Key::frameRate, 0},
      {Key::frameRate, -5},
      {Key::frameRate, INT_MAX},
      {Key::zoomLimits, TSMapZoomLimits{-inf, inf}},
      {Key::zoomLimits, TSMapZoomLimits{15.0f, 3.0f}},
      {Key::compassOffset, platform::Point{1e30, -1e30}},
      {Key::poiDisplayingOption, -1},
      {Key::headingMode, 99},
      {Key::drawingOrderType, 5},
      {Key::drawingOrderType, -1},
  };
  for (const auto& [key, value] : cases) {
    settings.setSettingValue(key, value);
    EXPECT_EQ(settings.settingValue(key), value) << tsMapSettingKeyName(key);
    EXPECT_EQ(recorder.changes.back(), (Change{key, value}));
  }
  // NaN never equals itself, so these values are checked with isnan instead of through the
  // equality loop.
  settings.setZoomLimits({nan, nan});
  EXPECT_TRUE(std::isnan(settings.zoomLimits().mapZoomLimitMin));
  settings.setCompassOffset({std::nan(""), 0});
  EXPECT_TRUE(std::isnan(settings.compassOffset().x));
  // The camera object is stored as given, so its NaN distance is still there to read.
  settings.setCameraSettings(TSCameraSettings::cameraSettingsWithCenter(nan, nan, nan));
  EXPECT_TRUE(std::isnan(settings.cameraSettings()->distance()));
}

TEST(TSMapSettingsTest, ReceiverTablesSplitTheKeysBetweenTheTwoViews) {
  std::size_t vectorMapViewKeys = 0;
  for (const Key key : allTSMapSettingKeys()) {
    SCOPED_TRACE(std::string(tsMapSettingKeyName(key)));
    const bool vectorMapView = tsMapSettingClassHasKey(TSMapSettingClass::vectorMapView, key);
    const bool mapView = tsMapSettingClassHasKey(TSMapSettingClass::mapView, key);
    // Two bools compared with NE: exactly one of the two view classes has the key.
    EXPECT_NE(vectorMapView, mapView);
    EXPECT_EQ(mapView, kMapViewKeys.contains(key));
    EXPECT_FALSE(tsMapSettingClassHasKey(TSMapSettingClass::cacheState, key));
    EXPECT_TRUE(tsMapSettingClassHasKey(TSMapSettingClass::mapSettings, key));
    vectorMapViewKeys += vectorMapView ? 1 : 0;
    EXPECT_FALSE(TSMapViewCacheState().respondsToSettingKey(key));
    EXPECT_TRUE(TSMapSettings().respondsToSettingKey(key));
  }
  // 34 keys minus the 5 map view keys.
  EXPECT_EQ(vectorMapViewKeys, 29u);
}

TEST(TSMapSettingsTest, ChangesGoToTheViewsOnScreenAndToTheSavedCopyOtherwise) {
  RecordingReceiver vectorMapView(TSMapSettingClass::vectorMapView);
  RecordingReceiver mapView(TSMapSettingClass::mapView);
  TSMapViewCacheState cacheState;
  const auto copy = cacheState.mapSettingsCache();
  Recorder copyChanges;
  copy->addObserver(copyChanges.observer());
  for (const Key key : allTSMapSettingKeys()) {
    // The value is derived from the copy, which only the false call changes, so each key still
    // starts from its default there.
    const TSMapSettingValue value = changedValue(*copy, key);
    // With the third argument true, the change goes to the view receivers; with it false, it goes
    // to the saved state's copy.
    routeMapSettingChange(key, value, true, vectorMapView, mapView, cacheState);
    routeMapSettingChange(key, value, false, vectorMapView, mapView, cacheState);
    EXPECT_EQ(copy->settingValue(key), value) << tsMapSettingKeyName(key);
  }
  EXPECT_EQ(vectorMapView.received.size(), 29u);
  ASSERT_EQ(mapView.received.size(), 5u);
  for (const auto& [key, value] : mapView.received) {
    EXPECT_TRUE(kMapViewKeys.contains(key));
  }
  // Only the false calls reached the copy, one notification per key.
  EXPECT_EQ(copyChanges.changes.size(), kTSMapSettingKeyCount);

  // Keys nobody has are dropped: a visible engine-backed view and map view without any,
  // and a saved state without a copy.
  RecordingReceiver none(TSMapSettingClass::cacheState);
  // A receiver with the cache state's table responds to no key, so nothing is delivered to it.
  routeMapSettingChange(Key::showOneWays, false, true, none, none, cacheState);
  EXPECT_TRUE(none.received.empty());
  cacheState.setMapSettingsCache(nullptr);
  // With no copy, a change made off screen goes nowhere: neither the views' counts nor the old
  // copy's count grows.
  routeMapSettingChange(Key::showOneWays, false, false, vectorMapView, mapView, cacheState);
  EXPECT_EQ(vectorMapView.received.size(), 29u);
  EXPECT_EQ(copyChanges.changes.size(), kTSMapSettingKeyCount);
}

TEST(TSMapSettingsTest, SavedStateStartsEmptyWithDefaultSettingsOfItsOwn) {
  const TSMapViewCacheState cacheState;
  EXPECT_EQ(cacheState.tsRegionCurrentRegion(), TSCoordinateRegion());
  EXPECT_EQ(cacheState.bearing(), 0.0f);
  EXPECT_EQ(cacheState.driveHullSettingsCache(), nullptr);
  EXPECT_EQ(cacheState.trafficMode(), 0);
  EXPECT_FALSE(cacheState.renderRouteOnlyIncidents());
  EXPECT_FALSE(cacheState.clusterIncidents());
  // No minimum zoom level for incidents is set, so it starts at zero.
  EXPECT_EQ(cacheState.minimumIncidentsZoomLevel(), 0u);
  ASSERT_NE(cacheState.mapSettingsCache(), nullptr);
  EXPECT_EQ(cacheState.mapSettingsCache()->frameRate(), 30);
  // Each saved state makes its own settings copy, so changing one copy leaves the others
  // untouched.
  EXPECT_NE(TSMapViewCacheState().mapSettingsCache(), cacheState.mapSettingsCache());
}

}  // namespace
