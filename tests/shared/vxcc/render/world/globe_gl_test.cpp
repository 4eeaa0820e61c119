// The globe on a GL thread with its real worker: the base layer and glow of the first draw,
// the detail layer's hand-over, its release while loading, and the drawn sphere's pixels.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/render/BackgroundLayersGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

// Water blue, landmass green, glacier white.
const std::array<uint32_t, 3> kColours{0x0000FF, 0x00FF00, 0xFFFFFF};
// Monaco's centre in Mercator units.
constexpr double kMonacoX = 17273617.0;
constexpr double kMonacoY = 11980497.0;

using GlobeHandOvers = HandOvers<GlobeTile, GlobeTilePixels>;
GlobeHandOvers& handed = GlobeHandOvers::instance();
constexpr auto keepHandOver = &GlobeHandOvers::keep;

class GlobeGLTest : public ShaderProgramsGLTest {
 protected:
  void SetUp() override {
    ShaderProgramsGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    writeWholeFile(scratch / "globeL0.tex", layerFileOf(1, 512 * 256 / 4, '\0'));
    writeWholeFile(scratch / "globeL1.tex", layerFileOf(8, 512 * 512 / 4, '\0'));
    platform::RGBAImage glow;
    glow.width = 4;
    glow.height = 4;
    glow.pixels.assign(4 * 4 * 4, 255);
    ASSERT_TRUE(platform::writePNG(scratch / "globeglow001.ppng", glow).ok());
    globe =
        std::make_unique<EarthSphere>(64, 64, scratch.path() + "/", scratch.path() + "/", kColours);
  }

  void TearDown() override {
    if (gl != nullptr && globe != nullptr) {
      globe->stopWorker();
    }
    ShaderProgramsGLTest::TearDown();
  }

  void releaseOnGLThread() override {
    if (globe != nullptr) {
      globe->releaseAll();
      globe.reset();
    }
  }

  // One globe frame over Monaco, the sphere `radius` pixels.
  platform::RGBAImage drawGlobe(float radius) {
    return gl->run([&] { return drawGlobeFrame(*globe, kMonacoX, kMonacoY, radius); }).value();
  }

  // Answers the worker's hand-overs as frames would, while each next one arrives within
  // `quiet`; the number answered in all.
  int answerHandOvers(int answered, std::chrono::milliseconds quiet) {
    for (;;) {
      {
        std::unique_lock lock(handed.mutex);
        if (!handed.arrived.wait_for(lock, quiet, [&] { return handed.count > answered; })) {
          return answered;
        }
      }
      gl->run([&] {
        std::lock_guard lock(handed.mutex);
        globe->updateTextures(handed.image, handed.record, true);
      });
      ++answered;
    }
  }

  std::unique_ptr<EarthSphere> globe;
};

TEST(TextureLayerTest, MeshesFollowTheScreenSize) {
  const struct {
    uint32_t width;
    uint32_t height;
    int layer;
    int strips;
    int segments;
  } cases[] = {
      {480, 320, 0, 32, 16}, {481, 320, 0, 64, 32}, {480, 320, 1, 8, 8}, {481, 320, 1, 16, 16}};
  for (const auto& c : cases) {
    const EarthSphere globe(c.width, c.height, "/none/", "/none/");
    const auto layer = globe.makeLayer(c.layer);
    EXPECT_EQ(layer->stripsPerTile(), c.strips) << c.width << " " << c.layer;
    EXPECT_EQ(layer->segmentsPerStrip(), c.segments);
    const std::size_t tiles = c.layer == 0 ? 1 : 8;
    EXPECT_EQ(layer->tiles().size(), tiles);
    EXPECT_EQ(layer->vertices().size(),
              tiles * static_cast<std::size_t>(c.strips * (2 * c.segments + 2)) * 5);
  }
  // The southern edge of layer 0 is its texture's last row, and a band's eastern edge
  // is one strip further in s.
  const EarthSphere small(480, 320, "/none/", "/none/");
  const auto base = small.makeLayer(0);
  const std::vector<float>& v = base->vertices();
  EXPECT_FLOAT_EQ(v[2], -TextureLayer::kRadius);
  EXPECT_FLOAT_EQ(v[4], 1.0f);
  EXPECT_FLOAT_EQ(v[5 + 3], 1.0f / 32.0f);
  // Texels of index 3 take the first colour; 0x1B expands to 3, 2, 1, 0.
  std::vector<uint16_t> texels;
  const uint16_t palette[4] = {1, 2, 3, 4};
  ASSERT_TRUE(expandGlobeIndexes({0x1B}, 4, 1, palette, texels));
  EXPECT_EQ(texels, (std::vector<uint16_t>{4, 3, 2, 1}));
  const EarthSphere coloured(1, 1, "/none/", "/none/", kColours);
  EXPECT_EQ(coloured.palette()[3], coloured.palette()[0]);
  EXPECT_EQ(coloured.palette()[1], 0x07E0);
  // Longitude -180 on the equator is the mesh's first meridian; the north pole lies at -z.
  const auto west = EarthSphere::lonLatToSpherePoint(-180.0, 0.0);
  EXPECT_FLOAT_EQ(west[0], TextureLayer::kRadius);
  EXPECT_NEAR(west[2], 0.0f, 1.0f);
  const auto pole = EarthSphere::lonLatToSpherePoint(0.0, 90.0);
  EXPECT_FLOAT_EQ(pole[2], -TextureLayer::kRadius);
}

