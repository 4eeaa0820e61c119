#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceExpansion.h"
#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/PlainTextOfTokens.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

using Tokens = std::vector<std::string>;

AdviceText text(std::string value) {
  return std::make_shared<const std::string>(std::move(value));
}

AdviceVoice voice(int32_t unit = kMeasurementMetric, bool textToSpeech = false) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  EXPECT_TRUE(configuration->load(YPK_ADVICE_CONFIG_FIXTURES "/record"));
  configuration->setMeasurementUnit(unit);
  AdviceVoice result;
  result.configuration = configuration;
  result.textToSpeech = textToSpeech;
  return result;
}

// A maneuver close enough that its nearest stage's template is said.
AdviceInfo maneuver(int32_t type) {
  AdviceInfo info;
  info.type = type;
  info.farDistance = 100000;
  info.middleDistance = 100000;
  info.nearDistance = 100000;
  return info;
}

TEST(AdviceExpansionTest, AdviceSaysItsStageTemplate) {
  const AdviceVoice sounds = voice();
  AdviceInfo crossing = maneuver(kAdviceCrossing);
  const TsAdvice unnamed(sounds, crossing, nullptr);
  // "$hasname" stops at the absent name: only the first token is said, and "$name" ends
  // the skip without a value.
  EXPECT_EQ(unnamed.audioAdvice->tokens, Tokens{"turn_o"});
  EXPECT_EQ(unnamed.audioText, "turn");

  crossing.nextStreetName = text("Rue Grimaldi");
  const TsAdvice named(sounds, crossing, nullptr);
  EXPECT_EQ(named.audioAdvice->tokens, (Tokens{"turn_o", "into_o", "Rue Grimaldi"}));
  // The suffixes leave the spoken text; its runs of blanks are one and it ends with its last
  // word, and the display text's runs of blanks are one.
  EXPECT_EQ(named.audioText, "turn into Rue Grimaldi");
  EXPECT_EQ(named.displayText, "Turn into Rue Grimaldi ");

  // A bracketed placeholder before '|': the ')' is consumed, the '|' separates.
  AdviceInfo tStreet = maneuver(kAdviceTStreet);
  tStreet.direction = kDirectionLeft;
  const TsAdvice left(sounds, tStreet, nullptr);
  EXPECT_EQ(left.audioAdvice->tokens, (Tokens{"left_o", "now_c"}));
  EXPECT_EQ(left.audioText, "left now");
  EXPECT_FALSE(left.info.isLast);

  // '@' marks the final advice and is never said.
  const TsAdvice destination(sounds, maneuver(kAdviceDestination), nullptr);
  EXPECT_TRUE(destination.info.isLast);
  EXPECT_EQ(destination.audioAdvice->tokens, Tokens{"destination_c"});
  EXPECT_EQ(destination.audioText.find('@'), std::string::npos);

  // No template: nothing said, priority 0 even close by.
  AdviceInfo untemplated = maneuver(kAdviceUTurn);
  untemplated.distanceToManeuver = 10;
  const TsAdvice silent(sounds, untemplated, nullptr);
  EXPECT_TRUE(silent.audioAdvice->tokens.empty());
  EXPECT_TRUE(silent.audioText.empty());
  EXPECT_EQ(silent.priority, 0);
}

TEST(AdviceExpansionTest, PriorityFallsOverFiveHundredMetres) {
  const AdviceVoice sounds = voice();
  const struct {
    int32_t distance;
    int16_t priority;
  } cases[] = {{250, 50}, {500, 0}, {501, 0}, {-10, 100}, {0, 100}, {INT32_MIN, 100}};
  for (const auto& each : cases) {
    AdviceInfo info = maneuver(kAdviceDestination);
    info.distanceToManeuver = each.distance;
    EXPECT_EQ(TsAdvice(sounds, info, nullptr).priority, each.priority) << each.distance;
  }
}

TEST(AdviceExpansionTest, UnitWordsFollowTheMeasurementUnit) {
  const struct {
    int32_t unit;
    int32_t metres;
    const char* word;
  } cases[] = {
      {kMeasurementMetric, 1, "metre"},           {kMeasurementMetric, 999, "metres"},
      {kMeasurementMetric, 1000, "kilometre"},    {kMeasurementMetric, 2000, "kilometres"},
      {kMeasurementMilesAndYards, 1609, "yards"}, {kMeasurementMilesAndYards, 1610, "mile"},
      {kMeasurementMilesAndYards, 3219, "miles"}, {kMeasurementMilesAndFeet, 1, "foot"},
      {kMeasurementMilesAndFeet, 1609, "feet"},   {kMeasurementMilesAndFeet, 1610, "mile"},
      {kMeasurementMilesAndFeet, 3219, "miles"},
  };
  for (const auto& each : cases) {
    AdviceInfo info = maneuver(kAdviceStraight);
    info.distanceToManeuver = each.metres;
    const AdviceVoice sounds = voice(each.unit);
    EXPECT_EQ(unitToken(sounds, info), each.word) << each.unit << " " << each.metres;
    EXPECT_EQ(TsAdvice(sounds, info, nullptr).audioAdvice->tokens, (Tokens{"go_o", each.word}))
        << each.unit << " " << each.metres;
  }
}

