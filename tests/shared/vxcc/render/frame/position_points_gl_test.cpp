#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "tests/shared/vxcc/render/frame/BareRendererGLTest.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The renderer's extra positions drawn by whole frames of a renderer without map data. Each test
// is a process of its own.
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr RGBA kOpaqueWhite{255, 255, 255, 255};
// The view stands on the world's western edge, so that a NaN x, were it truncated to 0
// instead of left out, would land in the middle of the screen.
constexpr vec2<double> kCentre{0.0, 16777216.0};

struct PixelSpot {
  int x;
  int y;
};

struct PointsCase {
  std::string name;
  // Mercator offsets from the view centre (one unit is one pixel here).
  std::vector<vec2<double>> offsets;
  // Where white points must be, in pixels from the screen centre.
  std::vector<PixelSpot> drawn;
};

class PositionPointsGLTest : public BareRendererGLTest {
 protected:
  void SetUp() override {
    startRenderer(nullptr);
    renderer->setViewCenterMercator(kCentre.x, kCentre.y);
  }
};

// A 4-pixel point about a spot on pixel corners covers two pixels on each side of it.
bool nearSpot(int x, int y, const PixelSpot& spot) {
  const int dx = x - (BareRendererGLTest::kSide / 2 + spot.x);
  const int dy = y - (BareRendererGLTest::kSide / 2 + spot.y);
  return dx >= -2 && dx <= 1 && dy >= -2 && dy <= 1;
}

TEST_F(PositionPointsGLTest, PositionsAreOpaqueWhitePointsAndNothingElseChanges) {
  const platform::RGBAImage before = renderFrame();
  ASSERT_NE(before.pixel(kSide / 2, kSide / 2), kOpaqueWhite);
  // In order: each list replaces the one before, so the empty list also clears a drawn one.
  const std::vector<PointsCase> cases = {
      {"one at the centre", {{0.0, 0.0}}, {{0, 0}}},
      {"three about the centre",
       {{-10.0, -12.0}, {0.0, 0.0}, {12.0, 5.0}},
       {{-10, -12}, {0, 0}, {12, 5}}},
      {"empty", {}, {}},
      {"not finite", {{kNaN, 0.0}, {0.0, kNaN}, {kInf, 0.0}, {0.0, -kInf}, {kNaN, kInf}}, {}},
      {"not finite beside finite", {{kNaN, 0.0}, {8.0, 8.0}, {-kInf, kNaN}}, {{8, 8}}},
      // Off the world's edge in both directions: saturated, off the screen.
      {"far beyond the int range", {{1e300, 0.0}, {-1e300, -1e300}}, {}},
  };
  for (const PointsCase& points : cases) {
    SCOPED_TRACE(points.name);
    std::vector<vec2<double>> positions;
    for (const vec2<double>& offset : points.offsets) {
      positions.push_back({kCentre.x + offset.x, kCentre.y + offset.y});
    }
    renderer->setExtraPositions(positions);
    const platform::RGBAImage image = renderFrame();
    for (const PixelSpot& spot : points.drawn) {
      for (int y = kSide / 2 + spot.y - 1; y <= kSide / 2 + spot.y; ++y) {
        for (int x = kSide / 2 + spot.x - 1; x <= kSide / 2 + spot.x; ++x) {
          EXPECT_EQ(image.pixel(x, y), kOpaqueWhite) << x << "," << y;
        }
      }
    }
    int changedElsewhere = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        bool near = false;
        for (const PixelSpot& spot : points.drawn) {
          near = near || nearSpot(x, y, spot);
        }
        changedElsewhere += !near && image.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(changedElsewhere, 0);
  }
}

}  // namespace
