// The world textures on a GL thread with their real loader thread: the hand-over of decoded
// tiles, the uploads, recolouring and the quads of a frame, read back as pixels.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/render/BackgroundLayersGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

constexpr float kWorld = 33554432.0f;
constexpr float kLayer0Side = 4194304.0f;
const std::array<uint32_t, 4> kColours{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

// An atlas of n x n tiles, each painted in one colour index: the first column's tiles in
// colour 1, the last column's in colour 2, the others in colour 0.
std::string atlasOf(int perSide) {
  return layerFileOf(perSide * perSide, kWorldTexturePayloadBytes, [perSide](int tile) {
    const int column = tile % perSide + 1;
    return column == 1         ? static_cast<char>(0x55)
           : column == perSide ? static_cast<char>(0xAA)
                               : '\0';
  });
}

using WorldHandOvers = HandOvers<WorldTextureKey, WorldTextureImage>;
WorldHandOvers& handed = WorldHandOvers::instance();
constexpr auto keepHandOver = &WorldHandOvers::keep;

class WorldTexturesGLTest : public ShaderProgramsGLTest {
 protected:
  void SetUp() override {
    ShaderProgramsGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    writeWholeFile(scratch / "worldL-1.tex", atlasOf(4));
    writeWholeFile(scratch / "worldL0.tex", atlasOf(8));
    folders.resourceFolder = scratch.path();
    world = std::make_unique<WorldTextures>(folders, 2, 16u << 20, kColours);
  }

  void releaseOnGLThread() override { world.reset(); }

  // Draws the pass into a target that shows x from `left` to `right` and y from 0 to the
  // target's height in the same units.
  platform::RGBAImage drawPassOver(const WorldTextureBox& box, float zoom, float left, float right,
                                   int width, int height) {
    return gl
        ->run([&] {
          DrawTarget target(width, height, {255, 255, 255, 255});
          MatrixStack& matrices = ShaderLibrary::instance().matrices();
          matrices.matrixMode(kMatrixProjection);
          matrices.loadIdentity();
          const float bottom = (right - left) * static_cast<float>(height) / width;
          matrices.ortho(left, right, bottom, 0.0f, -1.0f, 1.0f);
          matrices.matrixMode(kMatrixModelView);
          matrices.loadIdentity();
          world->draw(box, zoom, true);
          world->drawPass(box);
          return target.read();
        })
        .value();
  }

  WorldTextureFolders folders;
  std::unique_ptr<WorldTextures> world;
};

TEST_F(WorldTexturesGLTest, ALoadedTileIsHandedOverUploadedAndCached) {
  ASSERT_TRUE(world->startLoader(keepHandOver));
  const WorldTextureBox box{10.0f, 10.0f, 20.0f, 20.0f};
  ASSERT_TRUE(gl->run([&] {
                  world->setViewSize(64, 64, 1.0f);
                  return world->draw(box, 4.5f, false);
                }).value());
  ASSERT_TRUE(handed.waitFor(1));
  EXPECT_TRUE(world->loaderBusy());
  EXPECT_EQ(*handed.record, (WorldTextureKey{0, 1, 1}));
  EXPECT_TRUE(
      gl->run([&] { return world->uploadLoaded(handed.record, handed.image, kColours); }).value());
  const WorldTexture* cached = world->cache().find({0, 1, 1});
  ASSERT_NE(cached, nullptr);
  EXPECT_NE(cached->texture, 0u);
  EXPECT_EQ(cached->payload.size(), kWorldTexturePayloadBytes);
  world->stopLoader();
  EXPECT_FALSE(world->loaderRunning());
}

TEST_F(WorldTexturesGLTest, AStyleChangeBeforeTheUploadDropsTheImageButTheFourthColourDoesNot) {
  ASSERT_TRUE(world->startLoader(keepHandOver));
  ASSERT_TRUE(gl->run([&] {
                  world->setViewSize(64, 64, 1.0f);
                  return world->draw({10.0f, 10.0f, 20.0f, 20.0f}, 4.5f, false);
                }).value());
  ASSERT_TRUE(handed.waitFor(1));
  std::array<uint32_t, 4> newWater = kColours;
  newWater[0] = 0x010203;
  // The dropped image leaves the tile to be loaded again: the next frame requests it.
  EXPECT_FALSE(
      gl->run([&] { return world->uploadLoaded(handed.record, handed.image, newWater); }).value());
  EXPECT_FALSE(world->cache().contains({0, 1, 1}));
  world->setTextureFolder("", newWater);
  ASSERT_TRUE(gl->run([&] {
                  return world->draw({10.0f, 10.0f, 20.0f, 20.0f}, 4.5f, false);
                }).value());
  ASSERT_TRUE(handed.waitFor(2));
  EXPECT_EQ(handed.image->colours, newWater);
  std::array<uint32_t, 4> newWaterOtherFourth = newWater;
  newWaterOtherFourth[3] = 0x654321;
  EXPECT_TRUE(gl->run([&] {
                  return world->uploadLoaded(handed.record, handed.image, newWaterOtherFourth);
                }).value());
  EXPECT_TRUE(world->cache().contains({0, 1, 1}));
}

TEST_F(WorldTexturesGLTest, StoppingReleasesALoaderWaitingForItsUpload) {
  ASSERT_TRUE(world->startLoader(keepHandOver));
  ASSERT_TRUE(gl->run([&] {
                  world->setViewSize(64, 64, 1.0f);
                  return world->draw({10.0f, 10.0f, 20.0f, 20.0f}, 4.5f, false);
                }).value());
  ASSERT_TRUE(handed.waitFor(1));
  // A frame with nothing handed over does not release it either.
  gl->run([&] { return world->uploadLoaded(nullptr, nullptr, kColours); });
  EXPECT_TRUE(world->loaderBusy());
  world->stopLoader();
  EXPECT_FALSE(world->loaderRunning());
  world->stopLoader();
}

TEST_F(WorldTexturesGLTest, BelowTheTileZoomTheBackgroundIsDrawnThreeTimesSideBySide) {
  // No style: no background image, so the dark quad stands in for it.
  const platform::RGBAImage image =
      drawPassOver({0.0f, 0.0f, kWorld, kWorld}, 2.0f, -kWorld, 2.0f * kWorld, 96, 32);
  ASSERT_TRUE(gl->run([&] { world->setViewSize(96, 32, 1.0f); }).ok());
  const platform::RGBAImage drawn =
      drawPassOver({0.0f, 0.0f, kWorld, kWorld}, 2.0f, -kWorld, 2.0f * kWorld, 96, 32);
  EXPECT_EQ(pixelAt(image, 48, 16), (RGBA{255, 255, 255, 255}));  // before the view size
  for (const int x : {5, 48, 90}) {
    EXPECT_EQ(pixelAt(drawn, x, 16), (RGBA{5, 20, 34, 255})) << x;
  }
  EXPECT_TRUE(world->requestSet().empty());
}

TEST_F(WorldTexturesGLTest, TilesWestOfTheWorldAreShiftedAndRecolouredByTheStyle) {
  ASSERT_TRUE(gl->run([&] { world->setViewSize(64, 32, 1.0f); }).ok());
  // A view across x = 0 at layer 0: column 8 (colour 2) west of it, column 1 (colour 1) east.
  const WorldTextureBox box{-1000.0f, 0.0f, 1000.0f, 1000.0f};
  const platform::RGBAImage image = drawPassOver(box, 4.5f, -kLayer0Side, kLayer0Side, 64, 32);
  EXPECT_EQ(pixelAt(image, 16, 28), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 48, 28), (RGBA{0, 255, 0, 255}));
  EXPECT_TRUE(world->cache().contains({0, 1, 8}));
  // New colours repaint the cached tiles from their payloads.
  world->setTextureFolder("", {0x0000FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF});
  ASSERT_TRUE(gl->run([&] { world->applyStyle(true); }).ok());
  const platform::RGBAImage recoloured = drawPassOver(box, 4.5f, -kLayer0Side, kLayer0Side, 64, 32);
  EXPECT_EQ(pixelAt(recoloured, 16, 28), (RGBA{0, 255, 255, 255}));
  EXPECT_EQ(pixelAt(recoloured, 48, 28), (RGBA{255, 255, 0, 255}));
}

}  // namespace
