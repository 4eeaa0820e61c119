#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"

namespace {

// The registry holds views weakly and never looks inside them: stand-ins sharing an
// owner's life serve as views of either class.
template <class View>
std::shared_ptr<View> standIn(const std::shared_ptr<int>& owner) {
  return std::shared_ptr<View>(owner, reinterpret_cast<View*>(owner.get()));
}

TEST(TSMapViewManagerTest, RegistryAnswersTheViewsOnScreenWhileTheyLive) {
  auto& manager = TSMapViewManager::sharedInstance();
  EXPECT_EQ(&manager, &TSMapViewManager::sharedInstance());
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.routingServiceMapView(), nullptr);

  auto firstOwner = std::make_shared<int>(1);
  auto firstMapOwner = std::make_shared<int>(2);
  const auto first = standIn<TSVectorMapView>(firstOwner);
  const auto firstMapView = standIn<TSMapView>(firstMapOwner);
  manager.setVectorMapViewOnScreen(first, firstMapView);
  EXPECT_EQ(manager.vectorMapViewOnScreen(), first);
  EXPECT_EQ(manager.mapViewOnScreen(), firstMapView);

  // Another view taking over replaces both.
  auto secondOwner = std::make_shared<int>(3);
  auto secondMapOwner = std::make_shared<int>(4);
  {
    const auto second = standIn<TSVectorMapView>(secondOwner);
    const auto secondMapView = standIn<TSMapView>(secondMapOwner);
    manager.setVectorMapViewOnScreen(second, secondMapView);
    EXPECT_EQ(manager.vectorMapViewOnScreen(), second);
    EXPECT_EQ(manager.mapViewOnScreen(), secondMapView);
  }
  // The engine-backed view on screen released: no view on screen, though its map view
  // lives on.
  secondOwner.reset();
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);

  manager.setVectorMapViewOnScreen(first, firstMapView);
  firstMapOwner.reset();
  EXPECT_EQ(manager.vectorMapViewOnScreen(), first);
  EXPECT_EQ(manager.mapViewOnScreen(), nullptr);
  manager.setVectorMapViewOnScreen({}, {});
  EXPECT_EQ(manager.vectorMapViewOnScreen(), nullptr);

  auto routingOwner = std::make_shared<int>(5);
  manager.setRoutingServiceMapView(standIn<TSMapView>(routingOwner));
  EXPECT_NE(manager.routingServiceMapView(), nullptr);
  routingOwner.reset();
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
    EXPECT_EQ(TSMapViewManager::isMapRegionEqualToRegion(region, c.other), c.equal)
        << c.other.center.latitude << " " << c.other.center.longitude << " " << c.other.zoomLevel;
    EXPECT_EQ(TSMapViewManager::isMapRegionEqualToRegion(c.other, region), c.equal);
  }
  // Near zoom 0 single precision holds differences that small.
  const TSCoordinateRegion origin;
  EXPECT_TRUE(TSMapViewManager::isMapRegionEqualToRegion(origin, {{0, 0}, 1e-12f}));
  EXPECT_FALSE(TSMapViewManager::isMapRegionEqualToRegion(origin, {{0, 0}, 1e-10f}));
  const TSCoordinateRegion infinite{{0, 0}, infinity};
  EXPECT_FALSE(TSMapViewManager::isMapRegionEqualToRegion(infinite, infinite));
}

}  // namespace
