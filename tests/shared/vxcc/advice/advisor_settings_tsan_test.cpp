// The advisor shared by every thread, and its settings changed on one thread while another
// reads them.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/advice/TsAdvisor.h"

namespace {

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kSoundFiles = kBundle + "/Languages/en_us/advisor_configfiles";
const std::string kSpeech = kBundle + "/Languages/en_us/advisor_configfiles";

TEST(AdvisorSettingsTsanTest, EveryThreadGetsTheSameAdvisor) {
  std::shared_ptr<TsAdvisor> fromThreads[2];
  std::thread first([&] { fromThreads[0] = currentAdvisor(); });
  std::thread second([&] { fromThreads[1] = currentAdvisor(); });
  first.join();
  second.join();
  EXPECT_NE(fromThreads[0], nullptr);
  EXPECT_EQ(fromThreads[0], fromThreads[1]);
  EXPECT_EQ(currentAdvisor(), fromThreads[0]);
}

// The interface thread switches while the matcher's reads on the handle it took: every
// configuration it sees is whole, with the unit and folders it was published with.
TEST(AdvisorSettingsTsanTest, SettingsSwitchWhileAnotherThreadReadsThem) {
  TsAdvisor advisor;
  advisor.resourcesPath = kBundle;
  ASSERT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  ASSERT_TRUE(advisor.setTextToSpeechConfigPath(kSpeech));

  std::atomic<bool> done{false};
  int readsWithoutTables = 0;
  std::thread reader([&] {
    while (!done) {
      const AdviceVoice voice = advisor.voice();
      const std::shared_ptr<const TsAdvisorConfiguration> configuration = voice.configuration;
      if (configuration->dictionary().empty() || configuration->advicePlaces().empty() ||
          configuration->resourcesFolder() != kBundle) {
        ++readsWithoutTables;
      }
      const int32_t unit = configuration->measurementUnit();
      if (unit < 2 || unit > 4 || configuration->imperial() != (unit != 2)) {
        ++readsWithoutTables;
      }
      static_cast<void>(advisor.language.load().size() + advisor.measurementUnit.load() +
                        advisor.optionFlags[1].load() + advisor.configPath().size());
    }
  });
  for (int round = 0; round < 20; ++round) {
    advisor.setLanguage(round % 2 == 0 ? "de" : "en-US");
    advisor.setMeasurementUnit(2 + round % 3);
    advisor.optionFlags[1] = round % 2 == 0;
    EXPECT_TRUE(advisor.setTextToSpeech(round % 2 == 0));
    EXPECT_TRUE(advisor.reloadAdvicePlaces(round % 2 == 0 ? kBundle + "/Pedestrian" : kBundle));
    EXPECT_TRUE(advisor.setConfigurationPath(kSoundFiles));
  }
  done = true;
  reader.join();
  EXPECT_EQ(readsWithoutTables, 0);
}

}  // namespace
