// The engine's start-up record the kit builds for its settings and the device, called
// directly. Each test runs in a process of its own over its own main bundle.

#include "TSMapsFramework/TSMaps/Service/TSEngineParameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/device/MachineIdentifier.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/locale/PreferredLanguages.h"
#include "platform/ui/Screen.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

// Each test starts from an iPhone4,1 machine at scale 2, a fixed vendor identifier, two installed
// service hosts, and init settings with detail level 1, caches under the bundle root and an
// authenticated proxy.
class EngineParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMachineIdentifierForTesting("iPhone4,1");
    // The cached device model is reset so that the machine identifier set just before takes
    // effect.
    TSUtils::resetDeviceModelForTesting();
    platform::Screen::main().setScale(2.0);
    platform::VendorIdentifier::standard().setValueForTesting(
        "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
    TSServiceHosts hosts;
    hosts.mapDataHost = "maps.example:8080";
    hosts.fcdHost = "fcd.example";
    TSServiceHosts::install(hosts);
    settings = TSMapsInitSettings::mapsInitSettings();
    settings->setMapDetailLevel(1);
    settings->setCachesPath(caches);
    auto proxy = TSProxySettings::proxySettings();
    proxy->setType(1);
    proxy->setIp("10.0.0.2");
    proxy->setPort(1080);
    proxy->setMask("255.0.0.0");
    proxy->setUseAutenthication(true);
    proxy->setUser("u");
    proxy->setPassword("p");
    settings->setProxySettings(proxy);
  }

  KitBundleFixture bundle;
  // Initialised after bundle, which is declared first, so bundle.root() is already usable here.
  const std::string caches = (bundle.root() / "caches").string();
  std::shared_ptr<TSMapsInitSettings> settings;
};