TEST(AdviceExpansionTest, PlaceholdersOfExitsAndSides) {
  const AdviceVoice sounds = voice();
  AdviceInfo roundabout = maneuver(kAdviceRoundabout);
  const struct {
    int32_t exit;
    const char* expected;
  } exits[] = {{2, "take_o|second_o|exit_c|"}, {3, "take_o|3|exit_c|"}};
  for (const auto& each : exits) {
    roundabout.roundaboutExit = each.exit;
    EXPECT_EQ(expandTemplate(sounds, "take_o|$roundaboutExit|exit_c|", roundabout), each.expected);
  }

  // The motorway exit number placeholders say nothing and never stop what follows; a key
  // whose value names "$side" says its side variant.
  AdviceInfo motorwayExit = maneuver(kAdviceMotorwayExit);
  motorwayExit.onRight = true;
  const TsAdvice exit(sounds, motorwayExit, nullptr);
  EXPECT_EQ(exit.audioAdvice->tokens, (Tokens{"exit_o", "on_the_right_c", "exit_on_the_right_c"}));

  // "$side" of a motorway exit with its number spells the number; while skipping it stays
  // silent like every placeholder that does not say a name or reference.
  motorwayExit.exitNumber = text("7");
  // (The spelling's closing '|' leaves an empty token, which is never played.)
  EXPECT_EQ(expandTemplate(sounds, "$side|", motorwayExit), "7_c|||");
  EXPECT_EQ(expandTemplate(sounds, "$hasname|x|$side|y|$stopIgnore|z|", motorwayExit), "|z|");
  bool skipping = false;
  EXPECT_EQ(expandPlaceholder(sounds, placeholderCode("$orientation"), motorwayExit, skipping), "");
  EXPECT_TRUE(skipping);
}

TEST(AdviceExpansionTest, CombinedAdviceAppendsTheFollowingManeuver) {
  const AdviceVoice sounds = voice();
  AdviceInfo first = maneuver(kAdviceTStreet);
  first.direction = kDirectionLeft;
  first.combineMode = 1;
  TsAdvice advice(sounds, first, nullptr);
  AdviceInfo following = maneuver(kAdviceRoundabout);
  following.roundaboutExit = 2;
  advice.appendCombined(sounds, following);
  EXPECT_EQ(advice.audioAdvice->tokens,
            (Tokens{"left_o", "now_c", "then_o", "take_o", "second_o", "exit_c"}));
  EXPECT_EQ(advice.audioText, "left now then take second exit");

  // Without a combine mode nothing is appended.
  first.combineMode = 0;
  TsAdvice alone(sounds, first, nullptr);
  alone.appendCombined(sounds, following);
  EXPECT_EQ(alone.audioAdvice->tokens, (Tokens{"left_o", "now_c"}));
}

TEST(AdviceExpansionTest, PlainTextDropsSuffixesAndSeparators) {
  const AdviceVoice sounds = voice();
  EXPECT_EQ(plainTextOfTokens(*sounds.configuration, "left_o|now_c|in_a_row|"),
            "left now in a row ");
  // Without its own suffixes a configuration removes only the default closed one.
  EXPECT_EQ(plainTextOfTokens(TsAdvisorConfiguration(), "a_geschlossen|b"), "a b");
}

TEST(AdviceExpansionTest, ExportCopiesTheAdviceAndOnlyItsPresentTexts) {
  const AdviceVoice sounds = voice();
  AdviceInfo info = maneuver(kAdviceCrossing);
  info.nextStreetName = text("Rue Grimaldi");
  info.distanceToManeuver = 120;
  info.maneuverRoadType = 3;
  info.lastStage = 1;
  const TsAdvice advice(sounds, info, nullptr);

  VXAdviceInfoExport exported;
  exported.streetName = "kept";
  exported.exitNumber = "kept too";
  exported.audioTokens = {"stale"};
  copyAdviceToExport(exported, advice);
  EXPECT_EQ(exported.streetName, "kept");
  EXPECT_EQ(exported.exitNumber, "kept too");
  EXPECT_EQ(exported.nextStreetName, "Rue Grimaldi");
  EXPECT_EQ(exported.distanceToManeuver, 120);
  EXPECT_EQ(exported.maneuverRoadType, 3);
  EXPECT_EQ(exported.lastStage, 1);
  EXPECT_EQ(exported.audioText, advice.audioText);
  EXPECT_EQ(exported.displayText, "Turn into Rue Grimaldi ");
  EXPECT_EQ(exported.audioTokens, (Tokens{"turn_o", "into_o", "Rue Grimaldi"}));
}

