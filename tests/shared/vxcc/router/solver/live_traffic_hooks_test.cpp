// The solver's live-traffic switches and requests through a recording traffic source.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/TrafficFixtures.h"

namespace {

// Also writes down the flow tiles and the navigation positions it is asked for.
class AskedTrafficSource : public RecordingTrafficSource {
 public:
  // Records the tile while holding the lock, then leaves that scope so the base lookup runs
  // without the lock held. The tile info returned is the base class's answer.
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t tileId) override {
    {
      std::lock_guard lock(mutex);
      flowTilesAsked.push_back(tileId);
    }
    return RecordingTrafficSource::getFlowTileForRouting(tileId);
  }
  // Only records the position. The base class's handling is not called.
  void requestTrafficForNavigation(double longitude, double latitude) override {
    std::lock_guard lock(mutex);
    positions.emplace_back(longitude, latitude);
  }

  // Both lists are filled under the inherited mutex. The tests read them without that mutex, once
  // each solver call has returned.
  std::vector<uint32_t> flowTilesAsked;
  std::vector<std::pair<double, double>> positions;
};

// One source serves the whole test binary. SetUp installs it and clears both lists, so each test
// starts with nothing recorded.
std::shared_ptr<AskedTrafficSource>& source() {
  static auto recording = std::make_shared<AskedTrafficSource>();
  return recording;
}

class LiveTrafficHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every call hands the solver the same recording source.
    setRoutingTrafficSourceGetter([]() -> std::shared_ptr<RoutingTrafficSource> {
      return source();
    });
    std::lock_guard lock(source()->mutex);
    source()->flowTilesAsked.clear();
    source()->positions.clear();
  }
  // A null getter keeps later tests from reaching this fixture's source.
  void TearDown() override { setRoutingTrafficSourceGetter(nullptr); }
};

TEST_F(LiveTrafficHooksTest, RequestsGoToTheSourceOnlyWhileTrafficIsOn) {
  // The last argument true builds the solver with traffic allowed but not yet switched on, so this
  // first request reaches nothing.
  RouteSolver solver(nullptr, nullptr, 0, false, VxRouterInitParameters{}, true);
  solver.requestTraffic(7.42f, 43.73f);
  EXPECT_TRUE(source()->positions.empty());

  solver.useLiveTraffic(2);
  EXPECT_TRUE(solver.trafficEnabled);
  EXPECT_EQ(solver.trafficMode, 2);
  solver.requestTraffic(7.42f, 43.73f);
  ASSERT_EQ(source()->positions.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(source()->positions[0].first), 7.42f);
  EXPECT_FLOAT_EQ(static_cast<float>(source()->positions[0].second), 43.73f);

  CRoute route(0, "");
  // Tile 3 twice in a row is asked for once, and 0x40003 is asked for as 3. That makes the
  // expected asks 3, 9, 3.
  for (const int32_t tile : {3, 3, 9, 0x40003}) {
    RouteElement element;
    element.tileId = tile;
    route.elements.push_back(element);
  }
  EXPECT_EQ(solver.prefetchRouteTraffic(1, route), 0);
  EXPECT_EQ(source()->flowTilesAsked, (std::vector<uint32_t>{3, 9, 3}));

  // Once traffic is off, neither requests nor prefetches reach the source, so the counts stay at 1
  // and 3.
  solver.stopUsingLiveTraffic();
  EXPECT_FALSE(solver.trafficEnabled);
  solver.requestTraffic(7.42f, 43.73f);
  solver.prefetchRouteTraffic(0, route);
  EXPECT_EQ(source()->positions.size(), 1u);
  EXPECT_EQ(source()->flowTilesAsked.size(), 3u);
}

TEST_F(LiveTrafficHooksTest, ASolverBuiltWithoutTrafficIgnoresTheSwitches) {
  // With the last argument false, the solver does not take the switch on.
  RouteSolver solver(nullptr, nullptr, 0, false, VxRouterInitParameters{}, false);
  solver.useLiveTraffic(1);
  EXPECT_FALSE(solver.trafficEnabled);
  solver.requestTraffic(1.0f, 2.0f);
  EXPECT_TRUE(source()->positions.empty());
}

}  // namespace
