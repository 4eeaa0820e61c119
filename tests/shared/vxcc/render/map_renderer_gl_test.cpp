/*
 * Tests the renderer's GL set-up, which runs on a GL thread: shader programs first, then an
 * off-screen framebuffer sized to the view's viewport. The fixture starts that thread and builds a
 * renderer on the test thread with a 64 by 48 viewport. Each test runs initGLResources through
 * initOnGL and checks the answer code, the framebuffer it left behind and the error lines counted
 * in the captured log. TearDown releases the framebuffer on the GL thread and only then destroys
 * the renderer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The renderer's GL set-up on a context: the shader programs, then the off-screen
// framebuffer for the view's viewport. Each test is a process of its own.
namespace {

class MapRendererGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Logging goes into the scratch folder before anything runs, so each test counts only its own
    // error lines.
    captureEngineLog(scratch / "logs");
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    // The first test checks that the framebuffer has exactly this size.
    view.viewportWidth = 64;
    view.viewportHeight = 48;
    // Only the style slot and the view are given; every other collaborator is null.
    renderer = MapRenderer::construct(VXInitParameters{}, nullptr, nullptr, &styleSlot, &view,
                                      nullptr, nullptr);
  }

  void TearDown() override {
    if (gl != nullptr) {
      // The framebuffer was made on the GL thread, so it is released there, before the renderer is
      // destroyed.
      ASSERT_TRUE(gl->run([this] { renderer->releaseFramebuffer(true); }).ok());
    }
    MapRenderer::destroy(renderer);
  }

  int initOnGL(ShaderSetup& shaders) {
    // Answers initGLResources' code: 0 is success and 2 is a shader failure; the three zeros are
    // passed through unchanged.
    return gl->run([&] { return renderer->initGLResources(&styleSlot, shaders, 0, 0, 0); })
        .value();
  }

  ScratchFolder scratch;
  std::unique_ptr<platform::GLThread> gl;
  VXViewState view;
  // Starts empty, so the detail level counts as 0; a test that stores a style clears the slot
  // before that style goes out of scope.
  StyleCollectionSlot styleSlot{nullptr};
  MapRenderer* renderer = nullptr;
};

TEST_F(MapRendererGLTest, BuildsTheProgramsAndAFramebufferOfTheViewport) {
  ShaderSetup shaders{bundleShaderFolder()};
  EXPECT_EQ(initOnGL(shaders), 0);
  expectCompleteFramebuffer(*gl, renderer->offscreenFramebuffer(), 64, 48);
  // Detail level 0 (no style counts as 0) asks for two samples, which this driver lacks.
  EXPECT_EQ(countContaining(rendererLogErrors(scratch / "logs"),
                            "No hardware support for: eExtFramebufferMultisample!"),
            1);

  // Released: names and size zeroed, so the same size builds again.
  ASSERT_TRUE(gl->run([this] { renderer->releaseFramebuffer(true); }).ok());
  EXPECT_EQ(renderer->offscreenFramebuffer().framebuffer, 0u);
  EXPECT_EQ(renderer->offscreenFramebuffer().width, 0);
}

TEST_F(MapRendererGLTest, MediumDetailStylesAskForNoMultisampling) {
  StyleCollection style;
  style.prepareLoad(1, "/", "/style.json", 2, 0);
  styleSlot.store(&style);
  ShaderSetup shaders{bundleShaderFolder()};
  EXPECT_EQ(initOnGL(shaders), 0);
  EXPECT_NE(renderer->offscreenFramebuffer().framebuffer, 0u);
  EXPECT_EQ(countContaining(rendererLogErrors(scratch / "logs"), "No hardware support"), 0);
  // The stored style is a local that dies with the test, so the slot is cleared first.
  styleSlot.store(nullptr);
}

TEST_F(MapRendererGLTest, RefusedFramebufferIsLoggedAndTheSetUpStillSucceeds) {
  // Wider than any texture the driver allows: the colour texture gets no image.
  view.viewportWidth = 1 << 20;
  // A width of 1 << 20, that is 1048576 px, with a height of 4.
  view.viewportHeight = 4;
  ShaderSetup shaders{bundleShaderFolder()};
  EXPECT_EQ(initOnGL(shaders), 0);
  // The refused framebuffer leaves both its name and its width at 0, yet set-up still answers 0.
  EXPECT_EQ(renderer->offscreenFramebuffer().framebuffer, 0u);
  EXPECT_EQ(renderer->offscreenFramebuffer().width, 0);
  EXPECT_EQ(countContaining(rendererLogErrors(scratch / "logs"),
                            "The map is drawn without an off-screen framebuffer: Setup FBO failed."),
            1);
}

TEST_F(MapRendererGLTest, ZeroViewportMakesNoFramebuffer) {
  // Only the width is zeroed; the height stays 48.
  view.viewportWidth = 0;
  ShaderSetup shaders{bundleShaderFolder()};
  EXPECT_EQ(initOnGL(shaders), 0);
  EXPECT_EQ(renderer->offscreenFramebuffer().framebuffer, 0u);
}

TEST_F(MapRendererGLTest, ShaderFailuresAnswerTwoOrThree) {
  const std::string folder = scratch / "shaders/";
  copyShaderFolder(folder);
  // The shaders are copied and one vertex shader is overwritten with invalid source, so compiling
  // it fails.
  writeWholeFile(folder + "fixedPipeline.vert", "void main() { this is not GLSL }\n");
  ShaderSetup broken{folder};
  EXPECT_EQ(initOnGL(broken), 2);
  // Set-up stops at the shaders: no framebuffer is built.
  EXPECT_EQ(renderer->offscreenFramebuffer().framebuffer, 0u);
}

TEST_F(MapRendererGLTest, EachSetUpReadsTheGradientAndAMissingOneKeepsTheList) {
  ShaderSetup shaders{bundleShaderFolder()};
  // The gradient is a single static list shared by every renderer; seeding it shows whether a
  // set-up replaced it.
  MapRenderer::gradient() = {9};
  // The renderer's resource folder is the current folder: no gradient there.
  EXPECT_EQ(initOnGL(shaders), 0);
  EXPECT_EQ(MapRenderer::gradient(), std::vector<uint8_t>{9});
  EXPECT_EQ(countContaining(rendererLogErrors(scratch / "logs"), "Missing gradient data file: "),
            1);

  VXInitParameters parameters;
  parameters.commonResourcesPath = scratch.path();
  // Read back as {1, 2, 3}: 300 does not fit in a byte and is left out.
  writeWholeFile(scratch / "gradient.txt", "1\n2\n300\n3\n");
  MapRenderer* withFolder = MapRenderer::construct(parameters, nullptr, nullptr, &styleSlot, &view,
                                                   nullptr, nullptr);
  EXPECT_EQ(gl->run([&] {
                return withFolder->initGLResources(&styleSlot, shaders, 0, 0, 0);
              }).value(),
            0);
  EXPECT_EQ(MapRenderer::gradient(), (std::vector<uint8_t>{1, 2, 3}));
  // This second renderer has its own framebuffer, released on the GL thread before it is
  // destroyed.
  ASSERT_TRUE(gl->run([&] { withFolder->releaseFramebuffer(true); }).ok());
  MapRenderer::destroy(withFolder);
}

}  // namespace
