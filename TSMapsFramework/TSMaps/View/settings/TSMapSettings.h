#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/settings/TSCameraSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapInternationalizationSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSTrailSettings.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingValue.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapZoomLimits.h"
#include "platform/ui/Geometry.h"

// The 34 settings of one map view. Assigning a property is the whole interface: every
// setter tells the observers the key and the new value, also when the value did not
// change, so that assigning a setting its own value applies it again. A new instance
// tells nobody its defaults. Main thread only.
class TSMapSettings : public TSMapSettingReceiver {
 public:
  using Observer = std::function<void(TSMapSettingKey key, const TSMapSettingValue& value)>;
  using ObserverToken = std::uint64_t;

  static std::shared_ptr<TSMapSettings> mapSettings() { return std::make_shared<TSMapSettings>(); }

  TSMapSettings() = default;
  TSMapSettings(const TSMapSettings&) = delete;
  TSMapSettings& operator=(const TSMapSettings&) = delete;

  // Observers are told in the order they were added; one added or removed while the
  // observers are being told takes effect from the next change.
  ObserverToken addObserver(Observer observer);
  void removeObserver(ObserverToken token);

  // By key, as the typed accessors.
  TSMapSettingValue settingValue(TSMapSettingKey key) const;
  bool respondsToSettingKey(TSMapSettingKey key) const override;
  void setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) override;

  bool rotationEnabled() const { return rotationEnabled_; }
  void setRotationEnabled(bool enabled);
  bool panningEnabled() const { return panningEnabled_; }
  void setPanningEnabled(bool enabled);
  bool zoomWithCenterAnchor() const { return zoomWithCenterAnchor_; }
  void setZoomWithCenterAnchor(bool anchored);
  bool inertiaEnabled() const { return inertiaEnabled_; }
  void setInertiaEnabled(bool enabled);
  bool showCompass() const { return showCompass_; }
  void setShowCompass(bool show);
  bool showAccuracyCircle() const { return showAccuracyCircle_; }
  void setShowAccuracyCircle(bool show);
  const platform::Point& compassOffset() const { return compassOffset_; }
  void setCompassOffset(platform::Point offset);
  bool enabledRendering() const { return enabledRendering_; }
  void setEnabledRendering(bool enabled);
  bool showDebugView() const { return showDebugView_; }
  void setShowDebugView(bool show);
  int orientationIndicatorType() const { return orientationIndicatorType_; }
  void setOrientationIndicatorType(int type);
  // 1 shows the tilted 3-D view, any other value the flat view.
  int displayMode() const { return displayMode_; }
  void setDisplayMode(int mode);
  const std::shared_ptr<TSCameraSettings>& cameraSettings() const { return cameraSettings_; }
  void setCameraSettings(std::shared_ptr<TSCameraSettings> settings);
  bool terrainElevationEnabled() const { return terrainElevationEnabled_; }
  void setTerrainElevationEnabled(bool enabled);
  // Flags 1, 2 and 4 choose the kinds of places shown.
  int poiDisplayingOption() const { return poiDisplayingOption_; }
  void setPoiDisplayingOption(int option);
  const std::shared_ptr<TSMapInternationalizationSettings>& mapInternationalization() const {
    return mapInternationalization_;
  }
  void setMapInternationalization(std::shared_ptr<TSMapInternationalizationSettings> settings);
  const TSMapZoomLimits& zoomLimits() const { return zoomLimits_; }
  void setZoomLimits(TSMapZoomLimits limits);
  // Below this zoom level taps select no annotation, custom place, cluster or map place.
  float annotationTapZoomLimit() const { return annotationTapZoomLimit_; }
  void setAnnotationTapZoomLimit(float zoomLevel);
  // None switches the trail off.
  const std::shared_ptr<TSTrailSettings>& trailSettings() const { return trailSettings_; }
  void setTrailSettings(std::shared_ptr<TSTrailSettings> settings);
  bool showCurrentPosition() const { return showCurrentPosition_; }
  void setShowCurrentPosition(bool show);
  bool showStreetNamePopUps() const { return showStreetNamePopUps_; }
  void setShowStreetNamePopUps(bool show);
  bool showBicycleLanes() const { return showBicycleLanes_; }
  void setShowBicycleLanes(bool show);
  bool showHouseNumbers() const { return showHouseNumbers_; }
  void setShowHouseNumbers(bool show);
  bool showOneWays() const { return showOneWays_; }
  void setShowOneWays(bool show);
  bool showStreetBadges() const { return showStreetBadges_; }
  void setShowStreetBadges(bool show);
  // Frames per second of the engine's frame timer.
  int frameRate() const { return frameRate_; }
  void setFrameRate(int rate);
  bool showWikiTravelPOIs() const { return showWikiTravelPOIs_; }
  void setShowWikiTravelPOIs(bool show);
  int osmAttributionPosition() const { return osmAttributionPosition_; }
  void setOsmAttributionPosition(int position);
  int companyAttributionPosition() const { return companyAttributionPosition_; }
  void setCompanyAttributionPosition(int position);
  const platform::Point& companyAttributionOffset() const { return companyAttributionOffset_; }
  void setCompanyAttributionOffset(platform::Point offset);
  // The order in which user shapes and annotations are drawn.
  int drawingOrderType() const { return drawingOrderType_; }
  void setDrawingOrderType(int type);
  bool followUserPosition() const { return followUserPosition_; }
  void setFollowUserPosition(bool follow);
  int headingMode() const { return headingMode_; }
  void setHeadingMode(int mode);
  bool transparencyEnabled() const { return transparencyEnabled_; }
  void setTransparencyEnabled(bool enabled);
  bool showMapPoiIcons() const { return showMapPoiIcons_; }
  void setShowMapPoiIcons(bool show);

 private:
  void changed(TSMapSettingKey key, const TSMapSettingValue& value);

  bool rotationEnabled_ = true;
  bool panningEnabled_ = true;
  bool zoomWithCenterAnchor_ = false;
  bool inertiaEnabled_ = true;
  bool showCompass_ = false;
  bool showAccuracyCircle_ = true;
  platform::Point compassOffset_;
  bool enabledRendering_ = false;
  bool showDebugView_ = false;
  int orientationIndicatorType_ = 1;
  int displayMode_ = 0;
  std::shared_ptr<TSCameraSettings> cameraSettings_;
  bool terrainElevationEnabled_ = false;
  int poiDisplayingOption_ = 7;
  std::shared_ptr<TSMapInternationalizationSettings> mapInternationalization_ =
      TSMapInternationalizationSettings::mapInternationalization();
  TSMapZoomLimits zoomLimits_{0.0f, 19.0f};
  float annotationTapZoomLimit_ = 12.0f;
  std::shared_ptr<TSTrailSettings> trailSettings_;
  bool showCurrentPosition_ = true;
  bool showStreetNamePopUps_ = false;
  bool showBicycleLanes_ = false;
  bool showHouseNumbers_ = true;
  bool showOneWays_ = true;
  bool showStreetBadges_ = true;
  int frameRate_ = 30;
  bool showWikiTravelPOIs_ = false;
  int osmAttributionPosition_ = 6;
  int companyAttributionPosition_ = 6;
  platform::Point companyAttributionOffset_;
  int drawingOrderType_ = 0;
  bool followUserPosition_ = false;
  int headingMode_ = 0;
  bool transparencyEnabled_ = false;
  bool showMapPoiIcons_ = true;

  ObserverToken nextObserverToken_ = 1;
  std::vector<std::pair<ObserverToken, std::shared_ptr<const Observer>>> observers_;
};
