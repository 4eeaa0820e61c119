// JSON map settings files applied to a map view on screen and to one off screen: the keys,
// their conversions and defaults, and the files that change nothing. Each test runs in a
// process of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// Expected internationalisation values after a file is applied; expectRow compares each field with
// one getter of mapInternationalization().
struct Languages {
  int primary;
  int fallback;
  // Label options as the settings report them; "every key" expects firstLabel 2 and secondaryLabel
  // 3 to come back as 2 and 3.
  int primaryOption;
  int fallbackOption;
  bool both;
  bool translit;
};

// One table row: a file's JSON text and what each setting and the style file name must read once
// that file is applied. The name labels failures through SCOPED_TRACE and the streamed messages.
struct SettingsFileRow {
  const char* name;
  std::string json;
  bool bicycleLanes;
  bool oneWays;
  // The value the settings report, not the value written in the file: {"pois": 1} expects 4,
  // {"pois": 2} and {"pois": -1} expect 7, {"pois": "abc"} expects 0.
  int poiOption;
  Languages languages;
  const char* styleFile;
};

// Languages expected when a file sets none or none that is usable: both languages 1, both options
// 0, both flags false.
constexpr Languages kNoLanguages{1, 1, 0, 0, false, false};

// Rows run in this order on one view, and each file writes the settings afresh. Keys a file leaves
// out or gives in an unusable form take defaults rather than the previous row's values: after
// "texts as numbers" turns lanes on with the outdoor style, "pois abc" expects lanes off and
// daystyle.json. The "unknown" key in "every key" changes nothing, and "Night" differs from
// "night" only in case yet expects the day style.
std::vector<SettingsFileRow> settingsFileRows() {
  return {
      {"pois only", R"({"pois": 1})", false, false, 4, kNoLanguages, "daystyle.json"},
      {"every key",
       R"({"bicycleLanes": true, "onewayArrows": true, "pois": 2, "styleName": "night",
           "i18n": {"primaryLang": "de", "fallbackLang": "fr", "firstLabel": 2,
                    "secondaryLabel": 3, "combinedLabels": 2, "translitBackup": true},
           "unknown": [1, 2]})",
       true,
       true,
       7,
       {2, 3, 2, 3, true, true},
       "nightstyle.json"},
      {"texts as numbers",
       R"({"bicycleLanes": "1", "onewayArrows": 1, "pois": "1", "styleName": "outdoor",
           "i18n": {"primaryLang": "tr", "firstLabel": "3", "combinedLabels": 1,
                    "translitBackup": "1"}})",
       true,
       true,
       4,
       {7, 1, 3, 0, false, true},
       "outdoorstyle.json"},
      {"pois abc", R"({"pois": "abc"})", false, false, 0, kNoLanguages, "daystyle.json"},
      {"pois true", R"({"pois": true})", false, false, 4, kNoLanguages, "daystyle.json"},
      {"pois 1e30", R"({"pois": 1e30})", false, false, 7, kNoLanguages, "daystyle.json"},
      {"pois -1", R"({"pois": -1})", false, false, 7, kNoLanguages, "daystyle.json"},
      {"i18n not an object", R"({"i18n": "de"})", false, false, 0, kNoLanguages, "daystyle.json"},
      {"language codes",
       R"({"i18n": {"primaryLang": "", "fallbackLang": "EN", "firstLabel": "1x"}})", false, false,
       0, kNoLanguages, "daystyle.json"},
      {"long language code",
       R"({"i18n": {"primaryLang": ")" + std::string(100 * 1024, 'd') + R"("}})", false, false, 0,
       kNoLanguages, "daystyle.json"},
      {"styleName 5", R"({"styleName": 5, "onewayArrows": 1})", false, true, 0, kNoLanguages,
       "daystyle.json"},
      {"styleName night", R"({"styleName": "night"})", false, false, 0, kNoLanguages,
       "nightstyle.json"},
      {"styleName empty", R"({"styleName": ""})", false, false, 0, kNoLanguages, "daystyle.json"},
      {"styleName Night", R"({"styleName": "Night"})", false, false, 0, kNoLanguages,
       "daystyle.json"},
  };
}

