#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXRenderLoopInterface.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The engine started on a scratch copy of Monaco with the day style at density 1, drawing
// into a square framebuffer of the host's on a surfaceless GL thread. YPK_BUILT_STYLES names
// the built style folders.
class MonacoEngineGLTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 512;
  static constexpr int kFrameLimit = 50;

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    const std::string styles = YPK_BUILT_STYLES;
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapRenderer), true);
    ASSERT_TRUE(log.setLogFolder(monaco.scratch() / "logs", 0));
    VXInitParameters& parameters = monaco.parameters;
    parameters.commonResourcesPath = styles + "Common/";
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 0;
    parameters.styleFolderPath = styles + "DayStyle/";
    parameters.styleFilePath = styles + "DayStyle/daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 1;
    parameters.screenScale = 1.0f;
    parameters.viewWidth = kSide;
    parameters.viewHeight = kSide;
    parameters.useWorldTextures = true;
    parameters.useGlobe = true;
    parameters.worldTexturesSize = 8;
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    parameters.advisor.adviceLanguage = "en";
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(VX_Initialize(parameters));
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
    // The host's own framebuffer: a surfaceless context has no window to draw into.
    target = gl->run([] {
                 return platform::OffscreenFramebuffer::create(
                     {kSide, kSide, platform::ColourAttachment::Texture, false});
               }).value();
    ASSERT_TRUE(target);
    gl->run([] { VX_SetViewport(0, 0, kSide, kSide); });
  }

  void TearDown() override {
    if (gl != nullptr) {
      gl->run([this] { target = platform::GLResult<platform::OffscreenFramebuffer>::failure(""); });
    }
    VX_Finalize();
  }

  // One frame into the host's framebuffer.
  bool render() {
    return gl
        ->run([this] {
          target.value().bind();
          return VX_Render(1);
        })
        .value();
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }

  // Frames until every visible tile is in its cache.
  int renderUntilComplete() {
    for (int frame = 1; frame <= kFrameLimit; ++frame) {
      render();
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      if (report.missingTiles == 0 && report.visibleRoadTiles + report.visibleShapeTiles > 0) {
        return frame;
      }
    }
    return kFrameLimit;
  }

  MonacoMapCopy monaco;
  std::unique_ptr<platform::GLThread> gl;
  platform::GLResult<platform::OffscreenFramebuffer> target =
      platform::GLResult<platform::OffscreenFramebuffer>::failure("not made");
};
