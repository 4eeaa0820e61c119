// The place tracker rows of the flat interface: their API lines, their answers without the
// matcher or its tracker, and what reaches the matcher's tracker and comes back to the host.
// Each test starts the one engine of its process.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/navigation/VXPlaceTrackerInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

// Arguments of one call to the area callback, kept so tests can check what the tracker asked the
// host for.
struct AreaRequest {
  double latitude = 0.0;
  double longitude = 0.0;
  int32_t radius = 0;
};
// A global because the callback is a plain function pointer with no context; SetUp clears it
// before each test.
std::vector<AreaRequest> areaRequests;

void onAreaRequest(double latitude, double longitude, int32_t radius) {
  areaRequests.push_back({latitude, longitude, radius});
}
// Does nothing; it exists so the signal slot can be seen as set and then cleared.
void onSignalledPlaces(int32_t /*type*/, const std::vector<VXSignaledPOI>* /*pois*/) {}

// Heading defaults to -1.0 when a test gives none.
VXTrackablePOI place(int32_t id, double latitude, double longitude, double heading = -1.0) {
  VXTrackablePOI poi;
  poi.poiID = id;
  poi.latitude = latitude;
  poi.longitude = longitude;
  poi.heading = heading;
  return poi;
}

struct Row {
  std::string line;
  // The row's answer; rows without one answer false.
  std::function<bool()> call;
};

// Every row, with the answer each gives without the matcher (false; nothing for the setup).
std::vector<Row> rows() {
  // The order matters: the first test looks up each row's line in the API log after the end of the
  // previous row's match.
  return {
      {"VX_UsePOITracker 1", [] { return VX_UsePOITracker(1); }},
      {"VX_AddWarningRulesForPoiType 3 rules.csv",
       [] { return VX_AddWarningRulesForPoiType(3, "rules.csv"); }},
      {"VX_SetupPOITracker 2500 0.25",
       [] {
         // VX_SetupPOITracker gives no answer, so the row answers false to fit the table.
         VX_SetupPOITracker(2500, 0.25);
         return false;
       }},
      {"VX_SetUpdatePOIsInRadiusCallback 0x",
       [] {
         // Registered here, before the engine starts; the first test shows that this callback
         // still reaches the host after start().
         VX_SetUpdatePOIsInRadiusCallback(&onAreaRequest);
         return false;
       }},
      {"VX_SetSignalPOIsCallback 0x",
       [] {
         VX_SetSignalPOIsCallback(&onSignalledPlaces);
         return false;
       }},
      {"VX_SetRulesForPOIType 4", [] { return VX_SetRulesForPOIType(4, VXPOIRule()); }},
      {"VX_SetTrackedPOIs count=2",
       [] {
         return VX_SetTrackedPOIs(0, {place(1, 43.73, 7.42), place(2, 43.74, 7.43)});
       }},
      {"VX_ForceRequestUpdatePOIs", [] { return VX_ForceRequestUpdatePOIs(); }},
      {"VX_SelectPOIsFromTheRoute pois=3",
       [] {
         // Seeded with a stale index so the row can check that the call empties the list even when
         // it fails.
         std::vector<int32_t> indices{9};
         const bool answer = VX_SelectPOIsFromTheRoute(std::vector<VXTrackablePOI>(3), indices);
         EXPECT_TRUE(indices.empty());
         return answer;
       }},
      {"VX_GetRulesForPOIType 5",
       [] {
         VXPOIRule rule;
         return VX_GetRulesForPOIType(5, rule);
       }},
  };
}

class PlaceTrackerRowsTest : public ApiLoggedEngineTest {
 protected:
  void SetUp() override {
    ApiLoggedEngineTest::SetUp();
    areaRequests.clear();
  }
  // Dereferences the engine's matcher, so it is only usable after start().
  static MapMatcher& matcher() { return *VXEngineState::instance().matcher; }
  // The places of type 0 the debug overlay draws.
  static std::vector<vec2<int32_t>> drawnPlaces() {
    // copyTrackerDebug fills both lists; the second holds signalled places and must stay empty
    // because no position is ever reported in these tests.
    std::vector<vec2<int32_t>> places;
    std::vector<vec2<int32_t>> watched;
    matcher().copyTrackerDebug(places, watched);
    EXPECT_TRUE(watched.empty()) << "no place is signalled without a matched position";
    return places;
  }
};

