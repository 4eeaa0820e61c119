/*
 * Unit tests for TSUtils, which turns device facts, settings objects and numeric codes into engine
 * records, strings and other codes, and back again. The fixture sets the machine identifier before
 * each test. After each test it clears every platform override it touched and finalizes the
 * engine. Switching machines must go through useMachine, which also resets the device model
 * TSUtils derived before. Most tests feed values at and beyond each range through table loops and
 * compare each result. Only the last test starts the engine, because before that the coordinate
 * conversions yield zeros.
 */
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/application/Application.h"
#include "platform/device/LinkLevelAddress.h"
#include "platform/device/MachineIdentifier.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/digest/Md5.h"
#include "platform/locale/PreferredLanguages.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

// Each test runs in a process of its own over its own main bundle.
namespace {

namespace fs = std::filesystem;

// Fixed vendor identifier. Tests install it and then expect it back verbatim as the deploy
// identifier, the uid URL parameter and the FCD device and app ids.
constexpr const char* kVendor = "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90";

class TSUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { useMachine("iPhone4,1"); }
  // Undoes every override a test may have set, so the screen scale returns to 2.0 and the system
  // version to 8.0. The model tests and the expected URL and user agent strings rely on these
  // values.
  void TearDown() override {
    platform::setMachineIdentifierForTesting(std::nullopt);
    platform::setInterfaceListForTesting(std::nullopt);
    platform::VendorIdentifier::standard().setValueForTesting(std::nullopt);
    platform::setPreferredLanguagesForTesting(std::nullopt);
    platform::Screen::main().setScale(2.0);
    platform::Device::current().setSystemVersion("8.0");
    VX_Finalize();
  }

  // The model is reset after the identifier changes, so the next query derives it from the new
  // identifier rather than returning the earlier model.
  static void useMachine(const std::string& machine) {
    platform::setMachineIdentifierForTesting(machine);
    TSUtils::resetDeviceModelForTesting();
  }

  // Writes an empty JSON style into the bundle and points the data and style paths at the bundle
  // root. ASSERT stops the calling test if VX_Initialize fails.
  void startEngine() {
    const fs::path style = bundle.root() / "style.json";
    KitBundleFixture::writeFile(style, "{}");
    VXInitParameters parameters;
    parameters.dataPaths[0] = (bundle.root() / "data").string();
    parameters.styleFolderPath = bundle.root().string();
    parameters.styleFilePath = style.string();
    ASSERT_TRUE(VX_Initialize(parameters));
  }

  KitBundleFixture bundle;
};

// With the default machine identifier, the model text is the 4S name, the type is 4, the cache
// level is 2, the map quality is 3 and the route quality is 1.
TEST_F(TSUtilsTest, DeviceModelsAndWhatTheyAreRecommended) {
  EXPECT_EQ(TSUtils::deviceModelString(), "iPhone4S");
  EXPECT_EQ(TSUtils::deviceModelType(), 4);
  EXPECT_EQ(TSUtils::recommandedCacheLevelForDevice(), 2);
  EXPECT_EQ(TSUtils::recommendedMapViewQuality(), 3);
  EXPECT_EQ(TSUtils::recommendedRouteQuality(), 1);

  // The simulator identifier has type 24, next to the type 25 used for every unrecognised
  // identifier.
  useMachine("x86_64");
  EXPECT_EQ(TSUtils::deviceModelString(), "iPhoneSimulator");
  EXPECT_EQ(TSUtils::deviceModelType(), 24);

  // Unrecognised inputs: an unseen identifier, an empty one, a 300-character one, a known one with
  // an invalid trailing byte, and a non-ASCII one.
  for (const std::string& machine :
       {std::string("iPhone99,9"), std::string(), std::string(300, 'i'),
        std::string("iPhone4,1\xff"), std::string("\xc3\xbc")}) {
    useMachine(machine);
    EXPECT_EQ(TSUtils::deviceModelString(), "unknown") << machine;
    EXPECT_EQ(TSUtils::deviceModelType(), 25) << machine;
  }
  // These results belong to the last unknown machine, which gets cache level 1, so the level-1
  // sizes apply: a 64 MiB road cache and a 200 MiB tile cache.
  EXPECT_EQ(TSUtils::recommandedCacheLevelForDevice(), 1);
  EXPECT_EQ(TSUtils::recommendedMapViewQuality(), 3);
  EXPECT_EQ(TSUtils::recommendedRouteQuality(), 1);
  EXPECT_FLOAT_EQ(TSUtils::defaultNavigationZoomLevelForRouteMode(3), 17.1f);
  EXPECT_FLOAT_EQ(TSUtils::defaultNavigationZoomLevelForRouteMode(1), 17.5f);
  EXPECT_EQ(TSUtils::roadCacheSizeForDetailLevel(1), 67108864u);
  EXPECT_EQ(TSUtils::tileCacheSizeForDetailLevel(1), 209715200u);

  // A tablet identifier gives 17.5 for route mode 3, where the unknown phone gave 17.1.
  useMachine("iPad4,1");
  EXPECT_FLOAT_EQ(TSUtils::defaultNavigationZoomLevelForRouteMode(3), 17.5f);
  // The older phone identifier gets the lowest map quality (1), the highest route quality (3) and
  // cache level 3.
  useMachine("iPhone2,1");
  EXPECT_EQ(TSUtils::recommendedMapViewQuality(), 1);
  EXPECT_EQ(TSUtils::recommendedRouteQuality(), 3);
  EXPECT_EQ(TSUtils::recommandedCacheLevelForDevice(), 3);
  EXPECT_TRUE(TSUtils::recommandedOnboardNBSearch());
  EXPECT_EQ(TSUtils::recommendedGPSTuningParameter(), 0);
}

