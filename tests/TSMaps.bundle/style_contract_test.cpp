#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/maptiles/CompiledMapTiles.h"
#include "tools/stylegen/StyleDocument.h"
#include "tools/stylegen/StylePalette.h"

namespace {

namespace fs = std::filesystem;
using Map = StyleCollection::StyleMap;

class KitStyleContract : public ::testing::TestWithParam<KitStyle> {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);
    ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
    const KitStyle& kit = GetParam();
    folder = std::string(YPK_BUILT_STYLES) + kit.folder + "/";
    style.prepareLoad(0, folder, folder + kit.file, 1, 2);
    ASSERT_TRUE(style.load());
    content = style.snapshot();
  }

  ScratchFolder scratch;
  std::string folder;
  StyleCollection style;
  std::shared_ptr<const StyleContent> content;
};

TEST_P(KitStyleContract, LoadsWithoutADiagnostic) {
  EXPECT_EQ(readWholeFile(scratch / "logs/Styler.appLog"), "");
}

// The tile selector draws the listed codes with their records; a run reaches 18 so the
// next code starts from defaults.
TEST_P(KitStyleContract, EveryListedCodeHasRecordsFromItsFirstZoomTo18) {
  const auto check = [&](const StyleContent::CodeLists& lists, bool attributes) {
    for (uint16_t zoom = 0; zoom < StyleContent::kZoomCount; ++zoom) {
      for (const int32_t code : lists[zoom]) {
        for (uint16_t later = zoom; later < StyleContent::kZoomCount; ++later) {
          EXPECT_NE(content->find(attributes, static_cast<uint16_t>(code), later), nullptr)
              << code << "." << later;
        }
      }
    }
  };
  check(content->roadCodes, false);
  check(content->shapeCodes, false);
  check(content->poiCodes, false);
  check(content->attributeCodes, true);
  EXPECT_TRUE(content->zoomFactors3D.count(12));
  EXPECT_GE(content->globeTextureZoom, 4);
  EXPECT_LE(content->globeTextureZoom, 7);
  for (const int16_t zoom : content->worldTextureZoom) {
    EXPECT_GE(zoom, 4);
    EXPECT_LE(zoom, 7);
  }
  // The route's first zoom is read from its record at 18.
  const auto route = content->find(false, 0, 18);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->firstZoom, 4);
}

TEST_P(KitStyleContract, EveryMappingCodeIsDrawnTo18) {
  MappingCodes codes;
  std::string error;
  ASSERT_TRUE(readMappingCodes(YPK_MAPPING, codes, error)) << error;
  for (const auto* list : {&codes.roads, &codes.shapes, &codes.pois}) {
    for (const auto& code : *list) {
      if (code.code == 1020 && !GetParam().palette.buildings) {
        continue;
      }
      EXPECT_NE(content->find(false, static_cast<uint16_t>(code.code), 18), nullptr) << code.code;
    }
  }
}

// The codes the compiled Monaco tiles hold, by the tree level of the tile each was found in.
struct MonacoCodes {
  std::map<uint16_t, int32_t> roads;
  std::map<uint16_t, int32_t> shapes;
  std::map<uint16_t, int32_t> pois;
};

// Decoded once for all styles: the data does not change between them.
const MonacoCodes& monacoCodes() {
  static const MonacoCodes codes = [] {
    MonacoCodes found;
    const char* data = std::getenv("YPK_DATA_DIR");
    CompiledMapTiles tiles;
    std::string error;
    EXPECT_NE(data, nullptr);
    if (data == nullptr || !tiles.open(std::string(data) + "/maps", error)) {
      ADD_FAILURE() << error;
      return found;
    }
    // A code keeps the lowest level it was found at: from there on the selector reads it.
    const auto note = [](std::map<uint16_t, int32_t>& codes, uint16_t code, int32_t level) {
      const auto [entry, added] = codes.emplace(code, level);
      entry->second = std::min(entry->second, level);
    };
    std::vector<CompiledMapTiles::Tile<RoadTile>> roads;
    std::vector<CompiledMapTiles::Tile<ShapeTile>> shapes;
    std::vector<CompiledMapTiles::Tile<POITile>> pois;
    EXPECT_TRUE(tiles.roads(CompiledMapTiles::kWorld, 31, roads, error)) << error;
    EXPECT_TRUE(tiles.shapes(CompiledMapTiles::kWorld, 31, shapes, error)) << error;
    EXPECT_TRUE(tiles.pois(CompiledMapTiles::kWorld, 31, pois, error)) << error;
    for (const auto& tile : roads) {
      for (const AttributeRun& run : tile.decoded->attributeRuns) {
        note(found.roads, run.type, tile.level);
      }
    }
    for (const auto& tile : shapes) {
      for (const auto& entry : tile.decoded->featureIndex) {
        note(found.shapes, entry.first, tile.level);
      }
    }
    for (const auto& tile : pois) {
      for (const auto& entry : tile.decoded->categoryIndex) {
        note(found.pois, entry.first, tile.level);
      }
    }
    return found;
  }();
  return codes;
}

