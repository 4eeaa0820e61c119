// The map of Monaco drawn through the flat interface on a GL thread: the frame loop, the
// world's land and water around the map, the areas and roads, the compass, the marker, empty
// viewports and the end of the engine. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/camera/ViewAreas.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

class MapViewGLTest : public MonacoEngineGLTest {
 protected:
  MapViewGLTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .logModules = {static_cast<int32_t>(EngineLogModule::MapRenderer), 21}}) {}

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  static uint32_t worldWater() {
    return VXEngineState::instance().currentStyle.load()->snapshot()->world.waterColor;
  }

  static uint32_t sixteenBitTexel(uint32_t rgb) {
    return ((rgb >> 19 & 0x1F) * 255 / 31) << 16 | ((rgb >> 10 & 0x3F) * 255 / 63) << 8 |
           ((rgb >> 3 & 0x1F) * 255 / 31);
  }

  static void expectColour(const platform::RGBAImage& image, int x, int y, uint32_t rgb) {
    const auto pixel = image.pixel(x, y);
    const int expected[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                             static_cast<int>(rgb & 0xFF)};
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(pixel[static_cast<std::size_t>(c)], expected[c], 2) << "at " << x << "," << y;
    }
  }

  std::string apiLog() { return readWholeFile(monaco.scratch() / "logs/VX_API.appLog"); }
};

TEST_F(MapViewGLTest, OutsideTheExtractTheWorldShowsItsLandAndSea) {
  // View D: zoom 9 over the extract's western edge, with France inland of Nice and the open
  // sea south of Cap Ferrat, as the world textures' 5-6-5 texels hold their colours.
  VX_SetViewPosition(7.349, 43.74, 0, 0);
  VX_SetZoom(9.0f, 0, 0);
  renderUntilComplete();
  const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
  const struct {
    double longitude;
    double latitude;
    uint32_t colour;
  } places[] = {{7.0, 43.74, sixteenBitTexel(content->world.landmassColor)},
                {7.3, 43.5, sixteenBitTexel(worldWater())}};
  const platform::RGBAImage image = frame();
  for (const auto& place : places) {
    double x = 0.0;
    double y = 0.0;
    VX_GPSToScreen(place.longitude, place.latitude, &x, &y);
    ASSERT_GT(x, 0.0);
    expectColour(image, static_cast<int>(x), static_cast<int>(y), place.colour);
  }
}

TEST_F(MapViewGLTest, ViewEShowsTheGlobeInItsGlowOnTheNight) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(2.0f, 0, 0);
  for (int frame = 0; frame < 5; ++frame) {
    render();
  }
  EXPECT_TRUE(renderer().lastFrame().globeDrawn);
  const platform::RGBAImage image = frame();
  // The globe's water, as its 5-6-5 texture holds it: the sea west of Sardinia, about four
  // degrees south of Monaco.
  expectColour(image, kSide / 2, kSide / 2 + 15, sixteenBitTexel(worldWater()));
  expectColour(image, 0, 0, 0x051422);
  // The sphere's radius is 200 pixels at zoom 2 and the glow reaches 1.225 times as far:
  // between them the glow is blended over the night.
  const auto ring = image.pixel(kSide / 2 + 222, kSide / 2);
  const auto beyond = image.pixel(kSide / 2 + 184, kSide / 2 + 184);
  EXPECT_GT(ring[0], 5);
  EXPECT_GT(ring[2], 34);
  EXPECT_EQ(beyond[0], 5);
  EXPECT_EQ(beyond[2], 34);
}

