/*
 * Checks the advice configuration the kit ships, read from the folder given by
 * YPK_ADVISOR_CONFIGS. The English sound-file voice and every text-to-speech folder must load,
 * answer each dictionary key the sentences build, and give falling announcement distances per
 * maneuver. They must also sort every turn angle into a direction, know road number prefixes,
 * spell numbers that read back to themselves, and apply word rules and plural forms as each
 * language expects. Each helper call loads a fresh configuration. Tests that need several
 * languages keep each loaded voice in a map keyed by folder code, so a folder is read only once
 * per test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

// Root of the shipped configuration; every folder below is built from it, and each helper also
// passes it to setResourcesFolder.
const std::string kConfigs = YPK_ADVISOR_CONFIGS;
// Folder that soundFiles loads as the sound-file voice, as opposed to the text-to-speech folders
// from speechFolder.
const std::string kEnglish = kConfigs + "/Languages/en_us/advisor_configfiles";

// The speech folders the kit ships, by folder code, and whether a sentence of the language
// writes its decimals with a comma.
struct SpeechVoice {
  const char* code;
  // Checked against whether the loaded voice holds kUseCommaSeparatorKey at all, not against its
  // value.
  bool decimalComma;
};
// Fifteen folders; en_us appears here as a speech voice as well as being the sound-file voice
// loaded by soundFiles.
constexpr auto kSpeechVoices = std::to_array<SpeechVoice>({
    {"en_us", false},
    {"de", true},
    {"en", false},
    {"da", true},
    {"pt", true},
    {"ro", true},
    {"sv", true},
    {"nl", true},
    {"fr", true},
    {"pl", true},
    {"ru", true},
    {"hu", true},
    {"tr", true},
    {"es", true},
    {"it", true},
});

// For example "de" gives kConfigs + "/Languages/de/advisor_configfiles".
std::string speechFolder(std::string_view code) {
  return kConfigs + "/Languages/" + std::string(code) + "/advisor_configfiles";
}

// The types a maneuver of a route is described with; the far-ahead and continue sentences
// have one template each under their bare word.
constexpr std::array<int32_t, 13> kManeuverTypes{kAdviceDestination,   kAdviceDestinationStreet,
                                                 kAdviceLast,          kAdviceDestinationRoundabout,
                                                 kAdviceUTurn,         kAdviceMotorwayEnter,
                                                 kAdviceMotorwayExit,  kAdviceMotorwayLink,
                                                 kAdviceMotorwayCross, kAdviceRoundabout,
                                                 kAdviceTStreet,       kAdviceStraight,
                                                 kAdviceCrossing};
// These three types are looked up under their type name alone, with none of the "_P1" to
// "_combine" endings the maneuver types get.
constexpr std::array<int32_t, 3> kBareTemplateTypes{kAdviceCarryStraight, kAdviceContinueDistance,
                                                    kAdviceContinueDistanceStreet};
// Road type codes of the street categories motorway, main road, city road, other street.
constexpr std::array<int32_t, 4> kCategoryRoadTypes{9, 13, 10, 1};

// Loads the English folder as sound files with load(). EXPECT_TRUE only records a failure, so a
// configuration that failed to load is still returned and the later checks report against it.
TsAdvisorConfiguration soundFiles() {
  TsAdvisorConfiguration configuration;
  configuration.setResourcesFolder(kConfigs);
  EXPECT_TRUE(configuration.load(kEnglish));
  return configuration;
}

// The text-to-speech folder is set first and loadTextToSpeech reads from it, so the two calls must
// stay in this order.
TsAdvisorConfiguration textToSpeech(const std::string& folder) {
  TsAdvisorConfiguration configuration;
  configuration.setResourcesFolder(kConfigs);
  EXPECT_TRUE(configuration.setTextToSpeechFolder(folder));
  EXPECT_TRUE(configuration.loadTextToSpeech());
  return configuration;
}

// Turns a string_view into a std::string so the key pieces can be joined with +.
std::string str(std::string_view text) {
  return std::string(text);
}

// Every key a sentence of the advice reads from the dictionary.
std::vector<std::string> keysTheSentencesRead() {
  // Each of the 13 maneuver types adds five keys, for example the type name plus "_P1", "_P2",
  // "_P3", "_pweb" and "_combine".
  std::vector<std::string> keys;
  for (const int32_t type : kManeuverTypes) {
    const std::string word = str(adviceTypeName(type));
    for (const char* ending : {"_P1", "_P2", "_P3", "_pweb", "_combine"}) {
      keys.push_back(word + ending);
    }
  }
  for (const int32_t type : kBareTemplateTypes) {
    keys.push_back(str(adviceTypeName(type)));
  }
  // The combine word gives two keys, for example the word followed by "1" and by "2".
  keys.push_back(str(kCombineWord) + "1");
  keys.push_back(str(kCombineWord) + "2");
  // Walks the direction codes as a contiguous integer range from kDirectionStraightAhead to
  // kDirectionTStreet; each code adds its name plus "_2" and "_web".
  for (int32_t code = kDirectionStraightAhead; code <= kDirectionTStreet; ++code) {
    const std::string word = str(directionName(code));
    keys.insert(keys.end(), {word, word + "_2", word + "_web"});
  }
  for (const std::string_view side : kSideWords) {
    keys.insert(keys.end(), {str(side), str(side) + "_2"});
  }
  for (const std::string_view unit : kUnitNames) {
    keys.push_back(str(unit));
  }
  keys.insert(keys.end(), {str(kKilometresPerHourWord), str(kMilesPerHourWord)});
  for (const auto* words : {&kCompassWords, &kTimeWords}) {
    for (const std::string_view word : *words) {
      keys.push_back(str(word));
    }
  }
  for (const std::string_view message : kMessageWords) {
    keys.push_back(str(message));
  }
  // Exit keys for 1 to 12, each the number followed by kExitKeyEnding.
  for (int exit = 1; exit <= 12; ++exit) {
    keys.push_back(std::to_string(exit) + str(kExitKeyEnding));
  }
  // Every ordered pair of road category letters, including a letter with itself, times the two
  // area words times digits 1 and 2. With n letters this adds n·n·4 keys, always in Combine1 and
  // Combine2 pairs that the threshold check relies on.
  for (const std::string_view first : kRoadCategoryLetters) {
    for (const std::string_view second : kRoadCategoryLetters) {
      for (const std::string_view area : {kCityWord, kOutsideWord}) {
        for (const char digit : {'1', '2'}) {
          keys.push_back(str(first) + "_" + str(second) + "_Combine" + digit + "_" + str(area));
        }
      }
    }
  }
  return keys;
}

// The sound-file voice closes tokens with "_END" and has an empty open suffix. Every speech voice
// has an empty closed suffix and at least one plural rule.
TEST(ShippedAdviceConfiguration, EveryVoiceFolderLoads) {
  const TsAdvisorConfiguration sound = soundFiles();
  EXPECT_EQ(sound.closedSufix(), "_END");
  EXPECT_EQ(sound.notClosedSufix(), "");
  EXPECT_EQ(sound.timeBetweenSpeedLimitWarnings(), 60);
  EXPECT_EQ(sound.maxDistance(), 3000);
  EXPECT_FALSE(sound.referenceStreetNames().empty());

  for (const SpeechVoice& voice : kSpeechVoices) {
    // Puts the folder code into every failure message reported inside this iteration.
    SCOPED_TRACE(voice.code);
    const TsAdvisorConfiguration speech = textToSpeech(speechFolder(voice.code));
    EXPECT_EQ(speech.closedSufix(), "");
    EXPECT_FALSE(speech.plurals().empty());
    // A voice passes when it holds the comma key exactly when the table marks the language as
    // writing decimals with a comma.
    EXPECT_EQ(speech.getValue(kUseCommaSeparatorKey) != nullptr, voice.decimalComma);
  }
}

// Runs the same key list against 16 voices: the English sound files plus the 15 speech folders.
TEST(ShippedAdviceConfiguration, AnswersEveryKeyTheSentencesRead) {
  const std::vector<std::string> keys = keysTheSentencesRead();
  // Each voice is paired with a label that names it in failure messages.
  std::vector<std::pair<std::string, TsAdvisorConfiguration>> voices;
  voices.emplace_back("en_us sound files", soundFiles());
  for (const SpeechVoice& speech : kSpeechVoices) {
    voices.emplace_back(std::string(speech.code) + " speech",
                        textToSpeech(speechFolder(speech.code)));
  }
  for (const auto& [voice, configuration] : voices) {
    for (const std::string& key : keys) {
      const std::string* value = configuration.getValue(key);
      // ASSERT ends the whole test at the first missing or empty value. This matters because the
      // checks below dereference getValue results without testing them.
      ASSERT_TRUE(value != nullptr && !value->empty()) << voice << ": " << key;
      // Shown texts drop every occurrence of the suffixes, so a suffix may only end a token.
      const std::string& closed = configuration.closedSufix();
      // Starts at npos when the closed suffix is empty, as for the speech voices, so their values
      // skip the check. Otherwise it steps through every occurrence: in "A_END|B_END", the hits at
      // 1 and 7 end at 5 (a '|') and at 11 (the end of the value), so both pass.
      for (std::size_t at = closed.empty() ? std::string::npos : value->find(closed);
           at != std::string::npos; at = value->find(closed, at + 1)) {
        const std::size_t end = at + closed.size();
        EXPECT_TRUE(end == value->size() || (*value)[end] == '|') << voice << ": " << key;
      }
    }
    // Thresholds of a combination: farther for "then" than for "right after", never 0.
    for (const std::string& key : keys) {
      // Only Combine1 keys start a comparison; their Combine2 partner is built below.
      if (key.find("_Combine1_") == std::string::npos) {
        continue;
      }
      std::string second = key;
      // 10 is the length of "_Combine1_". For example "X_Y_Combine1_city" becomes
      // "X_Y_Combine2_city", a key the list always contains.
      second.replace(key.find("_Combine1_"), 10, "_Combine2_");
      // std::stoi throws when a value does not start with a number, so every threshold must be
      // numeric. The Combine1 value must be strictly larger than its Combine2 partner.
      EXPECT_GT(std::stoi(*configuration.getValue(key)), std::stoi(*configuration.getValue(second)))
          << voice << ": " << key;
    }
    // The destination sentences mark the advice as the last.
    for (const int32_t type : {kAdviceDestination, kAdviceDestinationStreet, kAdviceLast,
                               kAdviceDestinationRoundabout}) {
      // These four types are in kManeuverTypes, so their "_P1" key passed the assertion above and
      // getValue is not null here.
      const std::string key = str(adviceTypeName(type)) + "_P1";
      EXPECT_NE(configuration.getValue(key)->find('@'), std::string::npos) << voice << ": " << key;
    }
  }
}

TEST(ShippedAdviceConfiguration, AnnouncesEveryManeuverFarToNear) {
  // Not const, because loadAdvicePlaces replaces the places held by the configuration.
  TsAdvisorConfiguration configuration = soundFiles();
  // The car places are loaded first and then the pedestrian places into the same configuration.
  // After the loop the pedestrian places are still the ones loaded, which the comparison below
  // uses.
  for (const std::string& folder : {kConfigs, kConfigs + "/Pedestrian"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(configuration.loadAdvicePlaces(folder));
    for (const int32_t type : kManeuverTypes) {
      for (const int32_t roadType : kCategoryRoadTypes) {
        for (const bool urban : {false, true}) {
          // Index 0 is the farthest announcement and 2 the nearest, so the three checks ask for
          // strictly falling distances that stay above zero.
          const auto places = configuration.getAdvicePlaces(type, roadCategory(roadType), urban);
          ASSERT_TRUE(places.has_value()) << adviceTypeName(type) << " " << roadType;
          EXPECT_GT((*places)[0], (*places)[1]) << adviceTypeName(type);
          EXPECT_GT((*places)[1], (*places)[2]) << adviceTypeName(type);
          EXPECT_GT((*places)[2], 0) << adviceTypeName(type);
        }
      }
    }
  }
  // On foot a turn is announced far later than at a car's nearest announcement.
  const auto walking = configuration.getAdvicePlaces(kAdviceCrossing, 2, true);
  // Reloading the base folder replaces the pedestrian places read above, so the same call now
  // answers for driving.
  ASSERT_TRUE(configuration.loadAdvicePlaces(kConfigs));
  const auto driving = configuration.getAdvicePlaces(kAdviceCrossing, 2, true);
  EXPECT_LT((*walking)[0], (*driving)[1]);
}

TEST(ShippedAdviceConfiguration, ClassifiesEveryTurnAngle) {
  const TsAdvisorConfiguration configuration = soundFiles();
  // Every whole degree from -179 to 180, 360 angles in all, must map to some direction other than
  // kDirectionNone.
  for (int32_t angle = -179; angle <= 180; ++angle) {
    EXPECT_NE(configuration.directionForAngle(angle), kDirectionNone) << angle;
  }
  struct Case {
    int32_t angle;
    int32_t direction;
    bool ignored;
    bool tStreet;
    bool fork;
  };
  // Columns: angle, expected direction, whether it is ignored, whether it is a T-street angle, and
  // whether it is a fork angle. Negative angles turn left. For example 8 is still straight ahead,
  // ignored and a fork, while 110 is a right turn and a T-street angle but no fork.
  const std::array<Case, 10> cases{{
      {0, kDirectionStraightAhead, true, false, true},
      {8, kDirectionStraightAhead, true, false, true},
      {-25, kDirectionSlightLeft, false, false, true},
      {30, kDirectionSlightRight, false, false, true},
      {90, kDirectionRight, false, true, false},
      {-75, kDirectionLeft, false, true, false},
      {110, kDirectionRight, false, true, false},
      {140, kDirectionHardRight, false, false, false},
      {-150, kDirectionHardLeft, false, false, false},
      {172, kDirectionUTurn, false, false, false},
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(configuration.directionForAngle(c.angle), c.direction) << c.angle;
    EXPECT_EQ(configuration.isIgnoredAngle(c.angle), c.ignored) << c.angle;
    EXPECT_EQ(configuration.isTStreetAngle(c.angle), c.tStreet) << c.angle;
    EXPECT_EQ(configuration.isBifurcationAngle(c.angle), c.fork) << c.angle;
  }
}

TEST(ShippedAdviceConfiguration, KnowsTheRoadNumbersOfTheRegionAndTheMileCountries) {
  const TsAdvisorConfiguration configuration = soundFiles();
  // For each country code, every listed road number prefix must give a non-empty spoken word.
  const std::array<std::pair<const char*, std::vector<const char*>>, 6> prefixes{{
      {"MC", {"A", "D", "E", "M", "N"}},
      {"FR", {"A", "D", "E", "M", "N"}},
      {"IT", {"A", "E", "SS", "SR", "SP"}},
      {"US", {"I", "US", "SR"}},
      {"GB", {"M", "A", "B"}},
      {"IM", {"A", "B"}},
  }};
  for (const auto& [country, list] : prefixes) {
    for (const char* prefix : list) {
      const auto word = configuration.referenceStreetWord(country, prefix);
      EXPECT_TRUE(word.has_value() && !word->empty()) << country << " " << prefix;
    }
  }
  // A letter no sign of the country starts with lets no reference through.
  EXPECT_FALSE(configuration.referenceStreetWord("GB", "SS").has_value());
}

// Reads composed number tokens back into the number they say. Quantities are cardinal
// ("2|THOUSAND|5|HUNDRED|30|4"); road numbers are read like a sign, digit groups in a row
// ("1|O|1", "2|5|30|4"), a ten followed by a single digit making one pair.
int64_t readBack(const std::string& tokens, int32_t mode) {
  // Splits on '|' and drops empty pieces, so the "||" at the end of a spelling adds nothing. A
  // last piece with no '|' after it is never pushed, which works because spelled tokens always end
  // in "||".
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : tokens) {
    if (c == '|') {
      if (!piece.empty()) {
        pieces.push_back(piece);
      }
      piece.clear();
    } else {
      piece += c;
    }
  }
  int64_t total = 0;
  int64_t current = 0;
  std::string digits;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string token = pieces[i];
    // Strips the closed suffix, so "4_END" becomes "4". The length test keeps a bare "_END" from
    // being cut to nothing.
    if (token.size() > 4 && token.ends_with("_END")) {
      token.resize(token.size() - 4);
    }
    // Cardinal reading. For "2|THOUSAND|5|HUNDRED|30|4": current becomes 2, THOUSAND moves 2000
    // into total, then 5 becomes 500 at HUNDRED, and adding 30 and 4 leaves current at 534. The
    // result is 2000 + 534 = 2534.
    if (mode == kSpellQuantity) {
      if (token == "HUNDRED") {
        current *= 100;
      } else if (token == "THOUSAND") {
        total += current * 1000;
        current = 0;
      } else {
        current += std::stoi(token);
      }
      continue;
    }
    // Sign reading concatenates digits: "1|O|1" gives "101", HUNDRED appends "00" and THOUSAND
    // appends "000".
    if (token == "HUNDRED") {
      digits += "00";
    } else if (token == "THOUSAND") {
      digits += "000";
    } else if (token == "O") {
      digits += "0";
    } else {
      const int value = std::stoi(token);
      std::string next = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
      if (next.ends_with("_END")) {
        next.resize(next.size() - 4);
      }
      // Peeks at the following piece, with its suffix stripped, to see whether it is a single
      // digit from 1 to 9.
      const bool unitFollows = next.size() == 1 && next[0] >= '1' && next[0] <= '9';
      // A multiple of ten from 20 up, followed by a single digit, forms one two-digit pair: "30|4"
      // gives "34", so "2|5|30|4" gives "2534". A 10 or a lone 30 is appended as it stands.
      if (value >= 20 && value % 10 == 0 && unitFollows) {
        digits += std::to_string(value / 10) + next;
        ++i;
      } else {
        digits += std::to_string(value);
      }
    }
  }
  // Quantity mode still holds the part after the last THOUSAND in current, so it is added to total
  // here.
  return mode == kSpellQuantity ? total + current : std::stoll(digits);
}

TEST(ShippedAdviceConfiguration, AmericanEnglishComposesEveryNumberUpToFourDigits) {
  const TsAdvisorConfiguration configuration = soundFiles();
  const SpellingVoice voice{configuration.numberPatterns(), configuration.notClosedSufix(),
                            configuration.closedSufix(), false, true};
  // Both modes spell all 9999 numbers, and each spelling must read back to the number it came
  // from.
  for (const int32_t mode : {kSpellQuantity, kSpellReference}) {
    for (int64_t number = 1; number <= 9999; ++number) {
      std::string tokens;
      // A fresh tokens string each time. The calls below reuse one string and expect the exact
      // text, so spellForAudio must replace the output rather than append to it.
      spellForAudio(std::to_string(number), mode, voice, tokens);
      // A number said digit by digit, the way out of a missing pattern, has no closed
      // suffix on its last digit.
      ASSERT_TRUE(tokens.ends_with("_END||")) << mode << " " << number << ": " << tokens;
      ASSERT_EQ(readBack(tokens, mode), number) << mode << ": " << tokens;
    }
  }
  std::string tokens;
  spellForAudio("101", kSpellReference, voice, tokens);
  EXPECT_EQ(tokens, "1|O|1_END||");
  spellForAudio("2534", kSpellQuantity, voice, tokens);
  EXPECT_EQ(tokens, "2|THOUSAND|5|HUNDRED|30|4_END||");
}

TEST(ShippedAdviceConfiguration, WordRulesPutStreetsAndRoadsIntoTheSentence) {
  struct Case {
    const char* code;
    const char* placeholder;
    const char* value;
    const char* said;
  };
  // Each row gives a language folder, a placeholder, the value put in it, and the phrase the
  // language's word rules must turn it into.
  const auto cases = std::to_array<Case>({
      {"de", "$name", "Hauptstraße", "in die Hauptstraße"},
      {"de", "$name", "Marktplatz", "auf den Marktplatz"},
      {"de", "$name", "Kirchweg", "in den Kirchweg"},
      {"de", "$name", "Boulevard des Moulins", "in den Boulevard des Moulins"},
      {"de", "$name", "Avenue de la Costa", "in die Avenue de la Costa"},
      {"de", "$name", "Escalier de la Costa", "Richtung Escalier de la Costa"},
      {"en_us", "$ref", "A8", "the A8"},
      {"en_us", "$ref", "I-95", "I-95"},
      {"en_us", "$name", "Pacific Coast Highway", "the Pacific Coast Highway"},
      {"en", "$ref", "M25", "the M25"},
      {"en", "$nameOrRef", "A8", "the A8"},
      {"en", "$nameOrRef", "Avenue de la Costa", "Avenue de la Costa"},
      {"en", "$name", "Moyenne Corniche", "the Moyenne Corniche"},
      {"da", "$ref", "21", "rute 21"},
      {"da", "$nameOrRef", "E45", "E45"},
      {"pt", "$name", "Rua Augusta", "a Rua Augusta"},
      {"pt", "$name", "Boulevard des Moulins", "o Boulevard des Moulins"},
      {"pt", "$name", "Viaduto Duarte Pacheco", "o Viaduto Duarte Pacheco"},
      {"pt", "$ref", "A1", "na A1"},
      {"pt", "$ref", "IC19", "no IC19"},
      {"ro", "$name", "Strada Lipscani", "pe Strada Lipscani"},
      {"ro", "$name", "Piața Unirii", "în Piața Unirii"},
      {"ro", "$ref", "A1", "pe autostrada A1"},
      {"ro", "$ref", "DN7", "pe drumul național DN7"},
      {"ro", "$ref", "D6007", "pe D6007"},
      {"sv", "$ref", "73", "väg 73"},
      {"sv", "$nameOrRef", "E4", "E4"},
      {"nl", "$name", "Kerkstraat", "de Kerkstraat"},
      {"nl", "$name", "Marktplein", "het Marktplein"},
      {"nl", "$name", "Boulevard des Moulins", "de Boulevard des Moulins"},
      {"nl", "$ref", "A2", "de A2"},
      {"fr", "$name", "Rue Grimaldi", "dans la Rue Grimaldi"},
      {"fr", "$name", "Boulevard des Moulins", "sur le Boulevard des Moulins"},
      {"fr", "$name", "Avenue de la Costa", "sur l'Avenue de la Costa"},
      {"fr", "$name", "Allée Lazare Sauvaigo", "dans l'Allée Lazare Sauvaigo"},
      {"fr", "$name", "Ulmenstraße", "sur Ulmenstraße"},
      {"fr", "$ref", "A8", "l'A8"},
      {"fr", "$nameOrRef", "D6007", "la D6007"},
      {"pl", "$name", "plac Bankowy", "na plac Bankowy"},
      {"pl", "$name", "Aleje Jerozolimskie", "w Aleje Jerozolimskie"},
      {"pl", "$name", "Boulevard des Moulins", "w Boulevard des Moulins"},
      {"pl", "$name", "Marszałkowska", "w ulicę Marszałkowska"},
      {"pl", "$ref", "A4", "autostradą A4"},
      {"pl", "$ref", "S8", "drogą ekspresową S8"},
      {"pl", "$ref", "7", "drogą krajową 7"},
      {"pl", "$ref", "D6007", "drogą D6007"},
      {"ru", "$name", "Ленинский проспект", "на Ленинский проспект"},
      {"ru", "$name", "Большой Афанасьевский переулок", "в Большой Афанасьевский переулок"},
      {"ru", "$name", "площадь Революции", "на площадь Революции"},
      {"ru", "$name", "улица Ленина", "далее улица Ленина"},
      {"ru", "$name", "Boulevard des Moulins", "на Boulevard des Moulins"},
      {"ru", "$ref", "М-11", "по магистрали М-11"},
      {"ru", "$ref", "A8", "по трассе A8"},
      {"hu", "$name", "Fő utca", "a Fő utca felé"},
      {"hu", "$name", "Andrássy út", "az Andrássy út felé"},
      {"hu", "$name", "Boulevard des Moulins", "a Boulevard des Moulins felé"},
      {"hu", "$nameOrRef", "Győr", "Győr irányába"},
      {"hu", "$ref", "M1", "az M1-es úton"},
      {"hu", "$ref", "M3", "az M3-as úton"},
      {"hu", "$ref", "5", "az 5-ös úton"},
      {"hu", "$ref", "10", "a 10-es úton"},
      {"hu", "$ref", "D6007", "a D6007-es úton"},
      {"hu", "$ref", "M0", "az M0-s úton"},
      {"tr", "$name", "Atatürk Caddesi", "Atatürk Caddesi yönünde"},
      {"tr", "$nameOrRef", "Ankara", "Ankara yönüne"},
      {"tr", "$ref", "O-4", "O-4 otoyolu üzerinde"},
      {"tr", "$ref", "D100", "D100 karayolu üzerinde"},
      {"tr", "$ref", "E80", "E80 yolu üzerinde"},
      {"es", "$name", "Calle de Alcalá", "la Calle de Alcalá"},
      {"es", "$name", "Paseo de la Castellana", "el Paseo de la Castellana"},
      {"es", "$name", "Boulevard des Moulins", "el Boulevard des Moulins"},
      {"es", "$ref", "AP-7", "la AP-7"},
      {"it", "$name", "Via Roma", "in Via Roma"},
      {"it", "$name", "Lungomare Vittorio Emanuele", "sul Lungomare Vittorio Emanuele"},
      {"it", "$name", "Galleria Vittorio", "nella Galleria Vittorio"},
      {"it", "$ref", "A10", "sull'A10"},
      {"it", "$ref", "SS1", "sulla SS1"},
      {"it", "$ref", "B12", "su B12"},
      {"it", "$nameOrRef", "A10", "l'A10"},
  });
  // Each language folder is loaded once, on its first case, and then reused for that language's
  // later cases.
  std::map<std::string, TsAdvisorConfiguration> voices;
  for (const Case& c : cases) {
    if (!voices.contains(c.code)) {
      voices.emplace(c.code, textToSpeech(speechFolder(c.code)));
    }
    std::string word = c.value;
    // apply rewrites word in place according to the rules for that placeholder's code.
    voices.at(c.code).syntaxRules().apply(placeholderCode(c.placeholder), word);
    EXPECT_EQ(word, c.said) << c.code;
  }
}

// The word a count is said with, where a language's forms go beyond one and many.
TEST(ShippedAdviceConfiguration, PluralsGiveEachCountItsWordForm) {
  struct Case {
    const char* code;
    const char* key;
    float count;
    const char* word;
  };
  // Counts are floats, so fractions such as 1.5 can select a different form from 1 in a language
  // whose rules tell them apart.
  const auto cases = std::to_array<Case>({
      {"pt", "unit_km", 1.0f, "quilómetro"},
      {"pt", "unit_km", 1.5f, "quilómetros"},
      {"pt", "km_per_hour", 50.0f, "quilómetros por hora"},
      {"ro", "unit_km", 1.0f, "kilometru"},
      {"ro", "unit_km", 1.5f, "kilometri"},
      {"ro", "unit_m", 110.0f, "metri"},
      {"ro", "unit_m", 120.0f, "de metri"},
      {"ro", "unit_km", 100.0f, "de kilometri"},
      {"ro", "minute", 20.0f, "de minute"},
      {"nl", "hour", 2.0f, "uur"},
      {"fr", "unit_km", 1.5f, "kilomètre"},
      {"fr", "unit_km", 2.0f, "kilomètres"},
      {"pl", "unit_km", 1.0f, "kilometr"},
      {"pl", "unit_km", 1.5f, "kilometra"},
      {"pl", "unit_km", 2.0f, "kilometry"},
      {"pl", "unit_km", 5.0f, "kilometrów"},
      {"pl", "unit_km", 12.0f, "kilometrów"},
      {"pl", "unit_km", 21.0f, "kilometrów"},
      {"pl", "minute", 1.0f, "minutę"},
      {"pl", "minute", 23.0f, "minuty"},
      {"pl", "km_per_hour", 104.0f, "kilometry na godzinę"},
      {"ru", "unit_km", 1.0f, "километр"},
      {"ru", "unit_km", 1.5f, "километра"},
      {"ru", "unit_km", 5.0f, "километров"},
      {"ru", "unit_km", 11.0f, "километров"},
      {"ru", "unit_km", 21.0f, "километр"},
      {"ru", "unit_km", 22.0f, "километра"},
      {"ru", "minute", 1.0f, "минуту"},
      {"ru", "minute", 14.0f, "минут"},
      {"ru", "hour", 3.0f, "часа"},
      {"ru", "km_per_hour", 101.0f, "километр в час"},
      {"hu", "unit_km", 1.0f, "kilométer"},
      {"hu", "unit_km", 2.5f, "kilométer"},
      {"hu", "minute", 20.0f, "perc"},
      {"tr", "unit_m", 300.0f, "metre"},
      {"tr", "unit_km", 1.5f, "kilometre"},
      {"tr", "hour", 2.0f, "saat"},
      {"it", "unit_mi", 2.0f, "miglia"},
  });
  std::map<std::string, TsAdvisorConfiguration> voices;
  for (const Case& c : cases) {
    if (!voices.contains(c.code)) {
      voices.emplace(c.code, textToSpeech(speechFolder(c.code)));
    }
    // pluralWord returns the form of the key that the voice's plural rules give for this count.
    EXPECT_EQ(pluralWord(voices.at(c.code), c.count, c.key), c.word)
        << c.code << " " << c.key << " " << c.count;
  }
}

}  // namespace
