// Name labels and road shields: the geometry step of the label layout and the badge
// placement along a road.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Quiet NaN for the hostile focus, scale, density and step cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

VXViewState viewAt(double x, double y, float scale, float density) {
  VXViewState view;
  view.centerX = x;
  view.centerY = y;
  view.scale = scale;
  view.density = density;
  view.visibleAreas[0] = MercatorBox{0, -500, 1000, 500};
  return view;
}

// Label at (100, 200) with priority 0, font id 3 and kind 1, following the argument order the
// first test checks; only the name, the first-line box and the icon flag vary.
MapLabel labelNamed(const std::string& name, const IntBox& line1, bool icon) {
  return MapLabel(name, 100.0, 200.0, line1, 0, 0, 0, GLColor{}, GLColor{}, 3, 0.0f, 0.0f, icon, 1);
}

// Both helpers read the corners as laid out for an unrotated box: corners 0 and 1 differ in x,
// corners 0 and 2 in y, with corner 0 the higher.
float boxWidth(const LabelBox& box) {
  return box.corners[1].x - box.corners[0].x;
}
float boxHeight(const LabelBox& box) {
  return box.corners[0].y - box.corners[2].y;
}

// Right after construction only the first line is measured: there is no second line, the display
// font equals the measured one, position is 0 and no text box exists until layoutBoxes runs.
TEST(MapLabelTest, MeasuredFormKeepsLineOneAndLeavesTheRestAsTheTileForm) {
  const MapLabel label("Port", 1.5, -2.5, IntBox(0, -14, 30, 3), 7, 2, 9, GLColor{1, 0, 0, 1},
                       GLColor{0, 0, 1, 1}, 4, 1.0f, 10.0f, true, 1);
  EXPECT_EQ(label.line1Box, IntBox(0, -14, 30, 3));
  EXPECT_FALSE(label.line2Box.valid());
  EXPECT_EQ(label.measuredFontId, 4);
  EXPECT_EQ(label.fontId, 4);
  EXPECT_EQ(label.priority, 7);
  EXPECT_EQ(label.kind, 1);
  EXPECT_EQ(label.displayHaloColour.b, 1.0f);
  EXPECT_EQ(label.position, 0);
  EXPECT_FALSE(label.textBox.bounds.valid());
  EXPECT_EQ(label.iconScale, 1.0f);
}

TEST(MapLabelTest, OneLineOffsetsRoundHalvesAwayFromZero) {
  MapLabel label = labelNamed("Harbour", IntBox(0, -15, 20, 4), false);
  label.layoutBoxes(viewAt(100.0, 200.0, 1.0f, 1.0f), MapLabel::kClusteredPass, 0.0f, 20.0f,
                    {0.0f, 0.0f}, 0, true);
  // Without an icon the position stays 0 after layout.
  EXPECT_EQ(label.position, 0);
  // 21 pixels wide from x0 = 0: −10.5 becomes −11; height 20 from y0 = −15: 5.
  EXPECT_EQ(label.line1Offset.x, -11.0f);
  EXPECT_EQ(label.line1Offset.y, 5.0f);
  EXPECT_EQ(label.line2Offset.x, 0.0f);
}

TEST(MapLabelTest, TwoLinesWidenTheTextByOneTenthOfTheWiderLine) {
  MapLabel label = labelNamed("Monte Carlo", IntBox(0, -15, 39, 4), false);
  label.line2Box = IntBox(0, -15, 59, 4);
  // A non-zero split point makes layoutBoxes treat the name as two lines, with line2Box as given.
  label.splitOffset = 6;
  label.boxScale = 0.0f;  // no margin: the box is the text itself
  label.layoutBoxes(viewAt(100.0, 200.0, 2.0f, 1.0f), MapLabel::kClusteredPass, 0.0f, 20.0f,
                    {0.0f, 0.0f}, 0, true);
  // 60 pixels at 2 pixels per unit, one tenth more.
  EXPECT_NEAR(boxWidth(label.textBox), 33.0f, 1e-4f);
  // Gap 20 × 40 %, both lines: (8 + 40) / 2.
  EXPECT_NEAR(boxHeight(label.textBox), 24.0f, 1e-4f);
  EXPECT_EQ(label.line2Offset.y, -9.0f);  // −(4 + 1) − 4
}

