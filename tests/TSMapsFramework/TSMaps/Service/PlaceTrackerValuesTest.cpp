// The place tracker's values and their conversion to and from the engine's records, without
// the engine; and the bundle's warning rules as the engine reads them.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSPOITrackerRecords.h"
#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

namespace {

TEST(PlaceTrackerValuesTest, DefaultsAndDescriptions) {
  const auto poi = TSTrackablePOI::trackablePOI();
  // A fresh place prints id 0, type 0, coordinate (0,0), heading -1.0, an empty street and limit
  // 0. No separator comes between the street and "Speed limit".
  EXPECT_EQ(
      poi->description(),
      "ID:0 ; Type:0 ; Coordinate:(0.000000,0.000000) ; Heading:-1.0 ; Street: Speed limit:0");
  EXPECT_FALSE(poi->userInfo().has_value());
  poi->setPoiID(12);
  poi->setType(3);
  poi->setCoordinate({43.7384, 7.4246});
  poi->setHeading(271.25);
  poi->setStreetName("Boulevard Albert 1er");
  poi->setSpeedLimit(50);
  // Coordinates print with six decimals and the heading with one, so 271.25 prints as 271.2.
  EXPECT_EQ(poi->description(),
            "ID:12 ; Type:3 ; Coordinate:(43.738400,7.424600) ; Heading:271.2 ; Street:Boulevard "
            "Albert 1er Speed limit:50");

  // These are the kit's rule defaults; 22.222222 is 80 / 3.6, which is checked exactly further
  // down. playAudioWarning is not in the description, so it is checked on its own.
  EXPECT_EQ(TSTrackablePOIRule::trackablePOIRule()->description(),
            "Route distance:1500 Aerial distance:3000 Number of turns:2 Max GPS accuracy:100 Min "
            "speed ignore distance after turn:22.222222 Max distance after turn:300 Eliminate if "
            "U-turn:1");
  EXPECT_FALSE(TSTrackablePOIRule::trackablePOIRule()->playAudioWarning());

  const auto detected = TSDetectedPOI::detectedPOI();
  // A fresh detected place has type -1, not 0 like a fresh trackable place.
  EXPECT_EQ(detected->type(), -1);
  EXPECT_EQ(detected->description(), "Poi id: 0; Distance: 0;Reference distance: 0\n");
}

TEST(PlaceTrackerValuesTest, PlacesAreTheSameByTheirIdAlone) {
  TSTrackablePOI first;
  first.setPoiID(7);
  first.setStreetName("Quai Antoine 1er");
  first.setSpeedLimit(30);
  TSTrackablePOI second;
  second.setPoiID(7);
  second.setType(2);
  second.setCoordinate({43.73, 7.42});
  TSTrackablePOI other;
  other.setPoiID(8);
  // Equality and hash use the id alone. first and second differ in street, limit, type and
  // coordinate, yet they compare equal and both hash to 7, the id itself.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.hash(), second.hash());
  EXPECT_EQ(first.hash(), 7u);
  EXPECT_FALSE(first == other);
}

TEST(PlaceTrackerValuesTest, PlacesCrossToTheEngineWithoutWhatStaysInTheKit) {
  auto camera = TSTrackablePOI::trackablePOI();
  camera->setPoiID(41);
  camera->setType(0);
  camera->setCoordinate({43.7311, 7.4198});
  camera->setHeading(87.5);
  camera->setStreetName("Avenue Prince Pierre");
  camera->setSpeedLimit(50);
  camera->setUserInfo(
      platform::PlistDictionary{{"source", platform::PlistValue(std::string("host"))}});
  auto unnamed = TSTrackablePOI::trackablePOI();
  unnamed->setPoiID(42);

  // A null entry stands where the host put an element of another class.
  const std::vector<VXTrackablePOI> records = vxTrackablePOIs({camera, nullptr, unnamed});
  // Three entries go in and two records come out: the null entry is dropped and the order is kept.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].poiID, 41);
  EXPECT_EQ(records[0].type, 0);
  EXPECT_EQ(records[0].latitude, 43.7311);
  EXPECT_EQ(records[0].longitude, 7.4198);
  EXPECT_EQ(records[0].heading, 87.5);
  EXPECT_EQ(records[0].streetName, "Avenue Prince Pierre");
  // The unnamed place crosses with the kit defaults, heading -1.0 and an empty street.
  EXPECT_EQ(records[1].poiID, 42);
  EXPECT_EQ(records[1].heading, -1.0);
  EXPECT_EQ(records[1].streetName, "");

  // Back in the kit, the speed limit reads 0 and userInfo is empty, so neither crossed into the
  // engine record.
  const std::shared_ptr<TSTrackablePOI> back = tsTrackablePOI(records[0]);
  EXPECT_EQ(back->description(),
            "ID:41 ; Type:0 ; Coordinate:(43.731100,7.419800) ; Heading:87.5 ; Street:Avenue "
            "Prince Pierre Speed limit:0");
  EXPECT_FALSE(back->userInfo().has_value());
}

TEST(PlaceTrackerValuesTest, RulesKeepEachSidesDefaultsForWhatTheOtherLacks) {
  // The kit's defaults reach the engine whole, with the engine's own for the rest.
  const VXPOIRule engine = vxPOIRule(TSTrackablePOIRule());
  EXPECT_EQ(engine.routeDistance, 1500);
  EXPECT_EQ(engine.aerialDistance, 3000);
  EXPECT_EQ(engine.numberOfTurns, 2);
  EXPECT_EQ(engine.maxGPSAccuracy, 100);
  EXPECT_DOUBLE_EQ(engine.minSpeedIgnoreDistanceAfterTurn, 80.0 / 3.6);
  EXPECT_EQ(engine.maxDistanceAfterTurn, 300);
  EXPECT_TRUE(engine.eliminateIfUTurn);
  EXPECT_FALSE(engine.playAudioWarning);
  EXPECT_EQ(engine.warningDistances, (std::vector<int32_t>{1000, 500, 300, 100}));
  EXPECT_FALSE(engine.firstFlag);
  EXPECT_FALSE(engine.secondFlag);
  EXPECT_EQ(engine.rulesFilePath, "__REPLACE_WITH_FILE_PATH__");

  // The engine's defaults come back as they are.
  const std::shared_ptr<TSTrackablePOIRule> kit = tsTrackablePOIRule(VXPOIRule());
  EXPECT_EQ(kit->description(),
            "Route distance:1500 Aerial distance:1500 Number of turns:1 Max GPS accuracy:100 Min "
            "speed ignore distance after turn:22.222222 Max distance after turn:300 Eliminate if "
            "U-turn:0");
  EXPECT_TRUE(kit->playAudioWarning());

  // Every field makes the round trip.
  TSTrackablePOIRule rule;
  rule.setRouteDistance(2500);
  rule.setAerialDistance(800);
  rule.setNumberOfTurns(10);
  rule.setMaxGPSAccuracy(40);
  rule.setMinSpeedIgnoreDistanceAfterTurn(13.5);
  rule.setMaxDistanceAfterTurn(10000);
  rule.setEliminateIfUTurn(false);
  rule.setPlayAudioWarning(true);
  // All eight fields are set to values that differ from the kit defaults. The description covers
  // seven of them, so playAudioWarning is checked separately.
  const std::shared_ptr<TSTrackablePOIRule> round = tsTrackablePOIRule(vxPOIRule(rule));
  EXPECT_EQ(round->description(), rule.description());
  EXPECT_TRUE(round->playAudioWarning());
}

TEST(PlaceTrackerValuesTest, TheBundlesRulesWarnEverywhereAndInMonacoOfTheirOwn) {
  const std::string path = std::string(YPK_ADVISOR_CONFIGS) + "/POI_config.csv";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // Asserting first means readPoiWarningRules never receives a null file.
  ASSERT_NE(file, nullptr) << path;
  const std::vector<PoiWarningRuleLine> lines = readPoiWarningRules(file);
  // The file is closed before the assertions, so a failing assertion below still leaves it closed.
  std::fclose(file);
  // The bundle holds a generic line and one for Monaco. Monaco warns at three distances instead of
  // four, and both lines use the same advice with random off.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].countryKey, "GENERIC");
  EXPECT_EQ(lines[0].rule.distances, (std::vector<int32_t>{1000, 500, 300, 100}));
  EXPECT_EQ(lines[1].countryKey, "MC");
  EXPECT_EQ(lines[1].rule.distances, (std::vector<int32_t>{800, 400, 200}));
  for (const PoiWarningRuleLine& line : lines) {
    EXPECT_FALSE(line.rule.random);
    EXPECT_EQ(line.rule.adviceName, "speed_cam_with_distance");
  }
}

}  // namespace
