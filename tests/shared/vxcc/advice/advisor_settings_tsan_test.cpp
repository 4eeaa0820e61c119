#include <gtest/gtest.h>

#include <thread>

#include "shared/vxcc/advice/TsAdvisor.h"

namespace {

TEST(AdvisorSettingsTest, ConfigurationPathLanguageAndUnit) {
  TsAdvisor advisor;
  EXPECT_FALSE(advisor.setConfigurationPath(""));
  EXPECT_EQ(advisor.configuration, nullptr);
  EXPECT_FALSE(advisor.adviceEnabled);

  advisor.setMeasurementUnit(3);
  advisor.setConfigurationPath("/config/");
  EXPECT_EQ(advisor.configPath, "/config/");
  ASSERT_NE(advisor.configuration, nullptr);
  EXPECT_EQ(advisor.configuration->measurementUnit(), 3);
  EXPECT_TRUE(advisor.adviceEnabled);
  advisor.setMeasurementUnit(4);
  EXPECT_EQ(advisor.configuration->measurementUnit(), 4);

  for (const auto& [code, american] :
       {std::pair{"en_us", true}, std::pair{"en", false}, std::pair{"de", false}}) {
    advisor.setLanguage(code);
    EXPECT_EQ(advisor.englishUS, american) << code;
  }
  EXPECT_FALSE(advisor.reloadAdvicePlaces("/config/places.txt"));
}

TEST(AdvisorSettingsTest, FailedTextToSpeechLoadKeepsTheMode) {
  TsAdvisor advisor;
  EXPECT_FALSE(advisor.setTextToSpeech(true));
  EXPECT_FALSE(advisor.textToSpeech);
  // A folder without the text-to-speech files is refused.
  EXPECT_FALSE(advisor.setTextToSpeechConfigPath("/tts/"));
  EXPECT_FALSE(TsAdvisor().setTextToSpeechConfigPath(""));
}

TEST(AdvisorSettingsTest, EveryThreadGetsTheSameAdvisor) {
  std::shared_ptr<TsAdvisor> fromThreads[2];
  std::thread first([&] { fromThreads[0] = currentAdvisor(); });
  std::thread second([&] { fromThreads[1] = currentAdvisor(); });
  first.join();
  second.join();
  EXPECT_NE(fromThreads[0], nullptr);
  EXPECT_EQ(fromThreads[0], fromThreads[1]);
  EXPECT_EQ(currentAdvisor(), fromThreads[0]);
}

}  // namespace
