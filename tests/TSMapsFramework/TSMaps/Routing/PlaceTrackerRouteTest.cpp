// The places of the host on a route the kit computed and follows in a simulated drive across
// Monaco, as the place tracker picks them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Service/TSPOITracker.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RoutingServiceFixture.h"

namespace {

// Stops any navigation still running before the base fixture tears down.
class PlaceTrackerRouteTest : public RoutingServiceFixture {
 protected:
  void TearDown() override {
    if (service != nullptr) {
      service->stopNavigation();
    }
    RoutingServiceFixture::TearDown();
  }

  // Builds a trackable place with the given identifier at the coordinate's latitude and longitude.
  static std::shared_ptr<TSTrackablePOI> place(int poiID, const platform::Location& coordinate) {
    auto poi = TSTrackablePOI::trackablePOI();
    poi->setPoiID(poiID);
    poi->setCoordinate({coordinate.latitude, coordinate.longitude});
    return poi;
  }
};

TEST_F(PlaceTrackerRouteTest, ThePlacesOnTheFollowedRouteComeBackInTheirOrder) {
  const std::shared_ptr<TSRouteInformation> route = computeRoute(*demoRoute());
  ASSERT_NE(route, nullptr);
  const std::vector<platform::Location> line =
      service->routeCoordinatesForRouteWithId(static_cast<int32_t>(route->routeID()));
  // With at least four points, the one-third and two-thirds indices pick distinct points; for four
  // points they are 1 and 2.
  ASSERT_GE(line.size(), 4u);
  const std::shared_ptr<TSPOITracker> tracker = TSPOITracker::sharedInstance();
  // Before any route is followed no place is on one.
  const std::vector<std::shared_ptr<TSTrackablePOI>> places{place(3, line[line.size() * 2 / 3]),
                                                            place(7, {43.7600, 7.4000}), nullptr,
                                                            place(5, line[line.size() / 3])};
  // The list mixes two places on the line, one place off it and a null entry.
  EXPECT_TRUE(tracker->trackablePOIsOnRoute(places).empty());

  auto navigation = TSNavigationSettings::navigationSettings();
  navigation->setNavigationType(TSNavigationTypeSimulation);
  ASSERT_TRUE(service->startNavigationWithSettings(navigation));
  std::vector<std::shared_ptr<TSTrackablePOI>> onRoute;
  // Polls through the fixture's pump until the tracker reports some place on the route.
  ASSERT_TRUE(pumpUntil([&] {
    onRoute = tracker->trackablePOIsOnRoute(places);
    return !onRoute.empty();
  })) << "the tracker follows the route from the first matched position on";
  // Only the two places on the line come back, in the order they were given rather than along the
  // route: place 3 lies two thirds along and place 5 one third along.
  ASSERT_EQ(onRoute.size(), 2u);
  EXPECT_EQ(onRoute[0]->poiID(), 3);
  // The returned place keeps exactly the coordinate it was built with.
  EXPECT_EQ(onRoute[0]->coordinate().latitude, line[line.size() * 2 / 3].latitude);
  EXPECT_EQ(onRoute[1]->poiID(), 5);
}

}  // namespace
