/*
 * Checks the routing thread's command hand-off and shutdown without map access, using drive-hull
 * requests. With the latch armed, the thread takes a command and stops; a later post then waits in
 * the pending slot, its kind and flags readable until the thread is released and takes it.
 * Shutdown must end a computation held at the latch quickly and stop the thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"

namespace {

using std::chrono::milliseconds;

// No map access and default router parameters: enough for the thread to take and hold commands.
std::unique_ptr<RouteManager> newManager() {
  return std::unique_ptr<RouteManager>(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
}

SRouteManagerInput areaRequest() {
  SRouteManagerInput input;
  input.reachRequest = true;
  input.connectionMode = 1;
  input.range = 600;
  return input;
}

TEST(RoutingThreadTest, LatchHoldsTheTakenCommandWhileLaterOnesWaitInThePendingSlot) {
  auto manager = newManager();
  manager->armComputationLatch();
  manager->startDriveHullComputation(areaRequest());
  ASSERT_TRUE(manager->waitAtComputationLatch(milliseconds(5000)));
  // The thread took the command: the slot is empty until the next one is posted.
  EXPECT_EQ(manager->pendingKind(), CommandKind::kNone);
  EXPECT_EQ(manager->pendingFlags(), 0u);
  // The thread is still held, so this post stays in the slot, visible as kDriveHull with its flag.
  manager->startDriveHullComputation(areaRequest());
  EXPECT_EQ(manager->pendingKind(), CommandKind::kDriveHull);
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kDriveHull);
  manager->releaseComputationLatch();
  // Released, the thread takes the waiting command too.
  for (int wait = 0; wait < 500 && manager->pendingKind() != CommandKind::kNone; ++wait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(manager->pendingKind(), CommandKind::kNone);
}

TEST(RoutingThreadTest, ShutdownEndsAComputationHeldAtTheLatch) {
  auto manager = newManager();
  manager->armComputationLatch();
  manager->startDriveHullComputation(areaRequest());
  ASSERT_TRUE(manager->waitAtComputationLatch(milliseconds(5000)));
  const auto start = std::chrono::steady_clock::now();
  manager->shutdown();
  // Shutdown must not wait out any latch timeout: under one second, and the thread is no longer
  // running.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
  EXPECT_FALSE(manager->routingThreadRunning());
}

}  // namespace
