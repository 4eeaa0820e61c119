/*
 * Checks the terrain pass through a fixture that builds a map renderer with no map data, stops its
 * threads and puts a TerrainRenderer on top of it. All GL work, including cleanup, runs as tasks
 * on the fixture's GL thread. The one test lays three tiles into the visible list and draws six
 * frames. For each frame it records whether a redraw was asked for and how many tiles hold a
 * texture. It then calls reset and checks that the layer textures are deleted from GL and that the
 * cache and pending list are empty.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The terrain pass of frames without map data: tile pictures are rendered one per frame and
// never complete, so frames are asked for only while the pending list is young; a style
// switch drops every tile and layer picture.
namespace {

class TerrainRendererGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every GL call in the test goes through this object's run(), so a null here ends SetUp before
    // anything else is built.
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    view.viewportWidth = 64;
    view.viewportHeight = 64;
    // The renderer gets pointers to the fields view and styleSlot, so they must stay alive until
    // TearDown destroys it.
    renderer = MapRenderer::construct(VXInitParameters{}, nullptr, nullptr, &styleSlot, &view,
                                      nullptr, nullptr);
    // The frame timer would take the redraw requests this test reads.
    renderer->stopThreads();
    // The last argument is 64u << 20, which is 67,108,864.
    terrain = std::make_unique<TerrainRenderer>(renderer, nullptr, nullptr, &styleSlot, 64u << 20);
  }

  void TearDown() override {
    // If SetUp failed before a GL thread existed, GL cleanup is skipped but the renderer is still
    // destroyed.
    if (gl != nullptr) {
      // The TerrainRenderer is dropped before the framebuffer is released, and both happen on the
      // GL thread, so their GL objects are freed under its context.
      ASSERT_TRUE(gl->run([this] {
                      terrain.reset();
                      renderer->releaseFramebuffer(true);
                    }).ok());
    }
    MapRenderer::destroy(renderer);
  }

  std::unique_ptr<platform::GLThread> gl;
  VXViewState view;
  StyleCollectionSlot styleSlot{nullptr};
  MapRenderer* renderer = nullptr;
  std::unique_ptr<TerrainRenderer> terrain;
};

TEST_F(TerrainRendererGLTest, PicturesAreRenderedOnePerFrameAndRedrawsStop) {
  TerrainRenderer& subject = *terrain;
  ASSERT_TRUE(gl->run([&] {
                  ShaderSetup shaders{bundleShaderFolder()};
                  ASSERT_EQ(renderer->initGLResources(&styleSlot, shaders, 0, 0, 0), 0);
                  DrawTarget target(64, 64);
                  // The box starts at 16777216 on both axes and spans 5000 by 1000 units; at level
                  // 15 the assertion below expects exactly three tiles covering it.
                  MercatorBox box{16777216, 16777216, 16777216 + 5000, 16777216 + 1000};
                  TerrainRenderer::tilesCoveringBox(box, 15, subject.visibleTiles());
                  ASSERT_EQ(subject.visibleTiles().size(), 3u);
                  VXRedrawFlags& redraw = VXRedrawFlags::instance();
                  std::vector<bool> asked;
                  // Six frames are drawn: three give each tile its texture, and the later ones
                  // show when redraw requests stop.
                  for (int frame = 0; frame < 6; ++frame) {
                    // The flag is cleared before each draw, so the value pushed after it reflects
                    // that frame alone.
                    redraw.needsRedraw.store(false);
                    subject.draw();
                    asked.push_back(redraw.needsRedraw.load());
                    EXPECT_EQ(subject.pendingTextures().size(), 3u) << frame;
                    int textured = 0;
                    for (const TerrainTileRef& ref : subject.visibleTiles()) {
                      const auto tile = subject.tileCache().get(ref.key, false);
                      ASSERT_NE(tile, nullptr);
                      textured += tile->texture != 0 ? 1 : 0;
                      // Without map data no picture completes.
                      EXPECT_EQ(tile->builtZoom, -1);
                    }
                    // Frame 0 expects 1 textured tile, frame 1 expects 2, and frames 2 to 5 expect
                    // 3: one new texture per frame, capped at the tile count.
                    EXPECT_EQ(textured, std::min(frame + 1, 3)) << frame;
                  }
                  // Asked while the unchanged list is no older than its size.
                  EXPECT_EQ(asked, (std::vector<bool>{true, true, true, true, false, false}));

                  const GLuint near = subject.nearLayer().texture;
                  const GLuint far = subject.farLayer().texture;
                  ASSERT_NE(near, 0u);
                  ASSERT_NE(far, 0u);
                  // Both layers must hold a texture after the six frames; their cell counts are
                  // expected to be 24 and 128.
                  EXPECT_EQ(subject.nearLayer().cellCount, 24);
                  EXPECT_EQ(subject.farLayer().cellCount, 128);
                  redraw.needsRedraw.store(false);
                  // reset must set the redraw flag, and glIsTexture returning GL_FALSE for the old
                  // names shows the textures were deleted from GL, not merely dropped by the
                  // renderer.
                  subject.reset();
                  EXPECT_TRUE(redraw.needsRedraw.load());
                  EXPECT_EQ(glIsTexture(near), GL_FALSE);
                  EXPECT_EQ(glIsTexture(far), GL_FALSE);
                  EXPECT_EQ(subject.nearLayer().texture, 0u);
                  EXPECT_EQ(subject.tileCache().size(), 0u);
                  EXPECT_TRUE(subject.pendingTextures().empty());
                }).ok());
}

}  // namespace