TEST(MapLabelTest, EmptyNameWithIconTakesOnlyADoubleIconBox) {
  const VXViewState view = viewAt(100.0, 200.0, 2.0f, 2.0f);
  // Both labels sit at (100, 200), which the boxes carry as ownerA and ownerB. With a name the
  // icon box is 4 wide and the label moves to position 1. With an empty name it is 8 wide,
  // position stays 0, line1Offset is untouched and no text box is made.
  MapLabel named = labelNamed("Café", IntBox(0, -15, 20, 4), true);
  named.layoutBoxes(view, MapLabel::kClusteredPass, 32.0f, 20.0f, {0.0f, 0.0f}, 0, true);
  EXPECT_EQ(named.position, 1);
  EXPECT_NEAR(boxWidth(named.iconBox), 4.0f, 1e-5f);
  EXPECT_EQ(named.iconBox.ownerA, 100u);
  EXPECT_EQ(named.iconBox.ownerB, 200u);
  EXPECT_EQ(named.textBox.ownerA, 100u);

  MapLabel alone = labelNamed("", IntBox(), true);
  alone.line1Offset = {3.0f, 4.0f};
  alone.layoutBoxes(view, MapLabel::kClusteredPass, 32.0f, 20.0f, {0.0f, 0.0f}, 2, true);
  EXPECT_NEAR(boxWidth(alone.iconBox), 8.0f, 1e-5f);
  EXPECT_EQ(alone.position, 0);
  EXPECT_EQ(alone.line1Offset.x, 3.0f);
  EXPECT_FALSE(alone.textBox.bounds.valid());

  // Without an icon or a name nothing is laid out.
  MapLabel nothing = labelNamed("", IntBox(), false);
  nothing.layoutBoxes(view, MapLabel::kClusteredPass, 32.0f, 20.0f, {0.0f, 0.0f}, 2, true);
  EXPECT_FALSE(nothing.iconBox.bounds.valid());
}

TEST(MapLabelTest, ShortNamesNotShownBeforeGrowByHalf) {
  struct Case {
    std::string name;
    bool previouslyPlaced;
    float factor;
  };
  // Width 30 at scale 1: a short name not placed before grows to 45, the same name already placed
  // stays 30, and the longer name only grows to 36.
  const Case cases[] = {{"Bar", false, 1.5f}, {"Bar", true, 1.0f}, {"Gallery", false, 1.2f}};
  const VXViewState view = viewAt(100.0, 200.0, 1.0f, 1.0f);
  for (const Case& c : cases) {
    MapLabel label = labelNamed(c.name, IntBox(0, -15, 29, 4), false);
    label.boxScale = 0.0f;
    label.layoutBoxes(view, MapLabel::kClusteredPass, 0.0f, 20.0f, {0.0f, 0.0f}, 0,
                      c.previouslyPlaced);
    EXPECT_NEAR(boxWidth(label.textBox), 30.0f * c.factor, 1e-4f) << c.name;
  }
}

TEST(MapLabelTest, StablePassGrowsHeightWithDistanceFromTheFocus) {
  const VXViewState view = viewAt(100.0, 200.0, 1.0f, 1.0f);
  // Height 20 with no margin. A focus at the origin gives 1.2. (30, 40) has length 50, giving √(50
  // / 20) ≈ 1.58 and a height near 31.6. A far focus is capped at 10, and a NaN focus falls back
  // to 1.2.
  const struct {
    vec2<float> focus;
    float factor;
  } cases[] = {{{0.0f, 0.0f}, 1.2f},
               {{30.0f, 40.0f}, std::sqrt(50.0f / 20.0f)},
               {{1e6f, 0.0f}, 10.0f},
               {{kNaN, 0.0f}, 1.2f}};
  for (const auto& c : cases) {
    MapLabel label = labelNamed("Gallery", IntBox(0, -15, 29, 4), false);
    label.boxScale = 0.0f;
    label.layoutBoxes(view, MapLabel::kStablePass, 0.0f, 20.0f, c.focus, 0, true);
    EXPECT_NEAR(boxHeight(label.textBox), 20.0f * c.factor, 1e-3f) << c.focus.x;
  }
}