// Files that are logged as unparseable and change nothing, with the line's reason.
std::vector<std::pair<std::string, std::string>> refusedFiles() {
  // Each pair's text must appear in exactly one new error line. An empty file and an unclosed
  // object share the bare prefix. An array, a number, a string and null give "the root is not an
  // object". The last file is padded past 1 << 20 bytes and gives "file too large".
  return {
      {"", "TSMapsInitSettings JSON parsing error: "},
      {"{\"pois\": 1", "TSMapsInitSettings JSON parsing error: "},
      {"[{\"pois\": 1}]", "TSMapsInitSettings JSON parsing error: the root is not an object"},
      {"1", "TSMapsInitSettings JSON parsing error: the root is not an object"},
      {"\"pois\"", "TSMapsInitSettings JSON parsing error: the root is not an object"},
      {"null", "TSMapsInitSettings JSON parsing error: the root is not an object"},
      {"{\"pois\": 1," + std::string(1 << 20, ' ') + "}",
       "TSMapsInitSettings JSON parsing error: file too large"},
  };
}

// Both tests run the same table through applyTable and differ only in whether the view is on
// screen when the files are applied.
class SettingsFileTest : public MapViewFixture {
 protected:
  std::filesystem::path writeSettings(const std::string& json) {
    // Always the same path, so each row overwrites the file the previous row wrote.
    const std::filesystem::path path = bundle.root() / "settings.json";
    KitBundleFixture::writeFile(path, json);
    return path;
  }

