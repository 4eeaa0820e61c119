/*
 * Tests POITracker's area requests and per-type state by moving a car north along longitude 0 and
 * recording the host requests made through the callback registry. Each fixture test starts with
 * empty recorders and the recordRequest hook installed, and TearDown clears the registry. The
 * cases cover when setup's radius and margin make the tracker ask for places, what forceUpdate and
 * reset forget, duplicate listeners, rules kept per type, and how trackedPlaceOf filters places
 * and wraps headings.
 */
#include "shared/vxcc/positioning/tracker/POITracker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/positioning/tracker/PoiTrackedPlace.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"

namespace {

// Non-finite inputs for margins, rule fields, coordinates and headings.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Metres per degree along a meridian of the tracker's sphere, on which the great-circle
// distance is exact.
constexpr double kMetresPerDegree = 6372564.0 * 0.017453292519943295;

// One call of a (latitude, longitude, radius) hook, as the recorders below keep it.
struct AreaRequest {
  double latitude;
  double longitude;
  int32_t radius;
};

// Globals because both hooks are plain function pointers with no context. gRequests gets the host
// requests made through the registry slot, and gAreaListened gets the calls to an area listener a
// test adds.
std::vector<AreaRequest> gRequests;
std::vector<AreaRequest> gAreaListened;

void recordRequest(double latitude, double longitude, int32_t radius) {
  gRequests.push_back({latitude, longitude, radius});
}

void recordArea(double latitude, double longitude, int32_t radius) {
  gAreaListened.push_back({latitude, longitude, radius});
}

class PoiTrackerStateTest : public ::testing::Test {
 protected:
  // Clearing before installing recordRequest makes each test count only its own requests.
  void SetUp() override {
    gRequests.clear();
    gAreaListened.clear();
    VXCallbackRegistry::instance().set(kUpdatePOIsInRadiusSlot, &recordRequest);
  }
  // clearAll removes the hook, so no later test calls into these recorders.
  void TearDown() override { VXCallbackRegistry::instance().clearAll(); }

  // The car `metres` north of the equator at longitude 0.
  void driveTo(POITracker& tracker, double metres) {
    // The latitude is the metres over kMetresPerDegree, about 111,222 m, so 6,000 m is about
    // 0.0539 degrees.
    PoiTrackerPosition position;
    position.latitude = metres / kMetresPerDegree;
    tracker.testAtNewLocation(position, SegmentForMatching{}, nullptr, nullptr);
  }

