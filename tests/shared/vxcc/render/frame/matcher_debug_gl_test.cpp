#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "tests/shared/vxcc/render/frame/BareRendererGLTest.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The matcher's debug overlay drawn by whole frames of a renderer without map data. Each test
// is a process of its own.
namespace {

// A matcher whose debugging state is a hand-made box about a point, counting its copies.
class BoxMatcher : public MatcherDebugSource {
 public:
  void copyDebugSnapshot(MatcherDebugSnapshot& snapshot) override {
    copies.fetch_add(1);
    snapshot = MatcherDebugSnapshot{};
    snapshot.hasBox = true;
    snapshot.boxMin = {centre.x - 20.0, centre.y - 10.0};
    snapshot.boxMax = {centre.x + 20.0, centre.y + 10.0};
  }
  vec2<double> centre;
  std::atomic<int> copies{0};
};

class MatcherDebugGLTest : public BareRendererGLTest {
 protected:
  void SetUp() override {
    startRenderer(&matcher);
    renderer->getViewCenterMercator(matcher.centre.x, matcher.centre.y);
  }

  BoxMatcher matcher;
};

bool orange(const RGBA& pixel) {
  return pixel[0] > 240 && std::abs(pixel[1] - 128) <= 2 && pixel[2] < 15;
}

TEST_F(MatcherDebugGLTest, TheDebugBoxIsAnOrangeLineThreePixelsWide) {
  renderer->setDebugPositions(true, true);
  const platform::RGBAImage image = renderFrame();
  EXPECT_EQ(matcher.copies.load(), 1);
  // Down the middle column the box's top and bottom edges cross: two runs of three rows.
  std::vector<int> runs;
  int run = 0;
  for (int y = 0; y < kSide; ++y) {
    if (orange(image.pixel(kSide / 2, y))) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  EXPECT_EQ(runs, (std::vector<int>{3, 3}));
  // The edges lie 20 rows apart about the centre.
  int first = -1;
  for (int y = 0; y < kSide && first < 0; ++y) {
    first = orange(image.pixel(kSide / 2, y)) ? y : -1;
  }
  EXPECT_NEAR(first + 1, kSide / 2 - 10, 1);
}

TEST_F(MatcherDebugGLTest, WithoutTheBoxFlagOrTheOverlayNothingOrangeIsDrawn) {
  renderer->setDebugPositions(true, false);
  platform::RGBAImage image = renderFrame();
  EXPECT_EQ(matcher.copies.load(), 1);
  renderer->setDebugPositions(false, true);
  image = renderFrame();
  // With the overlay off the matcher is not asked for a copy at all.
  EXPECT_EQ(matcher.copies.load(), 1);
  for (int y = 0; y < kSide; ++y) {
    ASSERT_FALSE(orange(image.pixel(kSide / 2, y))) << y;
  }
}

}  // namespace