// Each row holds one detail level. Levels 1 to 3 have their own sizes. Level 0 and INT_MIN both
// fall back to the last row's values: a 12 MiB road cache and a 100 MiB tile cache.
TEST_F(TSUtilsTest, CacheSizesByLevelWithTheLastColumnForOthers) {
  struct Row {
    int level;
    uint32_t road, shapes, worldCache, worldSize;
    uint64_t tiles;
  };
  for (const Row& row :
       {Row{1, 67108864, 33554432, 32, 7, 209715200}, Row{2, 50331648, 25165824, 24, 7, 157286400},
        Row{3, 16777216, 16777216, 16, 4, 104857600}, Row{0, 12582912, 16777216, 16, 7, 104857600},
        Row{INT_MIN, 12582912, 16777216, 16, 7, 104857600}}) {
    EXPECT_EQ(TSUtils::roadCacheSizeForDetailLevel(row.level), row.road) << row.level;
    EXPECT_EQ(TSUtils::shapesCacheSizeForDetailLevel(row.level), row.shapes) << row.level;
    // The POI cache is 4 MiB at every level, including the fallback levels.
    EXPECT_EQ(TSUtils::poiCacheSizeForDetailLevel(row.level), 4194304u) << row.level;
    EXPECT_EQ(TSUtils::worldTexturesCacheSizeForDetailLevel(row.level), row.worldCache);
    // The world texture size differs only at level 3, where it is 4 instead of 7.
    EXPECT_EQ(TSUtils::worldTexturesSizeForDetailLevel(row.level), row.worldSize);
    EXPECT_EQ(TSUtils::tileCacheSizeForDetailLevel(row.level), row.tiles);
  }
}

TEST_F(TSUtilsTest, ScreenSystemAndLanguage) {
  // Scale 1.5 maps to density 4, the same as scale 3.
  for (const auto& [scale, density] : {std::pair{1.0, 0}, {2.0, 3}, {3.0, 4}, {1.5, 4}}) {
    platform::Screen::main().setScale(scale);
    EXPECT_EQ(TSUtils::displayDensity(), density) << scale;
  }
  // Only the leading integer of the version counts: "10.3.1" gives 10, and non-numeric or empty
  // text gives 0.
  for (const auto& [version, major] :
       {std::pair{"8.0", 8}, {"10.3.1", 10}, {"abc", 0}, {"", 0}, {"7", 7}}) {
    platform::Device::current().setSystemVersion(version);
    EXPECT_EQ(TSUtils::majorSystemVersion(), major) << version;
  }
  // Activity type support is reported at version 10 and denied at 5.1.1.
  platform::Device::current().setSystemVersion("10.0");
  EXPECT_TRUE(TSUtils::locationManagerSupportsActivityType());
  platform::Device::current().setSystemVersion("5.1.1");
  EXPECT_FALSE(TSUtils::locationManagerSupportsActivityType());

  // All four locale variables are cleared first, so only the value each case sets can decide the
  // code.
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    ::unsetenv(variable);
  }
  struct Case {
    const char* variable;
    const char* value;
    const char* code;
  };
  // Cases run in order, so LANG stays set while LANGUAGE takes over. "pt-BR" still gives "pt",
  // which shows LANGUAGE is read before LANG. An unknown language falls back to "en". In a colon
  // list, the first entry wins.
  for (const Case& c : {Case{"LANG", "de_DE.UTF-8", "de"}, Case{"LANGUAGE", "pt-BR", "pt"},
                        Case{"LANGUAGE", "zz", "en"}, Case{"LANGUAGE", "hu:de", "hu"}}) {
    ::setenv(c.variable, c.value, 1);
    EXPECT_EQ(TSUtils::localeCode(), c.code) << c.value;
  }
  // An empty preferred list gives "en" even though LANGUAGE is still "hu:de", so this override
  // comes before the environment.
  platform::setPreferredLanguagesForTesting(std::vector<std::string>{});
  EXPECT_EQ(TSUtils::localeCode(), "en");

  // Before any status bar orientation is set, the result is 1.
  EXPECT_EQ(TSUtils::fcdDeviceOrientation(), 1);
  // Orientations 2, 3 and 4 map to 3, 4 and 2. The unknown value 7 maps to 0.
  for (const auto& [orientation, fcd] : {std::pair{2, 3}, {3, 4}, {4, 2}, {7, 0}}) {
    platform::Application::shared().setStatusBarOrientation(orientation);
    EXPECT_EQ(TSUtils::fcdDeviceOrientation(), fcd);
  }
}

