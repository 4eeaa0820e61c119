/*
 * Tests the functions that build advice text from an AdviceInfo and an AdviceVoice: the stage
 * template chosen by distance, type and joining pieces, combination thresholds between route
 * items, singular and plural forms, distance wording and template splitting. soundFileVoice and
 * speechVoice build the two kinds of voice over a shared TsAdvisorConfiguration loaded from the
 * sentence fixture, the second from a per-language speech subfolder. Further tests cover message
 * placeholder names and replaceAll.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

const std::string kFolder = std::string(YPK_ADVICE_CONFIG_FIXTURES) + "/sentence";

AdviceVoice soundFileVoice() {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  // EXPECT rather than ASSERT lets a failed load be reported while a voice is still returned.
  EXPECT_TRUE(configuration->load(kFolder));
  return AdviceVoice{configuration};
}

AdviceVoice speechVoice(std::string_view language) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  // Sets the resources folder, then loads the speech tables from the language subfolder, and sets
  // textToSpeech on the voice.
  configuration->setResourcesFolder(kFolder);
  EXPECT_TRUE(configuration->setTextToSpeechFolder(kFolder + "/" + std::string(language)));
  EXPECT_TRUE(configuration->loadTextToSpeech());
  AdviceVoice voice{configuration};
  voice.textToSpeech = true;
  return voice;
}

std::string textOf(const AdviceText& text) {
  // AdviceText compares with nullptr; "(none)" marks a missing text.
  return text != nullptr ? *text : "(none)";
}

struct StageCase {
  std::string_view name;
  int32_t distance;
  bool adviceListComplete;
  bool locationMode;
  std::string_view sentence;
  int32_t typeAfter;
};

// A crossing announced at 1,500, 1,000 and 200 m; the voice carries straight on beyond
// 2,000 m.
TEST(AudioSentence, TheStageTemplateFollowsTheDistanceAndTheGuidance) {
  // Beyond 2000 m, a complete advice list turns the crossing into carry-straight in template and
  // type, while an incomplete list keeps the far crossing template even at INT_MAX. At 1800 m in
  // location mode the type still turns to carry-straight, but the crossing template stays.
  const std::vector<StageCase> cases{
      {"guidance far away", 3000, true, false, "Carry|straight|on", kAdviceCarryStraight},
      {"list far away", 3000, false, true, "In|$distance|cross", kAdviceCrossing},
      {"location update within the max distance", 1800, true, true, "In|$distance|cross",
       kAdviceCarryStraight},
      {"location update beyond the max distance", 2001, true, true, "Carry|straight|on",
       kAdviceCarryStraight},
      {"guidance at the far distance", 1500, true, false, "In|$distance|cross", kAdviceCrossing},
      {"exactly the middle distance", 1000, true, false, "Soon|cross", kAdviceCrossing},
      {"exactly the near distance", 200, true, false, "Cross|now", kAdviceCrossing},
      {"passed", -1, true, false, "Cross|now", kAdviceCrossing},
      {"lowest", INT_MIN, true, false, "Cross|now", kAdviceCrossing},
      {"highest in guidance", INT_MAX, true, true, "Carry|straight|on", kAdviceCarryStraight},
      {"highest in a list", INT_MAX, false, true, "In|$distance|cross", kAdviceCrossing},
  };
  AdviceVoice voice = soundFileVoice();
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    voice.adviceListComplete = c.adviceListComplete;
    voice.locationMode = c.locationMode;
    AdviceInfo info;
    info.type = kAdviceCrossing;
    info.distanceToManeuver = c.distance;
    info.farDistance = 1500;
    info.middleDistance = 1000;
    info.nearDistance = 200;
    info.sentenceFlag = true;
    // The thresholds include their own distance: exactly 1500 gives the far template, exactly 1000
    // the middle one, and 200 or less, down to INT_MIN, the near one.
    EXPECT_EQ(textOf(adviceSentence(voice, info)), c.sentence);
    EXPECT_EQ(info.type, c.typeAfter);
    // Every case expects adviceSentence to clear sentenceFlag and to write the chosen type back
    // into info.
    EXPECT_FALSE(info.sentenceFlag);
  }
}

TEST(AudioSentence, TypePiecesAndTheJoiningPieceNeedAllTheirValues) {
  const AdviceVoice voice = soundFileVoice();
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  AdviceInfo crossing;
  crossing.type = kAdviceCrossing;
  AdviceInfo roundabout;
  roundabout.type = kAdviceRoundabout;
  AdviceInfo none;

  EXPECT_EQ(textOf(webSentence(configuration, crossing)), "Cross|here");
  EXPECT_EQ(textOf(webSentence(configuration, none)), "(none)");
  EXPECT_EQ(textOf(typeSentence(configuration, kAdviceRoundabout)), "Roundabout");
  EXPECT_EQ(textOf(typeSentence(configuration, kAdviceNone)), "(none)");

  // With combineMode 0 there is no piece. Mode 1 joins the crossing to the roundabout's part, but
  // the crossing followed by itself still gives none.
  EXPECT_EQ(textOf(combineSentence(configuration, crossing, roundabout)), "(none)");
  crossing.combineMode = 1;
  EXPECT_EQ(textOf(combineSentence(configuration, crossing, roundabout)),
            "|and|then|the|roundabout");
  EXPECT_EQ(textOf(combineSentence(configuration, crossing, crossing)), "(none)");
  // The voice has no "combine2": the piece is none even though the roundabout's part exists.
  crossing.combineMode = 2;
  EXPECT_EQ(textOf(combineSentence(configuration, crossing, roundabout)), "(none)");
}

TEST(AudioSentence, CombinationThresholdsNeedTwoItemsAndTwoNonZeroValues) {
  const AdviceVoice voice = soundFileVoice();
  const auto item = [](int32_t roadType, bool urban) {
    auto made = std::make_shared<RouteItem>(0, 0);
    made->setOsmType(roadType);
    made->setUrbanClass(urban ? 1 : 0);
    return made;
  };
  // A motorway (H) followed by a city road (C), in town and outside.
  const std::vector<std::shared_ptr<RouteItem>> items{item(9, true), item(10, true), item(9, false),
                                                      item(10, false)};
  // Index 0 pairs the first item with the next, both in town, giving 120 and 40. Index 3 has no
  // next item, and SIZE_MAX lies past the list.
  const auto inTown = combineThresholds(*voice.configuration, items, 0);
  ASSERT_TRUE(inTown.has_value());
  EXPECT_EQ(inTown->first, 120);
  EXPECT_EQ(inTown->second, 40);
  EXPECT_FALSE(combineThresholds(*voice.configuration, items, 2).has_value()) << "a zero value";
  EXPECT_FALSE(combineThresholds(*voice.configuration, items, 1).has_value()) << "no C_H keys";
  EXPECT_FALSE(combineThresholds(*voice.configuration, items, 3).has_value()) << "last item";
  EXPECT_FALSE(combineThresholds(*voice.configuration, items, SIZE_MAX).has_value());
}

TEST(AudioSentence, ValuesHoldASingularAndAPluralForm) {
  const AdviceVoice voice = soundFileVoice();
  struct FormCase {
    std::string_view key;
    bool rest;
    std::string_view form;
  };
  for (const FormCase& c : std::vector<FormCase>{{"unit_km", false, "kilometre"},
                                                 {"unit_km", true, "kilometres"},
                                                 {"unit_m", false, "metre"},
                                                 {"unit_m", true, "metres"},
                                                 {"second", false, "second"},
                                                 {"second", true, ""},
                                                 {"absent", false, ""}}) {
    // The second form is used when rest is set; a value without a second form, or a missing key,
    // gives an empty word.
    EXPECT_EQ(wordForm(*voice.configuration, c.key, c.rest), c.form) << c.key << ' ' << c.rest;
  }
  EXPECT_EQ(unitWord(*voice.configuration, true), "metres");
  EXPECT_EQ(longUnitWord(*voice.configuration, false), "kilometre");
  EXPECT_EQ(textOf(orientationWord(*voice.configuration, 1)), "heading_north_c");
  // Only orientation 1 has a word in this voice; 2 and 0 give none.
  EXPECT_EQ(textOf(orientationWord(*voice.configuration, 2)), "(none)");
  EXPECT_EQ(textOf(orientationWord(*voice.configuration, 0)), "(none)");
}

// "minute: 1->Minute | 2_5->Minuten | 5_*->vielen_Minuten"; without rules a count from 1.1 on
// takes the plural form.
TEST(AudioSentence, PluralRulesMatchCountsNearTheirBounds) {
  const AdviceVoice voice = speechVoice("tts_comma");
  struct PluralCase {
    float count;
    std::string_view key;
    std::string_view word;
  };
  // 1.005 and 1.995 lie within 0.005 of the bounds 1 and 2 and match them, 1.5 matches no rule and
  // gives an empty word, and 4.995 already reaches "5_*". 1.09 lies below 1.1, so "unit_km" takes
  // its singular.
  for (const PluralCase& c : std::vector<PluralCase>{{1.005f, "minute", "Minute"},
                                                     {1.5f, "minute", ""},
                                                     {1.995f, "minute", "Minuten"},
                                                     {4.5f, "minute", "Minuten"},
                                                     {4.995f, "minute", "vielen_Minuten"},
                                                     {1e9f, "minute", "vielen_Minuten"},
                                                     {1.09f, "unit_km", "Kilometer"},
                                                     {0.0f, "absent", ""}}) {
    EXPECT_EQ(pluralWord(*voice.configuration, c.count, c.key), c.word) << c.count;
  }
}

TEST(AudioSentence, DistancesAreSaidInTheConfiguredWords) {
  struct DistanceCase {
    std::string_view voice;
    int32_t metres;
    std::string_view text;
  };
  // Speech voices print the number with their own decimal mark, so 1050 m comes out as
  // "1_kilometre" and 250 m is said as 200.
  const std::vector<DistanceCase> cases{
      {"tts", 2500, "2.5_kilometres"},
      {"tts_comma", 2500, "2,5_Kilometer"},
      {"tts", 1050, "1_kilometre"},
      {"tts", 3000, "3_kilometres"},
      {"tts", 250, "200_metres"},
      // The dictionary's value for the number and word, else spelled tokens and the word.
      {"sound", 1000, "one_kilometre_c"},
      {"sound", 250, "200_c||metres"},
      {"sound", 9, "10_c||metres"},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voice << ' ' << c.metres);
    const AdviceVoice voice = c.voice == "sound" ? soundFileVoice() : speechVoice(c.voice);
    EXPECT_EQ(distanceText(voice, c.metres), c.text);
  }
  const AdviceVoice sound = soundFileVoice();
  // distanceKey gives only the dictionary key. For 250 m, distanceText spells "200_c||metres" from
  // tokens rather than a value under this key.
  EXPECT_EQ(distanceKey(*sound.configuration, 1000), "one_kilometre_c");
  EXPECT_EQ(distanceKey(*sound.configuration, 250), "200_metres");
}

TEST(AudioSentence, DistancesAtTheEndsOfTheRangeGiveATextWithTheirWord) {
  for (const AdviceVoice& voice : {soundFileVoice(), speechVoice("tts")}) {
    for (const int32_t metres : {INT_MIN, -1, 0, INT_MAX}) {
      SCOPED_TRACE(testing::Message() << voice.textToSpeech << ' ' << metres);
      const std::string text = distanceText(voice, metres);
      // The search for "metre" also finds "kilometre", so either unit word passes; every key must
      // hold an underscore.
      EXPECT_NE(text.find("metre"), std::string::npos) << text;
      EXPECT_NE(distanceKey(*voice.configuration, metres).find('_'), std::string::npos);
    }
  }
}

TEST(AudioSentence, TemplatesSplitIntoLiteralsAndPlaceholders) {
  struct SplitCase {
    std::string_view sentence;
    std::vector<std::string> pieces;
  };
  // Pieces alternate literal and placeholder, starting with a literal that is empty when the
  // template opens with "$". Parentheses around a name are dropped even when unclosed, a lone "$"
  // stays a placeholder piece, and an empty template gives no pieces.
  const std::vector<SplitCase> cases{
      {"You are $(distance) away", {"You are ", "$distance", " away"}},
      {"$distance|left|", {"", "$distance", "|left|"}},
      {"In|$distance|$direction", {"In|", "$distance", "|", "$direction"}},
      {"ends with $", {"ends with ", "$"}},
      {"$(open", {"", "$open"}},
      {"no placeholder", {"no placeholder"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(splitTemplate(c.sentence), c.pieces) << c.sentence;
  }
}

TEST(AudioSentence, MessagesAndTheirPlaceholders) {
  // Message placeholders match whatever their letter case, and "$name" is not one. Message names
  // exist from 1 on, while 0 and 13 give an empty name.
  EXPECT_EQ(messagePlaceholderCode("$distance"), kMessageDistance);
  EXPECT_EQ(messagePlaceholderCode("$Hour_At_Dest"), kMessageHourAtDestination);
  EXPECT_EQ(messagePlaceholderCode("$speed_limit"), kMessageSpeedLimit);
  EXPECT_EQ(messagePlaceholderCode("$name"), -1);
  EXPECT_EQ(messageName(1), "over_spead_limit");
  EXPECT_EQ(messageName(12), "speed_cam_in_forbidden_country");
  EXPECT_EQ(messageName(0), "");
  EXPECT_EQ(messageName(13), "");
}

TEST(AudioSentence, ReplaceAllGoesOnAfterEachReplacement) {
  // Scanning resumes after each inserted text, so "aaa" with "a" replaced by "aa" ends at six
  // letters rather than growing on; an empty pattern leaves the text unchanged.
  EXPECT_EQ(replaceAll("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(replaceAll("", "a", "x"), "");
}

}  // namespace
