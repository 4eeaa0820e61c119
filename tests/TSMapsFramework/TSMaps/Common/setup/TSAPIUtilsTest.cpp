/*
 * Checks TSAPIUtils against a fresh kit bundle: the bundle version read from the kit's
 * BundleInfo.plist and the version it requires, map styles looked up by name with their style
 * files, the exceptions it builds, the language and POI option mappings, and the shared instance's
 * defaults. It also checks that proxy and style descriptions leave out credentials, what style
 * equality compares, and that service hosts stay empty until installed. Several tests change or
 * delete bundle files and then read the version again, and each read reflects the new state on
 * disk.
 */
#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TSMapsFramework/TSMaps/Common/settings/TSProxySettings.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

// Each test runs in a process of its own over its own main bundle.
namespace {

namespace fs = std::filesystem;

// The fixture member is built before the test body runs, so the bundle and its environment
// variables exist before the first TSAPIUtils call.
class TSAPIUtilsTest : public ::testing::Test {
 protected:
  KitBundleFixture bundle;
};

TEST_F(TSAPIUtilsTest, TheShippedBundleHasTheRequiredVersionAndEveryStyle) {
  // The shipped version only has to begin with the required "2.5", so any patch level passes.
  EXPECT_TRUE(TSAPIUtils::resourceBundleVersion().starts_with("2.5"));
  EXPECT_EQ(TSAPIUtils::requiredBundleVersion(), "2.5");
  for (const char* name : {"day", "night", "lite", "bike", "outdoor"}) {
    const auto style = TSAPIUtils::mapViewStyleForName(name);
    // Every named style resolves its resources to the kit bundle's MapResources folder. The loop
    // then joins that path with the style's folder and file name and requires the file to open and
    // parse as JSON.
    EXPECT_EQ(style->resourcesPath(), (bundle.kitBundle() / "MapResources").string());
    const fs::path file =
        fs::path(style->resourcesPath()) / style->resourcesFolderName() / style->styleFileName();
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << file << errors;
  }
  const auto night = TSAPIUtils::mapViewStyleForName("night");
  EXPECT_EQ(night->resourcesFolderName(), "NightStyle");
  EXPECT_EQ(night->styleFileName(), "nightstyle.json");
  // Names match case-sensitively. "Night" is not a known name and yields a style equal to the
  // default one, whose folder is DayStyle.
  const auto capital = TSAPIUtils::mapViewStyleForName("Night");
  EXPECT_TRUE(capital->isEqual(*TSMapViewStyle::mapViewStyle()));
  EXPECT_EQ(capital->resourcesFolderName(), "DayStyle");
}

TEST_F(TSAPIUtilsTest, AnUnreadableVersionIsUnknown) {
  const fs::path info = bundle.kitBundle() / "BundleInfo.plist";
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  struct Case {
    const char* what;
    std::string contents;
    std::string expected;
  };
  // Text that is not XML, a truncated file, a root that is not a dictionary, a missing or
  // non-string Version, and a file padded with 1 MiB all read as "Unknown". A present but empty
  // Version string comes back as "" rather than "Unknown".
  const Case cases[] = {
      {"not XML", "Version = 2.5.1", "Unknown"},
      {"truncated", head + "<dict><key>Version</key><string>2.5", "Unknown"},
      {"root not a dictionary", head + "<array><string>2.5.1</string></array></plist>", "Unknown"},
      {"no Version", head + "<dict><key>Build</key><string>2.5.1</string></dict></plist>",
       "Unknown"},
      {"Version not a text", head + "<dict><key>Version</key><real>2.5</real></dict></plist>",
       "Unknown"},
      {"1 MB",
       head + "<dict><key>Version</key><string>2.5.1</string><key>Pad</key><string>" +
           std::string(1 << 20, 'x') + "</string></dict></plist>",
       "Unknown"},
      {"empty text", head + "<dict><key>Version</key><string></string></dict></plist>", ""},
      {"2.5.7", head + "<dict><key>Version</key><string>2.5.7</string></dict></plist>", "2.5.7"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, and the next call sees the new contents.
    KitBundleFixture::writeFile(info, c.contents);
    EXPECT_EQ(TSAPIUtils::resourceBundleVersion(), c.expected) << c.what;
  }
  // A missing BundleInfo.plist, and then a missing kit bundle, also give "Unknown".
  fs::remove(info);
  EXPECT_EQ(TSAPIUtils::resourceBundleVersion(), "Unknown");
  fs::remove_all(bundle.kitBundle());
  EXPECT_EQ(TSAPIUtils::resourceBundleVersion(), "Unknown");
}

TEST_F(TSAPIUtilsTest, ExceptionsCarryTheirNamesAndReasons) {
  bundle.setKitVersion("2.4.9");
  const TSKitException incorrect = TSAPIUtils::incorrectBundleException();
  EXPECT_EQ(incorrect.name(), "Incorrect resource bundle.");
  // The reason names both the required version and the version found in the bundle, here 2.4.9.
  EXPECT_EQ(incorrect.reason(),
            "The required resource bundle version is 2.5. Found version 2.4.9.");
  // what() returns the same text as reason().
  EXPECT_STREQ(incorrect.what(), incorrect.reason().c_str());
  EXPECT_EQ(TSAPIUtils::missingBundleException().name(), "Missing Resources bundle");
  EXPECT_EQ(TSAPIUtils::missingBundleException().reason(),
            "TSMaps.bundle is not added to the project.");
  EXPECT_EQ(TSAPIUtils::mapStyleException().name(), "Missing map style");
  EXPECT_EQ(TSAPIUtils::mapStyleException().reason(),
            "The selected map style does not exist at the given file path.");
  EXPECT_EQ(TSAPIUtils::advisorLanguageNotSetException().name(), "Invalid advisor language");
}

TEST_F(TSAPIUtilsTest, NamesAndOptions) {
  EXPECT_EQ(TSAPIUtils::languageForTSMapLanguageString("de"), 2);
  EXPECT_EQ(TSAPIUtils::languageForTSMapLanguageString("tr"), 7);
  // Codes without an entry, such as "pt", and an absent code both map to 1. Mapping back, 1 gives
  // "en", and so does 8.
  EXPECT_EQ(TSAPIUtils::languageForTSMapLanguageString("pt"), 1);
  EXPECT_EQ(TSAPIUtils::languageForTSMapLanguageString(std::nullopt), 1);
  EXPECT_EQ(TSAPIUtils::languageStringForTSMapLanguage(6), "ru");
  EXPECT_EQ(TSAPIUtils::languageStringForTSMapLanguage(1), "en");
  EXPECT_EQ(TSAPIUtils::languageStringForTSMapLanguage(8), "en");
  // Options 0, 1 and 2 map to 0, 4 and 7, and -3 maps to 7 as well.
  EXPECT_EQ(TSAPIUtils::poiDisplayingOptionForOption(0), 0);
  EXPECT_EQ(TSAPIUtils::poiDisplayingOptionForOption(1), 4);
  EXPECT_EQ(TSAPIUtils::poiDisplayingOptionForOption(2), 7);
  EXPECT_EQ(TSAPIUtils::poiDisplayingOptionForOption(-3), 7);
  EXPECT_EQ(TSAPIUtils::sharedInstance().mapDetailLevel(), 0);
  ASSERT_NE(TSAPIUtils::sharedInstance().mapsCache(), nullptr);
  EXPECT_FALSE(TSAPIUtils::sharedInstance().mapsCache()->isAlternativeStyleInUse());
}

TEST_F(TSAPIUtilsTest, DescriptionsNeverShowCredentials) {
  auto proxy = TSProxySettings::proxySettings();
  // A fresh proxy prints a zero type and port and empty addresses.
  EXPECT_EQ(proxy->description(), "Type:0 IP: Mask: Port:0");
  proxy->setType(1);
  proxy->setIp("10.0.0.2");
  proxy->setMask("255.0.0.0");
  proxy->setPort(1080);
  proxy->setUser("u");
  proxy->setPassword("secret");
  // The user and password are set, yet neither appears in the description.
  EXPECT_EQ(proxy->description(), "Type:1 IP:10.0.0.2 Mask:255.0.0.0 Port:1080");
  const auto style = TSMapViewStyle::mapViewStyle();
  EXPECT_EQ(style->description(),
            "TSMapViewStyle resourceFolderName: DayStyle styleFileName: "
            "daystyle.json\n path:" +
                (bundle.kitBundle() / "MapResources").string() + "\n");
  // Style equality ignores the quality but not the style ID.
  auto other = TSMapViewStyle::mapViewStyle();
  other->setStyleQuality(3);
  EXPECT_TRUE(style->isEqual(*other));
  other->setStyleID(1);
  EXPECT_FALSE(style->isEqual(*other));
}

TEST_F(TSAPIUtilsTest, HostsAreEmptyUntilInstalled) {
  TSServiceHosts hosts = TSServiceHosts::current();
  EXPECT_EQ(hosts.mapDataHost, "");
  EXPECT_EQ(hosts.packageHost, "");
  hosts.searchProxyHost = "search.example:8080";
  hosts.entityServiceHost = "entity.example";
  TSServiceHosts::install(hosts);
  EXPECT_EQ(TSServiceHosts::current().searchProxyBase(), "http://search.example:8080/tor");
  EXPECT_EQ(TSServiceHosts::current().entityServiceBase(), "http://entity.example/entity");
}

}  // namespace
