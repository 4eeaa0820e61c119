#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"

namespace {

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
  EXPECT_EQ(info.lastStage, 0x7fff);
  EXPECT_EQ(exported.lastStage, 32767);
  EXPECT_EQ(info.streetName, nullptr);
  EXPECT_EQ(info.exitNumber, nullptr);
  EXPECT_EQ(info.distanceToManeuver, 0);
  EXPECT_FALSE(info.onRight);
  EXPECT_EQ(exported.crossingDescriptor.crossingType, 0);
  EXPECT_EQ(exported.crossingDescriptor.routeAngle, 0.0f);
  EXPECT_TRUE(exported.crossingDescriptor.allowedRoutesAngles.empty());
  EXPECT_TRUE(exported.audioTokens.empty());
  EXPECT_TRUE(exported.visualAdviceFile.empty());
}

TEST(AdviceRecordsTest, ClearResetsTheManeuverAndKeepsTheRest) {
  AdviceInfo info;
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
    ASSERT_NE(entry.copied, nullptr) << entry.field;
    EXPECT_EQ(*entry.copied, entry.expected) << entry.field;
  }
}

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

TEST(AdviceRecordsTest, OnRightIsAnySideOtherThanZero) {
  for (int32_t side : {1, 2, -1}) {
    AdviceInfo info;
    VXAdviceInfoExport source;
    source.onRight = side;
    copyAdviceFromExport(info, source);
    EXPECT_TRUE(info.onRight) << side;
  }
}

TEST(AdviceRecordsTest, AdviceSharesTheDescriptionTextsAndStartsWithoutSentence) {
  AdviceInfo description;
  description.distanceToManeuver = 250;
  description.nextStreetName = text("Rue Princesse Caroline");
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

}  // namespace
