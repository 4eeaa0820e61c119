#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotationView.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSCameraSettings.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCircle.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSCurrentPositionAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSDriveHullSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapInternationalizationSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSOverlay.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolygon.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolyline.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSTrailSettings.h"
#include "TSMapsFramework/TSMaps/View/gestures/TSGestureHandlerView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingValue.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettings.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapZoomLimits.h"
#include "platform/notifications/ObserverToken.h"

// The engine-backed map view, last of the view chain: it sets the engine up for drawing
// once per process, passes every map setting to the engine, and hands the one engine over
// between map views. Only the view registered as on screen calls the engine; the others
// keep what they are asked in their saved state (currentCache) and apply it when they come
// back. Main thread only, like every view.
class TSVectorMapView : public TSGestureHandlerView, public TSMapSettingReceiver {
 public:
  // None when the shared GL context cannot be made.
  static std::shared_ptr<TSVectorMapView> create(const platform::Rect& frame);
  ~TSVectorMapView() override;

  const char* className() const override { return "TSVectorMapView"; }

  // Life of the view.
  void configureNewMap();
  void startRendering();
  void stopRendering();
  void appEnteredBackground();
  void appEnteredForeground();

  // Saved state, filled when another map view takes the engine over and applied when this
  // one comes back on screen.
  void cacheStateSaveCurrentMapState();
  void cacheStateSaveCurrentMapSetting();
  void cacheStateRevertToMapSettings();
  void cacheStateRevertToCacheState();