TEST_F(TSUtilsTest, IdentificationTexts) {
  platform::VendorIdentifier::standard().setValueForTesting(kVendor);
  // A non-empty vendor value is used unchanged as the deploy identifier.
  EXPECT_EQ(TSUtils::uniqueDeployIdentifier(), kVendor);
  // Parameters always appear in this order: OS name, OS version, app name, app version, then uid.
  EXPECT_EQ(
      TSUtils::urlParameters(),
      std::string("?osName=iOS&osVer=8.0&appName=com.yonderpicks.app&appVer=1.0&uid=") + kVendor);
  EXPECT_EQ(TSUtils::vxRequestParameters(),
            (std::map<std::string, std::string>{{"appName", "com.yonderpicks.app"},
                                                {"appVer", "1.0"},
                                                {"osName", "iOS"},
                                                {"osVer", "8.0"},
                                                {"uid", kVendor}}));
  // A null settings pointer is accepted. The agent is the app name and version, followed by model,
  // OS and locale in parentheses.
  EXPECT_EQ(TSUtils::userAgentStringForSettings(nullptr),
            "Yonder Picks 1.0 (iPhone4S; iOS 8.0; " + platform::currentLocaleIdentifier() + ")");
  EXPECT_EQ(TSUtils::routingConfigFileName(2), "TomTom.txt");
  EXPECT_EQ(TSUtils::routingConfigFileName(7), "OSM.txt");
  EXPECT_EQ(TSUtils::mapDetailLevelStringForDetailLevel(1), "light/");
  // Level 1 gives the light folder, and -1 gives the full one.
  EXPECT_EQ(TSUtils::mapDetailLevelStringForDetailLevel(-1), "full/");
  // Without advisor configs in the kit bundle there is no file, not an empty path.
  bundle.removeAdvisorConfigs();
  EXPECT_EQ(TSUtils::advicePlacesConfigFileForTransportMode(2), std::nullopt);
  bundle.addAdvisorConfigs();
  // Transport mode 2 gets the AdvisorConfigs folder itself, while mode 0 gets its Pedestrian
  // subfolder.
  EXPECT_EQ(TSUtils::advicePlacesConfigFileForTransportMode(2),
            (bundle.kitBundle() / "AdvisorConfigs").string());
  EXPECT_EQ(TSUtils::advicePlacesConfigFileForTransportMode(0),
            (bundle.kitBundle() / "AdvisorConfigs" / "Pedestrian").string());
}

