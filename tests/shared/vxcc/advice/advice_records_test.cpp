/*
 * Tests the two advice records (AdviceInfo, whose texts are shared pointers, and
 * VXAdviceInfoExport, whose texts are plain strings), the copies between them, and how a TsAdvice
 * and a crossing picture are built from them. filledExport supplies distinct values so that a
 * field copied into the wrong slot shows up. The tests copy an export into an AdviceInfo, wrap
 * that in a TsAdvice and copy it back, then compare field by field. An empty export text never
 * clears an AdviceInfo text, but the numbers are always copied.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

namespace {

// Wraps a literal in the shared pointer that AdviceInfo's text fields hold.
AdviceText text(const char* value) {
  return std::make_shared<const std::string>(value);
}

// Every number and flag differs from its default and from the other fields.
VXAdviceInfoExport filledExport() {
  VXAdviceInfoExport source;
  source.type = 7;
  source.timeToDestination = 11;
  source.distanceToDestination = 12;
  source.distanceToManeuver = 13;
  source.timeToManeuver = 14;
  source.farDistance = 15;
  source.middleDistance = 16;
  source.nearDistance = 17;
  source.maneuverIndex = 18;
  source.streetName = "Rue Grimaldi";
  source.nextStreetName = "Boulevard Albert 1er";
  source.maneuverRoadType = 19;
  source.nextRoadType = 20;
  source.maneuverRoadClass = 21;
  source.nextRoadClass = 22;
  source.nextReference = "D6007";
  source.auxText = "aux";
  // The mixed pattern makes a reversed or shifted copy of the array fail.
  source.announced = {true, false, true};
  source.isUrban = true;
  source.direction = 23;
  source.roundaboutExit = 24;
  source.combineMode = 2;
  source.onRight = 1;
  source.maneuverPoint = {25, 26};
  source.isLast = true;
  source.sentenceFlag = true;
  source.lastStage = 2;
  source.orientation = 3;
  source.exitNumber = "12a";
  return source;
}

// Both records must start from the same "no maneuver" values, because copying a default export
// onto an AdviceInfo (see the kept texts test) relies on these numbers matching.
TEST(AdviceRecordsTest, DefaultsDescribeNoManeuver) {
  const AdviceInfo info;
  const VXAdviceInfoExport exported;
  EXPECT_EQ(info.type, 5);
  EXPECT_EQ(exported.type, 5);
  EXPECT_EQ(info.maneuverIndex, -1);
  EXPECT_EQ(exported.maneuverIndex, -1);
  EXPECT_EQ(info.maneuverRoadClass, -1);
  EXPECT_EQ(exported.maneuverRoadClass, -1);
  EXPECT_EQ(info.nextRoadClass, -1);
  EXPECT_EQ(exported.nextRoadClass, -1);
  // 0x7fff and 32767 are the same value, the largest int16, spelled two ways.
  EXPECT_EQ(info.lastStage, 0x7fff);
  EXPECT_EQ(exported.lastStage, 32767);
  EXPECT_EQ(info.streetName, nullptr);
  EXPECT_EQ(info.exitNumber, nullptr);
  EXPECT_EQ(info.distanceToManeuver, 0);
  EXPECT_FALSE(info.onRight);
  // The picture and speech parts exist only on the export and start empty.
  EXPECT_EQ(exported.crossingDescriptor.crossingType, 0);
  EXPECT_EQ(exported.crossingDescriptor.routeAngle, 0.0f);
  EXPECT_TRUE(exported.crossingDescriptor.allowedRoutesAngles.empty());
  EXPECT_TRUE(exported.audioTokens.empty());
  EXPECT_TRUE(exported.visualAdviceFile.empty());
}

TEST(AdviceRecordsTest, ClearResetsTheManeuverAndKeepsTheRest) {
  AdviceInfo info;
  // Filling first moves every field away from its default; otherwise the reset checks below would
  // pass even if clear() did nothing.
  copyAdviceFromExport(info, filledExport());
  info.clear();
  EXPECT_EQ(info.type, 5);
  EXPECT_EQ(info.maneuverIndex, -1);
  EXPECT_EQ(info.maneuverRoadClass, -1);
  EXPECT_EQ(info.nextRoadClass, -1);
  EXPECT_EQ(info.maneuverRoadType, 0);
  EXPECT_EQ(info.nextRoadType, 0);
  EXPECT_EQ(info.combineMode, 0);
  EXPECT_FALSE(info.isLast);
  EXPECT_FALSE(info.sentenceFlag);
  EXPECT_EQ(info.lastStage, 0x7fff);
  EXPECT_EQ(info.orientation, 0);
  EXPECT_EQ(info.exitNumber, nullptr);
  // Untouched by clearing.
  EXPECT_EQ(info.distanceToManeuver, 13);
  EXPECT_EQ(info.direction, 23);
  ASSERT_NE(info.streetName, nullptr);
  EXPECT_EQ(*info.streetName, "Rue Grimaldi");
}

TEST(AdviceRecordsTest, CopyFromExportTakesEveryNumberFlagAndText) {
  AdviceInfo info;
  copyAdviceFromExport(info, filledExport());
  // Every number is widened to int64_t so ints, bools and array elements share one loop; bools
  // become 0 or 1. Each row carries its field name, which is streamed on failure so the message
  // names the field.
  const struct {
    const char* field;
    int64_t copied;
    int64_t expected;
  } numbers[] = {
      {"type", info.type, 7},
      {"timeToDestination", info.timeToDestination, 11},
      {"distanceToDestination", info.distanceToDestination, 12},
      {"distanceToManeuver", info.distanceToManeuver, 13},
      {"timeToManeuver", info.timeToManeuver, 14},
      {"farDistance", info.farDistance, 15},
      {"middleDistance", info.middleDistance, 16},
      {"nearDistance", info.nearDistance, 17},
      {"maneuverIndex", info.maneuverIndex, 18},
      {"maneuverRoadType", info.maneuverRoadType, 19},
      {"nextRoadType", info.nextRoadType, 20},
      {"maneuverRoadClass", info.maneuverRoadClass, 21},
      {"nextRoadClass", info.nextRoadClass, 22},
      {"announced[0]", info.announced[0], 1},
      {"announced[1]", info.announced[1], 0},
      {"announced[2]", info.announced[2], 1},
      {"isUrban", info.isUrban, 1},
      {"direction", info.direction, 23},
      {"roundaboutExit", info.roundaboutExit, 24},
      {"combineMode", info.combineMode, 2},
      {"onRight", info.onRight, 1},
      {"maneuverPoint.x", info.maneuverPoint[0], 25},
      {"maneuverPoint.y", info.maneuverPoint[1], 26},
      {"isLast", info.isLast, 1},
      {"sentenceFlag", info.sentenceFlag, 1},
      {"lastStage", info.lastStage, 2},
      {"orientation", info.orientation, 3},
  };
  for (const auto& number : numbers) {
    EXPECT_EQ(number.copied, number.expected) << number.field;
  }
  const struct {
    const char* field;
    // A reference to the AdviceText avoids copying the shared pointer.
    const AdviceText& copied;
    const char* expected;
  } texts[] = {
      {"streetName", info.streetName, "Rue Grimaldi"},
      {"nextStreetName", info.nextStreetName, "Boulevard Albert 1er"},
      {"nextReference", info.nextReference, "D6007"},
      {"auxText", info.auxText, "aux"},
      {"exitNumber", info.exitNumber, "12a"},
  };
  for (const auto& entry : texts) {
    // ASSERT ends the test at the first missing text, so the dereference below never reads a null
    // pointer.
    ASSERT_NE(entry.copied, nullptr) << entry.field;
    EXPECT_EQ(*entry.copied, entry.expected) << entry.field;
  }
}

// The default export has empty strings except nextStreetName, so only that text replaces the one
// in info; the two preset texts must survive.
TEST(AdviceRecordsTest, CopyFromExportKeepsTextsTheExportLacks) {
  AdviceInfo info;
  info.streetName = text("Avenue de la Costa");
  info.exitNumber = text("4");
  VXAdviceInfoExport source;
  source.nextStreetName = "Quai Antoine 1er";
  copyAdviceFromExport(info, source);
  ASSERT_NE(info.streetName, nullptr);
  EXPECT_EQ(*info.streetName, "Avenue de la Costa");
  ASSERT_NE(info.exitNumber, nullptr);
  EXPECT_EQ(*info.exitNumber, "4");
  ASSERT_NE(info.nextStreetName, nullptr);
  EXPECT_EQ(*info.nextStreetName, "Quai Antoine 1er");
  // An absent text stays absent, so "has a name" tests keep their answer.
  EXPECT_EQ(info.nextReference, nullptr);
  EXPECT_EQ(info.auxText, nullptr);
  // The numbers of a default export are copied all the same.
  EXPECT_EQ(info.type, 5);
  EXPECT_FALSE(info.onRight);
}

// Any nonzero side, including a negative one such as -1, must become true in the bool.
TEST(AdviceRecordsTest, OnRightIsAnySideOtherThanZero) {
  for (int32_t side : {1, 2, -1}) {
    AdviceInfo info;
    VXAdviceInfoExport source;
    source.onRight = side;
    copyAdviceFromExport(info, source);
    EXPECT_TRUE(info.onRight) << side;
  }
}

// EXPECT_EQ on the shared pointers compares addresses, so the advice must share the description's
// string object rather than hold a copy.
TEST(AdviceRecordsTest, AdviceSharesTheDescriptionTextsAndStartsWithoutSentence) {
  AdviceInfo description;
  description.distanceToManeuver = 250;
  description.nextStreetName = text("Rue Princesse Caroline");
  // No route is given, so advice.route stays null.
  const TsAdvice advice(description, nullptr);
  EXPECT_EQ(advice.info.distanceToManeuver, 250);
  EXPECT_EQ(advice.info.nextStreetName, description.nextStreetName);
  EXPECT_EQ(advice.route, nullptr);
  EXPECT_EQ(advice.priority, 0);
  EXPECT_TRUE(advice.audioText.empty());
  EXPECT_TRUE(advice.displayText.empty());
  EXPECT_EQ(advice.audioAdvice, nullptr);
  EXPECT_EQ(advice.visualAdvice, nullptr);
  EXPECT_EQ(advice.secondVisualAdvice, nullptr);
}

// The maneuver fields of an export, the ones an advice's description fills.
auto maneuverFields(const VXAdviceInfoExport& e) {
  // std::tie builds a tuple of references, and tuple == compares element by element, so one check
  // covers every maneuver field. The picture, speech and token fields are left out because
  // copyAdviceToExport treats them differently.
  return std::tie(e.type, e.timeToDestination, e.distanceToDestination, e.distanceToManeuver,
                  e.timeToManeuver, e.farDistance, e.middleDistance, e.nearDistance,
                  e.maneuverIndex, e.streetName, e.nextStreetName, e.maneuverRoadType,
                  e.nextRoadType, e.maneuverRoadClass, e.nextRoadClass, e.nextReference, e.auxText,
                  e.announced, e.isUrban, e.direction, e.roundaboutExit, e.combineMode, e.onRight,
                  e.maneuverPoint, e.isLast, e.sentenceFlag, e.lastStage, e.orientation,
                  e.exitNumber);
}

// Round trip: filledExport into an AdviceInfo, into a TsAdvice, and back into an export must give
// filledExport's maneuver fields again.
TEST(AdviceRecordsTest, CopyToExportTakesTheAdviceAndLeavesThePicture) {
  AdviceInfo description;
  copyAdviceFromExport(description, filledExport());
  const TsAdvice advice(description, nullptr);
  VXAdviceInfoExport target;
  // These picture and speech fields are preset only to check which ones copyAdviceToExport keeps
  // and which it overwrites.
  target.visualAdviceFile = "/routes/7/list/1.png";
  target.crossingDescriptor.routeAngle = 45.0f;
  target.audioText = "Turn left";
  target.displayText = "Left";
  target.audioTokens = {"turn", "left"};
  copyAdviceToExport(target, advice);
  const VXAdviceInfoExport expected = filledExport();
  EXPECT_TRUE(maneuverFields(target) == maneuverFields(expected));
  EXPECT_EQ(target.visualAdviceFile, "/routes/7/list/1.png");
  EXPECT_EQ(target.crossingDescriptor.routeAngle, 45.0f);
  // The advice's texts and tokens replace the export's, even when it has none.
  EXPECT_EQ(target.audioText, "");
  EXPECT_EQ(target.displayText, "");
  EXPECT_TRUE(target.audioTokens.empty());

  // A text the advice lacks leaves the export's own.
  VXAdviceInfoExport kept = filledExport();
  // A default advice still copies its numbers (type 5, onRight 0), while its empty texts leave
  // "Rue Grimaldi" and "12a" in place.
  copyAdviceToExport(kept, TsAdvice(AdviceInfo(), nullptr));
  EXPECT_EQ(kept.type, 5);
  EXPECT_EQ(kept.streetName, "Rue Grimaldi");
  EXPECT_EQ(kept.exitNumber, "12a");
  EXPECT_EQ(kept.onRight, 0);
}

TEST(AdviceRecordsTest, CrossingPictureOfAnAdvisedCrossing) {
  struct Case {
    const char* name;
    int32_t adviceType;
    int32_t routeAngle;
    bool rightHandTraffic;
    VXCrossingDescriptor::CrossingType crossingType;
    bool turnToRight;
    bool directionUK;
  };
  // With type 4, turnToRight holds only for a positive angle: 170 gives true, while -170 and 0
  // give false. With type 10, directionUK follows left-hand traffic. Types 13 and 5 give a plain
  // crossing with directionUK false either way.
  const Case cases[] = {
      {"U-turn to the right", 4, 170, true, VXCrossingDescriptor::kUTurn, true, false},
      {"U-turn to the left", 4, -170, true, VXCrossingDescriptor::kUTurn, false, false},
      {"U-turn of angle 0", 4, 0, true, VXCrossingDescriptor::kUTurn, false, false},
      {"roundabout, right-hand traffic", 10, 30, true, VXCrossingDescriptor::kRoundabout, false,
       false},
      {"roundabout, left-hand traffic", 10, 30, false, VXCrossingDescriptor::kRoundabout, false,
       true},
      {"crossing ignores the traffic side", 13, 30, false, VXCrossingDescriptor::kCrossing, false,
       false},
      {"no maneuver", 5, -90, true, VXCrossingDescriptor::kCrossing, false, false},
  };
  for (const Case& c : cases) {
    TsVisualAdvice visual;
    visual.adviceType = c.adviceType;
    visual.routeAngle = c.routeAngle;
    visual.rightHandTraffic = c.rightHandTraffic;
    // Traced through 90 minus the angle: allowed -90, 0 and 179 become 180, 90 and -89; the
    // forbidden 45 stays 45. Route angle 170 becomes -80, and -90 becomes 180.
    visual.allowedAngles = {-90, 0, 179};
    visual.forbiddenAngles = {45};
    const VXCrossingDescriptor crossing = crossingDescriptorOf(visual);
    EXPECT_EQ(crossing.crossingType, c.crossingType) << c.name;
    EXPECT_EQ(crossing.turnToRight, c.turnToRight) << c.name;
    EXPECT_EQ(crossing.directionUK, c.directionUK) << c.name;
    // Turn angles, positive to the right, become directions counter-clockwise from +x with
    // the approach from 270.
    EXPECT_EQ(crossing.routeAngle, static_cast<float>(90 - c.routeAngle)) << c.name;
    EXPECT_EQ(crossing.allowedRoutesAngles, (std::vector<float>{180.0f, 90.0f, -89.0f})) << c.name;
    EXPECT_EQ(crossing.forbiddenRoutesAngles, (std::vector<float>{45.0f})) << c.name;
  }
}

}  // namespace
