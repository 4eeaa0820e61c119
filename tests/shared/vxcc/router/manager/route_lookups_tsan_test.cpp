// The lookups by route id over a route the manager computed on the street grid: the exposed
// routes, the cache and the route's information.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"
#include "tests/shared/vxcc/router/manager/GridManager.h"

namespace {

using grid_manager::managerWithRoute;
using grid_solver::grid;

class RouteLookupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(grid().compiled) << grid().compileLog(); }
};

TEST_F(RouteLookupsTest, AFinishedRouteIsFoundAndKeptInTheCache) {
  auto manager = managerWithRoute(kRouteModeCarFastest);
  std::shared_ptr<CRoute> current;
  // The route computed by managerWithRoute is the current route.
  ASSERT_TRUE(manager->tryReadCurrentRoute(current));
  ASSERT_EQ(current->status, eSUCCESS);
  // Only long routes are reported early.
  EXPECT_FALSE(current->earlySignalled);
  const int32_t id = current->uniqueId;

  std::shared_ptr<CRoute> found;
  EXPECT_EQ(manager->findRoute(id, found), RouteManager::kAnswerDone);
  EXPECT_EQ(found, current);
  // Ids are matched exactly, so the next id is not a route the manager knows.
  EXPECT_EQ(manager->findRoute(id + 1, found), RouteManager::kAnswerUnknownRoute);

  // The request asked for no country codes.
  std::vector<std::string> countries{"XX"};
  // On kAnswerNoData the output vector is left untouched, which the sentinel entry shows.
  EXPECT_EQ(manager->getRouteCountries(id, countries), RouteManager::kAnswerNoData);
  EXPECT_EQ(countries, std::vector<std::string>{"XX"});

  // Without a traffic manager no incident is known.
  VXIncidentsOnRoute incidents{{{5, 10}, {20, 30}}};
  const SegmentForMatching noSegment;
  EXPECT_EQ(manager->getIncidentsOnRoute(id, 0.0f, 0.0f, noSegment, incidents),
            RouteManager::kAnswerNoTraffic);
  EXPECT_TRUE(incidents.empty());
  EXPECT_EQ(manager->getIncidentsOnRoute(id + 1, 0.0f, 0.0f, noSegment, incidents),
            RouteManager::kAnswerUnknownRoute);

  VXRouteInfo info;
  EXPECT_EQ(manager->getRouteInfo(id + 1, info), RouteManager::kAnswerUnknownRoute);
  // An unknown id still writes -1 into routeId, which marks info as unfilled.
  EXPECT_EQ(info.routeId, -1);
  EXPECT_EQ(manager->getRouteInfo(id, info), RouteManager::kAnswerDone);
  EXPECT_EQ(info.routeId, id);
  EXPECT_EQ(info.routeMode, kRouteModeCarFastest);
  // The float duration is cut to whole seconds, saturating instead of overflowing.
  EXPECT_EQ(info.estimatedTime, saturatingTruncate(current->duration));
  EXPECT_GT(info.estimatedTime, 0);
  EXPECT_FALSE(info.usesLiveTraffic);
  EXPECT_TRUE(info.viaPoints.empty());

  // An ordinary route is reported once, at its end, and is kept all the same; keeping it
  // again replaces the entry.
  EXPECT_EQ(manager->cacheRoute(id), RouteManager::kAnswerDone);
  EXPECT_EQ(manager->cacheRoute(id), RouteManager::kAnswerDone);
  EXPECT_EQ(manager->cacheRoute(id + 1), RouteManager::kAnswerUnknownRoute);
  // Dropped from the exposed routes, the route is still found in the cache until it leaves.
  manager->cancelComputation(0);
  std::shared_ptr<CRoute> cached;
  // Waits up to 500 times 10 ms for the cancel to leave the pending slot before the cache is read.
  for (int wait = 0; wait < 500 && manager->pendingKind() != CommandKind::kNone; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(manager->findRoute(id, cached), RouteManager::kAnswerDone);
  EXPECT_EQ(cached, current);
  // Leaving the cache is what finally makes the id unknown.
  manager->unCacheRoute(id);
  EXPECT_EQ(manager->findRoute(id, cached), RouteManager::kAnswerUnknownRoute);
}

TEST_F(RouteLookupsTest, ARouteKeepsItsFolderUntilItIsGone) {
  auto manager = managerWithRoute(kRouteModeCarFastest);
  std::shared_ptr<CRoute> current;
  ASSERT_TRUE(manager->tryReadCurrentRoute(current));
  // Each route has a folder named by its unique id under the route folder.
  const std::string folder = grid_manager::routeFolder() + "/" + std::to_string(current->uniqueId);
  EXPECT_TRUE(isDirectory(folder));
  // The folder outlives the manager while current still holds the route; dropping current then
  // removes it.
  manager.reset();
  EXPECT_TRUE(isDirectory(folder));
  current.reset();
  EXPECT_FALSE(isDirectory(folder));
}

TEST(RouteInfoTest, FilledFromTheRouteWhateverItsStatus) {
  // fillRouteInfo is static and reads only the route, so a failed route fills info as fully as a
  // successful one.
  CRoute route(77, "");
  route.status = eCOMPUTATION_ERROR;
  route.input.routeProfile.fromRouteMode(kRouteModePedestrian);
  route.input.routeProfile.useLiveTraffic = true;
  route.hasTolls = 1;
  route.hasFerries = 1;
  route.duration = 99.99f;
  // 3e12 seconds does not fit in int32, so timeWithoutTraffic saturates at INT32_MAX, while 99.99
  // truncates to 99.
  route.durationNoTraffic = 3e12f;
  ViaPointEntry via;
  via.identifier = 4;
  via.timeToVia = 30;
  via.distanceToVia = 250;
  via.longitude = 7.25f;
  via.latitude = 43.7f;
  route.viaInfo = {via};
  VXRouteInfo info;
  // Three stale entries are replaced by the route's single via point, so the list is rebuilt and
  // not appended to.
  info.viaPoints.resize(3);
  RouteManager::fillRouteInfo(route, info);
  EXPECT_EQ(info.routeId, 77);
  EXPECT_EQ(info.routeMode, kRouteModePedestrian);
  EXPECT_FALSE(info.hasHighways);
  EXPECT_TRUE(info.hasTolls);
  EXPECT_TRUE(info.hasFerries);
  EXPECT_EQ(info.estimatedTime, 99);
  EXPECT_EQ(info.timeWithoutTraffic, INT32_MAX);
  EXPECT_TRUE(info.usesLiveTraffic);
  ASSERT_EQ(info.viaPoints.size(), 1u);
  EXPECT_EQ(info.viaPoints[0].id, 4);
  EXPECT_EQ(info.viaPoints[0].timeTo, 30);
  EXPECT_EQ(info.viaPoints[0].distanceTo, 250);
  EXPECT_EQ(info.viaPoints[0].longitude, 7.25f);
  EXPECT_EQ(info.viaPoints[0].latitude, 43.7f);
}

}  // namespace
