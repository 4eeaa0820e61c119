// Names laid along their roads: copies, fitting, reading direction, anchors and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelBox.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/PathDistances.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/lines/PathText.h"

namespace {

const IntBox kWideView{-100000, -100000, 100000, 100000};

// A name `width` × `height` pixels along the given points.
CurvedText makeText(std::vector<vec2<int32_t>> points, int width, int height,
                    std::string name = "abcd") {
  CurvedText text;
  text.name = std::move(name);
  text.textBox = IntBox{0, 0, width - 1, height - 1};
  text.pathPoints = std::move(points);
  computeCumulativeLengths(text.pathPoints.data(), text.pathPoints.size(), text.pathDistances);
  return text;
}

void place(CurvedText& text, LabelRTree& tree, float spacing, float divisor,
           const std::vector<PathPlacement>& previous = {}) {
  text.placeAlongPath(0, static_cast<int>(text.pathPoints.size()) - 1, spacing, kWideView, &tree,
                      0.0f, 0.0f, 1.0f, 0, divisor, previous);
}

PathPlacement copyOver(std::vector<vec2<float>> points) {
  PathPlacement p;
  p.points = std::move(points);
  return p;
}

TEST(CurvedTextPlacementTest, RoadMustBeLongerThanTheName) {
  // H = 100 map units at scale 1; the road is 110 long.
  const PathPlacement shown = copyOver({{0, 0}, {1, 0}});
  struct Case {
    int roadLength;
    bool withPrevious;
    std::size_t copies;
  };
  const Case cases[] = {{110, true, 1}, {110, false, 0}, {100, true, 0}, {121, false, 1}};
  for (const Case& c : cases) {
    CurvedText text = makeText({{0, 0}, {c.roadLength, 0}}, 100, 10);
    LabelRTree tree;
    place(text, tree, 0.0f, 1.0f,
          c.withPrevious ? std::vector<PathPlacement>{shown} : std::vector<PathPlacement>{});
    EXPECT_EQ(text.placements.size(), c.copies) << c.roadLength << " " << c.withPrevious;
  }
}

TEST(CurvedTextPlacementTest, CopiesStartAtEqualIntervalsLessHalfTheName) {
  // L = 1000, H = 100, G / divisor = L / 3.5: three copies at L/4, L/2, 3L/4 less H/2.
  CurvedText text = makeText({{0, 0}, {400, 0}, {1000, 0}}, 100, 10);
  LabelRTree tree;
  place(text, tree, 0.0f, 100.0f * 3.5f / 1000.0f);
  ASSERT_EQ(text.placements.size(), 3u);
  const float starts[] = {200.0f, 450.0f, 700.0f};
  const int endSegments[] = {1, 2, 2};
  for (std::size_t i = 0; i < 3; ++i) {
    const PathPlacement& copy = text.placements[i];
    EXPECT_FLOAT_EQ(copy.points.front().x, starts[i]);
    EXPECT_FLOAT_EQ(copy.points.back().x, starts[i] + 100.0f);
    EXPECT_EQ(copy.endSegment, endSegments[i]);
    EXPECT_FLOAT_EQ(copy.scale, 1.0f);
    EXPECT_FLOAT_EQ(copy.length, 100.0f);
    EXPECT_EQ(copy.screenPoints.front().y, -0.0f);
  }
  // Placed again with the same tree, every copy collides with its own boxes.
  place(text, tree, 0.0f, 100.0f * 3.5f / 1000.0f);
  EXPECT_TRUE(text.placements.empty());
}

TEST(CurvedTextPlacementTest, CopyCarriesTheRoadPointsItCovers) {
  // One copy (a wide spacing) over the middle of the road: 100 to 200.
  CurvedText text = makeText({{0, 0}, {150, 0}, {160, 0}, {300, 0}}, 100, 10);
  LabelRTree tree;
  place(text, tree, 1000.0f, 1.0f);
  ASSERT_EQ(text.placements.size(), 1u);
  const PathPlacement& copy = text.placements[0];
  ASSERT_EQ(copy.points.size(), 4u);
  EXPECT_FLOAT_EQ(copy.points[0].x, 100.0f);
  EXPECT_FLOAT_EQ(copy.points[1].x, 150.0f);
  EXPECT_FLOAT_EQ(copy.points[2].x, 160.0f);
  EXPECT_FLOAT_EQ(copy.points[3].x, 200.0f);
  EXPECT_EQ(copy.endSegment, 1);
}

TEST(CurvedTextPlacementTest, BendsUnderTheTextUpTo45DegreesFit) {
  struct Case {
    double turnDegrees;
    bool fits;
  };
  // Left turns of 45° fit and 46° do not; right turns of 44° (d = 316) fit and 45° (315) not.
  const Case cases[] = {{45, true}, {46, false}, {-44, true}, {-45, false}, {0, true}};
  for (const Case& c : cases) {
    const double r = c.turnDegrees * M_PI / 180.0;
    const PathPlacement copy = copyOver(
        {{0, 0},
         {100, 0},
         {static_cast<float>(100 + 100 * std::cos(r)), static_cast<float>(100 * std::sin(r))}});
    LabelRTree tree;
    EXPECT_EQ(CurvedText::fitPlacement(copy, kWideView, &tree, 10.0f, 0.0f), c.fits)
        << c.turnDegrees;
  }
}

TEST(CurvedTextPlacementTest, FitTestsTreeViewAndEndMargins) {
  const PathPlacement copy = copyOver({{0, 0}, {100, 0}});
  {
    // Out of view, touching the view's edge, and in view.
    LabelRTree tree;
    EXPECT_FALSE(CurvedText::fitPlacement(copy, IntBox{200, 200, 300, 300}, &tree, 10.0f, 0.0f));
    EXPECT_EQ(tree.entryCount(), 0);
    EXPECT_TRUE(CurvedText::fitPlacement(copy, IntBox{100, 5, 300, 300}, &tree, 10.0f, 0.0f));
    EXPECT_EQ(tree.entryCount(), 1);
  }
  // A box 5 units past the end: clear without a margin, hit with a margin of 10.
  LabelBox past;
  LabelBox::initFromSegment(past, 105, 0, 120, 0, 4.0f);
  for (const float margin : {0.0f, 10.0f}) {
    LabelRTree tree;
    LabelRTree::insert(&tree, past);
    EXPECT_EQ(CurvedText::fitPlacement(copy, kWideView, &tree, 10.0f, margin), margin == 0.0f);
  }
  // Without a tree nothing fits.
  EXPECT_FALSE(CurvedText::fitPlacement(copy, kWideView, nullptr, 10.0f, 0.0f));
}

TEST(PathPlacementTest, UpsideDownCopiesAreReversed) {
  struct Case {
    std::vector<vec2<float>> points;
    int32_t viewAngle;
    bool reversed;
  };
  const Case cases[] = {
      {{{100, 0}, {0, 0}}, 0, true},               // 180°, two points: always turned
      {{{0, 0}, {100, 0}}, 0, false},              // reads already
      {{{0, 0}, {100, 0}}, 180, true},             // the view turned round
      {{{100, 0}, {50, 0}, {0, 10}}, 0, true},     // the end, reversed, reads upright
      {{{100, 0}, {50, 0}, {60, -50}}, 0, false},  // reversed its end would read upside down
      {{{100, 0}, {100, 0}, {0, 0}}, 0, true},     // a repeated point has no direction
  };
  for (const Case& c : cases) {
    PathPlacement copy = copyOver(c.points);
    PathPlacement::rescale(copy, 1.0f);
    EXPECT_EQ(PathPlacement::orientForReading(copy, c.viewAngle), c.reversed) << c.points[0].x;
    EXPECT_EQ(copy.angle, c.viewAngle);
    EXPECT_EQ(copy.points.front() == c.points.back(), c.reversed);
    EXPECT_EQ(copy.screenPoints.front().x, copy.points.front().x);
  }
  // Asked twice with one angle, the second call leaves the copy as it is.
  PathPlacement copy = copyOver({{100, 0}, {0, 0}});
  EXPECT_TRUE(PathPlacement::orientForReading(copy, 0));
  EXPECT_FALSE(PathPlacement::orientForReading(copy, 0));
  EXPECT_EQ(copy.points.front().x, 0.0f);
}

TEST(PathPlacementTest, RescaleCarriesTheLengthOver) {
  PathPlacement copy = copyOver({{1, 2}, {1, 2}, {4, 6}});
  copy.length = 5.0f;
  // First scaled: the map length times the scale, never a division by the unset scale.
  PathPlacement::rescale(copy, 2.0f);
  EXPECT_FLOAT_EQ(copy.length, 10.0f);
  EXPECT_FLOAT_EQ(copy.firstScale, 2.0f);
  ASSERT_EQ(copy.screenPoints.size(), 2u);
  EXPECT_EQ(copy.screenPoints[0], (vec2<float>{2, -4}));
  EXPECT_EQ(copy.screenPoints[1], (vec2<float>{8, -12}));
  PathPlacement::rescale(copy, 3.0f);
  EXPECT_FLOAT_EQ(copy.length, 15.0f);
  EXPECT_FLOAT_EQ(copy.firstScale, 2.0f);
  // Scales that are no scale leave no screen points and keep what a later scale needs.
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    PathPlacement::rescale(copy, bad);
    EXPECT_TRUE(copy.screenPoints.empty());
    EXPECT_FLOAT_EQ(copy.length, 15.0f);
    EXPECT_FLOAT_EQ(copy.scale, 3.0f);
  }
}

