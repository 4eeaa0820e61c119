// Icon batches drawn on the surfaceless GL thread: joined strips per texture, alpha textures
// through the alpha program, batches without colours, separate batches, batches whose texture
// is missing, and the road badges' plates as the frame draws them.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/BadgeBatch.h"
#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/items/labels/IconBatchDrawer.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

namespace {

// The target is 120 × 80 pixels; each probe reads row 20, which lies inside every square because
// squares span y 12 to 28.
constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr int32_t kRed = 5;
constexpr int32_t kRedAgain = 6;  // another id of the same image
constexpr int32_t kMask = 12;
// kMissing gets no entry in the texture table, so its square at x 84 must leave the target black.
constexpr int32_t kMissing = 9;
const RGBA kBlack{0, 0, 0, 255};

// A 2 × 2 texture of one colour; GL_ALPHA takes the alpha byte alone.
unsigned solidTexture(GLenum format, RGBA colour) {
  // Four texels: one byte each for GL_ALPHA (4 bytes), four bytes each otherwise (16 bytes).
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 4; ++i) {
    if (format == GL_ALPHA) {
      pixels.push_back(colour[3]);
    } else {
      pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
  }
  unsigned name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Rows of a 2 × 2 alpha texture are 2 bytes long; alignment 1 stops GL from expecting each row
  // padded to 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 2, 2, 0, format, GL_UNSIGNED_BYTE,
               pixels.data());
  // Nearest filtering without mipmaps keeps the texture complete and its colour exact, and
  // clamping keeps edge samples from wrapping.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

// A square of side 16 with its lower left corner at x, y = 12.
LabelGeometry::QuadCorners squareAt(float x) {
  // Corners run counter-clockwise from the lower left; for x = 4 the square covers x 4 to 20, so a
  // probe at 12 is its centre.
  return {{{x, 12.0f, 0.0f}, {x + 16.0f, 12.0f, 0.0f}, {x + 16.0f, 28.0f, 0.0f}, {x, 28.0f, 0.0f}}};
}

void addSquare(IconBatchMap& map, int32_t key, float x, LabelGeometry::ColourBytes colour) {
  // batchFor is used on empty maps here, so it yields a batch for a key not yet present; every
  // square gets the same texture rectangle.
  map.batchFor(key).appendQuad(squareAt(x), {0.0f, 1.0f, 0.0f, 1.0f}, colour);
}

// Only red, green and blue are compared, each within 8; for example 124 passes for an expected
// 128.
bool near(RGBA pixel, RGBA expected) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - expected[i]) > 8) {
      return false;
    }
  }
  return true;
}

class IconBatchGLTest : public ShaderProgramsGLTest {
 protected:
  // Draws the map as the frame's icon step does, the separate batches first, and reads the
  // target back.
  // `density` above 0 draws as the frame's icon step does: points around the target's centre,
  // scaled by (density, -density).
  platform::RGBAImage draw(const IconBatchMap& map, bool separate, bool joined,
                           float density = 0.0f) {
    // The image is filled inside the GL-thread callback and returned once it has run.
    platform::RGBAImage image;
    onGL([&] {
      DrawTarget target(kWidth, kHeight, kBlack);
      IconBatchDrawer::TextureTable textures;
      textures[kRed] = {solidTexture(GL_RGBA, {255, 0, 0, 255}), 2, 2};
      // Copying the record gives both ids the same GL texture name, which is why the first test
      // expects their quads to join.
      textures[kRedAgain] = textures[kRed];
      textures[kMask] = {solidTexture(GL_ALPHA, {0, 0, 0, 255}), 2, 2, TextureRecord::kFormatAlpha};
      ShaderLibrary& library = ShaderLibrary::instance();
      library.useProgram(FixedPipeline);
      usePixelProjection(library, kWidth, kHeight);
      // With density 1 a point (x, y) lands at (60 + x, 40 − y), so a badge at the map origin
      // draws at the target's centre.
      if (density > 0.0f) {
        library.matrices().translate(kWidth / 2.0f, kHeight / 2.0f, 0.0f);
        library.matrices().scale(density, -density, 1.0f);
      }
      // A white base colour lets a batch without colours show its texture unchanged.
      library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
      library.setClientState(kClientPositionArray, 1);
      library.setClientState(kClientTexCoordArray, 1);
      useFrameBlending();
      if (separate) {
        IconBatchDrawer::drawSeparateBatches(map, textures);
      }
      if (joined) {
        drawer.drawJoinedBatches(map, textures);
      }
      // After alpha textures have used the alpha program, the drawer must leave the fixed pipeline
      // current for later steps.
      EXPECT_EQ(library.currentKind(), FixedPipeline);
      // Both arrays are switched off before the read so the shared library's client state does not
      // carry into the next draw.
      library.setClientState(kClientTexCoordArray, 0);
      library.setClientState(kClientColorArray, 0);
      image = target.read();
      // kRedAgain's record repeats kRed's name, so that name comes up twice here.
      for (const auto& entry : textures) {
        glDeleteTextures(1, &entry.second.name);
      }
    });
    return image;
  }