TEST(MapLabelTest, BesideTheIconTheTextMovesAcrossTheScreen) {
  VXViewState view = viewAt(100.0, 200.0, 1.0f, 1.0f);
  // A sine of 1 and a cosine of 0 give a quarter turn, so the text's vertical offset of −16 beside
  // the icon shows up on screen as x, with y at 0.
  view.angleSin = 1.0f;
  view.angleCos = 0.0f;
  MapLabel label = labelNamed("Gallery", IntBox(0, -15, 29, 4), true);
  label.iconGap = 2.0f;
  label.boxScale = 0.0f;
  label.layoutBoxes(view, MapLabel::kClusteredPass, 16.0f, 20.0f, {0.0f, 0.0f}, 2, true);
  // V = (20 + 8) / 2 + 2, negated for the second side.
  EXPECT_EQ(label.position, 2);
  EXPECT_EQ(label.line1Offset.y, 5.0f - 16.0f);
  EXPECT_NEAR(label.textBox.center.x, -16.0f, 1e-5f);
  EXPECT_NEAR(label.textBox.center.y, 0.0f, 1e-5f);
}

TEST(MapLabelTest, HostileViewsAndSizesLeaveBoxesEmptyOrSaturated) {
  for (const auto& [scale, density] : {std::pair{0.0f, 1.0f}, std::pair{kNaN, 1.0f},
                                       std::pair{1.0f, 0.0f}, std::pair{1.0f, kNaN}}) {
    MapLabel label = labelNamed("Gallery", IntBox(0, -15, 29, 4), true);
    label.layoutBoxes(viewAt(100.0, 200.0, 1.0f, 1.0f), MapLabel::kStablePass, 16.0f, 20.0f,
                      {0.0f, 0.0f}, 0, false);
    // The sound view must give a valid box first, so the next call is what clears it: a zero or
    // NaN scale or density leaves both the text box and the icon box invalid.
    ASSERT_TRUE(label.textBox.bounds.valid());
    label.layoutBoxes(viewAt(100.0, 200.0, scale, density), MapLabel::kStablePass, 16.0f, 20.0f,
                      {0.0f, 0.0f}, 0, false);
    EXPECT_FALSE(label.textBox.bounds.valid()) << scale << " " << density;
    EXPECT_FALSE(label.iconBox.bounds.valid()) << scale << " " << density;
  }
  MapLabel huge = labelNamed("Gallery", IntBox(0, -15, 29, 4), true);
  // An icon size of 1e9 gives a finite, fixed minimum x instead of overflowing the integer bounds.
  huge.layoutBoxes(viewAt(100.0, 200.0, 1.0f, 1.0f), MapLabel::kStablePass, 1e9f, 20.0f,
                   {0.0f, 0.0f}, 0, false);
  EXPECT_EQ(huge.iconBox.bounds.minimum.x, -250000000 + 0);
  // An empty second line measures nothing instead of overflowing.
  MapLabel unmeasured = labelNamed("Gallery", IntBox(), false);
  unmeasured.splitOffset = 3;
  unmeasured.layoutBoxes(viewAt(100.0, 200.0, 1.0f, 1.0f), MapLabel::kClusteredPass, 0.0f, 20.0f,
                         {0.0f, 0.0f}, 0, true);
  EXPECT_TRUE(std::isfinite(unmeasured.line1Offset.x));
  EXPECT_EQ(unmeasured.line1Offset.x, 0.0f);
}

