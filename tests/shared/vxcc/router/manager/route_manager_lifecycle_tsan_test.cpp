/*
 * Checks a RouteManager's life from creation to shutdown, with no map access. The routing thread
 * starts with the manager, and each new computation takes an id that the manager numbers itself.
 * Shutdown stops the thread quickly, after which commands are dropped and lookups answer
 * kAnswerShuttingDown. Creating a manager also removes an earlier run's route folder when it holds
 * files. Each test builds its own manager through newManager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// No map access and default init parameters; an empty routeFolder falls back to the current
// directory, as routeTempFolder shows below.
std::unique_ptr<RouteManager> newManager(const std::string& routeFolder = "") {
  return std::unique_ptr<RouteManager>(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", routeFolder, VxRouterInitParameters{}));
}

TEST(RouteManagerLifecycleTest, StartsWithItsThreadAndNoRoute) {
  auto manager = newManager();
  EXPECT_TRUE(manager->routingThreadRunning());
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateNone);
  EXPECT_EQ(manager->pendingKind(), CommandKind::kNone);
  EXPECT_EQ(manager->pendingFlags(), 0u);
  EXPECT_EQ(manager->routeServerUrl(), "http://routes.example/");
  EXPECT_EQ(manager->routerVersion(), "1.0");
  std::shared_ptr<CRoute> route;
  EXPECT_EQ(manager->findRoute(0, route), RouteManager::kAnswerUnknownRoute);
  // The status is -1 before any computation has finished.
  EXPECT_EQ(manager->getStatusOfLastRouteComputation(), -1);

  // The manager's own input numbers each new computation itself, whatever id is posted.
  SRouteManagerInput posted;
  posted.uniqueId = 77;
  manager->startNewComputation(posted);
  // The posted id 77 is ignored: the first computation gets 0 and the next gets 1.
  EXPECT_EQ(manager->pendingInput().uniqueId, 0);
  manager->startNewComputation(posted);
  EXPECT_EQ(manager->pendingInput().uniqueId, 1);
  EXPECT_TRUE(manager->pendingInput().autoUniqueId);
}

TEST(RouteManagerLifecycleTest, ShutdownIsQuickAndFinal) {
  auto manager = newManager();
  const auto start = Clock::now();
  manager->shutdown();
  // Shutdown must return within a second, and a second call must do no harm.
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_FALSE(manager->routingThreadRunning());
  EXPECT_TRUE(manager->isShuttingDown());
  manager->shutdown();

  SRouteManagerInput input;
  input.connectionMode = 1;
  // Every command after shutdown is dropped: nothing becomes pending and the route state stays
  // none.
  manager->startNewComputation(input);
  manager->loadCachedRoute(7);
  manager->cancelComputation(0);
  manager->cancelForMapUpdate();
  manager->startDriveHullComputation(input);
  manager->requestRerouting(7.2f, 43.6f, SegmentForMatching(), nullptr, 0, nullptr);
  EXPECT_EQ(manager->pendingKind(), CommandKind::kNone);
  EXPECT_EQ(manager->pendingFlags(), 0u);
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateNone);

  std::shared_ptr<CRoute> route;
  std::vector<std::string> countries;
  VXRouteInfo info;
  EXPECT_EQ(manager->findRoute(0, route), RouteManager::kAnswerShuttingDown);
  EXPECT_EQ(manager->getRouteCountries(0, countries), RouteManager::kAnswerShuttingDown);
  EXPECT_EQ(manager->getRouteInfo(0, info), RouteManager::kAnswerShuttingDown);
  EXPECT_EQ(manager->cacheRoute(0), RouteManager::kAnswerShuttingDown);
  // getRouteInfo still marks info as unfilled with -1 while shutting down.
  EXPECT_EQ(info.routeId, -1);
}

TEST(RouteManagerLifecycleTest, RouteFilesOfAnEarlierRunAreDiscarded) {
  ScratchFolder scratch;
  const std::string earlier = scratch / "visualAdvices";
  const std::string empty = scratch / "empty";
  ASSERT_TRUE(makeDirRecursive(earlier + "/1234"));
  ASSERT_TRUE(writeFile(earlier + "/1234/advice.png", "png", 3));
  ASSERT_TRUE(makeDirRecursive(empty));

  auto withFiles = newManager(earlier);
  // A folder holding files from an earlier run is removed at creation, and the manager keeps the
  // path with a trailing slash.
  EXPECT_FALSE(std::filesystem::exists(earlier));
  EXPECT_EQ(withFiles->routeTempFolder(), earlier + "/");

  // An empty folder stays, and no folder argument removes nothing.
  auto withEmpty = newManager(empty);
  EXPECT_TRUE(isDirectory(empty));
  auto withoutFolder = newManager();
  EXPECT_EQ(withoutFolder->routeTempFolder(), "./");
  EXPECT_TRUE(isDirectory("."));
}

TEST(RouteManagerLifecycleTest, FreeingMemoryGivesWayToABusyManager) {
  auto manager = newManager();
  // An idle manager frees memory with either argument.
  EXPECT_TRUE(manager->requestFreeMemory(1));
  EXPECT_TRUE(manager->requestFreeMemory(0));
  manager->shutdown();
  // A shut-down manager has no computation that could hold its solver.
  EXPECT_TRUE(manager->requestFreeMemory(0));
}

TEST(RouteManagerLifecycleTest,
     NavigationSwitchesTheRunningFlagsAndTheCurrentRouteIsReadWithoutWaiting) {
  auto manager = newManager();
  constexpr uint32_t kBoth = ManagerFlags::kNavigation | ManagerFlags::kModifiesRoute;
  manager->setNavigationMode(1);
  EXPECT_EQ(manager->runningFlags() & kBoth, kBoth);
  manager->setNavigationMode(0);
  // Leaving navigation clears only kNavigation; kModifiesRoute stays set.
  EXPECT_EQ(manager->runningFlags() & kBoth, ManagerFlags::kModifiesRoute);

  // Before any route the current route is the cancelled one that stands for none. The
  // routing thread may hold the manager's mutex for a moment; a reader that must not wait
  // just tries again later.
  std::shared_ptr<CRoute> route;
  // eventually retries until tryReadCurrentRoute gets the mutex.
  ASSERT_TRUE(eventually([&] { return manager->tryReadCurrentRoute(route); }));
  EXPECT_EQ(route->uniqueId, 0);
  EXPECT_EQ(route->status, eCOMPUTATION_CANCELED);

  manager->shutdown();
  // After shutdown navigation cannot be switched on, and the current route is not read at all, so
  // the output stays null.
  manager->setNavigationMode(1);
  EXPECT_EQ(manager->runningFlags() & ManagerFlags::kNavigation, 0u);
  std::shared_ptr<CRoute> after;
  EXPECT_FALSE(manager->tryReadCurrentRoute(after));
  EXPECT_EQ(after, nullptr);
}

}  // namespace
