// The navigation auto-zoom's speed bands and its 3D rule on the road ahead.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/positioning/smoothing/AutoZoom.h"

namespace {

using Bands = std::vector<VXZoomLevelsForSpeed>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds the table with zooms limited to 5 and 18, which is why the clamping case below lands on 5
// and 18. An empty optional means no band survived.
std::optional<Bands> table(const Bands& levels) {
  return speedZoomTable(levels, 5.0f, 18.0f);
}

TEST(SpeedZoomTableTest, BandsAreCleanedSortedAndJoined) {
  struct Case {
    std::string name;
    Bands input;
    Bands expected;
  };
  // In the first case {40,200,15} follows {0,50,17}, whose maximum is 50, so it is cut to start at
  // 50 and the two bands join without overlap.
  const std::vector<Case> cases = {
      {"an overlap starts at the previous maximum",
       {{0, 50, 17}, {40, 200, 15}},
       {{0, 50, 17}, {50, 200, 15}}},
      {"sorted by the bands' bounds",
       {{100, 200, 14}, {0, 50, 17}, {50, 100, 16}},
       {{0, 50, 17}, {50, 100, 16}, {100, 200, 14}}},
      {"zooms clamped into 5 to 18",
       {{0, 10, 3}, {10, 20, 20}, {20, 30, -kInf}, {30, 40, kInf}},
       {{0, 10, 5}, {10, 20, 18}, {20, 30, 5}, {30, 40, 18}}},
      {"a band inside an earlier one is dropped", {{0, 100, 16}, {20, 60, 17}}, {{0, 100, 16}}},
      {"of equal bands the first wins", {{0, 50, 16}, {0, 50, 17}}, {{0, 50, 16}}},
      {"a reversed band is dropped", {{60, 40, 15}, {0, 50, 17}}, {{0, 50, 17}}},
      {"bounds or zooms not numbers are dropped",
       {{kNaN, 50, 17}, {0, kNaN, 16}, {0, 50, kNaN}, {10, 20, 14}},
       {{10, 20, 14}}},
  };
  for (const Case& c : cases) {
    const std::optional<Bands> built = table(c.input);
    ASSERT_TRUE(built.has_value()) << c.name;
    EXPECT_EQ(*built, c.expected) << c.name;
  }
  // Each of these inputs leaves no band at all: the first is empty, the second holds only reversed
  // bands, and the third's bands each hold a NaN.
  for (const Bands& refused :
       {Bands{}, Bands{{60, 40, 15}, {100, 50, 16}}, Bands{{kNaN, kNaN, 15}, {0, 10, kNaN}}}) {
    EXPECT_FALSE(table(refused).has_value()) << refused.size();
  }
}

TEST(SpeedZoomTableTest, SpeedsSelectTheLastBandTheyReach) {
  // The joined table is {0,50,17},{50,200,15}. A speed of 45 reaches only the minimum 0 and gets
  // 17, while 60 also reaches 50 and gets 15.
  const Bands joined = *table({{0, 50, 17}, {40, 200, 15}});
  EXPECT_EQ(zoomForSpeed(joined, 45.0f), 17.0f);
  EXPECT_EQ(zoomForSpeed(joined, 60.0f), 15.0f);
  // The maximum is not consulted.
  EXPECT_EQ(zoomForSpeed(joined, 500.0f), 15.0f);
  // At 10 the speed is below the only band's minimum of 20, so no band is reached and the default
  // zoom applies.
  EXPECT_EQ(zoomForSpeed(*table({{20, 50, 16}}), 10.0f), kDefaultAutoZoom);
  EXPECT_EQ(zoomForSpeed({}, 60.0f), kDefaultAutoZoom);
  EXPECT_EQ(zoomForSpeed(joined, kNaN), kDefaultAutoZoom);
}

// 10^5 bands, each checked for lying inside an earlier one: in n log n, not n squared.
TEST(SpeedZoomTableTest, AHundredThousandBands) {
  constexpr int kCount = 100000;
  Bands nested;
  Bands descending;
  for (int i = 0; i < kCount; ++i) {
    // Band i spans i to 2*kCount-i, so every later band lies inside the first one.
    nested.push_back({static_cast<float>(i), static_cast<float>(2 * kCount - i), 12});
    // Here low runs from kCount-1 down to 0, so the unit bands arrive in reverse order and must be
    // sorted. Their zooms, 5 + low % 13, stay within 5 to 17, so clamping changes none of them.
    const int low = kCount - 1 - i;
    descending.push_back(
        {static_cast<float>(low), static_cast<float>(low + 1), static_cast<float>(5 + low % 13)});
  }
  EXPECT_EQ(table(nested)->size(), 1u) << "each band lies inside the first";
  const Bands sorted = *table(descending);
  ASSERT_EQ(sorted.size(), static_cast<std::size_t>(kCount));
  // A speed of low + 0.5 reaches band low's minimum but not the next band's. For example, low 777
  // selects 5 + 777 % 13 = 5 + 10 = 15.
  for (int low : {0, 1, 777, kCount - 1}) {
    EXPECT_EQ(zoomForSpeed(sorted, low + 0.5f), static_cast<float>(5 + low % 13)) << low;
  }
}

TEST(RoadCategoryZoomTest, SpansByCategoryAdviceDistanceAndSpeed) {
  struct Case {
    char category;
    int distance;
    float speed;
    float span;
  };
  // These are the expected spans for each category, advised distance and speed, each compared to
  // within 1e-5.
  const std::vector<Case> cases = {
      {'A', 5000, 60, 3.5f},   {'A', 5000, 85, 5.0f},   {'A', 5000, 120, 7.0f},
      {'A', 5000, 150, 10.0f}, {'A', 5000, 300, 10.0f}, {'A', 1400, 150, 4.0f},
      {'A', 3000, 110, 5.0f},  {'B', 375, 40, 1.8f},    {'B', 1201, 90, 4.5f},
      {'S', 250, 50, 1.2f},    {'S', 251, 20, 1.5f},    {'S', 5000, 200, 6.0f},
      {'X', 5000, 120, 3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(roadCategorySpan(c.distance, c.speed, c.category), c.span, 1e-5f)
        << c.category << " " << c.distance << " " << c.speed;
  }
  // A speed that is not a number is taken as fast: the category's widest span.
  EXPECT_EQ(roadCategorySpan(5000, kNaN, 'A'), 10.0f);
  // Whatever the span turns out to be, the zoom for every case stays between 17.5 and 18.5.
  for (const Case& c : cases) {
    const float zoom = roadCategoryZoom(c.distance, c.speed, c.category);
    EXPECT_GE(zoom, 17.5f);
    EXPECT_LE(zoom, 18.5f);
  }
}

}  // namespace
