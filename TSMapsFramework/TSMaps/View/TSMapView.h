#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Common/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/Common/TSCurrentPositionAnimationSettings.h"
#include "TSMapsFramework/TSMaps/View/TSMapRendererViewDelegate.h"
#include "TSMapsFramework/TSMaps/View/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/TSMapSettingValue.h"
#include "TSMapsFramework/TSMaps/View/TSMapSettings.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/View.h"

class TSMapScaleView;
class TSVectorMapView;

// The map view an application puts on its screen. It holds the engine-backed view as its
// subview with tag 100, forwards the camera, coordinate, position and rendering operations
// to it, and routes every change of its settings to that view, to itself, or, while it is
// not the map view on screen, into the saved settings that are applied when it returns.
// Main thread only.
class TSMapView : public platform::View,
                  public TSMapRendererViewDelegate,
                  public TSMapSettingReceiver {
 public:
  // None when the engine-backed view cannot be made (no GL context).
  static std::shared_ptr<TSMapView> create(const platform::Rect& frame);
  ~TSMapView() override;

  const char* className() const override { return "TSMapView"; }

  // Kept by the engine-backed view; not owned: a delegate resets itself before it goes.
  TSMapViewDelegate* delegate() const;
  void setDelegate(TSMapViewDelegate* delegate);
  const std::shared_ptr<TSMapSettings>& settings() const { return settings_; }
  const std::shared_ptr<TSVectorMapView>& vectorMapView() const { return vectorMapView_; }
  void setVectorMapView(std::shared_ptr<TSVectorMapView> view);

  // Camera and region.
  float bearing() const;
  void setBearing(float degrees);
  void animateToBearing(float degrees);
  void animateToLocation(platform::Location coordinate, float durationSeconds);
  void animateToZoomLevel(float zoom);
  TSCoordinateRegion visibleRegion() const;
  void setVisibleRegion(const TSCoordinateRegion& region);
  void changeVisibleRegion(const TSCoordinateRegion& region, bool animated);
  void fitBounds(const TSBoundingBox& box, platform::Size padding);
  void centerOnCurrentPosition();
  bool isInNavigationMode() const;

  // Coordinates; zeros without an engine-backed view.
  platform::Point pointForCoordinate(platform::Location coordinate) const;
  platform::Location coordinateForPoint(platform::Point point) const;

  // Current position.
  const std::shared_ptr<platform::View>& currentPositionView() const {
    return currentPositionView_;
  }
  void setCurrentPositionView(std::shared_ptr<platform::View> view);
  bool startCurrentPositionAnnimationWithSettings(
      const TSCurrentPositionAnimationSettings& settings);
  bool stopCurrentPositionAnnimation();

  // Rendering.
  bool enabledRendering() const;
  void setEnabledRendering(bool enabled);
  // The picture on screen; none while this map view is not the one on screen.
  std::shared_ptr<const platform::Image> lastRenderedFrame();
  void renderMapImageInBoundingBox(const TSBoundingBox& box, const std::string& path,
                                   platform::Size size);

  // The settings this view takes itself; each stores the value.
  bool respondsToSettingKey(TSMapSettingKey key) const override;
  void setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) override;
  bool showDebugView() const { return showDebugView_; }
  void setShowDebugView(bool show) { showDebugView_ = show; }
  int osmAttributionPosition() const { return osmAttributionPosition_; }
  void setOsmAttributionPosition(int position) { osmAttributionPosition_ = position; }
  int companyAttributionPosition() const { return companyAttributionPosition_; }
  void setCompanyAttributionPosition(int position) { companyAttributionPosition_ = position; }
  platform::Point companyAttributionOffset() const { return companyAttributionOffset_; }
  void setCompanyAttributionOffset(platform::Point offset) { companyAttributionOffset_ = offset; }

  // Reports of the engine-backed view.
  void rendererViewChangedVisibleRegionToRegion(TSMapRendererView& view,
                                                const TSCoordinateRegion& region,
                                                float bearing) override;
  void rendererViewDidFinishAnimations(TSMapRendererView& view) override;

 protected:
  explicit TSMapView(const platform::Rect& frame);
  void didMoveToWindow() override;

 private:
  void enableSettingsChangeObserving(bool enable);
  void settingChanged(TSMapSettingKey key, const TSMapSettingValue& value);

  std::shared_ptr<TSVectorMapView> vectorMapView_;
  std::shared_ptr<TSMapSettings> settings_;
  std::shared_ptr<platform::View> currentPositionView_;
  TSMapSettings::ObserverToken settingsObserver_ = 0;
  bool observingSettings_ = false;
  bool showDebugView_ = false;
  int osmAttributionPosition_ = 0;
  int companyAttributionPosition_ = 0;
  platform::Point companyAttributionOffset_{};

  // The scale bar: made with the view, updated and shown on each region change, faded out
  // two seconds after the last one.
 public:
  const std::shared_ptr<TSMapScaleView>& mapScaleView() const { return mapScaleView_; }

 private:
  void addMapScaleView();
  void updateMapScaleForRegion(const TSCoordinateRegion& region);
  void fadeOutMapScale();
  void cancelMapScaleFade();
  std::shared_ptr<TSMapScaleView> mapScaleView_;
  platform::Timer mapScaleFade_;
};