TEST_F(PlaceTrackerRowsTest, BeforeTheEngineEveryRowWritesItsLineAndFailsButTheSettersHold) {
  for (const Row& row : rows()) {
    EXPECT_FALSE(row.call()) << row.line;
  }
  const std::string log = apiLog();
  std::size_t from = 0;
  // rows() is built again here, but the lambdas are not called, so each row has run only once and
  // this loop only reads the log.
  for (const Row& row : rows()) {
    // Each line follows a tab in the log; starting each search where the last match ended proves
    // the lines appear in row order.
    const std::size_t at = log.find("\t" + row.line, from);
    ASSERT_NE(at, std::string::npos) << row.line << " after position " << from;
    from = at + row.line.size();
  }

  // The area request set before the engine reaches the host once the tracker asks.
  start();
  // Called after start() as well, so the tracker has a radius of 2500 when the forced request
  // follows.
  VX_SetupPOITracker(2500, 0.25);
  EXPECT_TRUE(VX_ForceRequestUpdatePOIs());
  ASSERT_EQ(areaRequests.size(), 1u);
  // No position has been reported, so the area asked for is centred on 0, 0.
  EXPECT_EQ(areaRequests[0].latitude, 0.0) << "no position yet";
  EXPECT_EQ(areaRequests[0].longitude, 0.0);
  EXPECT_EQ(areaRequests[0].radius, 2500);
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kSignalPOIsSlot));
  VX_SetSignalPOIsCallback(nullptr);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kSignalPOIsSlot)) << "null clears";
}

TEST_F(PlaceTrackerRowsTest, SetupKeepsARadiusItCannotUse) {
  start();
  VX_SetUpdatePOIsInRadiusCallback(&onAreaRequest);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int32_t radius;
    double margin;
    int32_t asked;
  };
  // In these cases the asked radius is the given one when positive and INT_MAX for 0 or -5, while
  // the margin, even NaN, infinite or negative, leaves it unchanged.
  for (const Case& c :
       {Case{INT_MAX, nan, INT_MAX}, Case{0, 0.5, INT_MAX},
        Case{-5, std::numeric_limits<double>::infinity(), INT_MAX}, Case{1, -0.5, 1}}) {
    VX_SetupPOITracker(c.radius, c.margin);
    // Cleared after the setup so only the forced request below is counted.
    areaRequests.clear();
    ASSERT_TRUE(VX_ForceRequestUpdatePOIs());
    ASSERT_EQ(areaRequests.size(), 1u);
    EXPECT_EQ(areaRequests[0].radius, c.asked) << c.radius << " " << c.margin;
  }
}

TEST_F(PlaceTrackerRowsTest, ManyPlacesWithLongStreetNamesAreAllTracked) {
  start();
  std::vector<VXTrackablePOI> places;
  // A hundred thousand places of type 0, each 1e-7 degrees of latitude north of the previous one.
  for (int32_t id = 0; id < 100000; ++id) {
    places.push_back(place(id, 43.7 + id * 1e-7, 7.4));
  }
  // A one-mebibyte street name on the first place; the log line checked below shows only the
  // count.
  places[0].streetName.assign(1 << 20, 'x');
  ASSERT_TRUE(VX_SetTrackedPOIs(0, places));
  EXPECT_EQ(drawnPlaces().size(), places.size());
  EXPECT_NE(apiLog().find("\tVX_SetTrackedPOIs count=100000\n"), std::string::npos);
}

TEST_F(PlaceTrackerRowsTest, WithoutATrackerRulesAreNeitherReadNorKept) {
  start();
  const std::string rulesFile = scratch / "rules.csv";
  writeWholeFile(rulesFile, "GENERIC,speed_cam_with_distance,false,800,400\n");
  VXPOIRule rule;
  rule.routeDistance = 2200;

  // Mode 0 runs without a tracker: file rules fail, set rules answer true but keep nothing, and
  // the forced request asks for no area and leaves nothing drawn.
  EXPECT_TRUE(VX_UsePOITracker(0));
  EXPECT_FALSE(VX_AddWarningRulesForPoiType(0, rulesFile.c_str()));
  EXPECT_TRUE(VX_SetRulesForPOIType(0, rule)) << "answers true, storing nothing";
  VXPOIRule read;
  EXPECT_FALSE(VX_GetRulesForPOIType(0, read));
  EXPECT_TRUE(VX_SetTrackedPOIs(0, {place(1, 43.73, 7.42)}));
  EXPECT_TRUE(VX_ForceRequestUpdatePOIs());
  EXPECT_TRUE(areaRequests.empty());
  EXPECT_TRUE(drawnPlaces().empty());

  // Switching to 1 makes a fresh tracker, so the rule set in mode 0 is not found.
  EXPECT_TRUE(VX_UsePOITracker(1));
  EXPECT_FALSE(VX_GetRulesForPOIType(0, read)) << "the new tracker holds no rule";
  EXPECT_TRUE(VX_AddWarningRulesForPoiType(0, rulesFile.c_str()));
  EXPECT_TRUE(VX_UsePOITracker(1)) << "a second 1 keeps the tracker";
  EXPECT_TRUE(VX_SetRulesForPOIType(0, rule));
  EXPECT_TRUE(VX_UsePOITracker(1));
  // The rule set between two calls with 1 is still there, showing that a repeated 1 does not
  // replace the tracker.
  ASSERT_TRUE(VX_GetRulesForPOIType(0, read));
  EXPECT_EQ(read.routeDistance, 2200);
}

