// The resource checks of the kit's start-up against broken main bundles; a start-up that
// raised starts nothing, and one after the bundle is repaired starts the kit. Each test
// runs in a process of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

namespace fs = std::filesystem;

// Finalising the engine after each test leaves it unstarted for the next start-up.
class StartupChecksTest : public ::testing::Test {
 protected:
  void TearDown() override { VX_Finalize(); }

  std::shared_ptr<TSMapsInitSettings> offlineSettings() const {
    auto settings = TSMapsInitSettings::mapsInitSettings();
    // Connectivity mode 1 is what every start-up here uses, with caches kept under the fixture's
    // root.
    settings->setConnectivityMode(1);
    settings->setCachesPath((bundle.root() / "caches").string());
    return settings;
  }

  // The start-up raises the exception and leaves everything unstarted; after `repair`
  // a second start-up starts the kit.
  void expectRefusedThenStarted(const std::string& name, const std::string& reason,
                                const std::function<void()>& repair,
                                std::shared_ptr<TSMapsInitSettings> settings = nullptr) {
    TSMapsService& kit = TSMapsService::sharedInstance();
    if (settings == nullptr) {
      // Used when the test passes no settings; a test whose breakage would affect building the
      // settings builds them beforehand.
      settings = offlineSettings();
    }
    try {
      kit.initializeTSMapsWithAPIKey("KEY", settings);
      // Reached only if the start-up returned normally.
      ADD_FAILURE() << "no exception for " << name;
    } catch (const TSKitException& exception) {
      EXPECT_EQ(exception.name(), name);
      EXPECT_EQ(exception.reason(), reason);
    }
    // VX_SetMapLanguage answers 0 while the engine is unstarted and 1 once it runs, so it shows
    // whether the refused start-up reached the engine.
    EXPECT_EQ(VX_SetMapLanguage(1), 0);
    EXPECT_EQ(kit.frameworkVersion(), std::nullopt);
    EXPECT_EQ(kit.apiKey(), std::nullopt);
    EXPECT_EQ(kit.mapsVersioningManager(), nullptr);
    EXPECT_EQ(kit.packagesManager(), nullptr);
    EXPECT_EQ(kit.tilesCacheManager(), nullptr);
    EXPECT_EQ(kit.tileAccessService(), nullptr);

    repair();
    // Fresh settings are used for the second attempt, whatever the first one was given.
    kit.initializeTSMapsWithAPIKey("KEY", offlineSettings());
    // The reported version is the kit's own "2.5.1", not the bundle's, as the 2.5.0 and 2.5.7
    // tests also show.
    EXPECT_EQ(kit.frameworkVersion(), "2.5.1");
    EXPECT_NE(kit.mapsVersioningManager(), nullptr);
    EXPECT_EQ(VX_SetMapLanguage(1), 1);
  }

  KitBundleFixture bundle;
};

// A 2.5 bundle below the kit's own 2.5.1 patch is accepted.
TEST_F(StartupChecksTest, BundlesOfVersion250Start) {
  bundle.setKitVersion("2.5.0");
  TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", offlineSettings());
  EXPECT_EQ(TSMapsService::sharedInstance().frameworkVersion(), "2.5.1");
}

// A 2.5 bundle above the kit's own 2.5.1 patch is accepted too.
TEST_F(StartupChecksTest, BundlesOfVersion257Start) {
  bundle.setKitVersion("2.5.7");
  TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", offlineSettings());
  EXPECT_EQ(TSMapsService::sharedInstance().frameworkVersion(), "2.5.1");
}

TEST_F(StartupChecksTest, AnOlderBundleIsRefused) {
  bundle.setKitVersion("2.4.9");
  // The reason quotes the required 2.5 and the version found in the bundle.
  expectRefusedThenStarted("Incorrect resource bundle.",
                           "The required resource bundle version is 2.5. Found version 2.4.9.",
                           [&] { bundle.setKitVersion("2.5.1"); });
}

TEST_F(StartupChecksTest, ABundleWithoutItsInformationIsRefused) {
  // Without the bundle's information file the found version is reported as "Unknown".
  fs::remove(bundle.kitBundle() / "BundleInfo.plist");
  expectRefusedThenStarted("Incorrect resource bundle.",
                           "The required resource bundle version is 2.5. Found version Unknown.",
                           [&] { bundle.setKitVersion("2.5.1"); });
}

TEST_F(StartupChecksTest, AnEmptyVersionIsRefusedLikeAnyOther) {
  // The empty version is quoted as it stands, leaving nothing between "version " and the final
  // full stop.
  bundle.setKitVersion("");
  expectRefusedThenStarted("Incorrect resource bundle.",
                           "The required resource bundle version is 2.5. Found version .",
                           [&] { bundle.setKitVersion("2.5.1"); });
}

TEST_F(StartupChecksTest, AMissingBundleIsRefused) {
  // Built while the bundle is still in place and handed to the helper, so no settings are made
  // while the bundle is missing.
  const auto settings = offlineSettings();
  fs::rename(bundle.kitBundle(), bundle.root() / "moved.bundle");
  expectRefusedThenStarted(
      "Missing Resources bundle", "TSMaps.bundle is not added to the project.",
      [&] { fs::rename(bundle.root() / "moved.bundle", bundle.kitBundle()); }, settings);
}

TEST_F(StartupChecksTest, AMissingStyleFileIsRefused) {
  const fs::path style = bundle.mapResources() / "DayStyle" / "daystyle.json";
  // The repair writes "{}" back, which is enough for the check, since it only looks for a file at
  // the path.
  fs::remove(style);
  expectRefusedThenStarted("Missing map style",
                           "The selected map style does not exist at the given file path.",
                           [&] { KitBundleFixture::writeFile(style, "{}"); });
}

TEST_F(StartupChecksTest, StylesWithoutAFileAreRefusedAndAFolderOfItsNamePasses) {
  // Four breakages: no style at all, an empty resources path, a style file name that does not
  // exist, and a resources folder name that leads outside the resources.
  for (const std::function<void(TSMapsInitSettings&)>& breakStyle :
       std::vector<std::function<void(TSMapsInitSettings&)>>{
           [](TSMapsInitSettings& s) { s.setMapStyle(nullptr); },
           [](TSMapsInitSettings& s) { s.mapStyle()->setResourcesPath(""); },
           [](TSMapsInitSettings& s) { s.mapStyle()->setStyleFileName("missing.json"); },
           [](TSMapsInitSettings& s) { s.mapStyle()->setResourcesFolderName("../../x"); }}) {
    auto settings = offlineSettings();
    breakStyle(*settings);
    EXPECT_THROW(TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings),
                 TSKitException);
    // Each refused start-up leaves the kit unstarted, so the next iteration starts from scratch.
    EXPECT_EQ(TSMapsService::sharedInstance().frameworkVersion(), std::nullopt);
  }
  // The check is that something exists at the path; the engine then fails to parse it.
  fs::create_directories(bundle.mapResources() / "DayStyle" / "folder.json");
  auto settings = offlineSettings();
  settings->mapStyle()->setStyleFileName("folder.json");
  TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings);
  EXPECT_EQ(TSMapsService::sharedInstance().frameworkVersion(), "2.5.1");
}

}  // namespace