// What the data holds is drawn: a code found in a tile has records from the zoom its tile's
// level shows from (roads by their level, shapes and POIs at the zoom of their level)
// through 18, and is listed at 18.
TEST_P(KitStyleContract, EveryCodeInTheMonacoTilesHasRecords) {
  const MonacoCodes& codes = monacoCodes();
  ASSERT_FALSE(codes.roads.empty());
  ASSERT_FALSE(codes.shapes.empty());
  ASSERT_FALSE(codes.pois.empty());
  const auto listed = [](const std::vector<int32_t>& list, uint16_t code) {
    return std::find(list.begin(), list.end(), code) != list.end();
  };
  const auto check = [&](const std::map<uint16_t, int32_t>& found,
                         const StyleContent::CodeLists& lists, bool roads) {
    for (const auto& [code, level] : found) {
      if (code == 1020 && !GetParam().palette.buildings) {
        continue;
      }
      EXPECT_TRUE(listed(lists[18], code)) << code;
      const int32_t from = roads ? roadShowFromZoom(level) : level;
      for (int32_t zoom = from; zoom < StyleContent::kZoomCount; ++zoom) {
        EXPECT_NE(content->find(false, code, static_cast<uint16_t>(zoom)), nullptr)
            << code << "." << zoom << " (tile level " << level << ")";
      }
    }
  };
  check(codes.roads, content->roadCodes, true);
  check(codes.shapes, content->shapeCodes, false);
  check(codes.pois, content->poiCodes, false);
}

// The tile selector reads the tree no finer than maxFC: every listed road's level is in it.
TEST_P(KitStyleContract, MaxFunctionalClassCoversTheListedRoads) {
  MappingCodes codes;
  std::string error;
  ASSERT_TRUE(readMappingCodes(YPK_MAPPING, codes, error));
  for (uint32_t detail = 0; detail < 4; ++detail) {
    ASSERT_EQ(content->maxFC[detail].size(), 19u);
    for (uint32_t zoom = 0; zoom < 19; ++zoom) {
      for (const int32_t road : content->roadCodes[zoom]) {
        for (const auto& code : codes.roads) {
          if (code.code == road) {
            EXPECT_GE(style.maxFunctionalClass(detail, zoom), code.level) << road;
          }
        }
      }
    }
  }
}

