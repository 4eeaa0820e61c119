// Handing the one engine over between map views: what a view saves when another takes the
// screen, and what it applies when it comes back.

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"

// Saves in a fixed order: the visible region and bearing, then the settings, then the annotations
// and overlays are taken off the engine. currentCache() is dereferenced here without a check, so a
// cache must exist when this runs.
void TSVectorMapView::cacheStateSaveCurrentMapState() {
  TSMapViewCacheState& cache = *currentCache();
  cache.setTsRegionCurrentRegion(visibleRegion());
  cache.setBearing(bearing());
  cacheStateSaveCurrentMapSetting();
  cacheStateTakeAnnotationsOffEngine();
  cacheStateTakeOverlaysOffEngine();
}

// Copies the view's current values into the cache's settings copy, reading each through its
// getter, so drawingOrderType comes from the engine when it reports a known order. The incident
// options and the traffic mode go on the cache itself rather than into the settings copy.
void TSVectorMapView::cacheStateSaveCurrentMapSetting() {
  TSMapViewCacheState& cache = *currentCache();
  TSMapSettings& settings = *cache.mapSettingsCache();
  settings.setRotationEnabled(rotationEnabled());
  settings.setPanningEnabled(panningEnabled());
  settings.setZoomWithCenterAnchor(zoomWithCenterAnchor());
  settings.setInertiaEnabled(inertiaEnabled());
  settings.setShowCompass(showCompass());
  settings.setShowAccuracyCircle(showAccuracyCircle());
  settings.setCompassOffset(compassOffset());
  settings.setOrientationIndicatorType(orientationIndicatorType());
  settings.setDisplayMode(displayMode());
  settings.setTerrainElevationEnabled(terrainElevationEnabled());
  settings.setPoiDisplayingOption(poiDisplayingOption());
  settings.setMapInternationalization(mapInternationalization());
  settings.setZoomLimits(zoomLimits());
  settings.setTrailSettings(trailSettings());
  settings.setShowCurrentPosition(showCurrentPosition());
  settings.setShowStreetNamePopUps(showStreetNamePopUps());
  settings.setShowBicycleLanes(showBicycleLanes());
  settings.setShowHouseNumbers(showHouseNumbers());
  settings.setShowOneWays(showOneWays());
  settings.setShowStreetBadges(showStreetBadges());
  settings.setShowMapPoiIcons(showMapPoiIcons());
  settings.setDrawingOrderType(drawingOrderType());
  settings.setFollowUserPosition(followUserPosition());
  settings.setHeadingMode(headingMode());
  settings.setAnnotationTapZoomLimit(annotationTapZoomLimit());
  settings.setFrameRate(frameRate());
  settings.setTransparencyEnabled(transparencyEnabled());
  cache.setRenderRouteOnlyIncidents(routeOnlyIncidents());
  cache.setMinimumIncidentsZoomLevel(trafficMinZoomLevel());
  settings.setCameraSettings(cameraSettings());
  cache.setTrafficMode(trafficMode());
}

// Pushes every saved setting back through the view's own setters, so each value also reaches the
// engine and requests a render wherever that setter does.
void TSVectorMapView::cacheStateRevertToMapSettings() {
  // Some setters write their value back into this same copy: the value it already holds.
  const auto cache = currentCache();
  const TSMapSettings& settings = *cache->mapSettingsCache();
  setRotationEnabled(settings.rotationEnabled());
  setPanningEnabled(settings.panningEnabled());
  setZoomWithCenterAnchor(settings.zoomWithCenterAnchor());
  setInertiaEnabled(settings.inertiaEnabled());
  setShowCompass(settings.showCompass());
  setShowAccuracyCircle(settings.showAccuracyCircle());
  setCompassOffset(settings.compassOffset());
  setOrientationIndicatorType(settings.orientationIndicatorType());
  setDisplayMode(settings.displayMode());
  setTerrainElevationEnabled(settings.terrainElevationEnabled());
  setPoiDisplayingOption(settings.poiDisplayingOption());
  setMapInternationalization(settings.mapInternationalization());
  setZoomLimits(settings.zoomLimits());
  setTrailSettings(settings.trailSettings());
  setShowCurrentPosition(settings.showCurrentPosition());
  setShowStreetNamePopUps(settings.showStreetNamePopUps());
  setShowBicycleLanes(settings.showBicycleLanes());
  setShowHouseNumbers(settings.showHouseNumbers());
  setShowOneWays(settings.showOneWays());
  setShowStreetBadges(settings.showStreetBadges());
  setShowMapPoiIcons(settings.showMapPoiIcons());
  setDrawingOrderType(settings.drawingOrderType());
  setFollowUserPosition(settings.followUserPosition());
  setHeadingMode(settings.headingMode());
  setAnnotationTapZoomLimit(settings.annotationTapZoomLimit());
  setTransparencyEnabled(settings.transparencyEnabled());
  setFrameRate(settings.frameRate());
  // These two come from the cache itself, where cacheStateSaveCurrentMapSetting put them, not from
  // the settings copy.
  setRouteOnlyIncidents(cache->renderRouteOnlyIncidents());
  setTrafficMinZoomLevel(cache->minimumIncidentsZoomLevel());
  setCameraSettings(settings.cameraSettings());
}

// Does nothing when there is no current cache. Settings are reapplied before the region and
// bearing, so any recentring from follow-position, or zoom from heading mode 4, is issued before
// the saved region and bearing are set.
void TSVectorMapView::cacheStateRevertToCacheState() {
  const auto cache = currentCache();
  if (cache == nullptr) {
    return;
  }
  cacheStateRevertToMapSettings();
  setVisibleRegion(cache->tsRegionCurrentRegion());
  setBearing(cache->bearing());
  cacheStateRevertDriveHull();
  restoreCurrentPositionMarker();
  cacheStateRestoreAnnotations();
  cacheStateRevertOverlays();
  requestRender();
  // Outside navigation mode the marker is restored a second time, after the render request; in
  // navigation mode only the earlier call runs.
  if (!isInNavigationMode()) {
    restoreCurrentPositionMarker();
  }
}

// A custom current-position view, when one is set, takes precedence over the default marker.
void TSVectorMapView::restoreCurrentPositionMarker() {
  if (customCurrentPositionView_ != nullptr) {
    updateCurrentPosition(customCurrentPositionView_);
  } else {
    restoreCurrentPosition();
  }
}