TEST(AdviceExpansionTest, StagesAndAssign) {
  AdviceInfo info;
  info.farDistance = 1000;
  info.middleDistance = 400;
  info.nearDistance = 100;
  EXPECT_EQ(info.stageAt(1001), AdviceInfo::kStageBeyond);
  EXPECT_EQ(info.stageAt(1000), 0);
  EXPECT_EQ(info.stageAt(400), 1);
  EXPECT_EQ(info.stageAt(100), 2);
  EXPECT_EQ(info.stageAt(-5), 2);
  info.nextStreetName = text("Quai Antoine 1er");
  AdviceInfo copy;
  copy.assign(info);
  EXPECT_EQ(copy.nextStreetName, info.nextStreetName);
  EXPECT_EQ(copy.middleDistance, 400);
}

TEST(AdviceExpansionTest, SpeechFitsNamesWithTheWordRules) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  configuration->setResourcesFolder(YPK_ADVICE_CONFIG_FIXTURES "/record");
  ASSERT_TRUE(configuration->setTextToSpeechFolder(YPK_ADVICE_CONFIG_FIXTURES "/record/speech"));
  ASSERT_TRUE(configuration->loadTextToSpeech());
  AdviceVoice speech;
  speech.configuration = configuration;
  speech.textToSpeech = true;

  AdviceInfo info = maneuver(kAdviceCrossing);
  info.nextStreetName = text("Pacific Coast Highway");
  const TsAdvice named(speech, info, nullptr);
  EXPECT_EQ(named.audioText, "turn onto the Pacific Coast Highway");
  EXPECT_EQ(named.audioAdvice->tokens, Tokens{"turn onto the Pacific Coast Highway"});

  info.nextStreetName.reset();
  info.nextReference = text("A8");
  EXPECT_EQ(expandTemplate(speech, "$ref|", info), "the A8||");
  // The rules of one placeholder never apply to another's value.
  EXPECT_EQ(expandTemplate(speech, "$nameOrRef|", info), "A8||");

  // Sound files say names without word rules.
  AdviceVoice sounds = speech;
  sounds.textToSpeech = false;
  info.nextStreetName = text("Pacific Coast Highway");
  EXPECT_EQ(expandTemplate(sounds, "$name|", info), "Pacific Coast Highway||");
}

// Names, references and exit numbers from map data are values: whatever they hold is said
// as it stands, never read as template text, at any length.
TEST(AdviceExpansionTest, MapTextsAreValuesOnly) {
  const std::string hostile = "$name|$(ref)_x)@#;\xff\xfe$unit$";
  const std::string longName = std::string(10 * 1024, 'n') + hostile;
  const std::string longReference(10000, 'A');
  for (const bool textToSpeech : {false, true}) {
    const AdviceVoice spoken = voice(kMeasurementMetric, textToSpeech);
    AdviceInfo info = maneuver(kAdviceCrossing);
    info.nextStreetName = text(hostile);
    info.nextReference = text(hostile);
    info.exitNumber = text(hostile);
    EXPECT_EQ(expandTemplate(spoken, "$name|", info), hostile + "||");
    // The name's own '|' cuts it into two tokens like any token string; its '@' stays.
    const TsAdvice advice(spoken, info, nullptr);
    EXPECT_FALSE(advice.info.isLast);
    EXPECT_EQ(advice.audioAdvice->tokens,
              (Tokens{"turn_o", "into_o", "$name", "$(ref)_x)@#;\xff\xfe$unit$"}));

    info.nextStreetName = text(longName);
    EXPECT_EQ(expandTemplate(spoken, "$nameOrRef", info), longName + "|");
    info.nextStreetName.reset();
    info.nextReference = text(longReference);
    const std::string reference = expandTemplate(spoken, "$hasNameOrRef|$nameOrRef", info);
    if (textToSpeech) {
      EXPECT_EQ(reference, "|" + longReference + "|");
    } else {
      // One letter token each, the last one closed.
      std::string letters;
      for (std::size_t i = 1; i < longReference.size(); ++i) {
        letters += "A_o|";
      }
      EXPECT_EQ(reference, "|" + letters + "A_c||");
    }
  }
}

}  // namespace