TEST_F(MapViewGLTest, ViewAFindsMonacosTilesAndTheCompassIsDrawn) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(13.0f, 0, 0);
  VX_SetNorthIndicator(1, 5, 5);
  renderUntilComplete();
  EXPECT_GT(renderer().lastFrame().visibleRoadTiles + renderer().lastFrame().visibleShapeTiles, 0);
  float rect[4] = {};
  ASSERT_TRUE(VX_GetCompassRect(rect));
  EXPECT_EQ(rect[0], kSide - 69.0f);
  EXPECT_EQ(rect[1], 5.0f);
  EXPECT_EQ(rect[2], 64.0f);
  EXPECT_EQ(rect[3], 64.0f);
  const platform::RGBAImage image = frame();
  // The compass's images differ from the water behind them somewhere in its square.
  const uint32_t water = worldWater();
  int differing = 0;
  for (int y = 5; y < 69; ++y) {
    for (int x = kSide - 69; x < kSide - 5; ++x) {
      const auto pixel = image.pixel(x, y);
      differing += std::abs(pixel[0] - static_cast<int>(water >> 16 & 0xFF)) > 8 ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 100);
  const std::string log = apiLog();
  const auto position = log.find("VX_SetViewPosition 7.4246 43.7384 0 0");
  const auto zoom = log.find("VX_SetZoom 13.000000 0 0");
  const auto frameLine = log.find("VX_Render", zoom);
  ASSERT_NE(position, std::string::npos);
  ASSERT_NE(zoom, std::string::npos);
  EXPECT_LT(position, zoom);
  EXPECT_NE(frameLine, std::string::npos);
}

TEST_F(MapViewGLTest, TheLastFramesProjectionConvertsTaps) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(16.5f, 0, 0);
  ASSERT_TRUE(VX_SetView3D(1));
  render();
  EXPECT_TRUE(renderer().frameIs3D());
  // A point above the centre, below the horizon, lies further away in 3D than in the flat
  // view.
  double longitude = 0.0;
  double latitude = 0.0;
  ASSERT_TRUE(VX_ScreenToGPS(kSide / 2.0, 200.0, &longitude, &latitude));
  double flatLongitude = 0.0;
  double flatLatitude = 0.0;
  ASSERT_EQ(VXEngineState::instance().viewState->screenToGPS(kSide / 2.0, 200.0, 0, flatLongitude,
                                                             flatLatitude),
            1);
  EXPECT_GT(latitude, flatLatitude);
  // The tilt follows the zoom; the first level of 3D starts flat.
  const struct {
    float zoom;
    float tilt;
    float center;
  } cameras[] = {{12.5f, 0.0f, 0.5f}, {13.0f, 10.0f, 0.4f}, {16.0f, 25.0f, 0.3f}};
  for (const auto& c : cameras) {
    VX_SetZoom(c.zoom, 0, 0);
    render();
    EXPECT_TRUE(renderer().frameIs3D()) << c.zoom;
    EXPECT_NEAR(renderer().frameView().currentCamera().tilt, c.tilt, 1e-4) << c.zoom;
    EXPECT_NEAR(renderer().frameView().currentCamera().center, c.center, 1e-4) << c.zoom;
  }
  // Below zoom 12 a 3D request draws flat.
  VX_SetZoom(11.99f, 0, 0);
  render();
  EXPECT_FALSE(renderer().frameIs3D());
}

TEST_F(MapViewGLTest, AnEmptyViewportDrawsNothingAndLeavesTheRedrawFlags) {
  gl->run([this] {
    target.value().bind();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    VX_SetViewport(0, 0, 0, kSide);
  });
  VXRedrawFlags& flags = VXRedrawFlags::instance();
  flags.needsRedraw.store(false);
  flags.changeFlags.store(0);
  EXPECT_TRUE(render());
  EXPECT_FALSE(flags.needsRedraw.load());
  EXPECT_EQ(flags.changeFlags.load(), 0);
  gl->run([] { VX_SetViewport(0, 0, kSide, kSide); });
  const auto pixel = frame().pixel(10, 10);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
}

