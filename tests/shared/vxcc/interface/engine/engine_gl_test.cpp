/*
 * Checks the numeric answers VX_InitializeGL gives through the whole engine. It answers 0 and
 * leaves the renderer with a complete offscreen framebuffer of the viewport's size, 3 when the
 * smoothing fragment shader file is missing, and 2 when the vertex shader does not compile. SetUp
 * builds a data folder with one layout version, a minimal style and the real shader folder, then
 * starts the GL thread. initializeGL starts the engine, sets the viewport and waits for the GL
 * call's answer.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

// VX_InitializeGL through the whole engine, on a GL thread; each test is a process of its own.
namespace {

class EngineGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapRenderer), true);
    // One layout folder and a version list naming its servers are enough for VX_Initialize to find
    // map data.
    DataFolderFixture(scratch / "data")
        .addLayoutFolder("20150413")
        .putVersionList({"20150413 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic x"});
    parameters.dataPaths[0] = scratch / "data";
    parameters.commonResourcesPath = scratch / "resources";
    // The real shaders are used by default; the failure tests copy them into the scratch folder
    // and damage a single file.
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    parameters.advisor.adviceLanguage = "en";
    writeWholeFile(scratch / "style.json", R"({"version": 1, "layers": []})");
    gl = startGLThread();
    // Without a GL thread no test can run, so SetUp stops here.
    ASSERT_NE(gl, nullptr);
  }

  // Starts the engine with a 64 x 48 viewport and answers VX_InitializeGL on the GL thread.
  int initializeGL() {
    EXPECT_TRUE(VX_Initialize(parameters));
    VXEngineState& state = VXEngineState::instance();
    // The viewport is set after VX_Initialize and before the GL call, so the framebuffer gets the
    // 64 by 48 size that the first test checks.
    state.viewState->viewportWidth = 64;
    state.viewState->viewportHeight = 48;
    // The GL call runs on the GL thread, and the test thread blocks on its result.
    return gl->run([] { return VX_InitializeGL(0, 0, 0); }).value();
  }

  // Each test must leave an engine that VX_Finalize can take down.
  void TearDown() override { EXPECT_TRUE(VX_Finalize()); }

  ScratchFolder scratch;
  VXInitParameters parameters;
  std::unique_ptr<platform::GLThread> gl;
};

TEST_F(EngineGLTest, BuildsTheProgramsAndTheRenderersFramebuffer) {
  EXPECT_EQ(initializeGL(), 0);
  expectCompleteFramebuffer(*gl, VXEngineState::instance().renderer->offscreenFramebuffer(), 64,
                            48);
}

TEST_F(EngineGLTest, MissingSmoothingShaderAnswersThree) {
  parameters.shadersPath = scratch / "shaders/";
  copyShaderFolder(parameters.shadersPath);
  // Only fxaa.frag is removed from the copy; every other shader stays in place.
  std::remove((parameters.shadersPath + "fxaa.frag").c_str());
  EXPECT_EQ(initializeGL(), 3);
}

TEST_F(EngineGLTest, VertexShaderThatDoesNotCompileAnswersTwo) {
  parameters.shadersPath = scratch / "shaders/";
  copyShaderFolder(parameters.shadersPath);
  // The body uses an undeclared name, so the vertex shader cannot compile.
  writeWholeFile(parameters.shadersPath + "fixedPipeline.vert", "void main() { no; }\n");
  EXPECT_EQ(initializeGL(), 2);
}

}  // namespace