  static void expectRow(const SettingsFileRow& row, const TSMapSettings& settings) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(settings.showBicycleLanes(), row.bicycleLanes);
    EXPECT_EQ(settings.showOneWays(), row.oneWays);
    EXPECT_EQ(settings.poiDisplayingOption(), row.poiOption);
    // The test dereferences this pointer without a check, so each row expects an
    // internationalisation object to be present.
    const auto& languages = *settings.mapInternationalization();
    EXPECT_EQ(languages.primaryInternationalLanguage(), row.languages.primary);
    EXPECT_EQ(languages.fallbackInternationalLanguage(), row.languages.fallback);
    EXPECT_EQ(languages.primaryOption(), row.languages.primaryOption);
    EXPECT_EQ(languages.fallbackOption(), row.languages.fallbackOption);
    EXPECT_EQ(languages.showBothOptions(), row.languages.both);
    EXPECT_EQ(languages.backupToTransliterated(), row.languages.translit);
    // The style comes from the static TSMapView::mapStyle(), not from the settings passed in.
    EXPECT_EQ(TSMapView::mapStyle()->styleFileName(), row.styleFile);
  }

  // Lines of the kit's log at the error level that hold the text.
  std::size_t errorLinesWith(const std::string& text) {
    std::size_t count = 0;
    // kitLog() holds every line since the kit started, so the count is cumulative; callers compare
    // it before and after a single apply.
    std::istringstream lines(kitLog());
    for (std::string line; std::getline(lines, line);) {
      count += line.starts_with("[ERROR]") && line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  // The settings the file gave, in the order it gave them.
  std::vector<TSMapSettingKey> applyRecordingKeys(const std::filesystem::path& path) {
    std::vector<TSMapSettingKey> keys;
    // The lambda captures keys by reference, so the observer is removed before returning and never
    // outlives the vector.
    const auto token = mapView->settings()->addObserver(
        [&keys](TSMapSettingKey key, const TSMapSettingValue&) { keys.push_back(key); });
    mapView->applySettingsFromFileAtPath(path.string());
    mapView->settings()->removeObserver(token);
    return keys;
  }

  // The table, then the files that change nothing; `engineLines` checks what reached the
  // engine for each row.
  void applyTable(
      const std::function<void(const SettingsFileRow&, const std::string&)>& engineLines) {
    for (const SettingsFileRow& row : settingsFileRows()) {
      // Drops calls logged by earlier steps, so the next call returns only the calls this row
      // caused.
      newApiLines();
      const auto keys = applyRecordingKeys(writeSettings(row.json));
      // Every accepted file, even one that sets only "pois", notifies these four keys once each
      // and in this order; the style is not among them.
      EXPECT_EQ(keys, (std::vector<TSMapSettingKey>{TSMapSettingKey::showBicycleLanes,
                                                    TSMapSettingKey::showOneWays,
                                                    TSMapSettingKey::poiDisplayingOption,
                                                    TSMapSettingKey::mapInternationalization}))
          << row.name;
      expectRow(row, *mapView->settings());
      engineLines(row, newApiLines());
    }
    // The refused files come after the table, so the settings must still equal the last row's.
    const SettingsFileRow last = settingsFileRows().back();
    for (const auto& [json, line] : refusedFiles()) {
      const std::size_t linesBefore = errorLinesWith(line);
      newApiLines();
      // A refused file notifies no key, logs one new error line and makes no VX_ call.
      EXPECT_TRUE(applyRecordingKeys(writeSettings(json)).empty()) << json.substr(0, 20);
      EXPECT_EQ(errorLinesWith(line), linesBefore + 1) << json.substr(0, 20);
      EXPECT_EQ(newApiLines().find("VX_"), std::string::npos);
      expectRow(last, *mapView->settings());
    }
    // A missing file notifies nothing and, unlike an unparseable one, logs no TSMapsInitSettings
    // line at all.
    const std::size_t linesBefore = countOf(kitLog(), "TSMapsInitSettings");
    EXPECT_TRUE(applyRecordingKeys(bundle.root() / "no-such-settings.json").empty());
    EXPECT_EQ(countOf(kitLog(), "TSMapsInitSettings"), linesBefore);
  }
};

// The map is shown before the table, so each row must reach the engine. Each language line ends in
// "\n", so an expected 1 cannot match inside a line that carries 12.
TEST_F(SettingsFileTest, OnScreenEveryValueReachesTheEngine) {
  showMapAt(monacoHarbour());
  applyTable([](const SettingsFileRow& row, const std::string& lines) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(lines.find(std::string("\tVX_RenderBicycleLanes ") + (row.bicycleLanes ? "1" : "0")),
              std::string::npos);
    EXPECT_NE(lines.find(std::string("\tVX_ShowOneWays ") + (row.oneWays ? "1" : "0")),
              std::string::npos);
    EXPECT_NE(lines.find("\tVX_SetMapLanguage " + std::to_string(row.languages.primary) + "\n"),
              std::string::npos);
    EXPECT_NE(
        lines.find("\tVX_SetMapFallbackLanguage " + std::to_string(row.languages.fallback) + "\n"),
        std::string::npos);
  });
}

// The kit starts and the view is made but never added to the window. The cache reference is taken
// once, before the first row, and read after each row.
TEST_F(SettingsFileTest, OffScreenTheValuesWaitInTheSavedCopy) {
  startKit();
  makeWindowAndMapView();
  const auto& copy = *mapView->vectorMapView()->currentCache()->mapSettingsCache();
  applyTable([&copy](const SettingsFileRow& row, const std::string& lines) {
    SCOPED_TRACE(row.name);
    // Off screen neither lanes nor languages reach the engine, yet the cached copy holds each
    // row's values.
    EXPECT_EQ(lines.find("\tVX_RenderBicycleLanes"), std::string::npos);
    EXPECT_EQ(lines.find("\tVX_SetMapLanguage"), std::string::npos);
    EXPECT_EQ(copy.showBicycleLanes(), row.bicycleLanes);
    EXPECT_EQ(copy.showOneWays(), row.oneWays);
    EXPECT_EQ(copy.poiDisplayingOption(), row.poiOption);
    EXPECT_EQ(copy.mapInternationalization()->primaryInternationalLanguage(),
              row.languages.primary);
  });
}

}  // namespace