TEST_F(MapViewGLTest, ANewViewportRebuildsTheFramebufferAndTheSameOneDoesNot) {
  const OffscreenFramebuffer& framebuffer = renderer().offscreenFramebuffer();
  EXPECT_EQ(framebuffer.width, kSide);
  gl->run([] { VX_SetViewport(0, 0, 300, 200); });
  EXPECT_EQ(framebuffer.width, 300);
  EXPECT_EQ(framebuffer.height, 200);
  const GLuint name = framebuffer.framebuffer;
  gl->run([] { VX_SetViewport(0, 0, 300, 200); });
  EXPECT_EQ(framebuffer.framebuffer, name);
  // A size the driver refuses is logged; frames go on without a framebuffer.
  gl->run([] { VX_SetViewport(0, 0, 100000, 100000); });
  EXPECT_EQ(framebuffer.framebuffer, 0u);
  EXPECT_TRUE(render());
}

TEST_F(MapViewGLTest, RenderAfterTheThreadsStoppedDrawsNothingAndStaysInProgress) {
  renderer().stopThreads();
  EXPECT_TRUE(render());
  EXPECT_TRUE(renderer().frameTimer().frameInProgress());
  gl->run([] {});
}

}  // namespace

namespace {

TEST_F(MapViewGLTest, TheMarkerIsDrawnWhereItIsAndAnswersTaps) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(16.0f, 0, 0);
  renderer().setCCPPositionGPS(7.4246, 43.7384, 5.0f, 0);
  // Hidden until the host picks an icon.
  render();
  double x = 0.0;
  double y = 0.0;
  VX_GPSToScreen(7.4246, 43.7384, &x, &y);
  EXPECT_FALSE(VX_IsCCPAtPosition(x, y, 5.0));
  const auto water = frame().pixel(static_cast<int>(x), static_cast<int>(y));
  VX_SetCCPIcon(3);
  render();
  EXPECT_TRUE(VX_IsCCPAtPosition(x + 3.0, y, 5.0));
  EXPECT_FALSE(VX_IsCCPAtPosition(x + 6.0, y, 5.0));
  const auto marked = frame().pixel(static_cast<int>(x), static_cast<int>(y));
  EXPECT_NE(marked, water);
  VX_ShowPosition(0);
  EXPECT_FALSE(VX_IsCCPAtPosition(x, y, 5.0));
}

TEST_F(MapViewGLTest, ACustomIconIsDrawnInItsOwnColours) {
  const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const struct {
    const unsigned char* pixels;
    int width;
    int height;
  } refused[] = {
      {nullptr, 2, 2}, {red, 0, 2}, {red, 2, -1}, {red, 1 << 30, 1 << 30}, {red, 100000, 1}};
  for (const auto& c : refused) {
    EXPECT_EQ(
        gl->run([&c] { return VX_SetCustomCCPIconFromArray(c.pixels, c.width, c.height); }).value(),
        0);
    EXPECT_EQ(renderer().ccpMarker().iconSize(CCPMarker::kCustomIcon).first, 0);
  }
  ASSERT_EQ(gl->run([&red] { return VX_SetCustomCCPIconFromArray(red, 2, 2); }).value(), 1);
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(16.0f, 0, 0);
  renderer().setCCPPositionGPS(7.4246, 43.7384, 5.0f, 0);
  VX_SetCCPIcon(10);
  render();
  double x = 0.0;
  double y = 0.0;
  VX_GPSToScreen(7.4246, 43.7384, &x, &y);
  const auto pixel = frame().pixel(static_cast<int>(x), static_cast<int>(y));
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

}  // namespace

namespace {

// How many pixels of the frame lie within 2 of a colour in every channel.
int pixelsOf(const platform::RGBAImage& image, const GLColor& colour) {
  const int expected[3] = {static_cast<int>(std::lround(colour.r * 255.0f)),
                           static_cast<int>(std::lround(colour.g * 255.0f)),
                           static_cast<int>(std::lround(colour.b * 255.0f))};
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto pixel = image.pixel(x, y);
      bool near = true;
      for (int c = 0; c < 3; ++c) {
        near = near && std::abs(pixel[static_cast<std::size_t>(c)] - expected[c]) <= 2;
      }
      count += near ? 1 : 0;
    }
  }
  return count;
}