TEST_P(KitStyleContract, FixedTexturesBadgesAndFontsResolve) {
  for (const int id : {42, 51, 52, 53, 54, 55, 56, 57, 58, 61, 81, 82, 88, 3000, 3001}) {
    EXPECT_EQ(content->textures.count(static_cast<uint16_t>(id)), 1u) << id;
  }
  EXPECT_TRUE(content->textures.at(3000)->alphaOnly);
  std::set<std::string> names;
  for (const auto& entry : content->textures) {
    names.insert(entry.second->name);
  }
  for (const char* marker :
       {"ccp_3d", "ccp_2d", "ccp", "ccpsmall_2d", "ccpmedium_2d", "ccp_arrow_extra1",
        "ccp_arrow_extra2", "ccp_dot_extra1", "ccp_dot_extra2"}) {
    for (const char* suffix : {".png", "@2x.png", "@3x.png"}) {
      EXPECT_TRUE(names.count(std::string(marker) + suffix)) << marker << suffix;
    }
  }
  EXPECT_EQ(
      content->textures.count(static_cast<uint16_t>(content->navigation.positionMarker.textureId)),
      1u);
  for (int kind = 0; kind < 9; ++kind) {
    EXPECT_TRUE(content->trafficIconTextures.count(kind)) << kind;
    EXPECT_TRUE(content->trafficColorTextures.count(kind)) << kind;
  }
  for (const int id : {33, 29, 30, 31, 40, 41, 43, 83, 86, 62, 100, 101}) {
    EXPECT_EQ(content->customTextures.count(static_cast<uint16_t>(id)), 1u) << id;
  }
  // The heat map's legend images go by the file names the renderer's heat-map switch gates.
  for (const auto& [id, file] : {std::pair{81, "heatmap_legend"}, {88, "heatmap_unitsurface"}}) {
    for (const auto& [density, name] : content->textures.at(static_cast<uint16_t>(id))->fileNames) {
      EXPECT_EQ(name, file) << id << " " << density;
    }
  }
  // A custom texture with a fixed texture's id shares its place in the renderer's table.
  for (const auto& entry : content->customTextures) {
    EXPECT_EQ(content->textures.count(entry.first), 0u) << entry.first;
  }
  ASSERT_EQ(content->badges.count(1), 1u);
  EXPECT_EQ(content->badges.at(1)->rows, 8);
  EXPECT_EQ(content->badges.at(1)->columns, 2);
  EXPECT_EQ(content->world.backgroundTextures.size(), 4u);
  std::set<uint32_t> fontIds(content->city.capitalFontIds.begin(),
                             content->city.capitalFontIds.end());
  fontIds.insert(content->city.heatMapFontIds.begin(), content->city.heatMapFontIds.end());
  fontIds.insert(content->cluster.fontIds.begin(), content->cluster.fontIds.end());
  for (const auto& entry : content->styles) {
    const VXStyle& record = *entry.second;
    fontIds.insert(record.text.title.fontIds.begin(), record.text.title.fontIds.end());
    fontIds.insert(record.text.badge.fontIds.begin(), record.text.badge.fontIds.end());
  }
  for (const uint32_t id : fontIds) {
    ASSERT_EQ(content->fonts.count(static_cast<uint16_t>(id)), 1u) << id;
    for (const std::string& file : content->fonts.at(static_cast<uint16_t>(id)).fileNames) {
      EXPECT_TRUE(fs::exists(std::string(YPK_BUILT_STYLES) + "Common/" + file)) << file;
    }
  }
  EXPECT_EQ(content->navigation.routeTrafficColors.size(), 5u);
}

// 3D frames draw names and badges with the 3D fonts, and street names as pop-ups need
// their road layer's pop-up record: without them 3D frames draw no text.
TEST_P(KitStyleContract, TextGroupsHave3DFontsAndStreetsPopups) {
  for (const auto& entry : content->styles) {
    const VXStyle& record = *entry.second;
    const auto& title = record.text.title;
    const auto& badge = record.text.badge;
    EXPECT_EQ(title.fontIds3D, title.fontIds) << record.idText;
    EXPECT_EQ(badge.fontIds3D, badge.fontIds) << record.idText;
    EXPECT_EQ(title.font3D.defined, !title.fontIds.empty()) << record.idText;
    EXPECT_EQ(badge.font3D.defined, !badge.fontIds.empty()) << record.idText;
  }
  const std::set<int> popupRoads{9, 10, 24, 25, 13, 14, 17, 18, 21, 22, 26, 19, 12};
  for (const int32_t road : content->roadCodes[17]) {
    const auto record = content->find(false, static_cast<uint16_t>(road), 17);
    ASSERT_NE(record, nullptr) << road;
    const VXPopupStyle& popup = record->text.popup;
    ASSERT_EQ(popup.enabled, popupRoads.count(road) == 1) << road;
    if (!popup.enabled) {
      continue;
    }
    EXPECT_EQ(popup.texture, content->customTextures.at(62)) << road;
    EXPECT_TRUE(popup.font.defined && popup.font3D.defined) << road;
    EXPECT_EQ(popup.font.id, record->text.title.font.id) << road;
    EXPECT_GT(popup.textSize, 0.0f) << road;
    EXPECT_EQ(popup.color.text, record->text.title.color.text) << road;
    EXPECT_EQ(popup.outlineColor.text, record->text.title.outlineColor.text) << road;
  }
}

