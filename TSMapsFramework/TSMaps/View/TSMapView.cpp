/*
 * A platform view that owns a TSVectorMapView subview doing the drawing and forwards nearly every
 * map call to it, answering zero, empty or false when that subview is gone. It listens to its map
 * settings and passes each change on to the subview and its cache. It relays the renderer's region
 * callbacks to the delegate kept on the subview. When put in a window, it takes over rendering
 * from whichever vector map view the manager reports on screen.
 */
#include "TSMapsFramework/TSMaps/View/TSMapView.h"

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/View/controls/TSDebugView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingRouting.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

namespace {

// Makes the inner map view follow the outer view's width and height.
constexpr unsigned kFlexibleSize =
    platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight;

}  // namespace

std::shared_ptr<TSMapView> TSMapView::create(const platform::Rect& frame) {
  std::shared_ptr<TSMapView> view(new TSMapView(frame));
  // The inner view sits at the origin with the outer frame's size: a frame of {{20, 40}, {300,
  // 200}} gives {{0, 0}, {300, 200}}.
  auto vectorMapView =
      TSVectorMapView::create(platform::Rect{{0, 0}, {frame.size.width, frame.size.height}});
  if (vectorMapView == nullptr) {
    // The half-built outer view is dropped with no inner view, settings or overlays.
    return nullptr;
  }
  vectorMapView->setAutoresizingMask(kFlexibleSize);
  // A raw pointer; the destructor clears it before the outer view goes.
  vectorMapView->setRenderingDelegate(view.get());
  vectorMapView->setTag(kTSVectorMapViewTag);
  // Index 0 puts the map below the view's other subviews.
  view->insertSubview(vectorMapView, 0);
  view->vectorMapView_ = std::move(vectorMapView);
  view->addMapScaleView();
  // Settings are set before observing starts, because enableSettingsChangeObserving does nothing
  // while they are null.
  view->settings_ = TSMapSettings::mapSettings();
  view->enableSettingsChangeObserving(true);
  view->createOverlayViews();
  view->observeMapStyle();
  return view;
}

TSMapView::TSMapView(const platform::Rect& frame) : platform::View(frame) {}

TSMapView::~TSMapView() {
  tsLog(TSLogLevelDebug, "TSMapView deallocated.");
  // Observing stops first, since the settings callback holds this view's raw pointer.
  enableSettingsChangeObserving(false);
  stopObservingMapStyle();
  cancelMapScaleFade();
  if (vectorMapView_ != nullptr) {
    vectorMapView_->setRenderingDelegate(nullptr);
  }
  // The inner view is released last, after its rendering delegate and the observers are cleared.
  setVectorMapView(nullptr);
}

TSMapViewDelegate* TSMapView::delegate() const {
  // The delegate lives on the inner view, so setDelegate without one drops it.
  return vectorMapView_ == nullptr ? nullptr : vectorMapView_->delegate();
}

void TSMapView::setDelegate(TSMapViewDelegate* delegate) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->setDelegate(delegate);
  }
}

void TSMapView::setVectorMapView(std::shared_ptr<TSVectorMapView> view) {
  vectorMapView_ = std::move(view);
}

float TSMapView::bearing() const {
  return vectorMapView_ == nullptr ? 0.0f : vectorMapView_->bearing();
}

void TSMapView::setBearing(float degrees) {
  if (vectorMapView_ == nullptr) {
    return;
  }
  if (vectorMapView_->mapVisible()) {
    vectorMapView_->setBearing(degrees);
  } else {
    // While the map is not visible, the bearing goes to the inner view's current cache instead of
    // the live view.
    vectorMapView_->currentCache()->setBearing(degrees);
  }
}

void TSMapView::animateToBearing(float degrees) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->animateToBearing(degrees);
  }
}

void TSMapView::animateToLocation(platform::Location coordinate, float durationSeconds) {
  if (vectorMapView_ != nullptr) {
    // Seconds become milliseconds: 0.5 becomes 500.
    vectorMapView_->animateToLocation(coordinate, durationSeconds * 1000.0f);
  }
}

void TSMapView::animateToZoomLevel(float zoom) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->animateToZoomLevel(zoom);
  }
}

TSCoordinateRegion TSMapView::visibleRegion() const {
  return vectorMapView_ == nullptr ? TSCoordinateRegion{} : vectorMapView_->visibleRegion();
}

void TSMapView::setVisibleRegion(const TSCoordinateRegion& region) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->setVisibleRegion(region);
  }
}

void TSMapView::changeVisibleRegion(const TSCoordinateRegion& region, bool animated) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->changeVisibleRegion(region, animated);
  }
}

void TSMapView::fitBounds(const TSBoundingBox& box, platform::Size padding) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->fitBounds(box, padding);
  }
}

void TSMapView::centerOnCurrentPosition() {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->centerOnCurrentPosition();
  }
}

bool TSMapView::isInNavigationMode() const {
  return vectorMapView_ != nullptr && vectorMapView_->isInNavigationMode();
}

platform::Point TSMapView::pointForCoordinate(platform::Location coordinate) const {
  return vectorMapView_ == nullptr ? platform::Point{}
                                   : vectorMapView_->screenPointForCoordinate(coordinate);
}

platform::Location TSMapView::coordinateForPoint(platform::Point point) const {
  return vectorMapView_ == nullptr ? platform::Location{}
                                   : vectorMapView_->coordinateForScreenPoint(point);
}