GLColor fillOf(uint16_t code, uint16_t zoom) {
  const auto record = VXEngineState::instance().currentStyle.load()->findStyle(
      StyleCollection::StyleMap::Styles, code, zoom);
  return record != nullptr ? record->polygon.fillColor.value : GLColor{};
}

TEST_F(MapViewGLTest, LandUseAndBuildingsAreDrawnBeneathTheRoads) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(16.0f, 0, 0);
  // Frames come at the display's pace while the selector's worker builds the tiles.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    render();
  } while (renderer().lastFrame().missingTiles != 0 && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(renderer().lastFrame().missingTiles, 0);
  EXPECT_GT(renderer().lastFrame().areaElements, 0);
  const platform::RGBAImage image = frame();
  // Buildings cover a good part of central Monaco; land use shows between them.
  EXPECT_GT(pixelsOf(image, fillOf(1020, 16)), kSide * kSide / 100);
  EXPECT_GT(pixelsOf(image, fillOf(1001, 16)), 0);
  // The sea keeps its own colour where the areas leave it.
  EXPECT_GT(pixelsOf(image, fillOf(1012, 16)), 0);
}

TEST_F(MapViewGLTest, TheLabelAreaFactorLeavesTheFirstAreaAlone) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(15.0f, 0, 0);
  render();
  EXPECT_FLOAT_EQ(renderer().labelAreaFactor(), 1.3f);
  VXViewState copy = renderer().frameView();
  computeViewAreas(copy, false);
  const MercatorBox& drawn = renderer().frameView().visibleAreas[0];
  EXPECT_EQ(copy.visibleAreas[0].minX, drawn.minX);
  EXPECT_EQ(copy.visibleAreas[0].maxX, drawn.maxX);
  EXPECT_EQ(copy.visibleAreas[0].minY, drawn.minY);
  EXPECT_EQ(copy.visibleAreas[0].maxY, drawn.maxY);
}

TEST_F(MapViewGLTest, TheHostsIconFacesTheReaderWhateverTheBearing) {
  // 8 × 8 pixels: the upper half red, the lower half blue.
  std::vector<unsigned char> icon(8 * 8 * 4);
  for (std::size_t pixel = 0; pixel < 64; ++pixel) {
    icon[pixel * 4 + (pixel < 32 ? 0 : 2)] = 255;
    icon[pixel * 4 + 3] = 255;
  }
  ASSERT_EQ(gl->run([&icon] { return VX_SetCustomCCPIconFromArray(icon.data(), 8, 8); }).value(),
            1);
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(16.0f, 0, 0);
  renderer().setCCPPositionGPS(7.4246, 43.7384, 5.0f, 0);
  VX_SetCCPIcon(10);
  for (const float bearing : {0.0f, 90.0f, 200.0f}) {
    VX_SetAngle(bearing, 0, 0);
    render();
    double x = 0.0;
    double y = 0.0;
    VX_GPSToScreen(7.4246, 43.7384, &x, &y);
    const platform::RGBAImage image = frame();
    const auto above = image.pixel(static_cast<int>(x), static_cast<int>(y) - 2);
    const auto below = image.pixel(static_cast<int>(x), static_cast<int>(y) + 2);
    EXPECT_EQ(above[0], 255) << bearing;
    EXPECT_EQ(above[2], 0) << bearing;
    EXPECT_EQ(below[0], 0) << bearing;
    EXPECT_EQ(below[2], 255) << bearing;
  }
  // The arrow model holds nothing yet: choosing it draws nothing and breaks nothing.
  VX_SetCCPIcon(0);
  EXPECT_TRUE(render());
}

}  // namespace