TEST_F(GlobeGLTest, TheFirstDrawLoadsTheBaseAndGlowAndTheWorkerBringsTheDetail) {
  ASSERT_TRUE(globe->startWorker(keepHandOver));
  const platform::RGBAImage image = drawGlobe(20.0f);
  EXPECT_TRUE(globe->loaded());
  EXPECT_NE(globe->glowTexture(), 0);
  // The sphere's centre shows water, a corner the night around the glow, and between the
  // sphere's rim and the glow's edge the glow is blended over that night.
  EXPECT_EQ(pixelAt(image, 32, 32), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(image, 0, 0), (RGBA{5, 20, 34, 255}));
  const RGBA ring = pixelAt(image, 32 + 22, 32);
  EXPECT_GT(ring[0], 5);
  EXPECT_LT(ring[0], 255);
  EXPECT_EQ(answerHandOvers(0, std::chrono::seconds(3)), 8);
  for (int wait = 0; wait < 500 && !globe->hasDetailLayer(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(globe->hasDetailLayer());
  EXPECT_EQ(pixelAt(drawGlobe(20.0f), 32, 32), (RGBA{0, 0, 255, 255}));
}

TEST_F(GlobeGLTest, WithoutADetailLayerFileTheBaseLayerStaysDrawn) {
  ASSERT_TRUE(gl->run([this] {
                  globe->stopWorker();
                  globe->releaseAll();
                  std::filesystem::remove(scratch / "globeL1.tex");
                  globe = std::make_unique<EarthSphere>(64, 64, scratch.path() + "/",
                                                        scratch.path() + "/", kColours);
                }).ok());
  ASSERT_TRUE(globe->startWorker(keepHandOver));
  EXPECT_EQ(pixelAt(drawGlobe(20.0f), 32, 32), (RGBA{0, 0, 255, 255}));
  // The worker finds no detail tile and installs its layer empty.
  for (int wait = 0; wait < 500 && !globe->hasDetailLayer(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(globe->hasDetailLayer());
  {
    std::lock_guard lock(handed.mutex);
    EXPECT_EQ(handed.count, 0);
  }
  EXPECT_EQ(pixelAt(drawGlobe(20.0f), 32, 32), (RGBA{0, 0, 255, 255}));
}

TEST_F(GlobeGLTest, ReleasingTheDetailLayerWhileItLoadsDropsItsTiles) {
  ASSERT_TRUE(globe->startWorker(keepHandOver));
  drawGlobe(20.0f);
  ASSERT_TRUE(handed.waitFor(1));
  ASSERT_TRUE(gl->run([&] { globe->releaseDetailLayer(); }).ok());
  // The worker finishes the tile in hand, sees the release and installs nothing.
  const int answered = answerHandOvers(0, std::chrono::milliseconds(500));
  EXPECT_LT(answered, 8);
  EXPECT_FALSE(globe->hasDetailLayer());
  // The next draw starts the load again.
  drawGlobe(20.0f);
  EXPECT_EQ(answerHandOvers(answered, std::chrono::seconds(3)), answered + 8);
  for (int wait = 0; wait < 500 && !globe->hasDetailLayer(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(globe->hasDetailLayer());
}

TEST_F(GlobeGLTest, ATileOfTheWrongSizeIsNotLoaded) {
  writeWholeFile(scratch / "globeL0.tex", layerFileOf(1, 512 * 256 / 4 - 1, '\0'));
  const EarthSphere shortTile(64, 64, scratch.path() + "/", scratch.path() + "/", kColours);
  EXPECT_EQ(shortTile.loadTile(1, 1, 0), nullptr);
  writeWholeFile(scratch / "globeL0.tex", layerFileOf(1, 512 * 256 / 4 + 1, '\0'));
  const EarthSphere longTile(64, 64, scratch.path() + "/", scratch.path() + "/", kColours);
  EXPECT_EQ(longTile.loadTile(1, 1, 0), nullptr);
  EXPECT_NE(globe->loadTile(2, 4, 1), nullptr);
}

}  // namespace