void TSMapView::setCurrentPositionView(std::shared_ptr<platform::View> view) {
  // Null restores the inner view's own position marker; passing the view already set does nothing,
  // and a new one is handed to the inner view.
  if (view == nullptr) {
    currentPositionView_ = nullptr;
    if (vectorMapView_ != nullptr) {
      vectorMapView_->restoreCurrentPosition();
    }
    return;
  }
  if (view == currentPositionView_) {
    return;
  }
  currentPositionView_ = view;
  if (vectorMapView_ != nullptr) {
    vectorMapView_->updateCurrentPosition(std::move(view));
  }
}

bool TSMapView::startCurrentPositionAnnimationWithSettings(
    const TSCurrentPositionAnimationSettings& settings) {
  return vectorMapView_ != nullptr && vectorMapView_->startCurrentPositionAnnimation(settings);
}

bool TSMapView::stopCurrentPositionAnnimation() {
  return vectorMapView_ != nullptr && vectorMapView_->stopCurrentPositionAnnimation();
}

bool TSMapView::enabledRendering() const {
  return vectorMapView_ != nullptr && vectorMapView_->enabledMapDrawing();
}

void TSMapView::setEnabledRendering(bool enabled) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->setEnabledMapDrawing(enabled);
  }
}

std::shared_ptr<const platform::Image> TSMapView::lastRenderedFrame() {
  if (vectorMapView_ == nullptr || !vectorMapView_->mapVisible()) {
    return nullptr;
  }
  return vectorMapView_->lastRenderedFrame();
}

void TSMapView::renderMapImageInBoundingBox(const TSBoundingBox& box, const std::string& path,
                                            platform::Size size) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->renderMapImageInBoundingBox(box, path, size);
  }
}

void TSMapView::didMoveToWindow() {
  platform::View::didMoveToWindow();
  if (vectorMapView_ == nullptr) {
    return;
  }
  auto& manager = TSMapViewManager::sharedInstance();
  if (window() != nullptr) {
    // When the on-screen view is not this one, or there is none, this one is resized to the bounds
    // and any other stops rendering, so one vector map view renders at a time.
    const auto onScreen = manager.vectorMapViewOnScreen();
    if (onScreen != vectorMapView_) {
      vectorMapView_->setFrame(bounds());
      if (onScreen != nullptr) {
        onScreen->stopRendering();
      }
    }
    // The debug view's visibility is refreshed from the settings each time the view enters a
    // window.
    debugView_->setHidden(!settings_->showDebugView());
    vectorMapView_->startRendering();
    const auto routingMapView = manager.routingServiceMapView();
    // The route shows only when the manager's routing map view is this outer view.
    vectorMapView_->showRoute(routingMapView != nullptr && routingMapView.get() == this);
  } else if (vectorMapView_->mapVisible()) {
    vectorMapView_->stopRendering();
  }
}

void TSMapView::enableSettingsChangeObserving(bool enable) {
  // Skips a repeated enable or disable, so the observer is added once and removed once per switch.
  if (settings_ == nullptr || enable == observingSettings_) {
    return;
  }
  if (enable) {
    // The settings are told to forget this view before it goes (deallocation).
    settingsObserver_ =
        settings_->addObserver([this](TSMapSettingKey key, const TSMapSettingValue& value) {
          settingChanged(key, value);
        });
  } else {
    settings_->removeObserver(settingsObserver_);
  }
  observingSettings_ = enable;
}

void TSMapView::settingChanged(TSMapSettingKey key, const TSMapSettingValue& value) {
  if (vectorMapView_ == nullptr) {
    return;
  }
  // Each change is passed on with the map's visibility, both views and the inner view's cache.
  routeMapSettingChange(key, value, vectorMapView_->mapVisible(), *vectorMapView_, *this,
                        *vectorMapView_->currentCache());
}

bool TSMapView::respondsToSettingKey(TSMapSettingKey key) const {
  // Answers for the keys the settings list under the map view class.
  return tsMapSettingClassHasKey(TSMapSettingClass::mapView, key);
}

void TSMapView::setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) {
  switch (key) {
    case TSMapSettingKey::enabledRendering:
      // A value of the wrong kind is ignored, as is every key not listed here.
      if (const auto enabled = tsMapSettingValueAs<bool>(value)) {
        setEnabledRendering(*enabled);
      }
      break;
    case TSMapSettingKey::showDebugView:
      if (const auto show = tsMapSettingValueAs<bool>(value)) {
        setShowDebugView(*show);
      }
      break;
    case TSMapSettingKey::osmAttributionPosition:
      if (const auto position = tsMapSettingValueAs<int>(value)) {
        setOsmAttributionPosition(*position);
      }
      break;
    case TSMapSettingKey::companyAttributionPosition:
      if (const auto position = tsMapSettingValueAs<int>(value)) {
        setCompanyAttributionPosition(*position);
      }
      break;
    case TSMapSettingKey::companyAttributionOffset:
      if (const auto offset = tsMapSettingValueAs<platform::Point>(value)) {
        setCompanyAttributionOffset(*offset);
      }
      break;
    default:
      break;
  }
}

void TSMapView::rendererViewChangedVisibleRegionToRegion(TSMapRendererView& /*view*/,
                                                         const TSCoordinateRegion& region,
                                                         float /*bearing*/) {
  // Overlays and the scale follow the new region before the delegate hears of it.
  followRegionWithOverlayViews(region);
  updateMapScaleForRegion(region);
  if (TSMapViewDelegate* mapDelegate = delegate()) {
    mapDelegate->mapViewDidChangeToRegion(this, region);
  }
}

void TSMapView::rendererViewDidFinishAnimations(TSMapRendererView& /*view*/) {
  if (TSMapViewDelegate* mapDelegate = delegate()) {
    // Reports the region as it stands once the animations end, read fresh from the inner view.
    mapDelegate->mapViewDidEndRegionChangeToRegion(this, visibleRegion());
  }
}