TEST_F(TSUtilsTest, WithoutAVendorIdentifierTheAddressAndBundleIdentifierStandIn) {
  // With an empty vendor value, the deploy identifier becomes the MD5 hex of the en0 address text
  // directly followed by the bundle identifier, with no separator.
  platform::VendorIdentifier::standard().setValueForTesting("");
  platform::InterfaceListForTesting list;
  list.entries = {{"en0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}};
  platform::setInterfaceListForTesting(list);
  // The address is printed as uppercase hex bytes joined by colons.
  EXPECT_EQ(TSUtils::macaddress(), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(TSUtils::uniqueDeployIdentifier(),
            platform::md5Hex("00:1A:2B:3C:4D:5Ecom.yonderpicks.app"));

  struct Case {
    platform::InterfaceListForTesting list;
    const char* printed;
  };
  platform::InterfaceListForTesting unreadable = list;
  unreadable.readable = false;
  // A 3-byte address, which the loop below expects to fail with the second sysctl message.
  platform::InterfaceListForTesting short_ = {{{"en0", {1, 2, 3}}}, true};
  // Each failure returns no address and prints one error line to stdout: no en0 interface, an
  // unreadable list, or an address that is too short.
  for (const Case& c :
       {Case{{{{"eth0", {1, 2, 3, 4, 5, 6}}}, true}, "Error: if_nametoindex error\n"},
        Case{unreadable, "Error: sysctl, take 1\n"}, Case{short_, "Error: sysctl, take 2\n"}}) {
    platform::setInterfaceListForTesting(c.list);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(TSUtils::macaddress(), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    ::testing::internal::CaptureStdout();
    // Without an address, the identifier hashes the bundle identifier alone. The repeated error
    // print is captured only to discard it.
    EXPECT_EQ(TSUtils::uniqueDeployIdentifier(), platform::md5Hex("com.yonderpicks.app"));
    ::testing::internal::GetCapturedStdout();
  }
}

// Each conversion is wrapped as long to long so a single loop can check every table. kMin and kMax
// carry the int limits, and each out-of-range input maps to that table's default.
TEST_F(TSUtilsTest, EnumerationsAtTheirBounds) {
  using Conversion = std::function<long(long)>;
  struct Table {
    const char* name;
    Conversion convert;
    std::vector<std::pair<long, long>> cases;
  };
  const long kMin = INT_MIN;
  const long kMax = INT_MAX;
  // Examples: route mode keeps 0 to 6 and maps -1, 7 and the limits to 1. Navigation mode reverses
  // 0 to 3 into 4, 2, 1, 0. List level returns -1 outside 0 to 4.
  const std::vector<Table> tables = {
      {"route mode",
       [](long v) { return TSUtils::getVXRouteMode(v); },
       {{-1, 1}, {0, 0}, {6, 6}, {7, 1}, {kMin, 1}, {kMax, 1}}},
      {"route mode back",
       [](long v) { return TSUtils::tsRouteModeFrom(static_cast<int>(v)); },
       {{-1, 1}, {0, 0}, {6, 6}, {7, 1}, {kMin, 1}, {kMax, 1}}},
      {"navigation mode",
       [](long v) { return TSUtils::getVXNavigationMode(v); },
       {{-1, 0}, {0, 4}, {1, 2}, {2, 1}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"list level",
       [](long v) { return TSUtils::getVXListLevel(v); },
       {{-1, -1}, {0, 0}, {4, 4}, {5, -1}, {kMin, -1}, {kMax, -1}}},
      {"search result",
       [](long v) { return TSUtils::vxSearchResult(v); },
       {{0, 0}, {1, 1}, {5, 5}, {6, 0}, {kMin, 0}, {kMax, 0}}},
      {"route system",
       [](long v) { return TSUtils::vxRouteSystemForTSRouteConnectionMode(v); },
       {{-1, 2}, {0, 0}, {2, 2}, {3, 2}, {kMin, 2}, {kMax, 2}}},
      {"heading",
       [](long v) { return TSUtils::triangleHeadingForOrientationType(v); },
       {{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"operation",
       [](long v) { return TSUtils::getVXOperationType(static_cast<int>(v)); },
       {{-1, 1}, {0, 0}, {3, 3}, {4, 1}, {7, 1}, {kMin, 1}, {kMax, 1}}},
      {"language option",
       [](long v) { return TSUtils::vxMapLanguageOptionForTSMapLanguageOption(v); },
       {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {kMin, 0}, {kMax, 0}}},
      {"language",
       [](long v) {
         // Round trip through the language text: 1 to 7 survive, while 0, 8 and the limits come
         // back as 1.
         return TSUtils::languageForTSMapLanguageString(TSUtils::languageStringForTSMapLanguage(v));
       },
       {{1, 1}, {7, 7}, {8, 1}, {0, 1}, {kMin, 1}, {kMax, 1}}},
      {"distance unit",
       [](long v) { return TSUtils::measurementUnitForTSDistanceFormat(v); },
       {{-1, 2}, {0, 2}, {1, 4}, {2, 3}, {3, 2}, {kMin, 2}, {kMax, 2}}},
      {"article download",
       [](long v) { return TSUtils::wikiArticleDownloadStatus(static_cast<int>(v)); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"search status",
       [](long v) { return TSUtils::mapSearchStatus(static_cast<int>(v)); },
       {{0, 0}, {1, 1}, {6, 6}, {7, 0}, {kMin, 0}, {kMax, 0}}},
      {"search mode",
       [](long v) { return TSUtils::vxSearchMode(v); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"wiki search",
       [](long v) { return TSUtils::vxWikiSearchParam(v); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"hull unit",
       [](long v) { return TSUtils::vxUnitForTSDriveHullUnit(v); },
       {{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"incidents shown",
       [](long v) { return TSUtils::shouldShowIncidentsForTrafficMode(v) ? 1L : 0L; },
       {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {kMin, 0}, {kMax, 0}}},
      {"track file",
       [](long v) { return TSUtils::tracksFileTypeForGPSDataFileType(v); },
       {{0, 0}, {1, 1}, {2, 0}, {kMin, 0}, {kMax, 0}}},
      {"transport",
       [](long v) { return TSUtils::vxTransportModeForTSTransportMode(v); },
       {{-1, 2}, {0, 2}, {1, 1}, {2, 0}, {3, 2}, {kMin, 2}, {kMax, 2}}},
      {"crossing",
       [](long v) { return TSUtils::vxCrossingTypeFromTSCrossingType(v); },
       {{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"incident",
       [](long v) { return TSUtils::tsIncidentTypeFrom(static_cast<int>(v)); },
       {{1, 0}, {2, 1}, {64, 6}, {128, 0}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"transport of route",
       [](long v) { return TSUtils::transportModeForRouteMode(v); },
       {{-1, 2}, {0, 2}, {2, 2}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {kMin, 2}, {kMax, 2}}},
      {"server error",
       [](long v) { return TSUtils::routingServerErrorCode(static_cast<int>(v)); },
       {{600, 601},
        {610, 610},
        {679, 601},
        {680, 680},
        {684, 684},
        {685, 601},
        {910, 910},
        {911, 601},
        {kMin, 601},
        {kMax, 601}}},
      {"GPX tag",
       [](long v) { return TSUtils::GPXComponentForTag(TSUtils::tagForGPXComponent(v)); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {kMin, 0}, {kMax, 0}}},
      {"style detail",
       [](long v) {
         return TSUtils::getVXStyleDetailLevelForTSMapViewQuality(static_cast<int>(v));
       },
       {{0, 2}, {1, 3}, {2, 2}, {3, 1}, {4, 2}, {kMin, 2}, {kMax, 2}}},
  };
  // The name and input are streamed into each failure, so a broken case names its table.
  for (const Table& table : tables) {
    for (const auto& [input, expected] : table.cases) {
      EXPECT_EQ(table.convert(input), expected) << table.name << " of " << input;
    }
  }
  // An unknown tag gives component 1, while an out-of-range component that goes through
  // tagForGPXComponent comes back as 0.
  EXPECT_EQ(TSUtils::GPXComponentForTag("foo"), 1);
  EXPECT_EQ(TSUtils::tripAdvisorSearchCategory(2), "attractions");
  EXPECT_EQ(TSUtils::tripAdvisorSearchCategory(3), "all");
  EXPECT_EQ(TSUtils::tripAdvisorSortOrder(true), "popularity");
  EXPECT_EQ(TSUtils::wikiTravelImageSize(), 0);
  // INT_MIN goes through the accuracy level unchanged.
  EXPECT_EQ(TSUtils::gpsAccuracyLevel(INT_MIN), INT_MIN);
}

// The arguments go server code first, then status. Status 17 keeps a server code of 610 but turns
// 905 into 601. Status 35 keeps 690. Statuses 0, 18 and the int limits give 601, and status 5
// gives 0.
TEST_F(TSUtilsTest, RoutingErrorCodesByStatus) {
  struct Case {
    int status, server, expected;
  };
  for (const Case& c :
       {Case{1, 0, 680}, Case{2, 0, 681}, Case{3, 0, 684}, Case{4, 0, 682}, Case{5, 0, 0},
        Case{6, 0, 1}, Case{16, 0, 11}, Case{17, 905, 601}, Case{17, 610, 610}, Case{18, 0, 601},
        Case{19, 0, 12}, Case{34, 0, 27}, Case{35, 690, 690}, Case{0, 0, 601},
        Case{INT_MIN, 0, 601}, Case{INT_MAX, 0, 601}}) {
    EXPECT_EQ(TSUtils::routingErrorCode(c.server, c.status), c.expected) << c.status;
  }
}

TEST_F(TSUtilsTest, AnchorsOfAnnotationTypes) {
  struct Case {
    long type;
    platform::Point anchor;
  };
  // Anchors are offsets inside the annotation image. Types 74 and 202, negative types and INT_MAX
  // all give {0, 0}.
  for (const Case& c :
       {Case{33, {32, 48}}, Case{102, {32, 48}}, Case{47, {8, 48}}, Case{64, {16, 24}},
        Case{69, {16, 24}}, Case{73, {16, 24}}, Case{74, {0, 0}}, Case{103, {32, 54}},
        Case{202, {0, 0}}, Case{205, {16, 32}}, Case{-1, {0, 0}}, Case{INT_MAX, {0, 0}}}) {
    EXPECT_EQ(TSUtils::centerOfAnnotationWithType(c.type), c.anchor) << c.type;
  }
}

TEST_F(TSUtilsTest, AnimationAndColourRecords) {
  const auto settings = TSCurrentPositionAnimationSettings::currentPositionAnimationSettings();
  // Packed with alpha in the top byte and the first colour component in the low byte: 0xFF, then
  // 0xAC (172), 0x82 (130), 0x2A (42). This matches the float colour checked below.
  EXPECT_EQ(TSUtils::RGBAFromColor(settings->color()), 0xFFAC822Au);
  const VXCCPAnimationInfo info = TSUtils::currentPositionAnimationInfo(*settings);
  EXPECT_EQ(info.animationType, 3);
  EXPECT_EQ(info.animationEasingType, 18);
  EXPECT_EQ(info.duration, 1300u);
  EXPECT_EQ(info.color, (VXColor{42 / 255.0f, 130 / 255.0f, 172 / 255.0f, 1.0f}));
  EXPECT_TRUE(info.continuous);
  EXPECT_EQ(info.span, 2.0f);
  EXPECT_EQ(info.fadeOutTime, 260u);
  // Components are clamped before packing: 2.0 gives 0xFF in the low byte, -1.0 gives 0x00, 0.5
  // gives 0x7F (127.5 truncated), and alpha 1.0 gives 0xFF.
  EXPECT_EQ(TSUtils::RGBAFromColor({2.0, -1.0, 0.5, 1.0}), 0xFF7F00FFu);
  EXPECT_EQ(TSUtils::animationInfo(*TSAnimationSettings::defaultAnimationSettings()),
            (VXAnimationInfo{1, 0, 300}));
}

TEST_F(TSUtilsTest, SearchRequestRecords) {
  // POI records are keyed by id, and the second field groups them: 31 and 35 fall under 3, and 40
  // falls under 4.
  TSMapUtils::setPOIDataMapForTesting({{12, {12, 0, 0, 0, "", {}}},
                                       {31, {31, 3, 0, 0, "", {}}},
                                       {35, {35, 3, 0, 0, "", {}}},
                                       {40, {40, 4, 0, 0, "", {}}}});
  auto nearby = TSNearbySearchSettings::nearbySearchSettings();
  // Default settings already give search type 1.
  EXPECT_EQ(TSUtils::vxNearbyStruct(*nearby).searchType, 1);
  nearby->setCoordinate({43.73, 7.42});
  nearby->setRadius(500);
  nearby->setSearchTerm("caf\xc3\xa9");
  nearby->setSearchType(7);
  nearby->setSearchMode(1);
  nearby->setSearchResultSortType(5);
  // Requested categories {12, 3, -4, 7} become {12, 31, 35}. 12 is kept as is, 3 expands to the
  // records grouped under it, and -4 and 7 match nothing. 40 is missing because 4 was not asked
  // for.
  nearby->setSearchCategories({12, 3, -4, 7});
  const VXNearbySearchParam request = TSUtils::vxNearbyStruct(*nearby);
  EXPECT_FLOAT_EQ(request.latitude, 43.73f);
  EXPECT_FLOAT_EQ(request.longitude, 7.42f);
  EXPECT_EQ(request.radius, 500);
  EXPECT_EQ(request.searchTerm, "caf\xc3\xa9");
  // Search type 7 maps to 3, and sort type 5 to 1.
  EXPECT_EQ(request.searchType, 3);
  EXPECT_EQ(request.searchMode, 1);
  EXPECT_EQ(request.sortType, 1);
  EXPECT_EQ(request.categories, (std::set<uint32_t>{12, 31, 35}));

  auto oneLine = TSOneLineSearchSettings::oneLineSearchSettings();
  oneLine->setCountryCode("MC");
  oneLine->setGeocoderType(2);
  oneLine->setSearchMode(3);
  EXPECT_EQ(TSUtils::vxOnelineSearchParam(*oneLine, 0).geocoder, 2);
  EXPECT_EQ(TSUtils::vxOnelineSearchParam(*oneLine, 0).searchMode, 1);
  // The second argument changes the geocoder: with 2 the result is 4, while with 0 the settings'
  // own 2 is used.
  EXPECT_EQ(TSUtils::vxOnelineSearchParam(*oneLine, 2).geocoder, 4);
  oneLine->setSearchMode(0);
  // Search mode 3 maps to 1, and 0 maps to 2.
  EXPECT_EQ(TSUtils::vxOnelineSearchParam(*oneLine, 0).searchMode, 2);
  EXPECT_EQ(TSUtils::vxOnelineSearchParam(*oneLine, 0).packageCode, "MC");
}

TEST_F(TSUtilsTest, ProxyAndFloatingCarDataRecords) {
  auto settings = TSProxySettings::proxySettings();
  settings->setType(1);
  settings->setIp("10.0.0.2");
  settings->setPort(1080);
  settings->setMask("255.0.0.0");
  settings->setUseAutenthication(true);
  settings->setUser("u");
  const VXConnectionProxy proxy = TSUtils::vxConnectionProxyForTSProxySettings(*settings);
  EXPECT_EQ(proxy.kind, 1);
  EXPECT_EQ(proxy.host, "10.0.0.2");
  EXPECT_EQ(proxy.mask, "255.0.0.0");
  EXPECT_EQ(proxy.port, 1080);
  EXPECT_TRUE(proxy.authenticate);
  EXPECT_EQ(proxy.user, "u");
  // The password was never set, so it is empty. The proxy stays disabled even though a type and a
  // host are set.
  EXPECT_EQ(proxy.password, "");
  EXPECT_FALSE(proxy.enabled);
  // Fresh proxy settings give port 0.
  EXPECT_EQ(TSUtils::vxConnectionProxyForTSProxySettings(*TSProxySettings::proxySettings()).port,
            0);

  platform::VendorIdentifier::standard().setValueForTesting(kVendor);
  TSServiceHosts hosts;
  hosts.fcdHost = "fcd.example";
  TSServiceHosts::install(hosts);
  const VXFcdInitParams fcd = TSUtils::FCDParamsforBuild();
  EXPECT_EQ(fcd.pathSuffix, "");
  EXPECT_EQ(fcd.language, TSUtils::localeCode());
  EXPECT_EQ(fcd.cachePath, platform::AppFolders::standard().caches().string());
  EXPECT_EQ(fcd.serverUrl, "http://fcd.example/tor");
  EXPECT_EQ(fcd.deviceId, kVendor);
  EXPECT_EQ(fcd.app.id, kVendor);
  EXPECT_EQ(fcd.app.name, "Yonder Picks");
  EXPECT_EQ(fcd.app.version, "1.0");
  EXPECT_EQ(fcd.device.osName, "iOS");
  EXPECT_EQ(fcd.device.osVersion, "8.0");
  // Maker and model come from the default machine identifier set in SetUp, and orientation is the
  // default 1.
  EXPECT_EQ(fcd.device.maker, "iPhone");
  EXPECT_EQ(fcd.device.model, "iPhone4S");
  EXPECT_EQ(fcd.device.orientation, 1);
}

TEST_F(TSUtilsTest, RouteRecords) {
  // The logger is enabled with an open file so that the lines vxViaPointList logs can be read back
  // below.
  TSLogger::sharedInstance().setEnabled(true);
  TSLogger::sharedInstance().createNewLogFile();
  // Three inputs give two records: the null entry is dropped with an "Invalid viapoint" line, and
  // the default via point keeps identifier -1.
  const auto points = TSUtils::vxViaPointList(
      {TSViaPoint::viaPoint(7, {43.5, 7.25}), nullptr, TSViaPoint::viaPoint()});
  ASSERT_EQ(points.size(), 2u);
  // The record stores longitude before latitude: 7.25, then 43.5.
  EXPECT_EQ(points[0], (VXViaPoint{7, 7.25f, 43.5f, 0, 0, true}));
  EXPECT_EQ(points[1].identifier, -1);
  // Lines are written from a queue, so the test waits before reading. Each file read replaces log,
  // so the last file in the folder is the one checked.
  TSLogger::sharedInstance().waitForQueuedLines();
  std::string log;
  for (const auto& entry :
       fs::directory_iterator(platform::AppFolders::standard().documents() / "TSMapsLogs")) {
    std::ifstream in(entry.path());
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(log.find("] via point added with ID = 7, latitude = 43.500000, longitude = 7.250000\n"),
            std::string::npos);
  EXPECT_NE(log.find("[DEBUG]["), std::string::npos);
  EXPECT_NE(log.find("] Invalid viapoint - Viapoints should be TSViaPoint objects\n"),
            std::string::npos);

  // In the engine record, the fourth field is the estimated time (120) and the fifth is the
  // distance (900).
  const auto states = TSUtils::viaPointList({{3, 0, 0, 120, 900, 7.4f, 43.7f}});
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->identifier(), 3);
  EXPECT_EQ(states[0]->distance(), 900);
  EXPECT_EQ(states[0]->estimatedTime(), 120);

  // Fields in order: type, old duration of the current route, its new duration, then the duration
  // of the new route.
  const auto update = TSUtils::trafficUpdateDataWithVXTrafficUpdateData({2, 600, 900, 700});
  EXPECT_EQ(update->type(), 2);
  EXPECT_EQ(update->oldDurationOfCurrentRoute(), 600);
  EXPECT_EQ(update->newDurationOfCurrentRoute(), 900);
  EXPECT_EQ(update->durationOfNewRoute(), 700);

  auto crossing = std::make_shared<TSCrossingDescriptor>();
  // Crossing type 9 is out of range and comes back as 0, while the angles and the turn direction
  // survive the round trip.
  crossing->setCrossingType(9);
  crossing->setRouteAngle(45.0f);
  crossing->setTurnToRight(true);
  crossing->allowedRoutesAngles() = {90.0f};
  const VXCrossingDescriptor record = TSUtils::vxCrossingDescriptorFrom(*crossing);
  EXPECT_EQ(record.crossingType, 0);
  EXPECT_EQ(record.allowedRoutesAngles, std::vector<float>{90.0f});
  const auto back = TSUtils::tsCrossingDescriptorFrom(record);
  EXPECT_TRUE(back->turnToRight());
  EXPECT_EQ(back->routeAngle(), 45.0f);

  auto fast = TSZoomLevelConfiguration::zoomLevelConfiguration();
  fast->setMinimumSpeed(20);
  fast->setMaximumSpeed(40);
  fast->setZoomLevel(16);
  // The null configuration is skipped, leaving a single speed band from 20 to 40 at zoom 16.
  EXPECT_EQ(TSUtils::vxZoomLevelsForSpeedFrom({fast, nullptr}),
            (std::vector<VXZoomLevelsForSpeed>{{20, 40, 16}}));
}

TEST_F(TSUtilsTest, BoxesAndIncidentsThroughTheEngine) {
  const auto box = TSBoundingBox::boundingBoxWithTopLeftCoordinate({43.77, 7.349}, {43.71, 7.491});
  // Before the engine runs the conversions give zeros, not what the stack held.
  EXPECT_EQ(TSUtils::vxBoundingBoxForBoundingBox(*box), (VXBoundingBox{0, 0, 0, 0}));
  // Mercator x and y are set but latitude and longitude are not, so the location has to come from
  // the engine conversion.
  VXTrafficIncidentInfo incident;
  incident.x = 18024748;
  incident.y = 11004862;
  incident.type = 8;
  incident.blocker = true;
  incident.infoText = "closed \xff";
  EXPECT_EQ(TSUtils::trafficIncidentWithVXTrafficIncidentInfo(incident)->location(),
            (platform::Location{0, 0}));

  // From here on, the engine is running.
  startEngine();
  const VXBoundingBox engineBox = TSUtils::vxBoundingBoxForBoundingBox(*box);
  double x = 0;
  double y = 0;
  // The box minimum comes from the top-left longitude and latitude, converted to Mercator and
  // truncated to int32.
  VX_GPSToMercator(7.349, 43.77, &x, &y);
  EXPECT_EQ(engineBox.minX, static_cast<int32_t>(x));
  EXPECT_EQ(engineBox.minY, static_cast<int32_t>(y));
  EXPECT_LT(engineBox.minX, engineBox.maxX);
  EXPECT_LT(engineBox.minY, engineBox.maxY);
  // Converting back recovers the corners to within 1e-4 degrees.
  const auto roundTrip = TSUtils::tsBoundingBoxForBoundingBox(engineBox);
  EXPECT_NEAR(roundTrip->topLeftCoordinate().latitude, 43.77, 1e-4);
  EXPECT_NEAR(roundTrip->bottomRightCoordinate().longitude, 7.491, 1e-4);

  const auto converted = TSUtils::trafficIncidentWithVXTrafficIncidentInfo(incident);
  double longitude = 0;
  double latitude = 0;
  VX_MercatorToGPS(incident.x, incident.y, &longitude, &latitude);
  EXPECT_EQ(converted->location(), (platform::Location{latitude, longitude}));
  // Incident type 8 maps to 3. The invalid byte in the info text is kept as is.
  EXPECT_EQ(converted->type(), 3);
  EXPECT_TRUE(converted->isBlocker());
  EXPECT_EQ(converted->info(), "closed \xff");
  // Once latitude and longitude are set, they are used directly instead of converting x and y.
  incident.latitude = 43.7;
  incident.longitude = 7.4;
  EXPECT_EQ(TSUtils::trafficIncidentWithVXTrafficIncidentInfo(incident)->location(),
            (platform::Location{43.7, 7.4}));

  // At the origin, the 10 km half-span in degrees is 10 / 6378.137 radians turned into degrees,
  // about 0.0898.
  const auto around = TSUtils::boundingBoxForCoordinate({0, 0}, 10);
  EXPECT_NEAR(around->topLeftCoordinate().latitude, 10 / 6378.137 * 180 / M_PI, 1e-5);
  EXPECT_NEAR(around->bottomRightCoordinate().longitude, 10 / 6378.137 * 180 / M_PI, 1e-5);
  // A 640x960 view at zoom 17 contains its centre but not a point 0.07 degrees further north.
  const auto view = TSUtils::boundingBoxWithLocation({43.73, 7.42}, {640, 960}, 17.0f);
  EXPECT_TRUE(view->containsLocation({43.73, 7.42}));
  EXPECT_FALSE(view->containsLocation({43.8, 7.42}));
}

}  // namespace