TEST(CurvedTextPlacementTest, MidpointAnchor) {
  vec2<double> anchor;
  // The middle of two points, moved by the origin, y turned down.
  const CurvedText two = makeText({{0, 0}, {100, 40}}, 30, 10);
  ASSERT_TRUE(two.midpointAnchor(0, 1, 1000.0, 2000.0, 1.0f, anchor));
  EXPECT_NEAR(anchor.x, 1050.0, 0.5);
  EXPECT_NEAR(anchor.y, -2020.0, 0.5);
  // Halfway by distance along a bent path.
  const CurvedText bent = makeText({{0, 0}, {100, 0}, {100, 300}}, 30, 10);
  ASSERT_TRUE(bent.midpointAnchor(0, 2, 0.0, 0.0, 1.0f, anchor));
  EXPECT_NEAR(anchor.x, 100.0, 1e-9);
  EXPECT_NEAR(anchor.y, -100.0, 1e-9);
  // A road no longer than a third of the name has none.
  EXPECT_FALSE(makeText({{0, 0}, {100, 0}}, 300, 10).midpointAnchor(0, 1, 0, 0, 1.0f, anchor));
  EXPECT_TRUE(makeText({{0, 0}, {101, 0}}, 300, 10).midpointAnchor(0, 1, 0, 0, 1.0f, anchor));
}

