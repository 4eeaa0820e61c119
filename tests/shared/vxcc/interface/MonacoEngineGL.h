#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// How MonacoEngineGLTest starts the engine; each test names what differs from these.
struct MonacoEngineOptions {
  // The engine log written into the scratch copy's "logs" folder, with these modules on.
  bool log = true;
  std::vector<int32_t> logModules{static_cast<int32_t>(EngineLogModule::MapRenderer)};
  // The world's textures (at size 8) and the globe.
  bool worldTextures = true;
  int displayDensity = 1;
  // The renderer's resource folder instead of the built bundle's "Common".
  std::string commonResourcesPath{};
  // The frame's names, badges and icons. Off for tests that compare two frames pixel by pixel
  // outside the labels: the label jobs may place a name in one frame and not the next.
  bool labels = true;
  // The view's density, as a host's screen scale sets it.
  float screenScale = 1.0f;
};

// The engine started on a scratch copy of Monaco with the day style, drawing into a square
// framebuffer of the host's on a surfaceless GL thread. YPK_BUILT_STYLES names the built
// style folders.
class MonacoEngineGLTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 512;
  static constexpr int kFrameLimit = 50;
  static constexpr std::chrono::seconds kTileWait{60};

  MonacoEngineGLTest() = default;
  explicit MonacoEngineGLTest(MonacoEngineOptions options) : options_(std::move(options)) {}

  // The style file the engine starts with; its images come from the built day style's folder.
  virtual std::string styleFile(const std::string& builtStyles) {
    return builtStyles + "DayStyle/daystyle.json";
  }

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    const std::string styles = YPK_BUILT_STYLES;
    if (options_.log) {
      EngineLog& log = EngineLog::instance();
      log.setOutputBits(EngineLog::kAppendToFile);
      log.setLevelSwitches(true, true, true);
      for (const int32_t module : options_.logModules) {
        log.setModuleEnabled(module, true);
      }
      ASSERT_TRUE(log.setLogFolder(monaco.scratch() / "logs", 0));
    }
    VXInitParameters& parameters = monaco.parameters;
    parameters.commonResourcesPath = styles + "Common/";
    if (!options_.commonResourcesPath.empty()) {
      parameters.commonResourcesPath = options_.commonResourcesPath;
    }
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 0;
    parameters.styleFolderPath = styles + "DayStyle/";
    parameters.styleFilePath = styleFile(styles);
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = options_.displayDensity;
    parameters.screenScale = options_.screenScale;
    parameters.viewWidth = kSide;
    parameters.viewHeight = kSide;
    if (options_.worldTextures) {
      parameters.useWorldTextures = true;
      parameters.useGlobe = true;
      parameters.worldTexturesSize = 8;
    }
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    parameters.advisor.adviceLanguage = "en";
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(VX_Initialize(parameters));
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
    if (!options_.labels) {
      VXEngineState::instance().renderer->setLabelPasses(nullptr);
    }
    useTarget(kSide, kSide);
  }

  // The host's own framebuffer of that size (a surfaceless context has no window to draw
  // into), and the engine's viewport on it.
  void useTarget(int width, int height) {
    gl->run([this, width, height] {
      target = platform::OffscreenFramebuffer::create(
          {width, height, platform::ColourAttachment::Texture, false});
      VX_SetViewport(0, 0, width, height);
    });
    ASSERT_TRUE(target);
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

  // Frames until every visible tile is in its cache. Only frames that waited for no tile
  // count towards the limit: the tile jobs run beside the frames, and on a busy machine they
  // take longer than any number of frames drawn back to back, so a frame still missing tiles
  // is followed by a short pause instead, for as long as kTileWait.
  int renderUntilComplete() {
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    for (int counted = 0; counted < kFrameLimit;) {
      render();
      ++frames;
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      if (report.complete()) {
        return frames;
      }
      if (report.missingTiles > 0 && std::chrono::steady_clock::now() - start < kTileWait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        ++counted;
      }
    }
    return frames;
  }

  MonacoMapCopy monaco;
  std::unique_ptr<platform::GLThread> gl;
  platform::GLResult<platform::OffscreenFramebuffer> target =
      platform::GLResult<platform::OffscreenFramebuffer>::failure("not made");

 private:
  MonacoEngineOptions options_;
};
