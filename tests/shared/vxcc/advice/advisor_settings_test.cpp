// The advisor's settings over the kit's advice configuration: the configuration folder and
// the kit's folder of common files, the language codes of American English, text to speech
// and the announcement distances of another folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/advice/TsAdvisor.h"

namespace {

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kSoundFiles = kBundle + "/Languages/en_us/advisor_configfiles";

TEST(AdvisorSettingsTest, AnEmptyConfigurationFolderIsRefusedAndChangesNothing) {
  TsAdvisor advisor;
  EXPECT_FALSE(advisor.setConfigurationPath(""));
  EXPECT_EQ(advisor.configuration.load(), nullptr);
  EXPECT_FALSE(advisor.adviceEnabled);

  advisor.resourcesPath = kBundle;
  ASSERT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  const auto loaded = advisor.configuration.load();
  EXPECT_FALSE(advisor.setConfigurationPath(""));
  EXPECT_EQ(advisor.configPath(), kSoundFiles);
  EXPECT_EQ(advisor.configuration.load(), loaded);
  EXPECT_TRUE(advisor.configLoaded);
}

// The kit names no configuration folder: the sound files' folder comes later, and its common
// files come from the kit's folder given as resourcesPath.
TEST(AdvisorSettingsTest, CommonFilesMissingInTheConfigurationFolderComeFromTheResources) {
  TsAdvisor advisor;
  EXPECT_FALSE(advisor.setConfigurationPath(kSoundFiles)) << "no fallback folder yet";
  EXPECT_FALSE(advisor.configLoaded);
  const auto failed = advisor.configuration.load();
  ASSERT_NE(failed, nullptr) << "a failed load still replaces the configuration";
  EXPECT_TRUE(advisor.adviceEnabled);

  advisor.resourcesPath = kBundle;
  advisor.setMeasurementUnit(3);
  ASSERT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  const auto configuration = advisor.configuration.load();
  EXPECT_NE(configuration, failed);
  EXPECT_EQ(configuration->resourcesFolder(), kBundle);
  EXPECT_EQ(configuration->measurementUnit(), 3);
  EXPECT_FALSE(configuration->angleIntervals().empty());

  // Switching text to speech off reloads the sound files of configPath.
  EXPECT_TRUE(advisor.setTextToSpeech(false));
  EXPECT_TRUE(advisor.configLoaded);
  EXPECT_NE(advisor.configuration.load(), configuration);
  EXPECT_EQ(advisor.configuration.load()->configFolder(), kSoundFiles);
}

TEST(AdvisorSettingsTest, TextToSpeechNeedsItsFolderAndAFailedSwitchKeepsTheMode) {
  TsAdvisor advisor;
  advisor.resourcesPath = kBundle;
  ASSERT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  EXPECT_FALSE(advisor.setTextToSpeech(true)) << "no text-to-speech folder";
  EXPECT_FALSE(advisor.textToSpeech);
  EXPECT_FALSE(advisor.configLoaded);

  const auto before = advisor.configuration.load();
  EXPECT_FALSE(advisor.setTextToSpeechConfigPath(kBundle)) << "a folder without its files";
  EXPECT_EQ(advisor.configuration.load(), before);
  ASSERT_TRUE(advisor.setTextToSpeechConfigPath(kBundle + "/Languages/de/advisor_configfiles"));
  EXPECT_TRUE(advisor.setTextToSpeech(true));
  EXPECT_TRUE(advisor.textToSpeech);
  EXPECT_TRUE(advisor.configLoaded);
  EXPECT_EQ(before->textToSpeechFolder(), "") << "a published configuration never changes";
}

// The kit passes a voice locale, the folders are named by the voice code.
TEST(AdvisorSettingsTest, AmericanEnglishInEitherSpellingOfItsCode) {
  const struct {
    const char* code;
    bool american;
  } cases[] = {{"en_us", true}, {"en-US", true},  {"EN_us", true},   {"en-us", true},
               {"en", false},   {"en-GB", false}, {"en_us ", false}, {"de", false},
               {"", false},     {"enXus", false}};
  TsAdvisor advisor;
  EXPECT_EQ(advisor.language.load(), "en_us");
  for (const auto& c : cases) {
    advisor.setLanguage(c.code);
    EXPECT_EQ(advisor.englishUS, c.american) << '"' << c.code << '"';
    EXPECT_EQ(advisor.language.load(), c.code);
  }
}

// The announcement distances of a destination on a street, outside and urban.
std::array<int32_t, 6> destinationOnAStreet(const TsAdvisorConfiguration& configuration) {
  const AdvicePlaceDistances& places = configuration.advicePlaces().at("dest_S");
  return {places.outside[0], places.outside[1], places.outside[2],
          places.urban[0],   places.urban[1],   places.urban[2]};
}

TEST(AdvisorSettingsTest, AdvicePlacesAreReloadedFromTheGivenFolderIntoANewConfiguration) {
  TsAdvisor advisor;
  EXPECT_FALSE(advisor.reloadAdvicePlaces(kBundle)) << "no configuration";
  advisor.resourcesPath = kBundle;
  ASSERT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  const auto driving = advisor.configuration.load();

  ASSERT_TRUE(advisor.reloadAdvicePlaces(kBundle + "/Pedestrian"));
  const auto walking = advisor.configuration.load();
  EXPECT_NE(walking, driving);
  EXPECT_NE(destinationOnAStreet(*walking), destinationOnAStreet(*driving));
  // Everything else is taken over.
  EXPECT_EQ(walking->dictionary(), driving->dictionary());
  EXPECT_EQ(walking->configFolder(), kSoundFiles);

  ASSERT_TRUE(advisor.reloadAdvicePlaces(kBundle));
  EXPECT_EQ(destinationOnAStreet(*advisor.configuration.load()), destinationOnAStreet(*driving));
}

}  // namespace