TEST(BadgeTextTest, ShieldSizeHasAFloorAndAMargin) {
  struct Case {
    IntBox textBox;
    float width;
    float height;
  };
  // Widths are halved (scale 0.5, density 2), then 16 is added, with 24 as the floor on both
  // sides. A 40-wide box gives 36, 20 gives 26, and 4 gives 18, raised to 24. The full int range
  // is 2^32 wide and gives 2^31 + 16 without wrapping. Height 10 gives 21, raised to 24.
  const Case cases[] = {
      {IntBox(0, 0, 39, 9), 36.0f, 24.0f},
      {IntBox(0, 0, 19, 9), 26.0f, 24.0f},
      {IntBox(0, 0, 3, 9), 24.0f, 24.0f},
      {IntBox(), 24.0f, 24.0f},
      {IntBox(std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 9),
       2147483648.0f + 16.0f, 24.0f}};
  const VXViewState view = viewAt(0.0, 0.0, 0.5f, 2.0f);
  for (const Case& c : cases) {
    BadgeText badge;
    badge.textBox = c.textBox;
    const BadgeText::ShieldSize size = badge.shieldSize(view);
    EXPECT_FLOAT_EQ(size.width, c.width);
    EXPECT_FLOAT_EQ(size.height, c.height);
    // The Mercator sizes add 6 and divide by the scale, for example (36 + 6) / 0.5 = 84.
    EXPECT_FLOAT_EQ(size.mercatorWidth, (c.width + 6.0f) / 0.5f);
    EXPECT_FLOAT_EQ(size.mercatorHeight, (c.height + 6.0f) / 0.5f);
  }
}

// A straight road of 1000 units along x at the view's centre line, with a zero-length
// segment in the middle.
BadgeText badgeOnRoad() {
  // pathDistances are running lengths, so the repeated point has 500 twice; pathOrigin shifts
  // every placed point by 100 in x.
  BadgeText badge;
  badge.pathOrigin = {100, 0};
  badge.pathPoints = {{0, 0}, {500, 0}, {500, 0}, {1000, 0}};
  badge.pathDistances = {0, 500, 500, 1000};
  return badge;
}

// The defaults walk points 0 to 3, one copy every 200 units from 50, with 10-unit cells, no
// spacing minimum and 20-unit boxes.
struct Placement {
  int first = 0;
  int last = 3;
  float step = 200.0f;
  float start = 50.0f;
  float unit = 10.0f;
  int32_t sameCodeMin = 0;
  int32_t otherCodeMin = 0;
  float boxSide = 20.0f;
};

std::vector<vec2<int32_t>> place(BadgeText& badge, const Placement& p, LabelRTree& tree,
                                 std::vector<PlacedBadge>& placed, int32_t code = 5) {
  // The view is centred at x 600 with scale 1, so tree boxes sit 600 lower in x; unit and box side
  // are passed for both axes.
  const VXViewState view = viewAt(600.0, 0.0, 1.0f, 1.0f);
  badge.placeAlongPath(p.first, p.last, p.step, p.start, view, &tree, badge.pathOrigin, placed,
                       code, p.unit, p.unit, p.sameCodeMin, p.otherCodeMin, p.boxSide, p.boxSide);
  return badge.placedPoints;
}

TEST(BadgeTextTest, PlacesCopiesAlongTheRoadIntoAllThreeLists) {
  BadgeText badge = badgeOnRoad();
  LabelRTree tree;
  std::vector<PlacedBadge> placed;
  const auto points = place(badge, Placement{}, tree, placed);
  // Copies fall at 50, 250, 450, 650 and 850 along the road, shifted by the origin's 100. The
  // first record's x of 15 is 150 over the 10-unit cell.
  const std::vector<vec2<int32_t>> expected{{150, 0}, {350, 0}, {550, 0}, {750, 0}, {950, 0}};
  EXPECT_EQ(points, expected);
  ASSERT_EQ(placed.size(), 5u);
  EXPECT_FLOAT_EQ(placed[0].x, 15.0f);
  EXPECT_FLOAT_EQ(placed[0].y, 50.0f);
  EXPECT_EQ(placed[0].code, 5);
  LabelBox probe;
  // The first copy at 150, less the view centre 600, is −450, where the tree must hold a box.
  LabelBox::initFromSegment(probe, -450.0f, 0.0f, -450.0f, 0.0f, 1.0f);
  EXPECT_TRUE(LabelRTree::overlaps(&tree, probe));
}

