// The engine callbacks of the map views. The engine calls them on its own threads (the
// image completion inside its frame), so each only copies its arguments and posts to the
// main queue; there it addresses whichever view is on screen at that moment, never a view
// fixed at registration.

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/application/Application.h"
#include "platform/runloop/Dispatch.h"

void TSVectorMapView::downloadCallback(bool busy, bool /*reachable*/) {
  platform::mainQueue().async([busy] {
    auto& application = platform::Application::shared();
    if (application.isNetworkActivityIndicatorVisible() != busy) {
      application.setNetworkActivityIndicatorVisible(busy);
    }
  });
}

void TSVectorMapView::needOnlineConnectionCallback() {
  platform::mainQueue().async([] {
    auto& manager = TSMapViewManager::sharedInstance();
    const auto view = manager.vectorMapViewOnScreen();
    TSMapViewDelegate* delegate = view == nullptr ? nullptr : view->delegate();
    const auto mapView = manager.mapViewOnScreen();
    if (delegate == nullptr) {
      tsLog(TSLogLevelError, "needOnlineConnectionCallback: no delegate or selfObject");
      return;
    }
    if (!delegate->respondsToWillRequireOnlineConnection()) {
      tsLog(TSLogLevelError, "needOnlineConnectionCallback: invalid delegate ");
      return;
    }
    tsLog(TSLogLevelDebug, "needOnlineConnectionCallback sent");
    delegate->mapViewWillRequireOnlineConnection(mapView.get());
  });
}

void TSVectorMapView::requestRenderCallback(int /*viewChanging*/) {
  // Idle (0) and active (1) both ask for a frame: the frame timer only calls while the
  // engine has something new to show.
  platform::mainQueue().async([] {
    if (const auto view = TSMapViewManager::sharedInstance().vectorMapViewOnScreen()) {
      view->requestRender();
    }
  });
}

void TSVectorMapView::animationsFinishedCallback(int /*channel*/, bool /*inertia*/) {
  platform::mainQueue().async([] {
    auto& manager = TSMapViewManager::sharedInstance();
    const auto view = manager.vectorMapViewOnScreen();
    TSMapViewDelegate* delegate = view == nullptr ? nullptr : view->delegate();
    const auto mapView = manager.mapViewOnScreen();
    if (delegate == nullptr || !delegate->respondsToDidEndRegionChangeToRegion()) {
      return;
    }
    delegate->mapViewDidEndRegionChangeToRegion(mapView.get(), view->visibleRegion());
  });
}

void TSVectorMapView::offportRequestCompletedCallback(int /*requestId*/) {
  // Called inside the engine's frame with its frame lock held: a delegate that moves the
  // map or asks for a frame from here would wait on that lock for ever.
  platform::mainQueue().async([] {
    auto& manager = TSMapViewManager::sharedInstance();
    const auto view = manager.vectorMapViewOnScreen();
    TSMapViewDelegate* delegate = view == nullptr ? nullptr : view->delegate();
    const auto mapView = manager.mapViewOnScreen();
    if (delegate == nullptr) {
      return;
    }
    if (!delegate->respondsToDidFinishRenderingImageInBoundingBox()) {
      tsLog(TSLogLevelError, "offportRequestCompletedCallback: invalid delegate ");
      return;
    }
    delegate->mapViewDidFinishRenderingImageInBoundingBox(mapView.get());
  });
}
