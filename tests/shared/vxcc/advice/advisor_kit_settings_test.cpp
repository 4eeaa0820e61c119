// The kit's advisor settings through the flat interface: its record names no configuration
// folder and its bundle's folder of the common advice files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kSoundFiles = kBundle + "/Languages/en_us/advisor_configfiles";

TEST(AdvisorKitSettingsTest, TheBundleFolderIsTheFallbackOfTheCommonFiles) {
  VXAdvisorSettings kit;
  kit.adviceResourcePath = "";
  kit.adviceConfigPath = kBundle;
  kit.adviceLanguage = "en-US";
  kit.distanceUnit = 3;
  kit.adviceFlags = 0x2;
  EXPECT_EQ(VX_AdvisorSettings(kit), 1);

  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  EXPECT_EQ(advisor->resourcesPath.load(), kBundle);
  EXPECT_EQ(advisor->configPath(), "") << "the empty configuration folder is refused";
  EXPECT_EQ(advisor->configuration.load(), nullptr);
  EXPECT_FALSE(advisor->configLoaded);
  EXPECT_TRUE(advisor->englishUS);
  EXPECT_TRUE(advisor->adviceListComplete);
  EXPECT_TRUE(advisor->optionFlags[1]);

  // The voice's folder comes later; its common files are the bundle's.
  EXPECT_EQ(VX_SetAdvisorConfigPath(kSoundFiles.c_str()), 1);
  EXPECT_TRUE(advisor->configLoaded);
  EXPECT_EQ(advisor->configPath(), kSoundFiles);
  EXPECT_EQ(advisor->configuration.load()->measurementUnit(), 3);

  // Switching away from text to speech reloads the voice's sound files, not the bundle's.
  EXPECT_EQ(VX_SetTextToSpeech(0), 1);
  EXPECT_TRUE(advisor->configLoaded);
  EXPECT_EQ(advisor->configuration.load()->configFolder(), kSoundFiles);
}

}  // namespace