  IconBatchDrawer drawer;
};

TEST_F(IconBatchGLTest, BatchesDrawTheirTexturesInTheirColours) {
  IconBatchMap map;
  addSquare(map, kRed, 4.0f, {255, 255, 255, 255});
  addSquare(map, kRed, 24.0f, {255, 255, 255, 255});       // joined into the same strip
  addSquare(map, kRedAgain, 44.0f, {255, 255, 255, 128});  // same image: joined, half faded
  addSquare(map, kMask, 64.0f, {0, 255, 0, 255});          // alpha texture takes the quad colour
  addSquare(map, kMissing, 84.0f, {255, 255, 255, 255});   // no texture: nothing drawn
  const platform::RGBAImage image = draw(map, true, true);

  struct Probe {
    int x;
    RGBA colour;
  };
  // x 22 falls in the gap between squares at 4 and 24, so it is black; x 52 is in the half-faded
  // square, and 255 × 128 / 255 over black gives about 128; x 92 is the missing texture's square,
  // so it stays black.
  const Probe probes[] = {
      {12, {255, 0, 0, 255}}, {22, kBlack},           {32, {255, 0, 0, 255}},
      {52, {128, 0, 0, 255}}, {72, {0, 255, 0, 255}}, {92, kBlack},
  };
  for (const Probe& probe : probes) {
    const RGBA pixel = pixelAt(image, probe.x, 20);
    EXPECT_TRUE(near(pixel, probe.colour))
        << "x " << probe.x << ": " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
  }
}

TEST_F(IconBatchGLTest, ColourlessBatchDrawsTheTextureAsItIs) {
  IconBatchMap map;
  IconBatch& batch = map.batchFor(kRed);
  // Passing nullptr for the colour output writes positions and texture coordinates only, so this
  // batch has no colours.
  LabelGeometry::appendQuad(&batch.vertices.positions, &batch.vertices.textureCoordinates, nullptr,
                            squareAt(4.0f), {0.0f, 1.0f, 0.0f, 1.0f}, {0, 0, 0, 0});
  // The alpha texture takes blue from the quad colour.
  addSquare(map, kMask, 24.0f, {0, 0, 255, 255});
  const platform::RGBAImage image = draw(map, false, true);
  EXPECT_TRUE(near(pixelAt(image, 12, 20), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(image, 32, 20), {0, 0, 255, 255}));
}

