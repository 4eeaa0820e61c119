/*
 * Tests of the map renderer's font objects, each built on a fresh engine. SetUp turns on file
 * logging, makes a scratch data folder, starts a GL thread, initialises the engine with the day
 * style, and then runs the GL initialisation on that thread. Tests compare the renderer's fonts
 * with the style's font entries, or edit the style and run setupFonts again. fontObjects records
 * each font's address by id, so a test can tell a kept object from a rebuilt one. Texture work
 * goes through gl->run, and TearDown ends the engine with VX_Finalize.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/items/fonts/FontTestSupport.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

// The renderer's fonts of the kit's day style, made, refreshed and rebuilt by the GL set-up;
// each test is a process of its own.
namespace {

const std::string kStyles = YPK_BUILT_STYLES;
const std::string kDayFolder = kStyles + "DayStyle/";

class RendererFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapRenderer), true);
    ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
    // The single version-list entry names the same layout folder that addLayoutFolder creates just
    // before it.
    DataFolderFixture(scratch / "data")
        .addLayoutFolder("20150413")
        .putVersionList({"20150413 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic x"});
    parameters.dataPaths[0] = scratch / "data";
    parameters.commonResourcesPath = kStyles + "Common/";
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 0;
    parameters.styleFolderPath = kDayFolder;
    parameters.styleFilePath = kDayFolder + "daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 0;
    parameters.screenScale = 1.0f;
    // The GL thread must exist before VX_InitializeGL can run on it. That call comes after
    // VX_Initialize and the 64 by 48 viewport, and any nonzero result fails the set-up.
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(VX_Initialize(parameters));
    VXEngineState::instance().viewState->viewportWidth = 64;
    VXEngineState::instance().viewState->viewportHeight = 48;
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
  }

  void TearDown() override { VX_Finalize(); }

  // The day style's file with every `from` replaced by `to`, loaded into the current slot.
  void loadEditedDayStyle(const std::string& from, const std::string& to) {
    std::string text = readWholeFile(kDayFolder + "daystyle.json");
    // Only the first occurrence of `from` is replaced; if `from` is absent, the test fails here
    // instead of loading an unchanged style.
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    const std::string file = scratch / "edited.json";
    std::ofstream(file) << text;
    // The style folder stays the kit's day folder, so the style's resources still resolve there;
    // only the file is the edited copy.
    StyleCollection* style = VXEngineState::instance().currentStyle.load();
    style->prepareLoad(0, kDayFolder, file, 1, 0);
    ASSERT_TRUE(style->load());
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }

  // Maps ids to raw addresses, not to fonts, so two equal maps mean that every font object
  // survived unchanged.
  static std::map<int32_t, const TextureFont*> fontObjects() {
    std::map<int32_t, const TextureFont*> objects;
    for (const auto& [id, font] : renderer().fonts()) {
      objects.emplace(id, font.get());
    }
    return objects;
  }

  ScratchFolder scratch;
  VXInitParameters parameters;
  std::unique_ptr<platform::GLThread> gl;
};

// The renderer holds exactly one font per style font. Each file name is resolved in the kit's
// Common folder with a loaded face, and the size and halo are copied from the style.
TEST_F(RendererFontsTest, OneFontPerStyleFontFromTheCommonFolder) {
  const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
  ASSERT_FALSE(content->fonts.empty());
  EXPECT_EQ(renderer().fonts().size(), content->fonts.size());
  for (const auto& [id, styleFont] : content->fonts) {
    const auto& font = renderer().fonts().at(styleFont.id);
    ASSERT_EQ(font->fontFiles.size(), styleFont.fileNames.size());
    for (std::size_t i = 0; i < font->fontFiles.size(); ++i) {
      EXPECT_EQ(font->fontFiles[i], kStyles + "Common/" + styleFont.fileNames[i]);
      EXPECT_NE(font->faces[i], nullptr);
    }
    EXPECT_EQ(font->fontSize, styleFont.size);
    EXPECT_EQ(font->halo, styleFont.halo);
    EXPECT_TRUE(font->hasAtlas());
  }
}

TEST_F(RendererFontsTest, RefreshKeepsFontsAndGivesNewTextures) {
  std::map<int32_t, unsigned> names;
  // Preloading letters and uploading the atlas gives each font a glyph texture name, which is
  // recorded by id before the refresh.
  ASSERT_TRUE(gl->run([&] {
                  for (const auto& [id, font] : renderer().fonts()) {
                    font->preloadLetters();
                    font->uploadAtlas();
                    names[id] = font->glyphTexture;
                  }
                }).ok());
  const auto before = fontObjects();
  // The refresh must keep every font object at the same address. It must also give each font new
  // texture names, refilled from the glyphPixels and haloPixels the font keeps.
  ASSERT_EQ(gl->run([] { return VX_InitializeGL(1, 0, 0); }).value(), 0);
  EXPECT_EQ(fontObjects(), before);
  ASSERT_TRUE(
      gl->run([&] {
          for (const auto& [id, font] : renderer().fonts()) {
            EXPECT_NE(font->glyphTexture, names[id]);
            EXPECT_EQ(readTextureAlpha(font->glyphTexture, font->atlasWidth), font->glyphPixels);
            EXPECT_EQ(readTextureAlpha(font->haloTexture, font->atlasWidth), font->haloPixels);
          }
        }).ok());

  // A reload makes new font objects: their atlases hold none of the preloaded letters.
  ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 1, 0); }).value(), 0);
  EXPECT_EQ(renderer().fonts().size(), before.size());
  for (const auto& [id, font] : renderer().fonts()) {
    EXPECT_TRUE(font->glyphs.empty()) << id;
  }
}

// Raising the one fontsize of 13.0 to 15.0 must rebuild only font 2. Every other id keeps its old
// object, which is checked by address.
TEST_F(RendererFontsTest, StyleChangeRebuildsOnlyTheChangedFont) {
  const auto before = fontObjects();
  loadEditedDayStyle("\"fontsize\" : 13.0", "\"fontsize\" : 15.0");
  ASSERT_TRUE(gl->run([] { renderer().setupFonts(0); }).ok());
  const auto after = fontObjects();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [id, font] : after) {
    if (id == 2) {
      EXPECT_EQ(renderer().fonts().at(id)->fontSize, 15.0f);
    } else {
      EXPECT_EQ(font, before.at(id)) << id;
    }
  }
}

// With its file renamed to a missing one, font 3 ends up with no files and no atlas. addText still
// reports success but queues nothing, and drawing the empty screen batch also succeeds.
TEST_F(RendererFontsTest, FontWithoutFilesDrawsNothing) {
  loadEditedDayStyle("\"filename\" : \"DejaVuSans-Bold.ttf\"", "\"filename\" : \"NoSuchFont.ttf\"");
  ASSERT_TRUE(gl->run([] { renderer().setupFonts(0); }).ok());
  const auto& font = renderer().fonts().at(3);
  EXPECT_TRUE(font->fontFiles.empty());
  EXPECT_FALSE(font->hasAtlas());
  ASSERT_TRUE(gl->run([&] {
                  EXPECT_TRUE(font->addText("Monaco", 4, 4, GLColor{}, GLColor{}));
                  EXPECT_TRUE(font->screenBatch.empty());
                  EXPECT_TRUE(font->drawBatch(false, TextureFont::kScreenBatch));
                }).ok());
}

}  // namespace
