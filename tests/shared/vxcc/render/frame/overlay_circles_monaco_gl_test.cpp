// The circles about the position marker in whole frames of Monaco: the accuracy circle's
// threshold and the accuracy and heading colours blended over the map. Each test is a
// process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

// Renders Monaco frames with the position marker on the longest road of the cached tiles, and
// checks the accuracy and heading circles against frames drawn without them. Each test sets the
// view, zoom, marker icon and marker position, renders until the view is complete, then changes
// one setting (scale, circle switch, heading mode or accuracy) and renders again. This way two
// frames differ only by the circle under test. frame() reads the offscreen target, roadPoint()
// picks where to stand, and expectBlended() predicts a style colour blended over the earlier
// frame.
constexpr uint8_t kAllComponents = 255;

class OverlayCirclesTest : public MonacoEngineGLTest {
 protected:
  OverlayCirclesTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}

  // Frames until the view is complete, and one more.
  void renderUntilComplete() {
    MonacoEngineGLTest::renderUntilComplete();
    render();
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // The middle vertex of the longest road element of the Monaco tiles, as longitude and
  // latitude.
  vec2<double> roadPoint() {
    MapAccess& access = *VXEngineState::instance().mapAccess;
    // Starting below zero lets any element of two or more points win the first comparison. The
    // check at the end then rejects a result whose length is still not positive.
    double bestLength = -1.0;
    vec2<double> best;
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".rng") {
        continue;
      }
      // The file stem is read as a decimal tile id. A stem that is not a number parses as 0.
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      const auto tile =
          access.getRoadTile(0, id, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
      if (tile == nullptr) {
        continue;
      }
      for (uint32_t e = 0; e < tile->elements.size(); ++e) {
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        tile->getRoadPoints(e, begin, end);
        double length = 0.0;
        // Casting to double does each difference in double rather than in the coordinate's own
        // type.
        for (const MercatorPosition* p = begin + 1; p < end; ++p) {
          length += std::hypot(static_cast<double>(p->x) - (p - 1)->x,
                               static_cast<double>(p->y) - (p - 1)->y);
        }
        // Elements with fewer than two points are skipped. On equal lengths the first one found
        // stays, and directory iteration order is unspecified.
        if (end - begin >= 2 && length > bestLength) {
          bestLength = length;
          // The middle vertex is at index count / 2. For example, 5 points give index 2, and 4
          // points also give index 2. Points are relative to their tile, so the tile box's corner
          // is added before converting to longitude and latitude.
          const MercatorPosition& middle = begin[(end - begin) / 2];
          best = mercatorToGPS(middle.x + tile->box.x0, middle.y + tile->box.y0);
        }
      }
    }
    // This fails when no road file gave an element of positive length, in which case best keeps
    // its default value.
    EXPECT_GT(bestLength, 0.0);
    return best;
  }

  static PositionMarkerStyle markerStyle() {
    return VXEngineState::instance().currentStyle.load()->snapshot()->navigation.positionMarker;
  }

  // `colour` blended over `base` as the frame blends, per channel within 3.
  static void expectBlended(const platform::RGBAImage& image, const platform::RGBAImage& base,
                            int x, int y, const GLColor& colour) {
    const auto over = image.pixel(x, y);
    const auto under = base.pixel(x, y);
    const float source[3] = {colour.r, colour.g, colour.b};
    for (std::size_t c = 0; c < 3; ++c) {
      // Source-over blending per channel. For example, a channel of 1.0 at alpha 0.5 over an
      // underlying 100 expects 127.5 + 50 = 177.5.
      const float expected = source[c] * 255.0f * colour.a + under[c] * (1.0f - colour.a);
      EXPECT_NEAR(over[c], expected, 3.0) << "channel " << c << " at " << x << "," << y;
    }
  }
};