TEST(BadgeTextTest, SpacingAndCollisionsReject) {
  // Same code within 21 cells (441 squared) rejects every second copy at 20 cells apart.
  {
    BadgeText badge = badgeOnRoad();
    LabelRTree tree;
    std::vector<PlacedBadge> placed;
    Placement p;
    p.sameCodeMin = 441;
    EXPECT_EQ(place(badge, p, tree, placed).size(), 3u);
  }
  // Another code's place 20 cells away: only the other-code minimum counts.
  for (const auto& [otherMin, expected] : {std::pair{400, 5u}, std::pair{401, 4u}}) {
    BadgeText badge = badgeOnRoad();
    LabelRTree tree;
    // This record is 20 cells in y from the second copy at (35, 50), a squared distance of 400. A
    // minimum of 400 keeps that copy and 401 rejects only it, so the test is strictly less than.
    std::vector<PlacedBadge> placed{{35.0f, 70.0f, 9}};
    Placement p;
    p.otherCodeMin = otherMin;
    EXPECT_EQ(place(badge, p, tree, placed).size(), expected) << otherMin;
  }
  // A box already in the tree over the third copy.
  {
    BadgeText badge = badgeOnRoad();
    LabelRTree tree;
    LabelBox blocker;
    // The blocker spans −60 to −40 around −50, which is the third copy at 550 less the centre 600;
    // only that copy is dropped.
    LabelBox::initFromSegment(blocker, -60.0f, 0.0f, -40.0f, 0.0f, 20.0f);
    LabelRTree::insert(&tree, blocker);
    std::vector<PlacedBadge> placed;
    const auto points = place(badge, Placement{}, tree, placed);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[2], (vec2<int32_t>{750, 0}));
  }
}

TEST(BadgeTextTest, HostileWalksPlaceNothingOrStayOnThePath) {
  struct Case {
    const char* what;
    Placement p;
    std::size_t expected;
  };
  std::vector<Case> cases;
  // Zero, negative, NaN or infinite steps place nothing, and so do a zero unit and a first index
  // after the last.
  for (const float step : {0.0f, -5.0f, kNaN, std::numeric_limits<float>::infinity()}) {
    Placement p;
    p.step = step;
    cases.push_back({"step", p, 0u});
  }
  Placement unitZero;
  unitZero.unit = 0.0f;
  cases.push_back({"unit 0", unitZero, 0u});
  Placement beyond;
  beyond.last = 400;
  beyond.first = -3;
  // Indices outside the path are held to its ends, so all five copies still land.
  cases.push_back({"indices past the path", beyond, 5u});
  Placement reversed;
  reversed.first = 3;
  reversed.last = 1;
  cases.push_back({"first after last", reversed, 0u});
  Placement tiny;
  tiny.step = 1e-30f;
  tiny.boxSide = 0.0f;
  tiny.sameCodeMin = 1000000000;
  // A step too small to advance, with no box and a huge same-code minimum, must still end, after
  // one copy.
  cases.push_back({"no progress", tiny, 1u});
  for (const Case& c : cases) {
    BadgeText badge = badgeOnRoad();
    LabelRTree tree;
    std::vector<PlacedBadge> placed;
    EXPECT_EQ(place(badge, c.p, tree, placed).size(), c.expected) << c.what;
  }
  // A long list of earlier places far away is only compared with.
  BadgeText badge = badgeOnRoad();
  LabelRTree tree;
  // Records of the same code a million units away block nothing; the three new places are appended
  // after them.
  std::vector<PlacedBadge> placed(100000, PlacedBadge{-1e6f, -1e6f, 5});
  Placement p;
  p.sameCodeMin = 441;
  EXPECT_EQ(place(badge, p, tree, placed).size(), 3u);
  EXPECT_EQ(placed.size(), 100003u);
}

}  // namespace
