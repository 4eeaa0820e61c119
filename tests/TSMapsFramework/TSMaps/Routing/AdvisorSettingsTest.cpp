/*
 * Tests the speech tables of TSTTSHelper and the defaults of the advisor settings. The helper's
 * tables map language codes and numbers to voice locales. TSAdvisorSettings takes its paths from
 * the kit bundle's AdvisorConfigs folder and compares and describes itself from those paths.
 * TSAdvisorTTSSettings derives its speaking rate from the device's system version. The TSTTSHelper
 * test needs no bundle, while the fixture tests share one bundle for the whole suite and put back
 * anything they change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorTTSSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSHelper.h"
#include "platform/ui/Device.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

// One bundle serves the whole suite, because the process reads its main bundle only once.
class AdvisorSettingsTest : public ::testing::Test {
 protected:
  // The process reads its main bundle once.
  static void SetUpTestSuite() { bundle_ = new KitBundleFixture(); }
  static void TearDownTestSuite() {
    delete bundle_;
    bundle_ = nullptr;
  }
  // The system version is reset to "8.0" so that a version set by one test does not reach the
  // next.
  void TearDown() override { platform::Device::current().setSystemVersion("8.0"); }

  static KitBundleFixture* bundle_;
};

KitBundleFixture* AdvisorSettingsTest::bundle_ = nullptr;

}  // namespace

// Each row gives a language number, the code that selects it, and the voice locale it speaks.
TEST(TTSHelper, LanguagesCodesAndVoiceLocalesFollowTheTable) {
  const struct {
    TSTTSLanguage language;
    const char* code;
    const char* locale;
  } rows[] = {{0, "da", "da-DK"},  {1, "de", "de-DE"},  {3, "en_US", "en-US"},
              {4, "es", "es-ES"},  {5, "fr", "fr-FR"},  {6, "hu", "hu-HU"},
              {7, "it", "it-IT"},  {8, "nl", "nl-NL"},  {9, "pl", "pl-PL"},
              {10, "pt", "pt-PT"}, {11, "ro", "ro-RO"}, {12, "ru", "ru-RU"},
              {13, "sv", "sv-SE"}, {14, "tr", "tr-TR"}};
  for (const auto& row : rows) {
    EXPECT_EQ(TSTTSHelper::ttsAdvisorLanguageFromString(row.code), row.language) << row.code;
    EXPECT_EQ(TSTTSHelper::advisorLanguageForTSTTSLanguage(row.language), row.locale);
    EXPECT_EQ(TSTTSHelper::voiceForLanguage(row.language).language(), row.locale);
  }
  // Codes match exactly: anything else, "en" included, is American English.
  for (const char* code : {"en_us", "EN", "en", "", "de-DE", "\xff"}) {
    // Every one of these codes, including a case variant and an invalid byte, gives 3.
    EXPECT_EQ(TSTTSHelper::ttsAdvisorLanguageFromString(code), 3) << code;
  }
  // British English has no row: it is what every number outside the table speaks.
  for (const TSTTSLanguage language : {2, 15, -1, INT32_MIN}) {
    // Numbers outside the table, 2 included, give the en-GB locale and a voice whose identifier is
    // "en".
    EXPECT_EQ(TSTTSHelper::advisorLanguageForTSTTSLanguage(language), "en-GB") << language;
    EXPECT_EQ(TSTTSHelper::voiceForLanguage(language).identifier(), "en");
  }
}

TEST_F(AdvisorSettingsTest, DefaultsComparisonAndDescription) {
  const auto settings = TSAdvisorSettings::advisorSettings();
  const std::string configs = (bundle_->kitBundle() / "AdvisorConfigs").string();
  // The config path is the kit bundle's AdvisorConfigs folder, and the resources path is its
  // Languages subfolder.
  EXPECT_EQ(settings->configPath(), configs);
  EXPECT_EQ(settings->resourcesPath(), configs + "/Languages");
  EXPECT_EQ(settings->advisorVoice(), "en_us");
  EXPECT_EQ(settings->language(), 3);
  EXPECT_EQ(settings->advisorType(), 0);
  EXPECT_EQ(settings->description(), "TSAdvisorSettings resourcesPath: " + configs +
                                          "/Languages advisorVoice: en_us\n");

  // Only the resources path and the voice count.
  TSAdvisorSettings other;
  // Language, advisor type and config path differ here, yet the settings still compare equal.
  other.setLanguage(1);
  other.setAdvisorType(1);
  other.setConfigPath(std::nullopt);
  EXPECT_TRUE(*settings == other);
  other.setAdvisorVoice("de");
  EXPECT_FALSE(*settings == other);
  other.setAdvisorVoice("en_us");
  other.setResourcesPath(std::nullopt);
  EXPECT_FALSE(*settings == other);
}

TEST_F(AdvisorSettingsTest, WithoutAdvisorConfigsBothPathsAreAbsent) {
  // The folder is removed from the shared bundle, so it has to be restored before this test ends.
  bundle_->removeAdvisorConfigs();
  const TSAdvisorSettings settings;
  EXPECT_EQ(settings.configPath(), std::nullopt);
  EXPECT_EQ(settings.resourcesPath(), std::nullopt);
  // An absent resources path is printed as "(null)".
  EXPECT_EQ(settings.description(), "TSAdvisorSettings resourcesPath: (null) advisorVoice: en_us\n");
  // Recreating the folder, even without its Languages content, is enough for the config path to be
  // present again.
  bundle_->addAdvisorConfigs();
  EXPECT_TRUE(TSAdvisorSettings().configPath());
}

TEST_F(AdvisorSettingsTest, SpeechSettingsDefaultsFollowTheSystemVersion) {
  const struct {
    const char* systemVersion;
    float rate;
  } cases[] = {{"7.1", 0.17f}, {"8.0", 0.07f}, {"9.3", 0.07f}, {"6.0", 0.07f}};
  for (const auto& c : cases) {
    platform::Device::current().setSystemVersion(c.systemVersion);
    const auto settings = TSAdvisorTTSSettings::advisorTTSSettings();
    EXPECT_FLOAT_EQ(settings->rate(), c.rate) << c.systemVersion;
    EXPECT_FLOAT_EQ(settings->pitchMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(settings->volume(), 1.0f);
    EXPECT_EQ(settings->preUtteranceDelay(), 0.0);
    EXPECT_EQ(settings->postUtteranceDelay(), 0.0);
  }
}