// A map place cluster draws its count on a plate centred at the cluster entry's offset from the
// icon's centre: the offset reaches the corner of the icon's drawn plate (2 points inside its
// cell), or the icon drawn over it hides the badge.
TEST_P(KitStyleContract, TheClusterBadgeSitsOnThePlaceIconsCorner) {
  ASSERT_EQ(content->textures.count(42), 1u);
  const IconStyle& badge = *content->textures.at(42);
  std::size_t icons = 0;
  for (const int32_t code : content->poiCodes[17]) {
    const auto record = content->find(false, static_cast<uint16_t>(code), 17);
    if (record == nullptr || !record->iconFlag || record->point.iconTexture == nullptr) {
      continue;
    }
    ++icons;
    const float half = static_cast<float>(record->point.iconTexture->widthFor(0)) / 2.0f;
    for (const float offset : {badge.clusterPosX, badge.clusterPosY}) {
      EXPECT_GE(offset, half - 2.0f) << code;
      EXPECT_LE(offset, half) << code;
    }
  }
  EXPECT_GT(icons, 0u);
  EXPECT_GT(badge.clusterDigitSpace, 8);
}

bool isPowerOfTwo(int32_t side) {
  return side > 0 && (side & (side - 1)) == 0;
}

// The image files a style names: textures at every density, badges, world backgrounds and,
// with `sky`, the sky.
std::set<std::string> namedImageFiles(const StyleContent& content, bool sky) {
  std::set<std::string> files;
  for (const auto* map : {&content.textures, &content.customTextures}) {
    for (const auto& entry : *map) {
      EXPECT_EQ(entry.second->fileNames.size(), 6u) << entry.first;
      for (const auto& name : entry.second->fileNames) {
        files.insert(name.second);
      }
    }
  }
  for (const auto& entry : content.badges) {
    files.insert(entry.second->fileName);
  }
  files.insert(content.world.backgroundTextures.begin(), content.world.backgroundTextures.end());
  if (sky) {
    files.insert(content.navigation.sky);
  }
  return files;
}

TEST_P(KitStyleContract, EveryNamedImageIsABuiltPowerOfTwoPng) {
  for (const std::string& file : namedImageFiles(*content, false)) {
    DecodedImage image;
    ASSERT_TRUE(loadPNG(folder + file, image)) << file;
    EXPECT_TRUE(isPowerOfTwo(image.width) && isPowerOfTwo(image.height)) << file;
    EXPECT_TRUE(image.bitsPerPixel == 32 || image.bitsPerPixel == 8) << file;
  }
  DecodedImage digits;
  ASSERT_TRUE(loadPNG(folder + "cluster_digits.png", digits));
  EXPECT_EQ(digits.width, 512);
  EXPECT_EQ(digits.height, 64);
  EXPECT_EQ(digits.bitsPerPixel, 8);
}

// The kit's styles keep well clear of what a load may build, so that a style grown a little
// is still loaded: an eighth of the record and byte caps, a quarter of the pixel cap. The
// pixels the load weighed from the headers are those the images decode to.
TEST_P(KitStyleContract, StaysWellWithinTheLoadCaps) {
  const StyleContent::Cost& cost = content->cost;
  EXPECT_EQ(cost.records, content->styles.size() + content->attributeStyles.size());
  EXPECT_LE(cost.records * 8, DecodeLimits::kStyleRecords);
  EXPECT_LE(cost.bytes * 8, DecodeLimits::kStyleBuildBytes);
  EXPECT_LE(cost.imagePixels * 4, DecodeLimits::kStyleImagePixels);
  uint64_t decoded = 0;
  for (const std::string& file : namedImageFiles(*content, true)) {
    DecodedImage image;
    ASSERT_TRUE(loadPNG(folder + file, image)) << file;
    decoded += static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  }
  EXPECT_EQ(cost.imagePixels, decoded);
}

INSTANTIATE_TEST_SUITE_P(KitStyles, KitStyleContract, ::testing::ValuesIn(kitStyles()),
                         [](const auto& info) { return info.param.folder; });

std::shared_ptr<const StyleContent> loadKitStyle(const char* folder, const char* file) {
  StyleCollection style;
  const std::string path = std::string(YPK_SOURCE_STYLES) + folder + "/" + file;
  style.prepareLoad(0, std::string(YPK_SOURCE_STYLES) + folder + "/", path, 1, 2);
  EXPECT_TRUE(style.load());
  return style.snapshot();
}

