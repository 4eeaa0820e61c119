/*
 * Judges whether the frontmost map view in a window has stopped changing by combining four engine
 * checks. The renderer's last frame must be complete with tile selection caught up. No display
 * ticker may be running and no redraw flag set. No main-loop task may fall due within 500 ms. The
 * map matcher must report its position settled. A missing renderer counts as not at rest, while a
 * missing matcher counts as settled.
 */
#include "app/driver/MapViewRest.h"

#include <chrono>

#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/runloop/DisplayTicker.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// A task due this soon still belongs to what the last action started.
constexpr std::chrono::milliseconds kSoonDue{500};

bool lastFrameComplete() {
  MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->lastFrame().complete() &&
         renderer->tileSelectionCaughtUp();
}

bool frameRequested(const TSMapView& mapView) {
  const auto& view = mapView.vectorMapView();
  if (view == nullptr) {
    return false;
  }
  const platform::DisplayTicker* link = view->displayLink();
  // A running display ticker and a set redraw flag each mean another frame is coming.
  return (link != nullptr && !link->isPaused()) ||
         VXRedrawFlags::instance().needsRedraw.load(std::memory_order_relaxed);
}

// Every fix given has reached the marker: the matcher took it and the smoother played it.
bool positionSettled() {
  MapMatcher* matcher = VXEngineState::instance().matcher;
  return matcher == nullptr || matcher->positionSettled();
}

bool taskDueSoon() {
  const auto next = platform::MainLoop::nextScheduledTask();
  // A task already overdue gives a negative difference, which also counts as due soon.
  return next && *next - platform::Clock::now() < kSoonDue;
}

}  // namespace

bool mapViewOnScreenRests(platform::Window& window) {
  const auto mapView = platform::frontmostVisibleViewOfType<TSMapView>(window);
  if (mapView == nullptr) {
    return true;
  }
  return lastFrameComplete() && !frameRequested(*mapView) && !taskDueSoon() && positionSettled();
}