TEST_F(IconBatchGLTest, SeparateBatchesDrawOnlyInTheirOwnStep) {
  IconBatchMap map;
  // The place icon layout writes through the sink and asks for a separate batch there.
  IconQuadSink& sink = map;
  // The last argument asks for a separate batch; drawing joined-only must then leave it black, and
  // separate-only must leave the joined mask square black.
  sink.appendIconQuad(kRed, squareAt(4.0f), {0.0f, 1.0f, 0.0f, 1.0f}, {255, 255, 255, 255}, true);
  addSquare(map, kMask, 24.0f, {0, 255, 0, 255});
  const platform::RGBAImage joinedOnly = draw(map, false, true);
  EXPECT_TRUE(near(pixelAt(joinedOnly, 12, 20), kBlack));
  EXPECT_TRUE(near(pixelAt(joinedOnly, 32, 20), {0, 255, 0, 255}));
  const platform::RGBAImage separateOnly = draw(map, true, false);
  EXPECT_TRUE(near(pixelAt(separateOnly, 12, 20), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(separateOnly, 32, 20), kBlack));
}

TEST_F(IconBatchGLTest, BadgePlatesDrawInTheShieldTextureAtTheBadgeOpacity) {
  ZoomScaleTable::fill();
  BadgeBatch::FontMap fonts;
  // Key 1 matches style.text.badge.font.id below.
  fonts[1] = std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")},
                                           true, 1.0f, 1, 14.0f, 1);
  VXStyle style;
  style.text.badge.font.id = 1;
  auto shield = std::make_shared<StyleBadge>();
  // Giving the shield the id kRed routes the plate's quads to kRed's solid red texture.
  shield->id = kRed;
  style.text.badge.reference = shield;
  VXViewState view;
  view.viewportWidth = kWidth;
  view.viewportHeight = kHeight;
  view.zoom = 17.0f;
  view.visibleAreas[0] = MercatorBox{-3200, -3200, 3199, 3199};
  BadgeText badge;
  std::strncpy(badge.text.data(), "A8", 7);
  badge.pathPoints = {{0, 0}, {1, 0}};
  badge.pathDistances = {0, 1};
  badge.layerCode = 3;
  badge.texLeft = 0.0f;
  badge.texRight = 1.0f;
  badge.texTop = 0.0f;
  badge.texBottom = 1.0f;

  BadgeBatch batch;
  std::vector<PlacedBadge> placed;
  LabelRTree tree;
  IconBatchMap icons;
  BadgeBatch::Pass pass{&view, &style, false, &fonts, &icons, &tree, &placed, nullptr};
  std::vector<BadgeText*> candidates{&badge};
  // Placement writes the plate quads into icons through the pass; the assertion checks that the
  // one candidate was placed.
  batch.placeNew(pass, true, candidates);
  ASSERT_EQ(batch.current().size(), 1u);
  const BadgeText::ShieldSize size = batch.current()[0].shieldSize(view);
  const platform::RGBAImage shown = draw(icons, true, true, 1.0f);
  const int centreX = kWidth / 2;
  const int centreY = kHeight / 2;
  // The half width is truncated; for a width of 30 the probes sit at x 73, inside, and 77, outside
  // the plate.
  const int halfWidth = static_cast<int>(size.width / 2.0f);
  EXPECT_TRUE(near(pixelAt(shown, centreX, centreY), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(shown, centreX + halfWidth - 2, centreY), {255, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(shown, centreX + halfWidth + 2, centreY), kBlack));

  // Its layer gone, the kept badge fades: the plate draws at 0.8 of its opacity.
  BadgeBatch::LayerSet noLayers;
  IconBatchMap fading;
  LabelRTree nextTree;
  std::vector<PlacedBadge> nextPlaced;
  // The batch is cleared, then the kept badge is re-placed with an empty layer set into a fresh
  // icon map, tree and placed list.
  batch.clear(false);
  batch.replaceKept({&view, &style, false, &fonts, &fading, &nextTree, &nextPlaced, nullptr},
                    noLayers, true);
  ASSERT_EQ(batch.current().size(), 1u);
  const platform::RGBAImage faded = draw(fading, true, true, 1.0f);
  // The plate's red is 0.8 × 255 = 204 over black.
  EXPECT_TRUE(near(pixelAt(faded, centreX, centreY), {204, 0, 0, 255}));
}

}  // namespace
