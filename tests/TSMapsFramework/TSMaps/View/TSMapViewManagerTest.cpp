#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"

namespace {

// The registry holds views weakly and never looks inside them: stand-ins that own their
// storage serve as views of either class.
template <class View>
std::shared_ptr<View> standIn() {
  const auto owner = std::make_shared<int>(0);
  // The aliasing constructor shares ownership of the int while pointing at its address; releasing
  // the last copy expires the registry's reference.
  return std::shared_ptr<View>(owner, reinterpret_cast<View*>(owner.get()));
}

TEST(TSMapViewManagerTest, RegistryAnswersTheViewsOnScreenWhileTheyLive) {
  auto& manager = TSMapViewManager::sharedInstance();
  EXPECT_EQ(&manager, &TSMapViewManager::sharedInstance());
  // The test expects all three answers to be empty before anything is registered.
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.routingServiceMapView(), nullptr);

  const auto first = standIn<TSVectorMapView>();
  auto firstMapView = standIn<TSMapView>();
  manager.setVectorMapViewOnScreen(first, firstMapView);
  EXPECT_EQ(manager.vectorMapViewOnScreen(), first);
  EXPECT_EQ(manager.mapViewOnScreen(), firstMapView);

  // Another view taking over replaces both; once its engine-backed view is released no
  // view is on screen, though its map view lives on.
  auto second = standIn<TSVectorMapView>();
  const auto secondMapView = standIn<TSMapView>();
  manager.setVectorMapViewOnScreen(second, secondMapView);
  EXPECT_EQ(manager.vectorMapViewOnScreen(), second);
  EXPECT_EQ(manager.mapViewOnScreen(), secondMapView);
  second.reset();
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);

  manager.setVectorMapViewOnScreen(first, firstMapView);
  // Releasing only the map view empties that answer while the engine-backed view is still
  // reported.
  firstMapView.reset();
  EXPECT_EQ(manager.vectorMapViewOnScreen(), first);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);
  // Registering empty pointers clears the on-screen answer.
  manager.setVectorMapViewOnScreen({}, {});
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);

  auto routingMapView = standIn<TSMapView>();
  manager.setRoutingServiceMapView(routingMapView);
  EXPECT_EQ(manager.routingServiceMapView(), routingMapView);
  // The routing view answer also empties once its only owner releases it.
  routingMapView.reset();
  EXPECT_EQ(manager.routingServiceMapView(), nullptr);
}

TEST(TSMapViewManagerTest, RegionsAreOneWithinTheTolerance) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const TSCoordinateRegion region{{43.7384, 7.4246}, 16.0f};
  struct Case {
    TSCoordinateRegion other;
    bool equal;
  };
  // 16.0f + 1e-12f rounds to exactly 16 in float, so that case is the same region. Coordinate
  // offsets of 5e-12 count as equal, while 1e-10 does not. The next float above 16 differs by
  // about 1.9e-6, which is outside the tolerance.
  const std::vector<Case> cases = {
      {region, true},
      {{{43.7384, 7.4246}, 16.0f + 1e-12f}, true},
      {{{43.7384 + 5e-12, 7.4246 - 5e-12}, 16.0f}, true},
      {{{43.7384 + 1e-10, 7.4246}, 16.0f}, false},
      {{{43.7384, 7.4246 + 1e-10}, 16.0f}, false},
      {{{43.7384, 7.4246}, std::nextafter(16.0f, 17.0f)}, false},
      {{{nan, 7.4246}, 16.0f}, false},
      {{{43.7384, 7.4246}, infinity}, false},
  };
  for (const Case& c : cases) {
    // Each pair is compared in both orders, so the comparison must be symmetric.
    EXPECT_EQ(TSMapViewManager::isMapRegionEqualToRegion(region, c.other), c.equal)
        << c.other.center.latitude << " " << c.other.center.longitude << " " << c.other.zoomLevel;
    EXPECT_EQ(TSMapViewManager::isMapRegionEqualToRegion(c.other, region), c.equal);
  }
  // Near zoom 0 single precision holds differences that small.
  const TSCoordinateRegion origin;
  EXPECT_TRUE(TSMapViewManager::isMapRegionEqualToRegion(origin, {{0, 0}, 1e-12f}));
  EXPECT_FALSE(TSMapViewManager::isMapRegionEqualToRegion(origin, {{0, 0}, 1e-10f}));
  const TSCoordinateRegion infinite{{0, 0}, infinity};
  // An infinite zoom is not equal even to itself.
  EXPECT_FALSE(TSMapViewManager::isMapRegionEqualToRegion(infinite, infinite));
}

}  // namespace
