#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCircle.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSCurrentPositionAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSDriveHullSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolygon.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolyline.h"
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabelDelegate.h"
#include "TSMapsFramework/TSMaps/View/render/TSMapRendererViewDelegate.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingValue.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettings.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/View.h"

class TSAnnotation;
class TSAttributionLabel;
class TSCalloutView;
class TSDebugView;
class TSMapScaleView;
class TSVectorMapView;

// The map view an application puts on its screen. It holds the engine-backed view as its
// subview with tag 100, forwards the camera, coordinate, position and rendering operations
// to it, and routes every change of its settings to that view, to itself, or, while it is
// not the map view on screen, into the saved settings that are applied when it returns.
// Main thread only.
class TSMapView : public platform::View,
                  public TSMapRendererViewDelegate,
                  public TSMapSettingReceiver,
                  public TSAttributionLabelDelegate {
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
  // Shows or hides the debug read-out.
  void setShowDebugView(bool show);
  int osmAttributionPosition() const { return osmAttributionPosition_; }
  // The three attribution setters lay the labels out again, from `settings`.
  void setOsmAttributionPosition(int position);
  int companyAttributionPosition() const { return companyAttributionPosition_; }
  void setCompanyAttributionPosition(int position);
  platform::Point companyAttributionOffset() const { return companyAttributionOffset_; }
  void setCompanyAttributionOffset(platform::Point offset);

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

  // ---- Styles and the settings file (TSMapViewStyles.cpp, TSMapViewSettingsFile.cpp).
 public:
  // The engine-wide style operations of the engine-backed view, passed on unchanged.
  static std::shared_ptr<TSMapViewStyle> mapStyle();
  static bool setMapStyle(const TSMapViewStyle& style);
  static bool parseAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style,
                                       bool asynchronously);
  static bool loadAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style);
  static bool useAlternativeMapStyle(bool useAlternative);
  static void unloadAlternativeMapStyle();
  static void removeStyle(const TSMapViewStyle& style);

  // Applies a JSON map settings file of at most 1 MiB to `settings` (the bicycle lanes,
  // one-way arrows, places shown and label languages, each reset when the file leaves it
  // out) and switches every map view to the style it names (the day style when it names
  // none). A missing file does nothing; one that is too large, not JSON or not a JSON
  // object is logged and changes nothing.
  void applySettingsFromFileAtPath(const std::string& path);

 private:
  // The main style object and "mapStyleChangedNotification", watched from creation until
  // deallocation.
  void observeMapStyle();
  void stopObservingMapStyle();
  // The main style's file name changed, or the style was switched.
  void mapStyleFileNameChanged(const std::string& styleFileName);
  void mapStyleChanged();

  platform::ObserverToken mapStyleChangedObserver_;
  std::weak_ptr<TSMapViewStyle> observedMapStyle_;
  TSMapViewStyle::ObserverToken mapStyleFileNameObserver_ = 0;

  // ---- Over the map: the callout, the attribution labels and the debug read-out.
 public:
  const std::shared_ptr<TSCalloutView>& calloutView() const { return calloutView_; }
  // The delegate's own callout view while one is shown.
  const std::shared_ptr<platform::View>& customCalloutView() const { return customCalloutView_; }
  platform::Location calloutLocation() const { return calloutLocation_; }
  platform::Point calloutOffset() const { return calloutOffset_; }
  const std::shared_ptr<TSAttributionLabel>& companyAttributionlabel() const {
    return companyAttributionlabel_;
  }
  const std::shared_ptr<TSAttributionLabel>& osmAttributionLabel() const {
    return osmAttributionLabel_;
  }
  const std::shared_ptr<TSDebugView>& debugView() const { return debugView_; }

  // A callout over the place, the delegate's own view when it offers one, else the
  // built-in bubble; with `animated` the map then glides to centre the place. The anchor
  // lies `offset.y` points above the place's screen point.
  void showCalloutForAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                                platform::Point offset, bool animated);
  void showCalloutAtLocation(platform::Location location, platform::Point offset, bool animated);
  void hideCallout();
  void showCalloutWithLocation(platform::Location location, platform::Point offset, bool animated);
  void positionCalloutViewWithScreenPoint(platform::Point anchor);
  // Keeps the callout on its place; called as the region changes and on layout.
  void repositionCalloutView();
  static bool frameIsValid(const platform::Rect& frame);
  void repositionAttributions();
  void didTapAttributionWithUrl(const std::string& url) override;

 protected:
  void layoutSubviews() override;

 private:
  // The labels, the built-in callout and the read-out, made once with the view.
  void createOverlayViews();
  // The callout follows the map and the read-out shows the region.
  void followRegionWithOverlayViews(const TSCoordinateRegion& region);
  void removeCustomCalloutView();
  void adoptCustomCalloutView(std::shared_ptr<platform::View> view, platform::Location location,
                              platform::Point offset);

  std::shared_ptr<TSCalloutView> calloutView_;
  std::shared_ptr<platform::View> customCalloutView_;
  platform::Location calloutLocation_;
  platform::Point calloutOffset_;
  std::shared_ptr<TSAttributionLabel> companyAttributionlabel_;
  std::shared_ptr<TSAttributionLabel> osmAttributionLabel_;
  std::shared_ptr<TSDebugView> debugView_;

  // ---- Annotations and custom places (TSMapViewAnnotations.cpp), forwarded to the
  // engine-backed view; NO, none or nothing without one.
 public:
  bool addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                     const TSAnimationSettings& settings);
  // YES when the engine took the place.
  bool addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place);
  bool updateAnnotation(const std::shared_ptr<TSAnnotation>& annotation);
  bool bringToFrontAnnotation(const TSAnnotation& annotation);
  void removeAnnotationWithID(int identifier);
  std::shared_ptr<TSAnnotation> annotationForIdentifier(int identifier) const;
  void clearAllAnnotations();
  // The annotations on this map, in no defined order; its custom places are not among them.
  std::vector<std::shared_ptr<TSAnnotation>> annotations() const;

  // ---- Shapes, the reachable area and the heat map (TSMapViewOverlays.cpp), as the engine-backed
  // view answers them; NO or nothing without one.
 public:
  bool addPolygon(const std::shared_ptr<TSPolygon>& polygon);
  bool addPolyline(const std::shared_ptr<TSPolyline>& polyline);
  bool addCircle(const std::shared_ptr<TSCircle>& circle);
  bool clearOverlayWithID(int identifier);
  void clearAllOverlays();
  void displayDriveHullWithSettings(const std::shared_ptr<TSDriveHullSettings>& settings);
  void clearDriveHullDisplay();
  bool isDriveHullDisplayedInBoundingBox(const TSBoundingBox& box);
  bool isCoordinateInsideDriveHullPolygon(platform::Location coordinate);
  void showHeatMapWithPOIType(const std::vector<int>& categories);
  void clearHeatMap();

  // ---- The scale bar: made with the view, updated and shown on each region change, faded out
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
