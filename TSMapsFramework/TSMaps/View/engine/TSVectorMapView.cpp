// Life of the engine-backed view: creation with the one-time engine set-up, start and stop
// of rendering as its map view enters and leaves the screen, the application's activation,
// layout and destruction.

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

#include <mutex>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/application/Application.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXTracksInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// VX_InitializeGL's answer while the engine has not been started.
constexpr int kEngineNotInitialised = 1;
// The position marker drawn by the engine itself.
constexpr int kStandardPositionIcon = 12;
// Seconds between two questions for an online connection.
constexpr int kNeedOnlineConnectionDelay = 5;
// Animations whose finish the engine does not report on its own (position, zoom, rotation):
// the gesture code reports their end.
constexpr int kSilentAnimationKinds[] = {1, 2, 4};
constexpr int kAnimationNotifyDisabled = 2;

// Pixels of a side in points, truncated; a side that is not a positive finite number has
// none, and one beyond what an int holds is capped.
int pixelExtent(double points, double scale) {
  const double pixels = points * scale;
  if (!(pixels > 0.0)) {
    return 0;
  }
  return pixels >= 2147483647.0 ? 2147483647 : static_cast<int>(pixels);
}

std::mutex setUpMutex;
bool setUpDone = false;

}  // namespace

std::shared_ptr<TSVectorMapView> TSVectorMapView::create(const platform::Rect& frame) {
  std::shared_ptr<TSVectorMapView> view(new TSVectorMapView(frame));
  if (!view->contextReady()) {
    return nullptr;
  }
  view->configureNewMap();
  return view;
}

TSVectorMapView::TSVectorMapView(const platform::Rect& frame) : TSGestureHandlerView(frame) {
  setCurrentCache(std::make_shared<TSMapViewCacheState>());
}

void TSVectorMapView::runOneTimeSetUpIfNeeded() {
  std::lock_guard<std::mutex> lock(setUpMutex);
  if (setUpDone) {
    return;
  }
  // An engine that is not running takes nothing; spending the set-up on it would leave
  // every map view of the process blank.
  if (VX_InitializeGL(0, 0, 0) == kEngineNotInitialised) {
    tsLog(TSLogLevelError, "TSVectorMapView created before the map kit was started");
    return;
  }
  tsLog(TSLogLevelDebug, "VX_InitializeGL done.");
  TSPositionerService::sharedInstance()->startLocationUpdate();
  VX_SetDownloadCallback(&TSVectorMapView::downloadCallback);
  VX_SetNeedOnlineConnectionCallback(&TSVectorMapView::needOnlineConnectionCallback);
  VX_SetNeedOnlineConnectionDelay(kNeedOnlineConnectionDelay);
  VX_SetRequestRenderCallback(&TSVectorMapView::requestRenderCallback);
  for (const int kind : kSilentAnimationKinds) {
    VX_DisableAnimationNotify(kind, kAnimationNotifyDisabled);
  }
  VX_SetAnimationsFinishedCallback(&TSVectorMapView::animationsFinishedCallback);
  setUpDone = true;
}

void TSVectorMapView::configureNewMap() {
  tsLog(TSLogLevelDebug, "New TSVectorMapView initialised.");
  runOneTimeSetUpIfNeeded();
  setActiveAntiAlias(true);
  setInertiaEnabled(true);
  setZoomWithCenterAnchor(false);
  setRotationEnabled(true);
  setOrientationIndicatorType(1);
  setDrawingOrderType(0);
  setFollowUserPosition(false);
  setHeadingMode(0);
  terrainElevationEnabled_ = false;
  showCompass_ = false;
  setShowAccuracyCircle(true);
  setRouteOnlyIncidents(false);
  setTrafficMinZoomLevel(0);
  setMapVisible(false);
  compassOffset_ = {};
  currentOverlays_.clear();
  VX_UsePositionSmoothing(1);
  VX_ShowPosition(1);
  VX_SetCCPIcon(kStandardPositionIcon);
  customCurrentPositionView_ = nullptr;
  VX_SetMatchedMode(0);
}

void TSVectorMapView::startRendering() {
  // A view made before the kit started gets its set-up once the kit runs.
  runOneTimeSetUpIfNeeded();
  std::weak_ptr<TSMapView> holdingMapView;
  if (View* holder = superview()) {
    holdingMapView = std::dynamic_pointer_cast<TSMapView>(holder->shared_from_this());
  }
  TSMapViewManager::sharedInstance().setVectorMapViewOnScreen(
      std::static_pointer_cast<TSVectorMapView>(shared_from_this()), holdingMapView);
  reloadDisplayLink();
  setMapVisible(true);
  setEnabledMapDrawing(true);
  observeApplicationActivation();
  if (currentCache() != nullptr) {
    cacheStateRevertToCacheState();
  }
  requestRender();
  tsLog(TSLogLevelDebug, "TSVectorMapView startRendering");
}

void TSVectorMapView::stopRendering() {
  stopObservingNotifications();
  cacheStateSaveCurrentMapState();
  setMapVisible(false);
  cancelDisplayLink();
  tsLog(TSLogLevelDebug, "TSVectorMapView stopRendering");
}

void TSVectorMapView::observeApplicationActivation() {
  auto& centre = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<platform::View> weakSelf = weak_from_this();
  becameActiveObserver_ = centre.addObserver(
      platform::Application::kDidBecomeActiveNotification,
      [weakSelf](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<TSVectorMapView>(weakSelf.lock())) {
          self->appEnteredForeground();
        }
      });
  resignedActiveObserver_ = centre.addObserver(
      platform::Application::kWillResignActiveNotification,
      [weakSelf](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<TSVectorMapView>(weakSelf.lock())) {
          self->appEnteredBackground();
        }
      });
}

void TSVectorMapView::stopObservingNotifications() {
  becameActiveObserver_.remove();
  resignedActiveObserver_.remove();
}

void TSVectorMapView::appEnteredBackground() {
  tsLog(TSLogLevelDebug, "App Entered Background.");
  setMapVisible(false);
  setEnabledMapDrawing(false);
  cancelDisplayLink();
  finishRendering();
}

void TSVectorMapView::appEnteredForeground() {
  tsLog(TSLogLevelDebug, "App Entered Foreground.");
  setMapVisible(true);
  setEnabledMapDrawing(true);
  reloadDisplayLink();
}

void TSVectorMapView::layoutSubviews() {
  tsLog(TSLogLevelDebug, "TSVectorMapView layout subviews.");
  TSGestureHandlerView::layoutSubviews();
  const double scale = platform::Screen::main().scale();
  const platform::Rect rect = frame();
  VX_SetViewport(0, 0, pixelExtent(rect.size.width, scale), pixelExtent(rect.size.height, scale));
  deleteFramebuffer();
  requestRender();
}

TSVectorMapView::~TSVectorMapView() {
  stopObservingNotifications();
  setMapVisible(false);
  VX_ClearTracks();
  cancelDisplayLink();
  deleteFramebuffer();
  auto& manager = TSMapViewManager::sharedInstance();
  // A view being destroyed can no longer be locked through the registry's weak slot: an
  // expired slot is what the view on screen leaves behind.
  if (manager.vectorMapViewOnScreen() == nullptr) {
    manager.setVectorMapViewOnScreen({}, {});
  }
  tsLog(TSLogLevelDebug, "TSVectorMapView deallocated.");
}
