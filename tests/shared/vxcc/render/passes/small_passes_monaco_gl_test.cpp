// The sky over a tilted Monaco frame and the heading indicator at a marker on a Monaco road,
// drawn by whole frames of the engine. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/LongestRoad.h"

namespace {

constexpr int kPrimary = 13;
constexpr int kStandardMarker = 3;

class SmallPassesMonacoTest : public MonacoEngineGLTest {
 protected:
  SmallPassesMonacoTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .displayDensity = 2}) {}

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // The middle point of Monaco's longest primary road, in Mercator units.
  vec2<double> roadPoint() {
    const std::vector<vec2<double>> road =
        longestRoad(*VXEngineState::instance().mapAccess, monaco.cacheFolder(), kPrimary);
    EXPECT_GE(road.size(), 2u);
    return road.empty() ? vec2<double>{} : road[(road.size() - 1) / 2];
  }

  // The view on the road point, the marker there pointing north.
  void viewAtMarker(const vec2<double>& at, float zoom, float angle) {
    const vec2<double> gps = mercatorToGPS(at.x, at.y);
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
    VX_SetZoom(zoom, 0, 0);
    VX_SetAngle(angle, 0, 0);
    VX_SetCCPIcon(kStandardMarker);
    renderer().setCCPPositionMercator(at.x, at.y, 0);
    renderer().setCCPHeading(0.0f, 0);
  }

  static GLColor coneColour() {
    return VXEngineState::instance()
        .currentStyle.load()
        ->snapshot()
        ->navigation.positionMarker.headingColor.value;
  }
};

RGBA pixel(const platform::RGBAImage& image, int x, int y) {
  const auto p = image.pixel(x, y);
  return RGBA{p[0], p[1], p[2], p[3]};
}

bool near(const RGBA& a, const RGBA& b, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) {
      return false;
    }
  }
  return true;
}

TEST_F(SmallPassesMonacoTest, TheKitSkyFillsTheRowsAboveTheHorizonOfATiltedFrame) {
  const vec2<double> at = roadPoint();
  viewAtMarker(at, 17.0f, 30.0f);
  VX_SetCCPIcon(11);
  renderUntilComplete();
  const platform::RGBAImage flat = frame();
  VX_SetView3D(1);
  // The sky is drawn last, over the rows above the horizon: the tilted view's tiles need not
  // be built (under the sanitizers they take minutes).
  render();
  const platform::RGBAImage tilted = frame();
  const auto sky = platform::readPNGFile(std::string(YPK_BUILT_STYLES) + "DayStyle/sky.png");
  ASSERT_TRUE(sky) << sky.error();
  ASSERT_EQ(sky.value().width, 512);
  ASSERT_EQ(sky.value().height, 256);
  // Row 0 of the screen samples the image at v = 10.5 / (h/2 + 10 - h/2 x horizon), column
  // u0 = 30 / 360 at the left edge.
  const float horizon = renderer().frameView().currentCamera().horizon;
  const double v = 10.5 / (kSide / 2 + 10 - 0.5 * kSide * horizon);
  const int row = static_cast<int>(v * 256.0);
  const int column = static_cast<int>(30.0 / 360.0 * 512.0);
  const RGBA texel = pixel(sky.value(), column, row);
  EXPECT_TRUE(near(pixel(tilted, 0, 0), texel, 6))
      << int(pixel(tilted, 0, 0)[0]) << "," << int(pixel(tilted, 0, 0)[1]) << ","
      << int(pixel(tilted, 0, 0)[2]) << " vs " << int(texel[0]) << "," << int(texel[1]) << ","
      << int(texel[2]);
  // Down to the horizon line the picture is sky, not the clear colour.
  const int horizonRow = static_cast<int>(kSide / 2 - 0.5 * kSide * horizon);
  const GLColor ground = groundColor(&VXEngineState::instance().currentStyle);
  const RGBA clear{static_cast<uint8_t>(std::lround(ground.r * 255)),
                   static_cast<uint8_t>(std::lround(ground.g * 255)),
                   static_cast<uint8_t>(std::lround(ground.b * 255)), 255};
  for (int y = 0; y < horizonRow - 2; y += 8) {
    EXPECT_FALSE(near(pixel(tilted, kSide / 2, y), clear, 2)) << y;
  }
  // The flat frame has no sky: its top row is the map's.
  EXPECT_FALSE(near(pixel(flat, 0, 0), texel, 1));
}

// The screen direction, in degrees clockwise from up, and the pixel `distance` away from
// the centre that way.
RGBA along(const platform::RGBAImage& image, double degrees, double distance, int cx, int cy) {
  const double radians = degrees * std::numbers::pi / 180.0;
  return pixel(image, cx + static_cast<int>(std::lround(distance * std::sin(radians))),
               cy - static_cast<int>(std::lround(distance * std::cos(radians))));
}

TEST_F(SmallPassesMonacoTest, TheConeLiesAheadOfTheMarkerAndFollowsTheBearingInSimulation) {
  const vec2<double> at = roadPoint();
  viewAtMarker(at, 18.0f, 30.0f);
  VX_SetHeadingMode(0);
  renderUntilComplete();
  const platform::RGBAImage plain = frame();
  VX_SetHeadingMode(1);
  render();
  const platform::RGBAImage cone = frame();
  // Radius 20 at scale 2: 40 pixels, the marker's disc covering the inner 26.
  constexpr double kInside = 33.0;
  const int c = kSide / 2;
  const GLColor colour = coneColour();
  const RGBA coloured{static_cast<uint8_t>(std::lround(colour.r * 255)),
                      static_cast<uint8_t>(std::lround(colour.g * 255)),
                      static_cast<uint8_t>(std::lround(colour.b * 255)), 255};
  // North lies 30 degrees left of up on a map turned by 30.
  for (const double offset : {-20.0, 0.0, 20.0}) {
    EXPECT_TRUE(near(along(cone, -30.0 + offset, kInside, c, c), coloured, 3)) << offset;
  }
  for (const double direction : {-30.0 + 45.0, -30.0 - 45.0, 150.0, 60.0}) {
    EXPECT_EQ(along(cone, direction, kInside, c, c), along(plain, direction, kInside, c, c))
        << direction;
  }

  // The fixed image (64 pixels) stands ahead of the position and leaves the map behind it
  // alone.
  VX_SetHeadingMode(2);
  render();
  const platform::RGBAImage image = frame();
  EXPECT_NE(along(image, -30.0, 40.0, c, c), along(plain, -30.0, 40.0, c, c));
  EXPECT_EQ(along(image, 150.0, kInside, c, c), along(plain, 150.0, kInside, c, c));

  // In simulation the cone points along the bearing: up the screen.
  VX_SetHeadingMode(1);
  VXEngineState::instance().matcher->setNavigationMode(2);
  render();
  const platform::RGBAImage simulated = frame();
  EXPECT_TRUE(near(along(simulated, 0.0, kInside, c, c), coloured, 3));
  EXPECT_FALSE(near(along(simulated, -45.0, kInside, c, c), coloured, 3));
  EXPECT_FALSE(near(along(simulated, 180.0, kInside, c, c), coloured, 3));
  VXEngineState::instance().matcher->setNavigationMode(0);
}

}  // namespace
