// The frame's draws of laid-out labels over a Monaco engine: glyphs of both text passes and
// icon quads come out upright where their writers put them. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

const GLColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const GLColor kNoHalo{1.0f, 1.0f, 1.0f, 0.0f};

// The rows (top down) and columns a pixel darker than the white clear colour spans.
struct InkExtent {
  int top = -1;
  int bottom = -1;
  int topRowWidth = 0;
  int bottomRowWidth = 0;
};

bool inked(const platform::RGBAImage& image, int x, int y) {
  return image.pixel(x, y)[0] < 128;
}

int rowWidth(const platform::RGBAImage& image, int y) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width; ++x) {
    if (inked(image, x, y)) {
      first = first < 0 ? x : first;
      last = x;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

InkExtent inkExtent(const platform::RGBAImage& image) {
  InkExtent extent;
  for (int y = 0; y < image.height; ++y) {
    if (rowWidth(image, y) > 0) {
      extent.top = extent.top < 0 ? y : extent.top;
      extent.bottom = y;
    }
  }
  if (extent.top >= 0) {
    extent.topRowWidth = rowWidth(image, extent.top);
    extent.bottomRowWidth = rowWidth(image, extent.bottom);
  }
  return extent;
}

class LabelBatchDrawTest : public MonacoEngineGLTest {
 protected:
  LabelBatchDrawTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    VX_SetZoom(17.0f, 0, 0);
    render();
  }

  // On the GL thread: a flat frame's projection and a fresh pass of the label passes, the
  // target cleared to white.
  static const VXViewState& beginPass(platform::OffscreenFramebuffer& framebuffer) {
    framebuffer.bind();
    const VXViewState& view = renderer().frameView();
    glViewport(0, 0, view.viewportWidth, view.viewportHeight);
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    matrices.multiply(MapLabelPasses::screenProjection(view));
    matrices.matrixMode(kMatrixModelView);
    matrices.loadIdentity();
    renderer().mapLabelPasses().beginMapPass(view, matrices.top(kMatrixProjection), false, false);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return view;
  }

  // The largest font of the style, for glyphs large enough to see their shape.
  static TextureFont& largestFont() {
    TextureFont* largest = nullptr;
    for (const auto& entry : renderer().fonts()) {
      if (entry.second->hasAtlas() &&
          (largest == nullptr || entry.second->fontSize > largest->fontSize)) {
        largest = entry.second.get();
      }
    }
    EXPECT_NE(largest, nullptr);
    return *largest;
  }
};

// Text of both passes is laid out y up about the centre: "T" placed 100 pixels above the
// centre in the map pass and 100 below it in the screen pass shows there, bar on top.
TEST_F(LabelBatchDrawTest, BothTextPassesDrawUprightGlyphsWhereTheyWerePlaced) {
  struct Case {
    int batch;
    float y;
  };
  for (const Case& test :
       {Case{TextureFont::kMapBatch, 100.0f}, Case{TextureFont::kScreenBatch, -100.0f}}) {
    const platform::RGBAImage image =
        gl->run([&] {
            const VXViewState& view = beginPass(target.value());
            TextureFont& font = largestFont();
            if (test.batch == TextureFont::kMapBatch) {
              EXPECT_TRUE(font.addSpacedText("T", -10.0f, test.y, kBlack, kNoHalo, 0.0f));
            } else {
              EXPECT_TRUE(font.addText("T", -10.0f, test.y, kBlack, kNoHalo));
            }
            renderer().mapLabelPasses().drawTextBatches(view);
            EXPECT_TRUE(font.glyphBatch(test.batch).empty());
            return target.value().readPixels().value();
          }).value();
    const InkExtent ink = inkExtent(image);
    const int baseline = kSide / 2 - static_cast<int>(test.y);
    ASSERT_GE(ink.top, 0) << test.batch;
    // The glyph stands on its baseline, a whole glyph high at most.
    EXPECT_LE(ink.bottom, baseline + 2) << test.batch;
    EXPECT_GE(ink.bottom, baseline - 4) << test.batch;
    EXPECT_GT(ink.bottom - ink.top, 8) << test.batch;
    EXPECT_GT(ink.topRowWidth, 2 * ink.bottomRowWidth) << test.batch;
  }
}

// Icon quads are screen points about the centre, y up: one 40 points above the centre lands
// in the upper half at the density's scale, and nothing of it below.
TEST_F(LabelBatchDrawTest, IconQuadsLandAboveTheCentreWhenPlacedAboveIt) {
  const auto textures = renderer().styleImages().textureIds(0);
  int drawnTextures = 0;
  for (const auto& [id, texture] : textures) {
    if (texture.format != TextureRecord::kFormatRgba || texture.name == 0 || drawnTextures >= 3) {
      continue;
    }
    const platform::RGBAImage image =
        gl->run([&, textureId = id] {
            const VXViewState& view = beginPass(target.value());
            MapLabelPasses& labels = renderer().mapLabelPasses();
            labels.mainIcons().appendIconQuad(static_cast<int32_t>(textureId),
                                              {{{-16.0f, 40.0f, 0.0f},
                                                {16.0f, 40.0f, 0.0f},
                                                {16.0f, 72.0f, 0.0f},
                                                {-16.0f, 72.0f, 0.0f}}},
                                              {0.0f, 1.0f, 0.0f, 1.0f}, {255, 255, 255, 255},
                                              false);
            labels.drawIconBatches(view);
            labels.mainIcons().clear();
            return target.value().readPixels().value();
          }).value();
    // The quad's pixels, with a pixel of slack for sampling at its edges.
    const auto insideQuad = [](int x, int y) {
      return y >= kSide / 2 - 73 && y <= kSide / 2 - 40 && x >= kSide / 2 - 17 &&
             x <= kSide / 2 + 16;
    };
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const auto pixel = image.pixel(x, y);
        if (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255) {
          ++(insideQuad(x, y) ? inside : outside);
        }
      }
    }
    EXPECT_EQ(outside, 0) << "texture " << id;
    drawnTextures += inside > 0 ? 1 : 0;
  }
  EXPECT_GT(drawnTextures, 0);
}

}  // namespace