  // The map settings this view has (through its bases too): what the public map view
  // routes to it while it is visible. A value of another type than the key's is dropped.
  bool respondsToSettingKey(TSMapSettingKey key) const override;
  void setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) override;

  // Settings; each stores its value, then tells the engine.
  int displayMode() const { return displayMode_; }
  void setDisplayMode(int mode);
  int orientationIndicatorType() const { return orientationIndicatorType_; }
  void setOrientationIndicatorType(int type) { orientationIndicatorType_ = type; }
  bool showCompass() const { return showCompass_; }
  void setShowCompass(bool show);
  bool showAccuracyCircle() const { return showAccuracyCircle_; }
  void setShowAccuracyCircle(bool show);
  platform::Point compassOffset() const { return compassOffset_; }
  void setCompassOffset(platform::Point offset);
  bool terrainElevationEnabled() const { return terrainElevationEnabled_; }
  void setTerrainElevationEnabled(bool enabled);
  bool showCurrentPosition() const { return showCurrentPosition_; }
  void setShowCurrentPosition(bool show);
  bool showStreetNamePopUps() const { return showStreetNamePopUps_; }
  void setShowStreetNamePopUps(bool show);
  bool showBicycleLanes() const { return showBicycleLanes_; }
  void setShowBicycleLanes(bool show);
  bool showOneWays() const { return showOneWays_; }
  void setShowOneWays(bool show);
  bool showStreetBadges() const { return showStreetBadges_; }
  void setShowStreetBadges(bool show);
  bool showMapPoiIcons() const { return showMapPoiIcons_; }
  void setShowMapPoiIcons(bool show);
  bool showHouseNumbers() const { return showHouseNumbers_; }
  void setShowHouseNumbers(bool show);
  bool showWikiTravelPOIs() const { return showWikiTravelPOIs_; }
  void setShowWikiTravelPOIs(bool show);
  const std::shared_ptr<TSTrailSettings>& trailSettings() const { return trailSettings_; }
  void setTrailSettings(std::shared_ptr<TSTrailSettings> settings);
  TSMapZoomLimits zoomLimits() const { return zoomLimits_; }
  void setZoomLimits(TSMapZoomLimits limits);
  int poiDisplayingOption() const { return poiDisplayingOption_; }
  void setPoiDisplayingOption(int option);
  const std::shared_ptr<TSMapInternationalizationSettings>& mapInternationalization() const {
    return mapInternationalization_;
  }
  void setMapInternationalization(std::shared_ptr<TSMapInternationalizationSettings> settings);
  // The type whose order the engine holds: 1 for [1, 0], 0 for [0, 1], otherwise the type
  // last set, so that a stop and start of rendering keeps it.
  int drawingOrderType() const;
  void setDrawingOrderType(int type);
  bool followUserPosition() const { return followUserPosition_; }
  void setFollowUserPosition(bool follow);
  int headingMode() const { return headingMode_; }
  void setHeadingMode(int mode);
  int routeMode() const { return routeMode_; }
  void setRouteMode(int mode) { routeMode_ = mode; }
  bool routeOnlyIncidents() const { return routeOnlyIncidents_; }
  void setRouteOnlyIncidents(bool routeOnly);
  unsigned trafficMinZoomLevel() const { return trafficMinZoomLevel_; }
  void setTrafficMinZoomLevel(unsigned level);
  int frameRate() const { return frameRate_; }
  void setFrameRate(int framesPerSecond);
  const std::shared_ptr<TSCameraSettings>& cameraSettings() const { return cameraSettings_; }
  void setCameraSettings(std::shared_ptr<TSCameraSettings> settings);
  const std::map<int, std::shared_ptr<TSOverlay>>& currentOverlays() const {
    return currentOverlays_;
  }

  // Camera.
  float bearing() const override;
  void setBearing(float degrees) override;
  void animateToBearing(float degrees);
  void animateToLocation(platform::Location coordinate, float durationMs);
  void animateToZoomLevel(float zoom);
  float mapScaleForLatitude(float latitude) const;
  void fitBounds(const TSBoundingBox& box, platform::Size padding);
  void centerOnCurrentPosition();
  void changeVisibleRegion(const TSCoordinateRegion& region, bool animated);
  void showRoute(bool show);
  // The engine writes the PNG during a later frame; the delegate hears of it afterwards,
  // on the main queue, never from inside the frame.
  void renderMapImageInBoundingBox(const TSBoundingBox& box, const std::string& path,
                                   platform::Size size);

  // Current-position marker.
  const std::shared_ptr<platform::View>& customCurrentPositionView() const {
    return customCurrentPositionView_;
  }
  bool updateCurrentPosition(std::shared_ptr<platform::View> view);
  void restoreCurrentPosition();
  bool startCurrentPositionAnnimation(const TSCurrentPositionAnimationSettings& settings);
  bool stopCurrentPositionAnnimation();

 protected:
  explicit TSVectorMapView(const platform::Rect& frame);
  void layoutSubviews() override;
  // The compass takes taps while the settings of the map view on screen show it.
  bool showsCompassOnScreen() const override;

 private:
  // The first view of the process sets the engine up for drawing; until the kit has
  // started the engine, every later view tries again.
  static void runOneTimeSetUpIfNeeded();
  // Engine callbacks, called on engine threads: each copies its arguments and posts the
  // work to the main queue, which addresses the view on screen then.
  static void downloadCallback(bool busy, bool reachable);
  static void needOnlineConnectionCallback();
  static void requestRenderCallback(int viewChanging);
  static void animationsFinishedCallback(int channel, bool inertia);
  static void offportRequestCompletedCallback(int requestId);
  void observeApplicationActivation();
  void stopObservingNotifications();
  void sendNorthIndicator();
  // The custom marker view again when there is one, else the engine's own.
  void restoreCurrentPositionMarker();

  int displayMode_ = 0;
  int orientationIndicatorType_ = 1;
  bool showCompass_ = false;
  bool showAccuracyCircle_ = false;
  platform::Point compassOffset_{};
  bool terrainElevationEnabled_ = false;
  bool showCurrentPosition_ = false;
  bool showStreetNamePopUps_ = false;
  bool showBicycleLanes_ = false;
  bool showOneWays_ = false;
  bool showStreetBadges_ = false;
  bool showMapPoiIcons_ = false;
  bool showHouseNumbers_ = false;
  bool showWikiTravelPOIs_ = false;
  std::shared_ptr<TSTrailSettings> trailSettings_;
  TSMapZoomLimits zoomLimits_{0.0f, 0.0f};
  int poiDisplayingOption_ = 0;
  std::shared_ptr<TSMapInternationalizationSettings> mapInternationalization_;
  std::map<int, std::shared_ptr<TSOverlay>> currentOverlays_;
  int drawingOrderType_ = 0;
  bool followUserPosition_ = false;
  int headingMode_ = 0;
  int routeMode_ = 0;
  bool routeOnlyIncidents_ = false;
  unsigned trafficMinZoomLevel_ = 0;
  int frameRate_ = 0;
  std::shared_ptr<TSCameraSettings> cameraSettings_;
  std::shared_ptr<platform::View> customCurrentPositionView_;
  platform::ObserverToken becameActiveObserver_;
  platform::ObserverToken resignedActiveObserver_;

  // ---- Annotations (TSVectorMapViewAnnotations.cpp): the application's pins and custom
  // places as custom places of the engine, recorded in currentAnnotations while the view is
  // off screen too. Pictures of annotation views are cached by reuse identifier, so that
  // pins of one look are rendered once.
 public:
  using AnnotationBitmap = std::vector<std::uint8_t>;

  // With caching.
  bool addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                     const TSAnimationSettings& settings);
  // An annotation already under the identifier goes first; its cached picture stays. NO
  // while the view is not visible (recorded all the same) and when the engine refuses the
  // picture; an annotation without a view answers YES on a visible view.
  bool addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                     const TSAnimationSettings& settings, bool usingCaching);
  bool addAnnotationFromBitmap(const TSAnnotation& annotation, const TSAnimationSettings& settings);
  // Off screen only recorded (YES); on screen the engine's place is changed, its picture
  // rendered anew, and the annotation recorded under the identifier.
  bool updateAnnotationWithId(int identifier, const std::shared_ptr<TSAnnotation>& annotation);
  // With caching, and the cached picture of the annotation's view dropped.
  void removeAnnotationWithID(int identifier);
  void removeAnnotationWithID(int identifier, bool usingCaching, bool removeBitmapFromCache);
  // With caching.
  int addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place);
  // The engine's answer; 0 while the view is not visible (recorded all the same).
  int addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place, bool usingCaching);
  bool bringToFrontAnnotationWithIdentifer(int identifier);
  // Every place off the engine and out of the record; the picture cache stays.
  void clearAllAnnotations();
  // None for a custom place or an unknown identifier.
  std::shared_ptr<TSAnnotation> annotationForIdentifier(int identifier) const;
  // None when nothing is cached under the reuse identifier.
  std::shared_ptr<const AnnotationBitmap> dequeueBitmapWithIdentifier(
      const std::string& reuseIdentifier) const;
  void enqueueBitmap(std::shared_ptr<const AnnotationBitmap> bitmap,
                     const std::string& reuseIdentifier);
  const std::map<std::string, std::shared_ptr<const AnnotationBitmap>>& identifierToBitmap() const {
    return identifierToBitmap_;
  }

 private:
  // Handing the engine over: every annotation and custom place off the engine, kept in the
  // record; and back on, in the record's order.
  void cacheStateTakeAnnotationsOffEngine();
  void cacheStateRestoreAnnotations();
  // The annotation view's picture, rendered and cached under its reuse identifier (never
  // for an empty one); none, logged, when its side is beyond what the engine takes.
  std::shared_ptr<const AnnotationBitmap> renderAnnotationBitmap(const TSAnnotationView& view,
                                                                 int side);

  std::map<std::string, std::shared_ptr<const AnnotationBitmap>> identifierToBitmap_;

  // Shapes over the map (TSVectorMapViewOverlays.cpp). Each add hands the shape to the engine
  // while the view is on screen and answers the engine's answer (NO off screen); the shape is
  // kept in currentOverlays in every case, one per identifier, and sent again on the next start.
 public:
  bool addPolygon(const std::shared_ptr<TSPolygon>& polygon);
  bool addPolyline(const std::shared_ptr<TSPolyline>& polyline);
  bool addCircle(const std::shared_ptr<TSCircle>& circle);
  // Whether the engine removed a shape of that identifier; the record goes either way.
  bool clearOverlayWithID(int identifier);
  void clearAllOverlays();

 private:
  // Saved-state steps: the shapes leave the engine when another view takes the screen (the
  // records stay) and come back, in identifier order, when this one returns.
  void cacheStateTakeOverlaysOffEngine();
  void cacheStateRevertOverlays();

  // The reachable area (TSVectorMapViewDriveHull.cpp). The last settings shown live in the
  // saved state, so that the area is asked for again when the view returns.
 public:
  void displayDriveHullWithSettings(const std::shared_ptr<TSDriveHullSettings>& settings);
  void clearDriveHullDisplay();
  // Whether an area is shown, wherever the box lies.
  bool isDriveHullDisplayedInBoundingBox(const TSBoundingBox& box) const;
  bool isCoordinateInsideDriveHullPolygon(platform::Location coordinate) const;

 private:
  void cacheStateRevertDriveHull();

  // The heat map of place categories (TSVectorMapViewHeatMap.cpp): straight to the engine,
  // whether or not the view is on screen, and not saved.
 public:
  void showHeatMapWithPOIType(const std::vector<int>& categories);
  void clearHeatMap();

  // ---- Styles (TSVectorMapViewStyles.cpp). The engine draws one style for every map view,
  // so these are class operations, for the main thread. In the background all but
  // mapStyle, unloadAlternativeMapStyle and removeStyle answer NO and do nothing.
 public:
  // The kit's main style object itself; a switch changes it in place.
  static std::shared_ptr<TSMapViewStyle> mapStyle();
  // Parses the style's file into the engine's main style and rebuilds what the renderer
  // drew with. YES when the engine switched, or when the style is already the main one;
  // NO, with nothing changed, for a missing file or one the engine refused. Only after a
  // switch is the main style object changed (its quality kept) and
  // "mapStyleChangedNotification" posted.
  static bool setMapStyle(const TSMapViewStyle& style);
  // Makes the style known to the engine under its id, on an engine thread
  // (kTSMapStyleParsingFinishedNotification follows on the main thread) or before it
  // returns (no notification). An id the engine already holds is not parsed again.
  static bool parseAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style,
                                       bool asynchronously);
  // Preloads a parsed style's images as the alternative style.
  static bool loadAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style);
  // Shows the alternative style (YES) or the main one (NO) without reading a file. The
  // engine does not report the outcome: always NO, and the request is recorded.
  static bool useAlternativeMapStyle(bool useAlternative);
  // Back to the main style if needed, then releases the alternative style's images.
  static void unloadAlternativeMapStyle();
  // Forgets a parsed style; the main and the current style stay.
  static void removeStyle(const TSMapViewStyle& style);
};