TEST_F(PlaceTrackerRowsTest, RulesComeBackWhole) {
  start();
  VXPOIRule rule;
  rule.warningDistances = {700, 350};
  rule.maxGPSAccuracy = 40;
  rule.minSpeedIgnoreDistanceAfterTurn = std::numeric_limits<double>::quiet_NaN();
  rule.maxDistanceAfterTurn = -5;
  rule.eliminateIfUTurn = true;
  rule.routeDistance = 2000;
  rule.aerialDistance = 1200;
  rule.numberOfTurns = 3;
  rule.firstFlag = true;
  rule.playAudioWarning = false;
  rule.secondFlag = true;
  rule.rulesFilePath = "camera rules";
  // INT_MAX is accepted as a type key; every field, including a NaN and a negative distance, must
  // come back unchanged.
  ASSERT_TRUE(VX_SetRulesForPOIType(INT_MAX, rule));
  // Setting type -1 afterwards leaves the INT_MAX rule readable, and type 0 still has none.
  ASSERT_TRUE(VX_SetRulesForPOIType(-1, VXPOIRule()));

  VXPOIRule read;
  ASSERT_TRUE(VX_GetRulesForPOIType(INT_MAX, read));
  EXPECT_EQ(read.warningDistances, rule.warningDistances);
  EXPECT_EQ(read.maxGPSAccuracy, 40);
  // NaN never compares equal to itself, so it is checked with std::isnan.
  EXPECT_TRUE(std::isnan(read.minSpeedIgnoreDistanceAfterTurn));
  EXPECT_EQ(read.maxDistanceAfterTurn, -5);
  EXPECT_TRUE(read.eliminateIfUTurn);
  EXPECT_EQ(read.routeDistance, 2000);
  EXPECT_EQ(read.aerialDistance, 1200);
  EXPECT_EQ(read.numberOfTurns, 3);
  EXPECT_TRUE(read.firstFlag);
  EXPECT_FALSE(read.playAudioWarning);
  EXPECT_TRUE(read.secondFlag);
  EXPECT_EQ(read.rulesFilePath, "camera rules");
  EXPECT_FALSE(VX_GetRulesForPOIType(0, read)) << "no rule of its own";
}

TEST_F(PlaceTrackerRowsTest, RulesFilesThatCannotBeReadAnswerFalse) {
  start();
  // Both a null path and a missing file answer false; the null path is written to the log as NULL.
  EXPECT_FALSE(VX_AddWarningRulesForPoiType(0, nullptr));
  EXPECT_FALSE(VX_AddWarningRulesForPoiType(0, (scratch / "missing.csv").c_str()));
  EXPECT_NE(apiLog().find("\tVX_AddWarningRulesForPoiType 0 NULL\n"), std::string::npos);
}

TEST_F(PlaceTrackerRowsTest, OnlyPlacesWithFiniteCoordinatesAreTrackedAndDrawn) {
  start();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Places with a NaN or infinite latitude, longitude or heading are dropped; 1e300 is finite, so
  // place 9 stays alongside place 7.
  ASSERT_TRUE(VX_SetTrackedPOIs(0, {
                                       place(7, 43.74, 7.43),
                                       place(1, nan, 7.42),
                                       place(2, 43.73, inf),
                                       place(3, -inf, 7.42),
                                       place(4, 43.73, 7.42, nan),
                                       place(5, 43.73, 7.42, inf),
                                       place(6, 43.73, 7.42, -inf),
                                       place(9, 43.72, 7.41, 1e300),
                                   }));
  ASSERT_TRUE(VX_SetTrackedPOIs(1, {place(8, 43.70, 7.40)}));
  // One place under type 1 and three default places under INT_MAX are accepted but not drawn,
  // since the overlay shows type 0 only.
  ASSERT_TRUE(VX_SetTrackedPOIs(INT_MAX, std::vector<VXTrackablePOI>(3)));

  // Of type 0 only, in id order.
  const std::vector<vec2<int32_t>> places = drawnPlaces();
  ASSERT_EQ(places.size(), 2u);
  // gpsToMercator takes longitude first; a tolerance of 1 allows for the drawn positions being
  // int32.
  const vec2<double> seven = gpsToMercator(7.43, 43.74);
  const vec2<double> nine = gpsToMercator(7.41, 43.72);
  EXPECT_NEAR(places[0].x, seven.x, 1.0);
  EXPECT_NEAR(places[0].y, seven.y, 1.0);
  EXPECT_NEAR(places[1].x, nine.x, 1.0);
  EXPECT_NEAR(places[1].y, nine.y, 1.0);

  // An empty list under type -1 clears every type's places, unlike rules, where setting type -1
  // left other types' rules in place.
  ASSERT_TRUE(VX_SetTrackedPOIs(-1, {}));
  EXPECT_TRUE(drawnPlaces().empty()) << "type -1 drops every type's places";
}

}  // namespace