TEST(PathTextTest, MarksAlongAPolyline) {
  const std::vector<vec2<int32_t>> points{{0, 0}, {25, 0}, {25, 0}, {25, 25}};
  std::vector<uint32_t> distances;
  computeCumulativeLengths(points.data(), points.size(), distances);
  std::vector<float> positions;
  std::vector<float> angles;
  PathText::placeAlongPolyline(points, distances, 0, 3, positions, angles, 10.0f, 0.0f);
  const std::vector<float> expected{10, 0, 20, 0, 25, 5, 25, 15, 25, 25 - 0.0f};
  ASSERT_EQ(positions.size(), 8u);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NEAR(positions[i], expected[i], 1e-4f) << i;
  }
  ASSERT_EQ(angles.size(), 4u);
  EXPECT_FLOAT_EQ(angles[0], 0.0f);
  EXPECT_FLOAT_EQ(angles[3], static_cast<float>(M_PI / 2));
  // From point 1 (distance 25) with phase 3 the first mark lies 10 × (int)(2.2 + 1) − 25 = 5
  // along the first segment that has a length.
  positions.clear();
  angles.clear();
  PathText::placeAlongPolyline(points, distances, 1, 99, positions, angles, 10.0f, 3.0f);
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_NEAR(positions[1], 5.0f, 1e-4f);
  EXPECT_NEAR(positions[3], 15.0f, 1e-4f);
}

