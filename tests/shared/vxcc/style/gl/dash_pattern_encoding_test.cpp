#include "shared/vxcc/style/gl/DashPatternAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The dash pattern texts and their row encoding need no GL.
namespace {

TEST(DashPatternEncodingTest, PatternTextsBecomeValues) {
  EXPECT_EQ(DashPatternAtlas::parsePattern("1,2,0,2"), (std::vector<float>{1, 2, 0, 2}));
  EXPECT_EQ(DashPatternAtlas::parsePattern(""), (std::vector<float>{0}));
  EXPECT_EQ(DashPatternAtlas::parsePattern("3"), (std::vector<float>{3}));
  EXPECT_EQ(DashPatternAtlas::parsePattern(",x,1.5"), (std::vector<float>{0, 0, 1.5f}));
  EXPECT_EQ(DashPatternAtlas::parsePattern("nan,inf,-inf,1e300"), (std::vector<float>{0, 0, 0, 0}));
}

TEST(DashPatternEncodingTest, RowTexelsNameTheNearestDash) {
  std::vector<float> texels(256 * 4);
  EXPECT_FLOAT_EQ(DashPatternAtlas::encodeRow({1, 1}, 256, texels.data()), 2.0f);
  EXPECT_EQ(std::vector<float>(texels.begin(), texels.begin() + 4),
            (std::vector<float>{0, 1, 0, 1}));
  EXPECT_EQ(std::vector<float>(texels.end() - 4, texels.end()), (std::vector<float>{2, 1, 2, 3}));
  // Texel 96 samples 0.753: nearest boundary is the dash end 1, before it.
  EXPECT_EQ(std::vector<float>(texels.begin() + 96 * 4, texels.begin() + 97 * 4),
            (std::vector<float>{1, 0, 0, 1}));
  // Texel 160 samples 1.255: after the dash end 1.
  EXPECT_EQ(std::vector<float>(texels.begin() + 160 * 4, texels.begin() + 161 * 4),
            (std::vector<float>{1, -1, 0, 1}));

  // A zero dash still ends after its start.
  std::vector<float> dots(8 * 4);
  EXPECT_FLOAT_EQ(DashPatternAtlas::encodeRow({0, 1}, 8, dots.data()), 1.0f);
  EXPECT_FLOAT_EQ(dots[3], 0.01f);

  std::vector<float> untouched(4 * 4, 5.0f);
  const float huge = std::numeric_limits<float>::max();
  EXPECT_FALSE(std::isfinite(DashPatternAtlas::encodeRow({huge, huge}, 4, untouched.data())));
  EXPECT_FLOAT_EQ(untouched[0], 5.0f);
}

}  // namespace

namespace {

TEST(DashPatternAtlasRowsTest, PatternsShareRowsByKey) {
  DashPatternAtlas atlas(true, 256, 8);
  EXPECT_EQ(DashPatternAtlas::patternKey({2.0f, 1.0f}), "2,1");
  const int row = atlas.addPattern("2,1");
  EXPECT_EQ(row, DashPatternAtlas::kBuiltInRows);
  EXPECT_EQ(atlas.addPattern("2.0,1.00"), row);
  EXPECT_FLOAT_EQ(atlas.period(row), 3.0f);
  // Not patterns: one value, the empty text, a period of nothing.
  for (const char* invalid : {"4", "", "0,0", "0.001,0.001"}) {
    EXPECT_EQ(atlas.addPattern(invalid), -1) << invalid;
  }
  EXPECT_EQ(atlas.addPattern("1,0"), row + 1);
  // A built-in pattern's text still gets a row of its own.
  EXPECT_EQ(atlas.addPattern("0,1"), row + 2);
}

TEST(DashPatternAtlasRowsTest, AFullAtlasStillAnswersKnownPatterns) {
  DashPatternAtlas atlas(true, 256, 8);
  int last = -1;
  for (int index = 1; index <= 256 - DashPatternAtlas::kBuiltInRows; ++index) {
    last = atlas.addPattern(std::to_string(index) + ",1");
  }
  EXPECT_EQ(last, 255);
  EXPECT_EQ(atlas.addPattern("999,1"), -1);
  EXPECT_EQ(atlas.addPattern("1,1"), DashPatternAtlas::kBuiltInRows);
  EXPECT_EQ(atlas.addPattern("244,1"), 255);
}

}  // namespace
