/*
 * Two threads fire route-state and event callbacks through the shared callback registry while the
 * main thread resets the updater every so often, reads its last route state and pumps the main
 * loop. Once both threads finish, the delegate must have recorded some calls. A second phase keeps
 * a third thread reporting while the test drops its own reference to the updater. It then drains
 * the navigation queue and the main loop and expects the updater to be gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RecordingNavigationDelegate.h"

// Engine threads report through the navigation slots while the main thread resets, reads
// and finally releases the updater: under ThreadSanitizer no race, and no deadlock.

namespace {

// Each field varies with the step so that successive states differ. For example, step 40 gives
// distance 1960, speed 10, country MC, one via point, advice type 0, maneuver index 2, street
// "Street 4", road type 0, tokens {in,5}, urban, next road type 4 and an empty picture path.
VXRouteState routeState(int step) {
  VXRouteState state;
  state.distanceToDestination = 2000.0 - step;
  state.currentSpeed = 10.0 + step % 5;
  state.countryCode = step % 50 == 0 ? "FR" : "MC";
  state.viaPoints.resize(static_cast<std::size_t>(step % 3));
  state.currentAdvice.type = step % 40 == 0 ? 0 : 13;
  state.currentAdvice.maneuverIndex = step / 20;
  state.currentAdvice.streetName = "Street " + std::to_string(step / 10);
  state.currentAdvice.maneuverRoadType = step % 4;
  state.currentAdvice.audioTokens = {"in", std::to_string(step % 7)};
  state.currentAdvice.isUrban = step % 2 == 0;
  state.nextAdvice.nextRoadType = step % 6;
  state.nextAdvice.visualAdviceFile = step % 10 < 5 ? "" : "/nowhere/next.png";
  return state;
}

// Fires count route states one after another on the calling thread.
void reportRouteStates(int count) {
  for (int step = 0; step < count; ++step) {
    VXCallbackRegistry::instance().invoke<VXRouteStateCallback>(kRouteStateSlot, routeState(step));
  }
}

// Each step fires four different slots: new advice, speed exceeded (on for odd steps), free-drive
// state, and via point reached with the step as its index.
void reportEvents(int count) {
  for (int step = 0; step < count; ++step) {
    const std::vector<std::string> files = {"turn", std::to_string(step)};
    VXCallbackRegistry::instance().invoke<VXSignalNewAdviceCallback>(kSignalNewAdviceSlot, files, 0,
                                                                     std::string("Turn"));
    VXCallbackRegistry::instance().invoke<VXSpeedExceededCallback>(kSpeedExceededSlot, step % 2,
                                                                   files, std::string());
    VXFreedriveState freeDrive;
    freeDrive.streetName = "Free " + std::to_string(step);
    VXCallbackRegistry::instance().invoke<VXFreedriveStateCallback>(kFreedriveStateSlot, freeDrive);
    VXCallbackRegistry::instance().invoke<VXViaPointCallback>(kViaPointReachedSlot, step);
  }
}

TEST(NavigationStatusUpdaterTsanTest, EngineReportsMeetTheMainThreadAndTheRelease) {
  KitBundleFixture bundle;
  platform::MainLoop::bindToCurrentThread();
  const std::shared_ptr<TSRoutingService> service = TSRoutingService::sharedInstance();
  auto delegate = std::make_shared<RecordingNavigationDelegate>();
  auto updater = TSNavigationStatusUpdater::create();
  delegate->navigationQueue = updater->navigationDispatchQueue();
  updater->startUpdatingRouteStatus(*TSNavigationSettings::navigationSettings());
  updater->setDelegate(delegate);

  // Counts the reporter threads still running. Each thread decrements it once when done, so the
  // loop below ends only after both have fired everything.
  std::atomic<int> running{2};
  std::thread routeStates([&] {
    reportRouteStates(300);
    --running;
  });
  std::thread events([&] {
    reportEvents(300);
    --running;
  });
  int round = 0;
  while (running.load() > 0) {
    // Every 16th round resets the updater, so resets interleave with incoming reports.
    if (++round % 16 == 0) {
      updater->reset();
    }
    // The state is dereferenced with no null check, so the updater must hand back a state even
    // right after a reset.
    const std::shared_ptr<TSRouteState> last = updater->lastRouteState();
    (void)last->currentStreetName();
    (void)last->audioFilesFiltered();
    // Runs one pass of the main loop, so work posted to the main thread is delivered while the
    // reporters are still active.
    platform::MainLoop::runOnce();
  }
  routeStates.join();
  events.join();
  // take also empties the log; at least one call must have reached the delegate.
  EXPECT_FALSE(delegate->take().empty());

  // Released while an engine thread keeps reporting: the last owner may be a report.
  std::atomic<bool> releasing{false};
  std::thread late([&] {
    while (!releasing.load()) {
      reportRouteStates(5);
      reportEvents(2);
    }
    reportRouteStates(5);
  });
  // Observes the updater without owning it, so the end of the test can check that it was
  // destroyed.
  std::weak_ptr<TSNavigationStatusUpdater> watched = updater;
  // The queue is fetched before the release, so it can still be drained afterwards.
  const std::shared_ptr<platform::SerialQueue> queue = updater->navigationDispatchQueue();
  updater.reset();
  // Set only after the release, so reports from the late thread overlap it; the thread then sends
  // five more states before ending.
  releasing.store(true);
  late.join();
  // Waits on the navigation queue, then runs the main loop until a pass reports nothing run,
  // before checking that the updater expired.
  queue->sync([] {});
  while (platform::MainLoop::runOnce() > 0) {
  }
  EXPECT_TRUE(watched.expired());
  // Drops the routing service singleton so that later tests start without it.
  TSRoutingService::releaseSharedInstanceForTesting();
}

}  // namespace