  // gtest builds a new fixture for each test, so each test gets its own tracker_.
  POITracker tracker_{nullptr, VxRouterInitParameters{}};
};

// heading defaults to -1, which trackedPlaceOf keeps as it is, unlike the other negative headings
// in the cases.
VXTrackablePOI place(int32_t id, double latitude, double longitude, double heading = -1.0) {
  VXTrackablePOI poi;
  poi.poiID = id;
  poi.latitude = latitude;
  poi.longitude = longitude;
  poi.heading = heading;
  return poi;
}

size_t trackedCount(POITracker& tracker, int32_t type) {
  std::vector<MercatorPosition> points;
  tracker.getTrackedPoiPoints(type, points);
  return points.size();
}

TEST_F(PoiTrackerStateTest, SetupDecidesHowFarTheCarGoesBeforePlacesAreAskedFor) {
  struct Case {
    int32_t radius;
    double margin;
    double metres;
    bool asks;
  };
  // A request comes once the car is more than radius × (1 − margin) from the last request's
  // centre, which starts at (0, 0). With 2000 and 0.25 that is 1,500 m. Margins of 0, 0.75 and NaN
  // fall back to 0.5, giving 1,000 m. A radius of 0 or -5 keeps 10,000 m and 0.5 even with a
  // margin of 0.25, giving 5,000 m. INT_MAX at 0.5 needs over a billion metres.
  const Case cases[] = {
      // 10,000 m and a margin of 0.5 until the host sets them.
      {0, 0.5, 5000.0, false},
      {0, 0.5, 5001.0, true},
      {-5, 0.25, 5000.0, false},
      {2000, 0.25, 1499.0, false},
      {2000, 0.25, 1501.0, true},
      // Margins of 0 and 0.75 and no number keep the factor of 0.5.
      {2000, 0.0, 999.0, false},
      {2000, 0.0, 1001.0, true},
      {2000, 0.75, 999.0, false},
      {2000, 0.75, 1001.0, true},
      {2000, kNaN, 1001.0, true},
      {INT_MAX, 0.5, 5001.0, false},
  };
  for (const Case& c : cases) {
    // A fresh tracker per case, because a request moves the centre that the next case would
    // measure from.
    POITracker tracker(nullptr, VxRouterInitParameters{});
    tracker.setup(c.radius, c.margin);
    // Cleared after setup so that only the drive's request is counted.
    gRequests.clear();
    driveTo(tracker, c.metres);
    EXPECT_EQ(gRequests.size(), c.asks ? 1u : 0u) << c.radius << " " << c.margin << " " << c.metres;
  }
}

TEST_F(PoiTrackerStateTest, AsksAgainOnlyOnceTheCarLeavesTheAreaAroundTheLastRequest) {
  ASSERT_TRUE(tracker_.addAreaListener(&recordArea));
  driveTo(tracker_, 6000.0);
  // 6,000 m is past 5,000 m from (0, 0), so there is one request with the 10,000 m radius, centred
  // on the car.
  ASSERT_EQ(gRequests.size(), 1u);
  EXPECT_EQ(gRequests[0].radius, 10000);
  EXPECT_NEAR(gRequests[0].latitude * kMetresPerDegree, 6000.0, 1e-6);
  // The centre is now at 6,000 m, so the limit is 11,000 m: 10,999 stays inside and 11,001 asks
  // again.
  driveTo(tracker_, 10999.0);
  EXPECT_EQ(gRequests.size(), 1u);
  driveTo(tracker_, 11001.0);
  EXPECT_EQ(gRequests.size(), 2u);
  EXPECT_EQ(gAreaListened.size(), gRequests.size());
}

TEST_F(PoiTrackerStateTest, ForceUpdateForgetsEveryTypesPlacesAndAsksAround) {
  ASSERT_TRUE(tracker_.addAreaListener(&recordArea));
  driveTo(tracker_, 6000.0);
  tracker_.setTrackedPois(0, {place(1, 0.05, 0.0)});
  tracker_.setTrackedPois(5, {place(1, 0.05, 0.0), place(2, 0.06, 0.0)});
  // Cleared so that only forceUpdate's own request counts. It asks around the car's last location
  // without the car moving.
  gRequests.clear();
  gAreaListened.clear();
  tracker_.forceUpdate();
  EXPECT_EQ(trackedCount(tracker_, 0), 0u);
  EXPECT_EQ(trackedCount(tracker_, 5), 0u);
  ASSERT_EQ(gRequests.size(), 1u);
  ASSERT_EQ(gAreaListened.size(), 1u);
  EXPECT_NEAR(gRequests[0].latitude * kMetresPerDegree, 6000.0, 1e-6);
  EXPECT_EQ(gAreaListened[0].radius, 10000);
}

TEST_F(PoiTrackerStateTest, ResetForgetsThePlacesAndTheArea) {
  driveTo(tracker_, 6000.0);
  tracker_.setTrackedPois(0, {place(1, 0.05, 0.0)});
  tracker_.reset();
  EXPECT_EQ(trackedCount(tracker_, 0), 0u);
  // The area's centre is back at (0, 0), so the same place asks again.
  gRequests.clear();
  driveTo(tracker_, 6000.0);
  EXPECT_EQ(gRequests.size(), 1u);
}

TEST_F(PoiTrackerStateTest, ListenersRefuseNoFunctionAndOnesAlreadyThere) {
  // Each lambda is one object, so handing it in a second time is a duplicate that the tracker
  // refuses.
  const auto signal = [](int32_t, const std::vector<VXSignaledPOI>&) {};
  const auto warning = [](int32_t) {};
  EXPECT_FALSE(tracker_.addSignalListener(nullptr));
  EXPECT_FALSE(tracker_.addAreaListener(nullptr));
  EXPECT_FALSE(tracker_.addWarningListener(nullptr));
  EXPECT_TRUE(tracker_.addSignalListener(signal));
  EXPECT_TRUE(tracker_.addAreaListener(&recordArea));
  EXPECT_TRUE(tracker_.addWarningListener(warning));
  EXPECT_FALSE(tracker_.addSignalListener(signal));
  EXPECT_FALSE(tracker_.addAreaListener(&recordArea));
  EXPECT_FALSE(tracker_.addWarningListener(warning));
}

TEST_F(PoiTrackerStateTest, RulesAreKeptWholePerType) {
  VXPOIRule out;
  out.routeDistance = 7;
  // An unknown type returns false and leaves out as it was.
  EXPECT_FALSE(tracker_.getRules(3, out));
  EXPECT_EQ(out.routeDistance, 7);

  VXPOIRule rule;
  rule.routeDistance = 900;
  rule.minSpeedIgnoreDistanceAfterTurn = kNaN;
  rule.maxDistanceAfterTurn = -20;
  rule.warningDistances = {800, -1};
  // Rules are stored as given: a NaN, a negative distance and a -1 warning distance all come back
  // unchanged.
  tracker_.setRules(3, rule);
  ASSERT_TRUE(tracker_.getRules(3, out));
  EXPECT_EQ(out.routeDistance, 900);
  EXPECT_TRUE(std::isnan(out.minSpeedIgnoreDistanceAfterTurn));
  EXPECT_EQ(out.maxDistanceAfterTurn, -20);
  EXPECT_EQ(out.warningDistances, (std::vector<int32_t>{800, -1}));
  EXPECT_FALSE(tracker_.getRules(4, out));
}

TEST(PoiTrackedPlaceTest, KeepsMeasurablePlacesWithTheirHeadingOnTheCircle) {
  struct Case {
    double latitude;
    double longitude;
    double heading;
    bool tracked;
    double keptHeading;
  };
  const Case cases[] = {
      {43.7, 7.4, 725.0, true, 5.0},
      {43.7, 7.4, -90.0, true, 270.0},
      {43.7, 7.4, -1.0, true, -1.0},
      {43.7, 7.4, 360.0, true, 0.0},
      {43.7, 7.4, -720.0, true, 0.0},
      // The remainder of a tiny negative heading rounds up to 360 itself.
      {43.7, 7.4, -1e-300, true, 0.0},
      {43.7, 7.4, kNaN, false, 0.0},
      {43.7, 7.4, -kInf, false, 0.0},
      {kNaN, 7.4, 10.0, false, 0.0},
      {43.7, kInf, 10.0, false, 0.0},
      {-kInf, 7.4, 10.0, false, 0.0},
  };
  for (const Case& c : cases) {
    VXTrackablePOI poi = place(9, c.latitude, c.longitude, c.heading);
    poi.type = 4;
    // A non-finite coordinate or heading gives no place. Otherwise the result is a copy with the
    // type set to the second argument, the id kept, and the heading wrapped into [0, 360): 725
    // gives 5, and -90 gives 270.
    const std::optional<VXTrackablePOI> kept = trackedPlaceOf(poi, 2);
    ASSERT_EQ(kept.has_value(), c.tracked) << c.latitude << " " << c.longitude << " " << c.heading;
    if (kept) {
      EXPECT_EQ(kept->heading, c.keptHeading) << c.heading;
      EXPECT_EQ(kept->type, 2);
      EXPECT_EQ(kept->poiID, 9);
    }
  }
  // However large, a heading lands in [0, 360).
  for (const double heading : {1e300, -1e300, 1e17 + 0.5, -3.0e15}) {
    const double kept = trackedPlaceOf(place(1, 0.0, 0.0, heading), 0)->heading;
    EXPECT_GE(kept, 0.0) << heading;
    EXPECT_LT(kept, 360.0) << heading;
  }
}

TEST_F(PoiTrackerStateTest, PlacesAreTrackedPerTypeFirstOfEachIdFirst) {
  // Of two places with one id the first stays; places that cannot be measured are left out.
  tracker_.setTrackedPois(0, {place(1, 43.70, 7.40), place(1, 43.80, 7.50), place(2, kNaN, 7.40),
                              place(3, 43.71, 7.41)});
  std::vector<MercatorPosition> points;
  tracker_.getTrackedPoiPoints(0, points);
  ASSERT_EQ(points.size(), 2u);
  // Points come in input order, each one the mercatorPointOf the place's latitude and longitude.
  EXPECT_EQ(points[0], mercatorPointOf(43.70, 7.40));
  EXPECT_EQ(points[1], mercatorPointOf(43.71, 7.41));

  // A later list replaces the type's places; other types keep theirs.
  VXTrackablePOI named = place(4, 43.72, 7.42);
  // A 1 MiB street name under type INT_MAX is still accepted.
  named.streetName.assign(1 << 20, 'x');
  tracker_.setTrackedPois(INT_MAX, {named});
  tracker_.setTrackedPois(0, {place(5, 43.73, 7.43)});
  EXPECT_EQ(trackedCount(tracker_, 0), 1u);
  EXPECT_EQ(trackedCount(tracker_, INT_MAX), 1u);

  std::vector<VXTrackablePOI> many;
  for (int32_t id = 0; id < 100000; ++id) {
    // The ids are distinct and the headings run from 0 to 719, so every place is kept, with the
    // headings wrapped rather than dropped.
    many.push_back(place(id, 43.7 + id * 1e-7, 7.4, id % 720));
  }
  tracker_.setTrackedPois(7, many);
  EXPECT_EQ(trackedCount(tracker_, 7), 100000u);

  // Type -1 forgets every type's places.
  tracker_.setTrackedPois(-1, {});
  // -1 itself is checked too, and it holds no places after the clearing.
  for (const int32_t type : {0, 7, INT_MAX, -1}) {
    EXPECT_EQ(trackedCount(tracker_, type), 0u) << type;
  }
}

}  // namespace