TEST(KitStyles, NightDiffersFromDayAndIsDarker) {
  const auto day = loadKitStyle("DayStyle", "daystyle.json");
  const auto night = loadKitStyle("NightStyle", "nightstyle.json");
  EXPECT_NE(day->world.landColor.value, night->world.landColor.value);
  EXPECT_NE(day->world.waterColor, night->world.waterColor);
  const auto brightness = [](const GLColor& colour) { return colour.r + colour.g + colour.b; };
  EXPECT_LT(brightness(night->world.landColor.value), brightness(day->world.landColor.value));
  for (const int32_t road : day->roadCodes[18]) {
    const auto dayRecord = day->find(false, static_cast<uint16_t>(road), 18);
    const auto nightRecord = night->find(false, static_cast<uint16_t>(road), 18);
    ASSERT_NE(nightRecord, nullptr);
    EXPECT_NE(dayRecord->line.fillColor.value, nightRecord->line.fillColor.value) << road;
  }
  // The world colours are those of the sea, the land, the forest and ice.
  const auto sea = day->find(false, 1012, 18);
  EXPECT_EQ(hexColor(day->world.waterColor), sea->polygon.fillColor.text);
  EXPECT_EQ(hexColor(day->world.forestColor), day->find(false, 1010, 18)->polygon.fillColor.text);
}

TEST(KitStyles, CommittedStylesAreStylegensOutput) {
  ScratchFolder scratch;
  const std::string command = std::string(YPK_STYLEGEN) + " " + YPK_MAPPING + " " + scratch.path();
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const KitStyle& kit : kitStyles()) {
    EXPECT_EQ(readWholeFile(scratch / (kit.folder + "/" + kit.file)),
              readWholeFile(std::string(YPK_SOURCE_STYLES) + kit.folder + "/" + kit.file))
        << kit.file << ": run stylegen and commit its output";
  }
}

TEST(KitStyles, StyleartDrawsTheSameBytesTwice) {
  ScratchFolder scratch;
  const std::string style = std::string(YPK_SOURCE_STYLES) + "NightStyle/nightstyle.json";
  for (const char* run : {"first", "second"}) {
    const std::string command =
        std::string(YPK_STYLEART) + " images " + style + " " + scratch / run + " " + YPK_FONTS;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "first")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(readWholeFile(entry.path().string()), readWholeFile(scratch / ("second/" + name)))
        << name;
    ++compared;
  }
  EXPECT_GT(compared, 50u);
}

// The sky of tilted frames: each style names the image styleart draws, from the horizon colour
// at the bottom to the zenith at the top, joining itself across, darker at night.
TEST(KitStyles, TheSkyImageRisesFromTheHorizonColourAndRepeatsAcross) {
  std::map<std::string, int> zenithBrightness;
  for (const KitStyle& kit : kitStyles()) {
    const auto content = loadKitStyle(kit.folder.c_str(), kit.file.c_str());
    ASSERT_EQ(content->navigation.sky, "sky.png") << kit.folder;
    DecodedImage sky;
    ASSERT_TRUE(loadPNG(std::string(YPK_BUILT_STYLES) + kit.folder + "/sky.png", sky));
    ASSERT_EQ(sky.width, 512);
    ASSERT_EQ(sky.height, 256);
    ASSERT_EQ(sky.bitsPerPixel, 32);
    const auto at = [&sky](int x, int y, int c) {
      return static_cast<int>(sky.pixels[(static_cast<std::size_t>(y) * 512 + x) * 4 + c]);
    };
    const GLColor& horizon = content->navigation.horizonColor.value;
    const float channels[3] = {horizon.r, horizon.g, horizon.b};
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(at(100, 255, c), channels[c] * 255.0f, 1.0f) << kit.folder << c;
      // The last column leads into the first.
      EXPECT_NEAR(at(511, 128, c), at(0, 128, c), 3) << kit.folder << c;
    }
    // Bands: the middle row is not one flat colour.
    bool varies = false;
    for (int x = 0; x < 512 && !varies; ++x) {
      varies = at(x, 128, 2) != at(0, 128, 2);
    }
    EXPECT_TRUE(varies) << kit.folder;
    zenithBrightness[kit.folder] = at(0, 0, 0) + at(0, 0, 1) + at(0, 0, 2);
  }
  EXPECT_LT(zenithBrightness["NightStyle"], zenithBrightness["DayStyle"]);
}

}  // namespace