// Hostile paths end, place nothing undefined, and keep every result finite.
TEST(PathBadInputTest, PathsThatCannotCarryANameOrMarks) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<vec2<int32_t>> points;
    std::vector<uint32_t> distances;  // empty: measured from the points
    int width;
    float scale;
    float spacing;
    float divisor;
  };
  const Case cases[] = {
      {"no point", {}, {}, 100, 1.0f, 0.0f, 1.0f},
      {"one point", {{5, 5}}, {}, 100, 1.0f, 0.0f, 1.0f},
      {"equal points", {{5, 5}, {5, 5}, {5, 5}}, {}, 10, 1.0f, 0.0f, 1.0f},
      {"zero-length segments",
       {{0, 0}, {50, 0}, {50, 0}, {50, 0}, {400, 0}},
       {},
       100,
       1.0f,
       0.0f,
       1.0f},
      {"falling distances",
       {{0, 0}, {500, 0}, {100, 0}, {1000, 0}},
       {0, 500, 100, 50},
       100,
       1.0f,
       0.0f,
       1.0f},
      {"falling in between",
       {{0, 0}, {500, 0}, {100, 0}, {1000, 0}},
       {0, 900, 100, 1000},
       100,
       1.0f,
       0.0f,
       1.0f},
      {"scale 0", {{0, 0}, {1000, 0}}, {}, 100, 0.0f, 0.0f, 1.0f},
      {"scale NaN", {{0, 0}, {1000, 0}}, {}, 100, nan, 0.0f, 1.0f},
      {"spacing negative", {{0, 0}, {1000, 0}}, {}, 100, 1.0f, -1000.0f, 1.0f},
      {"spacing cancels the name", {{0, 0}, {1000, 0}}, {}, 100, 1.0f, -100.0f, 1.0f},
      {"empty text box", {{0, 0}, {1000, 0}}, {}, 0, 1.0f, 0.0f, 1.0f},
      {"copies without end", {{0, 0}, {INT32_MAX / 2, 0}}, {}, 2, 1.0f, 0.0f, 1e30f},
  };
  for (const Case& c : cases) {
    CurvedText text = makeText(c.points, c.width, 4);
    if (!c.distances.empty()) {
      text.pathDistances = c.distances;
    }
    const int last = static_cast<int>(c.points.size()) - 1;
    LabelRTree tree;
    text.placeAlongPath(0, last, c.spacing, kWideView, &tree, 0, 0, c.scale, 0, c.divisor, {});
    text.placeAlongPath(-5, last + 5, c.spacing, kWideView, &tree, 0, 0, c.scale, 0, c.divisor,
                        text.placements);
    EXPECT_LE(text.placements.size(), static_cast<std::size_t>(CurvedText::kMaxPlacementPasses))
        << c.what;
    for (const PathPlacement& copy : text.placements) {
      for (const vec2<float>& p : copy.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
      }
      EXPECT_TRUE(std::isfinite(copy.length)) << c.what;
    }
    vec2<double> anchor{7, 7};
    if (text.midpointAnchor(0, last, 0, 0, c.scale, anchor)) {
      EXPECT_TRUE(std::isfinite(anchor.x) && std::isfinite(anchor.y)) << c.what;
    }
    std::vector<float> positions;
    std::vector<float> angles;
    for (const float spacing : {0.0f, -3.0f, nan, 1e-20f, 7.0f}) {
      PathText::placeAlongPolyline(text.pathPoints, text.pathDistances, 0, last, positions, angles,
                                   spacing, 0.0f);
    }
    EXPECT_EQ(positions.size(), 2 * angles.size()) << c.what;
    EXPECT_LE(angles.size(), 2u * PathText::kMaxMarkPasses) << c.what;
  }
  // Zero-length segments are passed over: the copy lies along the road's real segments.
  CurvedText repeated = makeText({{0, 0}, {200, 0}, {200, 0}, {400, 0}}, 100, 4);
  LabelRTree tree;
  place(repeated, tree, 1000.0f, 1.0f);
  ASSERT_EQ(repeated.placements.size(), 1u);
  EXPECT_FLOAT_EQ(repeated.placements[0].length, 100.0f);
  // The empty name has no width, so no anchor and no copy.
  vec2<double> anchor;
  EXPECT_FALSE(makeText({{0, 0}, {1000, 0}}, 0, 4).midpointAnchor(0, 1, 0, 0, 1.0f, anchor));
}

TEST(PathBadInputTest, WalksEndAfterTheirPassLimits) {
  // A mark every unit over a million units: the walk stops after its passes.
  const std::vector<vec2<int32_t>> points{{0, 0}, {1000000, 0}};
  const std::vector<uint32_t> distances{0, 1000000};
  std::vector<float> positions;
  std::vector<float> angles;
  PathText::placeAlongPolyline(points, distances, 0, 1, positions, angles, 1.0f, 0.0f);
  EXPECT_EQ(angles.size(), static_cast<std::size_t>(PathText::kMaxMarkPasses));
  // Copies of a one-pixel name every two units along a long road: at most the pass limit.
  CurvedText text = makeText({{0, 0}, {1000000, 0}}, 1, 1, "a");
  LabelRTree tree;
  place(text, tree, 1.0f, 1.0f);
  EXPECT_GT(text.placements.size(), 0u);
  EXPECT_LE(text.placements.size(), static_cast<std::size_t>(CurvedText::kMaxPlacementPasses));
}

}  // namespace
