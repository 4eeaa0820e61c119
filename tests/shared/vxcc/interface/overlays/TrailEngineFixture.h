/*
 * Test base that, before the engine starts, finds the longest footway in the decoded Monaco road
 * tiles and keeps its points as `walk`. It then starts the engine through `MonacoEngineGLTest`,
 * centres a zoom-17 view on the walk's middle point and draws until road tiles are on screen.
 * Tests feed the walk to the pedestrian trail with `logWalk`, draw and read back frames with
 * `frame`, and turn Mercator points into screen points with `toScreen` to look for the trail in
 * the pixels.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/LongestRoad.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The engine over the Monaco copy with the kit's day style, a 512 × 512 view at zoom 17 over
// the longest footway of the decoded road tiles, drawn on a GL thread into a framebuffer of
// the host's. Each test is a process of its own.
class TrailEngineFixture : public MonacoEngineGLTest {
 protected:
  static constexpr int kFootway = 29;
  static constexpr uint16_t kSkippedFootwayFlags = 0x30;

  // Worlds' textures and labels are off, so a frame holds little besides roads and the trail.
  TrailEngineFixture()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.logModules = {21}, .worldTextures = false, .labels = false}) {}

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    {
      // The registry and access live only in this block, so they are gone before the engine itself
      // starts below.
      MapVersionRegistry registry;
      MapAccess access(monaco.parameters, 0, registry);
      walk = longestRoad(access, monaco.cacheFolder(), kFootway, kSkippedFootwayFlags);
    }
    // Three points at least make `walk.size() / 2` an inner point; for 3 points the middle is
    // index 1.
    ASSERT_GE(walk.size(), 3u);
    // The base set-up runs only after the walk is known, because the view is centred on it.
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    const vec2<double>& middle = walk[walk.size() / 2];
    renderer().setViewCenterMercator(middle.x, middle.y);
    renderer().setZoom(17.0f);
    renderUntilComplete();
  }

  static PedestrianTrail& trail() { return renderer().pedestrianTrail(); }

  // Draws up to `kFrameLimit` frames and stops at the first that misses no tile and shows at least
  // one road tile; past the limit it returns with no failure, so later checks meet an unfinished
  // view.
  void renderUntilComplete() {
    for (int frame = 0; frame < kFrameLimit; ++frame) {
      render();
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      if (report.missingTiles == 0 && report.visibleRoadTiles > 0) {
        return;
      }
    }
  }

  platform::RGBAImage frame(const char* pngName) {
    // A fresh frame is drawn first, so the pixels read reflect every call made since the last one.
    render();
    platform::RGBAImage image =
        gl->run([this] { return target.value().readPixels().value(); }).value();
    // When `YPK_WRITE_PNG` names a folder, each frame is also written there under `pngName`, and a
    // failed write fails the test.
    if (const char* out = std::getenv("YPK_WRITE_PNG")) {
      EXPECT_TRUE(platform::writePNG(std::filesystem::path(out) / pngName, image).ok()) << pngName;
    }
    return image;
  }

  // The walk's positions through the trail's own entry.
  void logWalk() {
    for (const vec2<double>& p : walk) {
      trail().logPosition(p.x, p.y);
    }
  }

  vec2<float> toScreen(double x, double y) const {
    double sx = 0.0;
    double sy = 0.0;
    // Uses the view of the last drawn frame, so the answer matches pixels only after a render.
    renderer().frameView().mercatorToScreen(x, y, sx, sy);
    return {static_cast<float>(sx), static_cast<float>(sy)};
  }

  std::vector<vec2<double>> walk;
};
