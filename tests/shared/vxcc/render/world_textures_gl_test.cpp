// The world textures on a GL thread with their real loader thread: the hand-over of decoded
// tiles, the uploads, recolouring and the quads of a frame, read back as pixels.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/FileUtils.h"
#include "shared/vxcc/render/WorldTextures.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tools/standin/GzipWriter.h"

namespace {

constexpr float kWorld = 33554432.0f;
constexpr float kLayer0Side = 4194304.0f;
const std::array<uint32_t, 4> kColours{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

void appendLittleEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// An atlas of n x n tiles, each painted in one colour index: the first column's tiles in
// colour 1, the last column's in colour 2, the others in colour 0.
std::string atlasOf(int perSide) {
  std::string table;
  std::string tiles;
  const auto tableBytes = static_cast<uint32_t>(perSide * perSide * 4);
  for (int row = 1; row <= perSide; ++row) {
    for (int column = 1; column <= perSide; ++column) {
      const char fill = column == 1 ? 0x55 : column == perSide ? static_cast<char>(0xAA) : 0;
      appendLittleEndian32(table, tableBytes + static_cast<uint32_t>(tiles.size()));
      tiles += standin::zlibCompress(std::string(kWorldTexturePayloadBytes, fill));
    }
  }
  return table + tiles;
}

// What the loader hands over, as the renderer's callback would keep it.
struct Handed {
  std::mutex mutex;
  std::condition_variable arrived;
  WorldTextureKey* key = nullptr;
  WorldTextureImage* image = nullptr;
  int count = 0;
};
Handed handed;

void keepHandOver(void* key, void* image) {
  std::lock_guard lock(handed.mutex);
  handed.key = static_cast<WorldTextureKey*>(key);
  handed.image = static_cast<WorldTextureImage*>(image);
  ++handed.count;
  handed.arrived.notify_all();
}

bool waitForHandOver(int count) {
  std::unique_lock lock(handed.mutex);
  return handed.arrived.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return handed.count >= count; });
}

class WorldTexturesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    captureEngineLog(scratch / "logs");
    writeWholeFile(scratch / "worldL-1.tex", atlasOf(4));
    writeWholeFile(scratch / "worldL0.tex", atlasOf(8));
    folders.resourceFolder = scratch.path();
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(gl->run([] {
                  ShaderSetup shaders{bundleShaderFolder()};
                  return ShaderLibrary::instance().init(shaders);
                }).value() != 0);
    world = std::make_unique<WorldTextures>(folders, 2, 16u << 20, kColours);
  }

  void TearDown() override {
    if (gl != nullptr) {
      ASSERT_TRUE(gl->run([this] {
                    world.reset();
                    ShaderLibrary::instance().reset();
                  }).ok());
    }
  }

  // Draws the pass into a target that shows x from `left` to `right` and y from 0 to the
  // target's height in the same units.
  platform::RGBAImage drawPassOver(const WorldTextureBox& box, float zoom, float left, float right,
                                   int width, int height) {
    return gl->run([&] {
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
              }).value();
  }

  ScratchFolder scratch;
  WorldTextureFolders folders;
  std::unique_ptr<platform::GLThread> gl;
  std::unique_ptr<WorldTextures> world;
};

TEST_F(WorldTexturesGLTest, ALoadedTileIsHandedOverUploadedAndCached) {
  ASSERT_TRUE(world->startLoader(keepHandOver));
  const WorldTextureBox box{10.0f, 10.0f, 20.0f, 20.0f};
  ASSERT_TRUE(gl->run([&] {
                world->setViewSize(64, 64, 1.0f);
                return world->draw(box, 4.5f, false);
              }).value());
  ASSERT_TRUE(waitForHandOver(1));
  EXPECT_TRUE(world->loaderBusy());
  EXPECT_EQ(*handed.key, (WorldTextureKey{0, 1, 1}));
  EXPECT_TRUE(gl->run([&] { return world->uploadLoaded(handed.key, handed.image, kColours); })
                  .value());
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
  ASSERT_TRUE(waitForHandOver(1));
  std::array<uint32_t, 4> newWater = kColours;
  newWater[0] = 0x010203;
  // The dropped image leaves the tile to be loaded again: the next frame requests it.
  EXPECT_FALSE(gl->run([&] { return world->uploadLoaded(handed.key, handed.image, newWater); })
                   .value());
  EXPECT_FALSE(world->cache().contains({0, 1, 1}));
  world->setTextureFolder("", newWater);
  ASSERT_TRUE(gl->run([&] { return world->draw({10.0f, 10.0f, 20.0f, 20.0f}, 4.5f, false); })
                  .value());
  ASSERT_TRUE(waitForHandOver(2));
  EXPECT_EQ(handed.image->colours, newWater);
  std::array<uint32_t, 4> newWaterOtherFourth = newWater;
  newWaterOtherFourth[3] = 0x654321;
  EXPECT_TRUE(gl->run([&] {
                return world->uploadLoaded(handed.key, handed.image, newWaterOtherFourth);
              }).value());
  EXPECT_TRUE(world->cache().contains({0, 1, 1}));
}

TEST_F(WorldTexturesGLTest, StoppingReleasesALoaderWaitingForItsUpload) {
  ASSERT_TRUE(world->startLoader(keepHandOver));
  ASSERT_TRUE(gl->run([&] {
                world->setViewSize(64, 64, 1.0f);
                return world->draw({10.0f, 10.0f, 20.0f, 20.0f}, 4.5f, false);
              }).value());
  ASSERT_TRUE(waitForHandOver(1));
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