TEST_F(EngineParametersTest, TheRecordForAnIPhone4SAtScaleTwo) {
  // Logging goes to a new file so that the warning about the missing advisor folder can be read
  // back at the end.
  TSLogger::sharedInstance().setEnabled(true);
  TSLogger::sharedInstance().createNewLogFile();
  // Removing the advisor configs leaves both advisor paths empty below.
  bundle.removeAdvisorConfigs();
  const VXInitParameters p = engineParametersForSettings(*settings);
  const std::string resources = (bundle.kitBundle() / "MapResources").string();

  // The map URL is built from the installed map data host and the detail level. It ends in light
  // at level 1, in another folder at level 2, and in full at level 7.
  EXPECT_EQ(p.mapServerUrl, "http://maps.example:8080/vxemaps/versioned/light/");
  EXPECT_EQ(p.router.routingConfigPath, resources + "/Routing/");
  EXPECT_EQ(p.router.routingConfigFile, "OSM.txt");
  EXPECT_EQ(p.router.routeQuality, 1);
  EXPECT_EQ(p.styleId, 0u);
  EXPECT_EQ(p.styleFolderPath, resources + "/DayStyle/");
  EXPECT_EQ(p.styleFilePath, resources + "/DayStyle/daystyle.json");
  EXPECT_EQ(p.styleDetailLevel, 1);
  EXPECT_EQ(p.styleParseOption, 0);
  // At screen scale 2 this device gets display density 3.
  EXPECT_EQ(p.displayDensity, 3);
  EXPECT_EQ(p.commonResourcesPath, resources + "/Common/");
  EXPECT_EQ(p.shadersPath, resources + "/Shaders/");
  // Empty while the bundle has no PreinstalledMaps folder. The second test creates that folder and
  // gets its path.
  EXPECT_EQ(p.preinstalledMapsPath, "");
  // Only the first of the three data paths is filled, with the caches path.
  EXPECT_EQ(p.dataPaths, (std::array<std::string, 3>{caches, "", ""}));
  EXPECT_EQ(p.fallbackServiceUrls, (std::array<std::string, 5>{}));
  EXPECT_EQ(p.roadCacheSize, 50331648u);
  EXPECT_EQ(p.shapeCacheSize, 25165824u);
  EXPECT_EQ(p.poiCacheSize, 4194304u);
  EXPECT_EQ(p.worldTexturesCacheSize, 24u);
  EXPECT_EQ(p.worldTexturesSize, 7u);
  EXPECT_EQ(p.renderCacheCapacity, 33554432u);
  EXPECT_TRUE(p.useWorldTextures);
  EXPECT_TRUE(p.useGlobe);
  EXPECT_TRUE(p.showOneWays);
  EXPECT_TRUE(p.showStreetSigns);
  EXPECT_TRUE(p.driveHullOption);
  EXPECT_FALSE(p.renderBicycleLanes);
  EXPECT_FALSE(p.extraTilePasses);
  EXPECT_EQ(p.matcherFlags, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(p.mapLanguage, 1);
  EXPECT_EQ(p.viewWidth, 0u);
  EXPECT_EQ(p.viewHeight, 0u);
  EXPECT_EQ(p.screenScale, 2.0f);
  EXPECT_EQ(p.contentScale, 2.0f);

  EXPECT_EQ(p.advisor.adviceResourcePath, "");
  EXPECT_EQ(p.advisor.adviceConfigPath, "");
  // The visual advice folder lies under the caches path even though the advisor configs are gone.
  EXPECT_EQ(p.advisor.visualAdvicePath, caches + "/visualAdvices");
  EXPECT_EQ(p.advisor.adviceLanguage, "en");
  EXPECT_FALSE(p.advisor.adviceOption);
  EXPECT_EQ(p.advisor.distanceUnit, 2);
  EXPECT_EQ(p.advisor.matcherParameter, 500);
  EXPECT_EQ(p.advisor.adviceFlags, 0);
  EXPECT_EQ(p.mapVersionFileName, "version3_public_sdk_iOS_2_5_1.txt");

  // The expected proxy copies each field of the proxy settings and is enabled because the settings
  // carry a proxy. With none, the record holds the kit's default proxy instead.
  VXConnectionProxy proxy;
  proxy.kind = 1;
  proxy.mask = "255.0.0.0";
  proxy.host = "10.0.0.2";
  proxy.user = "u";
  proxy.password = "p";
  proxy.port = 1080;
  proxy.authenticate = true;
  proxy.enabled = true;
  EXPECT_EQ(p.proxy, proxy);
  // The user agent uses the device model string rather than the raw machine identifier, followed
  // by the system version and the current locale.
  EXPECT_EQ(p.userAgent,
            "Yonder Picks 1.0 (iPhone4S; iOS 8.0; " + platform::currentLocaleIdentifier() + ")");
  EXPECT_EQ(p.fcd.serverUrl, "http://fcd.example/tor");
  EXPECT_EQ(p.fcd.cachePath, platform::AppFolders::standard().caches().string());
  // The FCD device ID is the vendor identifier set in SetUp.
  EXPECT_EQ(p.fcd.deviceId, "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
  EXPECT_EQ(p.fcd.device.model, "iPhone4S");

  // The logger writes from a queue, so the queued lines are flushed before the files in the log
  // folder are joined and searched.
  TSLogger::sharedInstance().waitForQueuedLines();
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(
           platform::AppFolders::standard().documents() / "TSMapsLogs")) {
    std::ifstream in(entry.path());
    log.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(log.find("[WARNING]["), std::string::npos);
  EXPECT_NE(log.find("] advisorConfigFilesPath not found!\n"), std::string::npos);
}

TEST_F(EngineParametersTest, DetailLevelsBundleFoldersAndOtherDevices) {
  // Level 2 changes both the map folder and the routing config file.
  settings->setMapDetailLevel(2);
  VXInitParameters p = engineParametersForSettings(*settings);
  EXPECT_TRUE(p.mapServerUrl.ends_with("/vxemaps/versioned/tomtom/"));
  EXPECT_EQ(p.router.routingConfigFile, "TomTom.txt");
  // Level 7 gives the full folder and goes back to OSM.txt. With style quality 1, the style detail
  // level becomes 3.
  settings->setMapDetailLevel(7);
  settings->setProxySettings(nullptr);
  settings->mapStyle()->setStyleQuality(1);
  std::filesystem::create_directories(bundle.kitBundle() / "PreinstalledMaps");
  // An unknown machine identifier, with the cached model reset, changes the device-dependent road
  // cache size.
  platform::setMachineIdentifierForTesting("iPhone99,1");
  TSUtils::resetDeviceModelForTesting();
  p = engineParametersForSettings(*settings);
  EXPECT_TRUE(p.mapServerUrl.ends_with("/vxemaps/versioned/full/"));
  EXPECT_EQ(p.router.routingConfigFile, "OSM.txt");
  EXPECT_EQ(p.styleDetailLevel, 3);
  EXPECT_EQ(p.advisor.adviceConfigPath, (bundle.kitBundle() / "AdvisorConfigs").string());
  EXPECT_EQ(p.preinstalledMapsPath, (bundle.kitBundle() / "PreinstalledMaps").string());
  EXPECT_EQ(p.roadCacheSize, 67108864u);
  // The tile cache size is checked through TSUtils directly, for the cache level it recommends for
  // this device.
  EXPECT_EQ(TSUtils::tileCacheSizeForDetailLevel(TSUtils::recommandedCacheLevelForDevice()),
            209715200u);
  EXPECT_EQ(p.proxy, kitDefaultProxy());
}

}  // namespace
