/*
 * Tests TsAdvisorConfiguration, which loads a folder of configuration files into tables of
 * key/value text, number patterns, angle intervals, advice places, suffixes and reference street
 * words. Common files absent from the folder are taken from the resources folder when one is set,
 * and a separate text-to-speech folder feeds loadTextToSpeech. Some tests copy the fixture into a
 * ScratchFolder and rewrite one file to drive a single failure. The last test checks that loads
 * into a copied configuration leave the source as it was.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

const std::string kFixture = std::string(YPK_ADVICE_CONFIG_FIXTURES) + "/loader";

std::string valueOf(const TsAdvisorConfiguration& configuration, std::string_view key) {
  const std::string* value = configuration.getValue(key);
  return value == nullptr ? "<none>" : *value;
}

// The fixture's files copied into a scratch folder, where a test can change them.
void copyFixtureTo(const ScratchFolder& scratch) {
  // Copies the folder's top-level entries, each under its own file name.
  for (const auto& entry : std::filesystem::directory_iterator(kFixture)) {
    std::filesystem::copy_file(entry.path(), scratch / entry.path().filename().string());
  }
}

TEST(AdvisorConfiguration, SoundFilesLoadTheLoaderTable) {
  TsAdvisorConfiguration configuration;
  ASSERT_TRUE(configuration.load(kFixture));
  EXPECT_EQ(configuration.configFolder(), kFixture);
  // Values keep trailing blanks, indented and hidden keys are not read, and a key given twice
  // keeps its last value.
  EXPECT_EQ(valueOf(configuration, "speed"), "120 ");
  EXPECT_EQ(valueOf(configuration, "speed2"), "120");
  EXPECT_EQ(valueOf(configuration, "indented"), "<none>");
  EXPECT_EQ(valueOf(configuration, "hidden"), "<none>");
  EXPECT_EQ(valueOf(configuration, "twice"), "second");
  // general.csv: a row replaces a key of general_config.adv, white space leaves keys and
  // values, a three-field row is skipped, and quoted fields keep commas and quotes.
  EXPECT_EQ(valueOf(configuration, "replaced"), "new");
  EXPECT_EQ(valueOf(configuration, "mykey"), "myvalue");
  EXPECT_EQ(valueOf(configuration, "three"), "<none>");
  EXPECT_EQ(valueOf(configuration, "quoted"), "say\"hi\"twice,now");
  EXPECT_EQ(configuration.timeBetweenSpeedLimitWarnings(), 60);
  EXPECT_EQ(configuration.maxDistance(), 2000);
  EXPECT_EQ(configuration.notClosedSufix(), "_o");
  EXPECT_EQ(configuration.closedSufix(), "_c");
  ASSERT_NE(configuration.getNumberPattern("22d*"), nullptr);
  EXPECT_EQ(*configuration.getNumberPattern("22d*"), "d0");
  EXPECT_EQ(configuration.getNumberPattern("33d"), nullptr);
  // The fixture yields four angle intervals, and -90 falls in the one with direction code 3.
  EXPECT_EQ(configuration.angleIntervals().size(), 4u);
  EXPECT_EQ(configuration.directionForAngle(-90), 3);

  // Three numbers leave the urban triple 0; keys match without regard to case; letters
  // read as 0 and a number's trailing letters are passed over.
  using Triple = std::optional<std::array<int32_t, 3>>;
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceRoundabout, 2, false), (Triple{{300, 150, 50}}));
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceRoundabout, 2, true), (Triple{{0, 0, 0}}));
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceRoundabout, 0, true), (Triple{{400, 200, 50}}));
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceTStreet, 3, false), (Triple{{0, 12, 7}}));
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceRoundabout, 3, false), std::nullopt);
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceNone, 2, false), std::nullopt);
  EXPECT_EQ(configuration.getAdvicePlaces(kAdviceRoundabout, 4, false), std::nullopt);

  // Prefixes in pairs; a field without partner and a row of a long first field are left out.
  EXPECT_EQ(configuration.referenceStreetWord("FR", "A"), "autoroute");
  EXPECT_EQ(configuration.referenceStreetWord("FR", "N"), std::nullopt);
  EXPECT_EQ(configuration.referenceStreetWord("MC", "M"), "");
  EXPECT_EQ(configuration.referenceStreetWord("IT", "A"), "");
  EXPECT_EQ(configuration.referenceStreetNames().count("TOOLONG"), 0u);
}

TEST(AdvisorConfiguration, CommonFilesFallBackToTheResourcesFolder) {
  ScratchFolder scratch;
  // Only the three general files are copied, and angle_intervals.adv is made a folder, so the load
  // fails until a resources folder supplies that file.
  for (const char* name : {"general_config.adv", "general.csv", "numbers.adv"}) {
    std::filesystem::copy_file(kFixture + "/" + name, scratch / name);
  }
  std::filesystem::create_directory(scratch / "angle_intervals.adv");
  TsAdvisorConfiguration configuration;
  EXPECT_FALSE(configuration.load(scratch.path()));
  configuration.setResourcesFolder(kFixture);
  EXPECT_TRUE(configuration.load(scratch.path()));
  EXPECT_EQ(configuration.angleIntervals().size(), 4u);
  EXPECT_EQ(configuration.referenceStreetWord("FR", "D"), "departementale");
  // No folder at all: nothing is looked for at the root.
  EXPECT_FALSE(TsAdvisorConfiguration().load(""));
}

TEST(AdvisorConfiguration, UnknownAngleKeyFailsBeforeSuffixesAndReferences) {
  ScratchFolder scratch;
  copyFixtureTo(scratch);
  // The unknown key "Sideways" stops loading after "Left" was taken. The suffixes differ from the
  // fixture's "_o" and "_c" and no reference names exist, so those files were not read.
  writeWholeFile(scratch / "angle_intervals.adv", "Left = -170|-10\nSideways = 1|2\n");
  TsAdvisorConfiguration configuration;
  EXPECT_FALSE(configuration.load(scratch.path()));
  EXPECT_EQ(configuration.angleIntervals().size(), 1u);
  EXPECT_EQ(configuration.closedSufix(), "_geschlossen");
  EXPECT_EQ(configuration.notClosedSufix(), "");
  EXPECT_TRUE(configuration.referenceStreetNames().empty());

  // Angles that are no numbers still give their entry.
  writeWholeFile(scratch / "angle_intervals.adv", "Left = x|y\n");
  // The same object loads again after the failure, and "x|y" reads both bounds as the same number.
  EXPECT_TRUE(configuration.load(scratch.path()));
  ASSERT_EQ(configuration.angleIntervals().size(), 1u);
  EXPECT_EQ(configuration.angleIntervals()[0].lower, configuration.angleIntervals()[0].upper);
}

TEST(AdvisorConfiguration, TextToSpeechFolderNeedsBothGeneralFiles) {
  ScratchFolder scratch;
  std::filesystem::copy_file(kFixture + "/general_config_TTS.adv",
                             scratch / "general_config_TTS.adv");
  // A folder standing where general_TTS.csv is expected makes the speech folder unusable. An empty
  // path is refused too, so the folder stays empty and loadTextToSpeech fails.
  std::filesystem::create_directory(scratch / "general_TTS.csv");
  TsAdvisorConfiguration configuration;
  EXPECT_FALSE(configuration.setTextToSpeechFolder(scratch.path()));
  EXPECT_FALSE(configuration.setTextToSpeechFolder(""));
  EXPECT_EQ(configuration.textToSpeechFolder(), "");
  EXPECT_FALSE(configuration.loadTextToSpeech());
  EXPECT_TRUE(configuration.setTextToSpeechFolder(kFixture));
  EXPECT_EQ(configuration.textToSpeechFolder(), kFixture);
}

// A load into a copy replaces what it reads there and leaves the published original as it
// was; the copy keeps the folders, the unit and the tables it does not read.
TEST(AdvisorConfiguration, LoadsIntoACopyLeaveTheOriginal) {
  TsAdvisorConfiguration original;
  original.setResourcesFolder(kFixture);
  ASSERT_TRUE(original.load(kFixture));
  original.setMeasurementUnit(3);
  EXPECT_TRUE(original.imperial());

  // The copy keeps the original's unit and folders. loadTextToSpeech replaces the key table, so
  // "speed" is gone and "turn_left" appears.
  TsAdvisorConfiguration speech(original);
  ASSERT_TRUE(speech.setTextToSpeechFolder(kFixture));
  ASSERT_TRUE(speech.loadTextToSpeech());
  EXPECT_EQ(valueOf(speech, "turn_left"), "Turn|left|");
  EXPECT_EQ(valueOf(speech, "speed"), "<none>");
  EXPECT_EQ(speech.closedSufix(), "_spoken");
  EXPECT_EQ(speech.plurals().at("hour").size(), 2u);
  EXPECT_EQ(speech.plurals().at("unit_km").size(), 2u);
  std::string street = "Rue Grimaldi";
  // The speech folder brings its own syntax rules, which turn "$name" "Rue Grimaldi" into "in der
  // Rue Grimaldi".
  EXPECT_TRUE(speech.syntaxRules().apply(placeholderCode("$name"), street));
  EXPECT_EQ(street, "in der Rue Grimaldi");
  ASSERT_NE(speech.getNumberPattern("51d"), nullptr);
  EXPECT_EQ(speech.measurementUnit(), 3);
  EXPECT_EQ(speech.resourcesFolder(), kFixture);
  EXPECT_EQ(speech.configFolder(), kFixture);

  ScratchFolder walking;
  // The rndabout_C line supplies the roundabout triple at index 2 outside town, as the check below
  // reads it.
  writeWholeFile(walking / "advice_places.adv", "rndabout_C = 30|20|10\n");
  TsAdvisorConfiguration walkingPlaces(speech);
  EXPECT_TRUE(walkingPlaces.loadAdvicePlaces(walking.path()));
  EXPECT_EQ(walkingPlaces.getAdvicePlaces(kAdviceRoundabout, 2, false),
            (std::array<int32_t, 3>{30, 20, 10}));
  EXPECT_EQ(speech.getAdvicePlaces(kAdviceRoundabout, 2, false),
            (std::array<int32_t, 3>{300, 150, 50}));

  // After both copies loaded, the original keeps its own key table, suffix, empty plurals and
  // empty speech folder.
  EXPECT_EQ(valueOf(original, "speed"), "120 ");
  EXPECT_EQ(original.closedSufix(), "_c");
  EXPECT_TRUE(original.plurals().empty());
  EXPECT_EQ(original.textToSpeechFolder(), "");
}

}  // namespace