TEST_F(OverlayCirclesTest, TheAccuracyCircleNeedsTwentyScaledUnits) {
  const vec2<double> road = roadPoint();
  VX_SetViewPosition(road.x, road.y, 0, 0);
  VX_SetZoom(17.0f, 0, 0);
  VX_SetCCPIcon(3);
  renderer().setCCPPositionGPS(road.x, road.y, 10.0f, 0);
  // An accuracy of 10 at scale 1.9 is 19 scaled units, under the 20 needed. At scale 2.0 it
  // reaches 20 and the circle appears.
  renderer().setScale(1.9f);
  renderUntilComplete();
  EXPECT_TRUE(renderer().accuracyCircle().vertices().empty());
  renderer().setScale(2.0f);
  render();
  // The expected size is 2 × (one centre, 410 rim points and a closing point).
  EXPECT_EQ(renderer().accuracyCircle().vertices().size(), (1u + 410u + 1u) * 2u);
  EXPECT_FLOAT_EQ(renderer().accuracyCircle().radius(), 10.0f);
}

TEST_F(OverlayCirclesTest, AccuracyAndHeadingColoursBlendOverTheMap) {
  const vec2<double> road = roadPoint();
  VX_SetViewPosition(road.x, road.y, 0, 0);
  VX_SetZoom(18.0f, 0, 0);
  VX_SetCCPIcon(3);
  VX_SetHeadingMode(0);
  renderer().setCCPPositionGPS(road.x, road.y, 60.0f, 0);
  VX_ShowAccuracyCircle(0);
  renderUntilComplete();
  const platform::RGBAImage plain = frame();
  VX_ShowAccuracyCircle(1);
  render();
  const platform::RGBAImage accuracy = frame();
  double x = 0.0;
  double y = 0.0;
  VX_GPSToScreen(road.x, road.y, &x, &y);
  const int cx = static_cast<int>(std::lround(x));
  const int cy = static_cast<int>(std::lround(y));
  // Keeps the samples at cx ± 124 and cx + 132 inside the frame.
  ASSERT_GT(cx, 130);
  ASSERT_LT(cx, kSide - 130);
  // 60 units at scale 2: a circle of 120 pixels.
  EXPECT_NE(accuracy.pixel(cx + 96, cy), plain.pixel(cx + 96, cy));
  expectBlended(accuracy, plain, cx + 96, cy, markerStyle().accuracyInnerCircleColor.value);
  expectBlended(accuracy, plain, cx - 96, cy, markerStyle().accuracyInnerCircleColor.value);
  EXPECT_EQ(accuracy.pixel(cx + 124, cy), plain.pixel(cx + 124, cy));

  // The fixed heading image's circle: 64 units, 128 pixels, under the accuracy circle.
  VX_SetHeadingMode(2);
  render();
  const platform::RGBAImage heading = frame();
  EXPECT_FLOAT_EQ(renderer().headingCircle().radius(), 64.0f);
  // The heading circle's 64 units at scale 2 are 128 pixels, so 124 falls inside it and 132 falls
  // outside.
  EXPECT_NE(heading.pixel(cx + 124, cy), plain.pixel(cx + 124, cy));
  expectBlended(heading, plain, cx + 124, cy, markerStyle().accuracyOuterCircleColor.value);
  EXPECT_EQ(heading.pixel(cx + 132, cy), plain.pixel(cx + 132, cy));

  // Other heading modes have no heading circle.
  VX_SetHeadingMode(3);
  render();
  EXPECT_EQ(frame().pixel(cx + 124, cy), plain.pixel(cx + 124, cy));
}

TEST_F(OverlayCirclesTest, AccuraciesThatAreNoDistanceDrawNoCircle) {
  const vec2<double> road = roadPoint();
  VX_SetViewPosition(road.x, road.y, 0, 0);
  VX_SetZoom(18.0f, 0, 0);
  VX_SetCCPIcon(3);
  renderUntilComplete();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, both infinities, a negative value and zero each leave the circle without vertices.
  for (const float accuracy : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -50.0f, 0.0f}) {
    renderer().setCCPPositionGPS(road.x, road.y, accuracy, 0);
    render();
    EXPECT_TRUE(renderer().accuracyCircle().vertices().empty()) << accuracy;
  }
  // A huge but finite accuracy covers the view with a fan of the most rim points.
  renderer().setCCPPositionGPS(road.x, road.y, 1e30f, 0);
  render();
  // The expected size is 2 × (centre, 720 rim points and a closing point), the most this accuracy
  // can produce.
  EXPECT_EQ(renderer().accuracyCircle().vertices().size(), (1u + 720u + 1u) * 2u);
}

}  // namespace
