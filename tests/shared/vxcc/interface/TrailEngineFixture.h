/*
 * Starts the engine on the Monaco copy, then centres a zoom-17 view on the middle point of the
 * longest footway among the cached road tiles and draws until the tiles are in, all before any
 * test body runs. findLongestFootway runs before the engine starts and opens its own MapAccess
 * over the same parameters, and SetUp stops if `walk` has fewer than three points. Every GL call
 * goes through `gl->run`, so the framebuffer `target` is created, bound, read and released on the
 * GL thread. Tests feed `walk` to the trail with logWalk, draw with frame and map positions to
 * pixels with toScreen.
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
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"
#include "shared/vxcc/data/RoadTile.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXRenderLoopInterface.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The engine over the Monaco copy with the kit's day style, a 512 × 512 view at zoom 17 over
// the longest footway of the decoded road tiles, drawn on a GL thread into a framebuffer of
// the host's. Each test is a process of its own.
class TrailEngineFixture : public ::testing::Test {
 protected:
  static constexpr int kSide = 512;
  // The road type that findLongestFootway matches in the attribute table.
  static constexpr int kFootway = 29;
  // Cap on the frames renderUntilComplete draws; here every frame counts, with no pause while
  // tiles are still loading.
  static constexpr int kFrameLimit = 50;

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    findLongestFootway();
    // A walk of fewer than three points ends the test here, before the engine starts, so no test
    // runs over a missing or too short walk.
    ASSERT_GE(walk.size(), 3u);
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    // Turns on engine log module 21, whose file is written under the scratch copy's logs folder.
    log.setModuleEnabled(21, true);
    ASSERT_TRUE(log.setLogFolder(monaco.scratch() / "logs", 0));
    const std::string styles = YPK_BUILT_STYLES;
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
    // 64 MiB (64 << 20 bytes) for each of the road, shape and POI caches.
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    parameters.advisor.adviceLanguage = "en";
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(VX_Initialize(parameters));
    // GL setup must run on the GL thread; 0 is the answer this fixture expects.
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
    // The framebuffer is created on the GL thread and its GLResult is carried back into `target`;
    // the ASSERT below checks that it was made.
    target = gl->run([] {
                 return platform::OffscreenFramebuffer::create(
                     {kSide, kSide, platform::ColourAttachment::Texture, false});
               }).value();
    ASSERT_TRUE(target);
    // The viewport covers the whole kSide × kSide framebuffer.
    gl->run([] { VX_SetViewport(0, 0, kSide, kSide); });
    // For a walk of n points the centre is point n / 2, for example point 3 of 7, in the absolute
    // Mercator coordinates findLongestFootway builds.
    const vec2<double>& middle = walk[walk.size() / 2];
    renderer().setViewCenterMercator(middle.x, middle.y);
    renderer().setZoom(17.0f);
    // Its outcome is not checked: after kFrameLimit frames SetUp goes on even if tiles are still
    // missing.
    renderUntilComplete();
  }

  void TearDown() override {
    if (gl != nullptr) {
      // The framebuffer is released on the GL thread by replacing it with a failure, before
      // VX_Finalize; gl is null only when SetUp stopped before the thread started.
      gl->run([this] { target = platform::GLResult<platform::OffscreenFramebuffer>::failure(""); });
    }
    VX_Finalize();
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  static PedestrianTrail& trail() { return renderer().pedestrianTrail(); }

  // Binds `target` on the GL thread before each VX_Render, so the frame lands in the host's
  // framebuffer, and answers VX_Render's result.
  bool render() {
    return gl
        ->run([this] {
          target.value().bind();
          return VX_Render(1);
        })
        .value();
  }

  // Stops at the first frame with no missing tiles and at least one visible road tile; a frame
  // with no road tiles at all does not count as done.
  void renderUntilComplete() {
    for (int frame = 0; frame < kFrameLimit; ++frame) {
      render();
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      if (report.missingTiles == 0 && report.visibleRoadTiles > 0) {
        return;
      }
    }
  }

  // Draws one more frame and reads its pixels back on the GL thread; with YPK_WRITE_PNG set, the
  // image is also written as pngName into that folder, and a failed write fails the test without
  // stopping it.
  platform::RGBAImage frame(const char* pngName) {
    render();
    platform::RGBAImage image =
        gl->run([this] { return target.value().readPixels().value(); }).value();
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

  // Projects a Mercator position through the renderer's frameView; the screen pair is narrowed
  // from double to float.
  vec2<float> toScreen(double x, double y) const {
    double sx = 0.0;
    double sy = 0.0;
    renderer().frameView().mercatorToScreen(x, y, sx, sy);
    return {static_cast<float>(sx), static_cast<float>(sy)};
  }

  MonacoMapCopy monaco;
  // The longest footway's points in absolute Mercator coordinates, filled by findLongestFootway.
  std::vector<vec2<double>> walk;
  std::unique_ptr<platform::GLThread> gl;
  platform::GLResult<platform::OffscreenFramebuffer> target =
      platform::GLResult<platform::OffscreenFramebuffer>::failure("not made");

 private:
  // Scans each .rng file in the cache folder and keeps the points of the longest element whose
  // first segment has the footway type and neither of the 0x30 flag bits.
  void findLongestFootway() {
    MapVersionRegistry registry;
    MapAccess access(monaco.parameters, 0, registry);
    const RoadAttributeTable attributes = access.getAttributes(0);
    double bestLength = 0.0;
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".rng") {
        continue;
      }
      // The tile id is the file name's decimal stem; strtoul gives 0 for a stem with no leading
      // digits.
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      const auto tile = access.getRoadTile(0, id, 255, RoadTileDecodeOptions::kElementBoxes);
      // Tiles that do not decode are skipped.
      if (tile == nullptr) {
        continue;
      }
      for (uint32_t e = 0; e < tile->elements.size(); ++e) {
        // An element's type and flags are taken from its first segment only.
        const RoadSegment& segment = tile->segments[tile->elements[e].firstSegment];
        if (attributes.type(segment.attributeIndex) != kFootway ||
            (attributes.flags(segment.attributeIndex) & 0x30) != 0) {
          continue;
        }
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        tile->getRoadPoints(e, begin, end);
        double length = 0.0;
        // Length is the sum of straight steps between consecutive points; an element with a single
        // point has length 0 and never wins, since bestLength starts at 0.
        for (const MercatorPosition* p = begin + 1; p < end; ++p) {
          length += std::hypot(static_cast<double>(p->x) - (p - 1)->x,
                               static_cast<double>(p->y) - (p - 1)->y);
        }
        // Strictly longer: of two equally long footways the first one found is kept, and directory
        // order decides which that is.
        if (length > bestLength) {
          bestLength = length;
          walk.clear();
          for (const MercatorPosition* p = begin; p < end; ++p) {
            // The stored points are offsets from the tile box's corner; adding x0 and y0 gives
            // absolute Mercator positions.
            walk.push_back({static_cast<double>(p->x) + tile->box.x0,
                            static_cast<double>(p->y) + tile->box.y0});
          }
        }
      }
    }
  }
};
