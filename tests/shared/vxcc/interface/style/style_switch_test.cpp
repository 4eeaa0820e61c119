/*
 * These tests switch between the kit's built styles, with GL work done on a separate thread
 * through gl->run, whose value() the tests read. SetUp configures logging, a scratch data folder
 * and the day style as style 0, but starts only the GL thread; each test may change parameters and
 * then call start() before touching the engine. A full switch (VX_SwitchStyle) must refuse
 * unreadable or refused files without change, or else replace style 0, delete the old textures and
 * repoint the renderer. A fast switch moves between two already loaded texture sets. Helpers
 * compare texture name sets, count the style's image files and read texels back for colour checks.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/items/labels/TextLabel.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/render/BackgroundLayersGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

// Full and fast style switches with the kit's built styles, on a GL thread; each test is a
// process of its own.
namespace {

// kStyles must end in a separator, since folderOf and the common resources path append names to it
// directly.
const std::string kStyles = YPK_BUILT_STYLES;

// Every result ends in "/", e.g. folderOf("NightStyle") gives kStyles + "NightStyle/"; one test
// strips that slash to check that fast switching matches folders exactly.
std::string folderOf(const char* style) {
  return kStyles + style + "/";
}

class StyleSwitchTest : public ::testing::Test {
 protected:
  // Logs go to files under scratch/logs with the Core, MapRenderer and Styler modules and module
  // 21 enabled, so tests can search them afterwards through log().
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    for (const EngineLogModule module :
         {EngineLogModule::Core, EngineLogModule::MapRenderer, EngineLogModule::Styler}) {
      log.setModuleEnabled(static_cast<int32_t>(module), true);
    }
    log.setModuleEnabled(21, true);
    ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
    DataFolderFixture(scratch / "data")
        .addLayoutFolder("20150413")
        .putVersionList({"20150413 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic x"});
    parameters.dataPaths[0] = scratch / "data";
    parameters.commonResourcesPath = kStyles + "Common/";
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    // Style id 0 holds the day style, the one a full switch replaces; NoStyleZeroAnswersZero sets
    // 3 here instead.
    parameters.styleId = 0;
    parameters.styleFolderPath = folderOf("DayStyle");
    parameters.styleFilePath = folderOf("DayStyle") + "daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 2;
    parameters.useWorldTextures = true;
    parameters.advisor.adviceLanguage = "en";
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
  }

  // Initializes with whatever parameters the test has set, fixes a 64 x 48 viewport, then runs GL
  // initialization on the GL thread and requires it to answer 0.
  void start() {
    ASSERT_TRUE(VX_Initialize(parameters));
    VXEngineState& state = VXEngineState::instance();
    state.viewState->viewportWidth = 64;
    state.viewState->viewportHeight = 48;
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
  }

  void TearDown() override { VX_Finalize(); }

  std::string log(const char* module) {
    return readWholeFile(scratch / (std::string("logs/") + module + ".appLog"));
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  // The current style is loaded atomically; tests compare the pointer with styles.at(id) to see
  // which style is active.
  static StyleCollection* current() { return VXEngineState::instance().currentStyle.load(); }

  ScratchFolder scratch;
  VXInitParameters parameters;
  std::unique_ptr<platform::GLThread> gl;
};

// Overwrites a file in place: a reader that keeps it open reads the new bytes.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
  // Opening with in | out does not truncate, so bytes are written over the start of the existing
  // file; longer bytes extend it and shorter ones leave its tail.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The texel at (0, 0) of a texture, read back through a framebuffer.
RGBA firstTexel(uint32_t texture) {
  // The texture is attached as colour 0 of a temporary framebuffer so glReadPixels can read it; if
  // that framebuffer is incomplete the texel stays zero. It needs the GL thread's context.
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  RGBA texel{};
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
  }
  // Binding 0 again before deleting leaves the default framebuffer bound for later draws.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return texel;
}

// A colour as its 5-6-5 texel shows it.
RGBA packed565(uint32_t rgb) {
  // Each channel keeps its top 5 or 6 bits and is scaled back to 0..255, as a 5-6-5 texel stores
  // it; e.g. red 0x80 gives 16 * 255 / 31 = 131, and red 0xFF gives 255. Alpha is always 255.
  return {static_cast<uint8_t>((rgb >> 19 & 0x1F) * 255 / 31),
          static_cast<uint8_t>((rgb >> 10 & 0x3F) * 255 / 63),
          static_cast<uint8_t>((rgb >> 3 & 0x1F) * 255 / 31), 255};
}

void expectNear(const RGBA& seen, const RGBA& expected, const char* what) {
  // Only red, green and blue are compared, each within 2, to absorb rounding between the GPU's
  // conversion and packed565.
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(seen[c], expected[c], 2) << what << " channel " << c;
  }
}

// One GL texture per distinct file the style names for its density.
std::size_t distinctFiles(const StyleCollection& style) {
  // Entries with no file for this density are skipped, names shared by several entries count once
  // in the set, and badge file names join the same set.
  const auto content = style.snapshot();
  std::set<std::string> files;
  for (const auto* map : {&content->textures, &content->customTextures}) {
    for (const auto& entry : *map) {
      if (const std::string* name = entry.second->fileNameFor(style.displayDensity())) {
        files.insert(*name);
      }
    }
  }
  for (const auto& entry : content->badges) {
    files.insert(entry.second->fileName);
  }
  return files.size();
}

// Only GL names are kept, so two maps compare equal when they hold the same textures whatever
// their keys.
std::set<uint32_t> namesOf(const StyleImages::TextureIdMap& set) {
  std::set<uint32_t> names;
  for (const auto& entry : set) {
    names.insert(entry.second.name);
  }
  return names;
}

TEST_F(StyleSwitchTest, FullSwitchReloadsStyleZeroAndItsTextures) {
  // Called before start(), the switch answers 0.
  EXPECT_EQ(VX_SwitchStyle(folderOf("NightStyle").c_str(), "x.json", 1, 2), 0);
  start();
  const auto dayNames = namesOf(renderer().styleImages().textureIds(0));
  EXPECT_EQ(dayNames.size(), distinctFiles(*current()));
  // Key 56 of set 0 is the texture the compass base must use after start.
  EXPECT_EQ(renderer().styleTextureIds().compassBase,
            renderer().styleImages().textureIds(0).at(56).name);
  // The GL set-up gives the cluster badges the style's digit strip and colours.
  const ClusterBadgeBatch& badges = renderer().clusterLayer().mapPoiLayer().badges[0];
  EXPECT_NE(badges.texture, 0u);
  EXPECT_EQ(badges.texture, renderer().styleTextureIds().clusterDigits);
  EXPECT_EQ(badges.haloColour, current()->snapshot()->cluster.earTextOutlineColor.value);
  const GLColor dayLand = current()->snapshot()->world.landColor.value;

  // A file that cannot be read changes nothing.
  EXPECT_EQ(gl->run([&] {
                return VX_SwitchStyle(folderOf("NightStyle").c_str(),
                                      (folderOf("NightStyle") + "missing.json").c_str(), 1, 2);
              }).value(),
            0);
  EXPECT_EQ(current()->snapshot()->world.landColor.value, dayLand);
  EXPECT_EQ(namesOf(renderer().styleImages().textureIds(0)), dayNames);
  EXPECT_EQ(renderer().tileRenderBuilder().thickLineThreshold.load(), 0);
  // Nor does a style that is refused, here for an image named outside its folder.
  const std::string refused = scratch / "refused.json";
  writeWholeFile(refused, R"({"world": {"landcolor": "FF0000"},
    "badges": [{"filename": "../x.png", "id": 1, "textcolor": "FFFFFF"}]})");
  EXPECT_EQ(gl->run([&] {
                return VX_SwitchStyle((scratch.path() + "/").c_str(), refused.c_str(), 1, 2);
              }).value(),
            0);
  EXPECT_NE(log("Styler").find("Style file " + refused +
                               " refused: the file name \"../x.png\" leaves the style's folder"),
            std::string::npos);
  EXPECT_EQ(current()->folderPath(), folderOf("DayStyle"));
  EXPECT_EQ(current()->snapshot()->world.landColor.value, dayLand);
  EXPECT_EQ(namesOf(renderer().styleImages().textureIds(0)), dayNames);

  // A cap height is set beforehand so the test can see a successful switch reset it to 0.
  VXEngineState::instance().labelCapHeights[7] = 12;
  const std::string night = folderOf("NightStyle");
  const std::string nightFile = night + "nightstyle.json";
  // A successful switch answers 1, logs its arguments, and keeps the new style at id 0.
  EXPECT_EQ(gl->run([&] { return VX_SwitchStyle(night.c_str(), nightFile.c_str(), 1, 2); }).value(),
            1);
  EXPECT_NE(log("VX_API").find("VX_SwitchStyle " + night + " " + nightFile + " 1"),
            std::string::npos);
  ASSERT_EQ(current(), VXEngineState::instance().styles.at(0));
  EXPECT_NE(current()->snapshot()->world.landColor.value, dayLand);
  const auto nightNames = namesOf(renderer().styleImages().textureIds(0));
  // Runs on the GL thread, where glIsTexture has a context: every day name the night set did not
  // reuse must be deleted, and at least one must be, so the check cannot pass on an empty
  // difference.
  const std::size_t deleted =
      gl->run([&] {
          std::size_t gone = 0;
          for (const uint32_t name : dayNames) {
            if (nightNames.count(name) == 0 && glIsTexture(name) == GL_FALSE) {
              ++gone;
            }
            if (nightNames.count(name) == 0 && glIsTexture(name) != GL_FALSE) {
              ADD_FAILURE() << "day texture " << name << " still exists";
            }
          }
          return gone;
        }).value();
  EXPECT_GT(deleted, 0u);
  EXPECT_EQ(VXEngineState::instance().labelCapHeights[7], 0u);
  // The switch also drops the render tiles, points the renderer and world textures at the night
  // folder, takes the night water colour as world colour 0 and ends with styleSwitching false.
  EXPECT_EQ(renderer().renderTileCount(0), 0u);
  EXPECT_EQ(renderer().stylePath(), night);
  ASSERT_NE(renderer().worldTextures(), nullptr);
  EXPECT_EQ(renderer().worldTextures()->backgroundImageFolder(), night);
  EXPECT_EQ(renderer().worldTextures()->worldColours()[0], current()->snapshot()->world.waterColor);
  EXPECT_FALSE(renderer().tileRenderBuilder().styleSwitching());
}

// The world texture tiles in the cache and the globe's loaded tiles take the new style's
// colours from the indexes they kept: the files, rewritten with other indexes after they
// were read, are not read again.
TEST_F(StyleSwitchTest, BackgroundLayersRepaintTheirKeptTilesInTheNewColours) {
  // Layer files in a scratch common folder replace the kit's, so the test controls every texel
  // index.
  const std::string common = scratch / "common/";
  std::filesystem::create_directories(common);
  // Every texel index 1: the landmass of the world and of the globe.
  writeWholeFile(common + "worldL-1.tex", layerFileOf(16, kWorldTexturePayloadBytes, 0x55));
  writeWholeFile(common + "globeL0.tex", layerFileOf(1, 512 * 256 / 4, 0x55));
  parameters.commonResourcesPath = common;
  parameters.useGlobe = true;
  start();
  ASSERT_NE(renderer().worldTextures(), nullptr);
  ASSERT_NE(renderer().earthSphere(), nullptr);
  WorldTextures& world = *renderer().worldTextures();
  EarthSphere& globe = *renderer().earthSphere();
  EXPECT_TRUE(globe.loaded());
  const WorldTextureKey key{-1, 1, 1};
  // The tile is loaded and uploaded with the current colours on the GL thread, which puts it in
  // the cache that worldTexel reads from.
  ASSERT_TRUE(gl->run([&] {
                  auto image = world.loadTileFile(key);
                  return image != nullptr &&
                         world.uploadLoaded(&key, image.get(), world.worldColours());
                }).value());
  // landmassColor is the colour index 1 maps to, as the later worldColours()[1] and
  // globeColours()[1] checks show.
  const uint32_t dayLand = current()->snapshot()->world.landmassColor;

  // A globe frame's centre, where the sphere shows the texel colour of its tile.
  const auto globeCentre = [&] {
    // Draws a globe frame on the GL thread and returns its pixel at (32, 32).
    return gl
        ->run([&] { return pixelAt(drawGlobeFrame(globe, 16777216.0, 16777216.0, 20.0f), 32, 32); })
        .value();
  };
  const auto worldTexel = [&] {
    return gl
        ->run([&] {
          const WorldTexture* texture = world.cache().find(key);
          return texture != nullptr ? firstTexel(texture->texture) : RGBA{};
        })
        .value();
  };
  // Both are compared with the 5-6-5 form of the land colour because that is what the textures
  // hold.
  expectNear(worldTexel(), packed565(dayLand), "day world texture");
  expectNear(globeCentre(), packed565(dayLand), "day globe");

  // Index 2 everywhere: forest in the world textures, glacier on the globe.
  rewriteInPlace(common + "worldL-1.tex",
                 layerFileOf(16, kWorldTexturePayloadBytes, static_cast<char>(0xAA)));
  // Rewritten after reading: if the switch read the files again, the texels would take index 2's
  // colour and fail the night landmass checks.
  rewriteInPlace(common + "globeL0.tex", layerFileOf(1, 512 * 256 / 4, static_cast<char>(0xAA)));
  const std::string night = folderOf("NightStyle");
  ASSERT_EQ(gl->run([&] {
                return VX_SwitchStyle(night.c_str(), (night + "nightstyle.json").c_str(), 1, 2);
              }).value(),
            1);
  const uint32_t nightLand = current()->snapshot()->world.landmassColor;
  // The colours must differ after packing, or the repaint checks could not tell day from night.
  ASSERT_NE(packed565(nightLand), packed565(dayLand));
  EXPECT_EQ(world.worldColours()[1], nightLand);
  EXPECT_EQ(globe.globeColours()[1], nightLand);
  expectNear(worldTexel(), packed565(nightLand), "night world texture");
  expectNear(globeCentre(), packed565(nightLand), "night globe");
}

TEST_F(StyleSwitchTest, NoStyleZeroAnswersZero) {
  // Without a style 0 the full switch answers 0 and creates none.
  parameters.styleId = 3;
  start();
  const std::string night = folderOf("NightStyle");
  EXPECT_EQ(gl->run([&] {
                return VX_SwitchStyle(night.c_str(), (night + "nightstyle.json").c_str(), 1, 2);
              }).value(),
            0);
  EXPECT_EQ(VXEngineState::instance().styles.count(0), 0u);
  // A switch with null folder and file is run with its result ignored; it only has to return.
  gl->run([] { VX_SwitchStyle(nullptr, nullptr, 1, 2); });
}

TEST_F(StyleSwitchTest, FastSwitchDrawsFromTheSecondSet) {
  start();
  // Loading fast style 0, which is already current, leaves the renderer without a fast style.
  gl->run([] { VX_LoadFastStyle(0); });
  EXPECT_FALSE(renderer().hasFastStyle());

  VXStyleParameters bicycle;
  bicycle.styleId = 1;
  bicycle.styleFolder = folderOf("BicycleStyle");
  bicycle.styleFileName = folderOf("BicycleStyle") + "bicyclestyle.json";
  bicycle.styleDetailLevel = 1;
  bicycle.displayDensity = 2;
  bicycle.styleOption = 1;
  // Parses style 1 into the style map without making it current; it becomes the fast switch's
  // target.
  VX_ParseStyle(bicycle, false);
  StyleCollection* day = current();
  StyleCollection* bike = VXEngineState::instance().styles.at(1);

  // Before VX_LoadFastStyle(1) the switch is refused with a Core log line and the day style stays
  // current.
  gl->run([] { VX_FastSwitchStyle(folderOf("BicycleStyle").c_str()); });
  EXPECT_NE(log("Core").find("FastStyle is not loaded!"), std::string::npos);
  EXPECT_EQ(current(), day);

  gl->run([] { VX_LoadFastStyle(1); });
  EXPECT_TRUE(renderer().hasFastStyle());
  const auto firstBefore = namesOf(renderer().styleImages().textureIds(0));
  const auto secondBefore = namesOf(renderer().styleImages().textureIds(1));
  const uint32_t dayDigits = renderer().clusterLayer().mapPoiLayer().badges[0].texture;
  // Once set 1 is loaded, the switch makes style 1 current and points the compass base and cluster
  // digits at set 1's textures.
  gl->run([] { VX_FastSwitchStyle(folderOf("BicycleStyle").c_str()); });
  EXPECT_EQ(current(), bike);
  EXPECT_EQ(renderer().styleTextureIds().compassBase,
            renderer().styleImages().textureIds(1).at(56).name);
  // The cluster badges draw from the digit strip of the set switched to.
  EXPECT_NE(dayDigits, 0u);
  EXPECT_EQ(renderer().clusterLayer().mapPoiLayer().badges[0].texture,
            renderer().styleTextureIds().clusterDigits);
  EXPECT_NE(renderer().styleTextureIds().clusterDigits, dayDigits);
  // Nothing is loaded or released by a fast switch.
  EXPECT_EQ(namesOf(renderer().styleImages().textureIds(0)), firstBefore);
  EXPECT_EQ(namesOf(renderer().styleImages().textureIds(1)), secondBefore);

  // The day folder without its trailing slash matches no style, so style 1 stays current.
  std::string withoutSlash = folderOf("DayStyle");
  withoutSlash.pop_back();
  gl->run([&] { VX_FastSwitchStyle(withoutSlash.c_str()); });
  EXPECT_EQ(current(), bike);

  // Unloading is refused while the fast set is the current one.
  gl->run([] { VX_UnloadFastStyle(); });
  EXPECT_NE(log("Core").find("Can't unload FastStyle while active!"), std::string::npos);
  EXPECT_TRUE(renderer().hasFastStyle());

  gl->run([] { VX_FastSwitchStyle(folderOf("DayStyle").c_str()); });
  EXPECT_EQ(current(), day);
  // Set 1's names are taken after switching back; each must be deleted once the fast style is
  // unloaded.
  const auto second = namesOf(renderer().styleImages().textureIds(1));
  gl->run([] { VX_UnloadFastStyle(); });
  EXPECT_FALSE(renderer().hasFastStyle());
  gl->run([&] {
    for (const uint32_t name : second) {
      EXPECT_EQ(glIsTexture(name), GL_FALSE) << name;
    }
  });

  VX_RemoveStyle(0);
  gl->run([] { VX_FastSwitchStyle(folderOf("DayStyle").c_str()); });
  EXPECT_EQ(VXEngineState::instance().styles.size(), 2u);
  VX_RemoveStyle(1);
  EXPECT_EQ(VXEngineState::instance().styles.count(1), 0u);
}

// The category table answers one entry per category id of the codes below 500 whose
// zoom-18 record carries a category.
TEST_F(StyleSwitchTest, PlaceCategoriesOfTheDayStyle) {
  start();
  std::map<uint32_t, VXPOIData> categories;
  EXPECT_EQ(VX_GetPOIDataMap(categories), 1);
  std::set<uint32_t> expected;
  const auto content = current()->snapshot();
  // Every code below 500 is looked up at zoom 18; only records with categoryFlag add their id, cut
  // to 16 bits, and the set merges duplicate ids into the count the map must match.
  for (uint16_t code = 0; code < 500; ++code) {
    const auto record = content->find(false, code, 18);
    if (record != nullptr && record->categoryFlag) {
      expected.insert(static_cast<uint16_t>(record->categoryId));
    }
  }
  // An empty expectation would make the size check pass trivially.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(categories.size(), expected.size());
  for (const uint32_t id : expected) {
    EXPECT_EQ(categories.count(id), 1u) << id;
  }
}

// Pop-up street names were measured and drawn with the old style's fonts and images: both
// switches drop the frame's candidates, entries, boxes and plates, and the labels kept for
// the next frame.
TEST_F(StyleSwitchTest, BothSwitchesEmptyThePopupStreetNames) {
  start();
  VXStyleParameters bicycle;
  bicycle.styleId = 1;
  bicycle.styleFolder = folderOf("BicycleStyle");
  bicycle.styleFileName = folderOf("BicycleStyle") + "bicyclestyle.json";
  bicycle.styleDetailLevel = 1;
  bicycle.displayDensity = 2;
  bicycle.styleOption = 1;
  VX_ParseStyle(bicycle, false);
  gl->run([] { VX_LoadFastStyle(1); });
  ASSERT_TRUE(renderer().hasFastStyle());

  RoadLabels& popups = renderer().mapLabelPasses().popupLabels();
  // fill writes on the GL thread under the renderer mutex so it cannot race a frame, and then
  // checks from the test thread that labels were remembered and boxes placed.
  const auto fill = [&] {
    gl->run([&] {
      std::lock_guard frame(renderer().rendererMutex());
      ASSERT_FALSE(renderer().fonts().empty());
      const VXViewState view = *VXEngineState::instance().viewState;
      popups.placer().beginPass(view, MapLabelPasses::screenProjection(view), false);
      TextLabel label;
      label.kind = TextLabel::kPopupStreet;
      label.name = label.text = "Main Street";
      label.fontIndex = renderer().fonts().begin()->first;
      label.width = 40.0f;
      label.background.name = 1;
      popups.candidates().add(label);
      // Placing the first candidate produces the remembered label and placed box; the second add,
      // the anchor and the entry give the switch more lists to clear.
      popups.placeCandidates(view, renderer().fonts(), 0, 0.0, false);
      popups.candidates().add(label);
      popups.popupAnchors.push_back({0.0f, 0.0f});
      popups.popupEntries.emplace_back();
    });
    ASSERT_FALSE(popups.rememberedLabels().empty());
    ASSERT_FALSE(popups.obstacles().placedBoxes.empty());
  };
  const auto expectEmpty = [&](const char* which) {
    EXPECT_TRUE(popups.rememberedLabels().empty()) << which;
    EXPECT_TRUE(popups.candidates().empty()) << which;
    EXPECT_TRUE(popups.popupEntries.empty()) << which;
    EXPECT_TRUE(popups.popupAnchors.empty()) << which;
    EXPECT_TRUE(popups.obstacles().placedBoxes.empty()) << which;
    EXPECT_TRUE(popups.backgroundBatches().empty()) << which;
  };

  fill();
  // fill runs before each switch so each one is shown to clear the lists by itself: first the fast
  // switch to style 1, then a full switch to night.
  gl->run([] { VX_FastSwitchStyle(folderOf("BicycleStyle").c_str()); });
  ASSERT_EQ(current(), VXEngineState::instance().styles.at(1));
  expectEmpty("fast switch");

  fill();
  const std::string night = folderOf("NightStyle");
  ASSERT_EQ(gl->run([&] {
                return VX_SwitchStyle(night.c_str(), (night + "nightstyle.json").c_str(), 1, 2);
              }).value(),
            1);
  expectEmpty("full switch");
}

}  // namespace
