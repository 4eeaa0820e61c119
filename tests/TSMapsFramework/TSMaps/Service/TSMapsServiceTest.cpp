/*
 * Checks the kit's process-wide start-up over the shipped kit bundle with no hosts, so nothing is
 * contacted. It checks the default init settings, and that of several start-up calls only the
 * first takes effect. It also checks that null settings fall back to the defaults. Each test ends
 * with VX_Finalize, so the engine is finalised whether or not a start-up ran.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

// Has no behaviour; its address is only stored and read back through the versioning manager.
class RecordingVersioningDelegate : public TSMapVersioningDelegate {};

// Over the shipped kit bundle, with no hosts: the kit contacts no host.
class TSMapsServiceTest : public ::testing::Test {
 protected:
  void TearDown() override { VX_Finalize(); }

  KitBundleFixture bundle;
};

TEST_F(TSMapsServiceTest, DefaultSettingsAreOnlineWithoutConsoleLogs) {
  const auto settings = TSMapsInitSettings::mapsInitSettings();
  EXPECT_EQ(settings->connectivityMode(), 0);
  EXPECT_FALSE(settings->showConsoleLogs());
  EXPECT_EQ(settings->mapDetailLevel(), 0);
  // Caches default to a path ending in "/maps"; the style defaults to "daystyle.json".
  EXPECT_TRUE(settings->cachesPath().ends_with("/maps"));
  EXPECT_EQ(settings->proxySettings(), nullptr);
  ASSERT_NE(settings->mapStyle(), nullptr);
  EXPECT_EQ(settings->mapStyle()->styleFileName(), "daystyle.json");
}

// The whole process shares one start-up, so the checks run in one test.
TEST_F(TSMapsServiceTest, StartsOncePerProcessWithTheFirstCallersKeyAndSettings) {
  auto& service = TSMapsService::sharedInstance();
  EXPECT_FALSE(service.isStarted());
  EXPECT_EQ(service.mapsVersioningManager(), nullptr);

  auto offline = TSMapsInitSettings::mapsInitSettings();
  offline->setConnectivityMode(1);
  // The key is changed after the first call returns, to show the kit kept its own copy.
  std::string key = "first key";
  std::vector<std::thread> callers;
  callers.emplace_back([&] { service.initializeTSMapsWithAPIKey(key, offline); });
  // The first caller is joined before any other starts, so its call is certainly the first; the
  // four later callers race each other with null settings.
  callers.back().join();
  key = "changed afterwards";
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] { service.initializeTSMapsWithAPIKey("later key", nullptr); });
  }
  for (auto& caller : callers) {
    // The first thread was already joined above.
    if (caller.joinable()) {
      caller.join();
    }
  }

  EXPECT_TRUE(service.isStarted());
  EXPECT_EQ(service.apiKey(), "first key");
  ASSERT_NE(service.mapsVersioningManager(), nullptr);
  // The connectivity mode comes from the first caller's offline settings, not from the later null
  // ones.
  EXPECT_EQ(service.mapsVersioningManager()->connectivityMode(), 1);
  EXPECT_NE(service.packagesManager(), nullptr);
  EXPECT_NE(service.tilesCacheManager(), nullptr);
  EXPECT_NE(service.tileAccessService(), nullptr);

  RecordingVersioningDelegate delegate;
  service.mapsVersioningManager()->setDelegate(&delegate);
  EXPECT_EQ(service.mapsVersioningManager()->delegate(), &delegate);
  // Cleared before the local delegate goes out of scope.
  service.mapsVersioningManager()->setDelegate(nullptr);
}

TEST_F(TSMapsServiceTest, NullSettingsMeanTheDefaults) {
  auto& service = TSMapsService::sharedInstance();
  // Null settings behave like the defaults, online mode 0, and a missing key leaves apiKey empty.
  service.initializeTSMapsWithAPIKey(std::nullopt, nullptr);
  ASSERT_NE(service.mapsVersioningManager(), nullptr);
  EXPECT_EQ(service.mapsVersioningManager()->connectivityMode(), 0);
  EXPECT_EQ(service.apiKey(), std::nullopt);
}

}  // namespace
