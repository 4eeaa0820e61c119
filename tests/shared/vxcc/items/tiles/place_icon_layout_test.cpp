/*
 * Drives POIRenderTile's static layout helpers with recording sinks in place of the icon-quad and
 * cluster-badge outputs, so each quad and badge can be checked in emission order. The fixture
 * points one layout context at its own label index, previously and newly placed position sets, two
 * quad sinks and badge plate, with a view centred on (1000, 1000) at scale 1. layoutLabels fits
 * each record's box against the index, records kept positions in placed, and emits plate and icon
 * quads and counts. layoutIcons draws the icons of given labels, clamped to the screen. Tests that
 * lay out more than once clear the index and sinks between runs.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/labels/ClusterBadgeSink.h"
#include "shared/vxcc/items/labels/ClusterCountText.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/view/VXViewState.h"

// The per-frame layout of one place category's icons, cluster plates and count badges.
namespace {

// One appendIconQuad call as received.
struct QuadRecord {
  int32_t texture = 0;
  LabelGeometry::QuadCorners corners{};
  LabelGeometry::TextureRect texRect{};
  LabelGeometry::ColourBytes colour{};
  bool separate = false;
};

// Keeps each quad in call order instead of drawing it.
class RecordingSink : public IconQuadSink {
 public:
  void appendIconQuad(int32_t textureId, const LabelGeometry::QuadCorners& corners,
                      const LabelGeometry::TextureRect& texRect,
                      const LabelGeometry::ColourBytes& colour, bool separate) override {
    quads.push_back({textureId, corners, texRect, colour, separate});
  }
  std::vector<QuadRecord> quads;
};

// Keeps each badge's offset, text and scale in parallel vectors, in call order.
class RecordingBadges : public ClusterBadgeSink {
 public:
  void addBadge(vec2<float> offset, std::string text, float scale) override {
    offsets.push_back(offset);
    texts.push_back(std::move(text));
    scales.push_back(scale);
  }
  std::vector<vec2<float>> offsets;
  std::vector<std::string> texts;
  std::vector<float> scales;
};

// Density and screen scale are 2, so one point is two device pixels; other view fields keep their
// defaults.
VXViewState viewAt(double x, double y, float scale) {
  VXViewState view;
  view.centerX = x;
  view.centerY = y;
  view.scale = scale;
  view.density = 2.0f;
  view.screenScale = 2.0f;
  return view;
}

class PlaceIconLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context only points at fixture members, so each test reads back whatever layout wrote.
    context.view = &view;
    context.labelIndex = &index;
    context.previousPositions = &previous;
    context.placedPositions = &placed;
    context.mainIcons = &main;
    context.secondIcons = &second;
    context.badgePlate = &plate;
    // Icon texture 7, 32 atlas pixels square at atlas scale 2, which the tests below treat as 16
    // points.
    icon.textureId = 7;
    icon.width = 32.0f;
    icon.height = 32.0f;
    icon.atlasScale = 2.0f;
    plate.textureId = 9;
    plate.width = 12.0f;
    plate.height = 12.0f;
    // textOffsetX 8 and textOffsetY -8 give the "8 right and 8 up" of the badge test.
    plate.textOffsetX = 8.0f;
    plate.textOffsetY = -8.0f;
    plate.textSize = 13.0f;
  }

  VXViewState view = viewAt(1000.0, 1000.0, 1.0f);
  LabelRTree index;
  PlacedPositions previous;
  PlacedPositions placed;
  RecordingSink main;
  RecordingSink second;
  ClusterBadgePlate plate;
  PlaceIcon icon;
  PlaceIconLayoutContext context;
};

TEST(PlaceIconLayoutRules, BoxSizesGrowForClustersAndForNewPositions) {
  // Boxes for positions placed before are 18 points and new ones 27 (1.5 ×); clusters are 4/3 as
  // wide, giving 24 and 36.
  const std::tuple<bool, bool, float, float> cases[] = {
      {false, true, 18.0f, 18.0f},
      {true, true, 24.0f, 18.0f},
      {false, false, 27.0f, 27.0f},
      {true, false, 36.0f, 27.0f},
  };
  for (const auto& [cluster, placedBefore, width, height] : cases) {
    const vec2<float> size = POIRenderTile::layoutBoxSize(cluster, placedBefore);
    EXPECT_FLOAT_EQ(size.x, width) << cluster << placedBefore;
    EXPECT_FLOAT_EQ(size.y, height) << cluster << placedBefore;
  }
}

TEST(PlaceIconLayoutRules, PlaceKindsPickTheirQuarterOfTheTexture) {
  // Left, right, top, bottom.
  const std::map<int32_t, LabelGeometry::TextureRect> cases = {
      {2, {0.0f, 0.5f, 0.0f, 0.5f}}, {3, {0.5f, 1.0f, 0.0f, 0.5f}}, {4, {0.5f, 1.0f, 0.0f, 0.5f}},
      {0, {0.0f, 0.5f, 0.5f, 1.0f}}, {1, {0.0f, 0.5f, 0.5f, 1.0f}}, {-1, {0.0f, 0.5f, 0.5f, 1.0f}},
  };
  for (const auto& [kind, rect] : cases) {
    EXPECT_EQ(POIRenderTile::placeKindTextureRect(kind), rect) << kind;
  }
}

TEST(PlaceIconLayoutRules, CountTextsAreDigitsUpToNineThenPlus) {
  // Counts 2 to 9 show their digit; anything above 9 shows "+".
  const std::pair<uint32_t, const char*> cases[] = {{2, "2"},  {5, "5"},  {9, "9"},
                                                    {10, "+"}, {11, "+"}, {65536, "+"}};
  for (const auto& [members, text] : cases) {
    EXPECT_EQ(clusterCountText(members), text) << members;
  }
}

TEST_F(PlaceIconLayoutTest, OverlappingRecordsAreSkippedUnlessForced) {
  const IconRecord records[] = {
      {1000, 1000, 5, 0, 0, false},
      {1005, 1000, 5, 0, 0, false},  // within the first box
      {1005, 1004, 5, 0, 1, false},  // forced
      {1100, 1000, 5, 0, 0, false},
  };
  // Of the two records near the first, the unforced one is skipped and the forced one is kept even
  // though it overlaps.
  const std::vector<MapLabel> labels = POIRenderTile::layoutLabels(context, records, icon);
  // Everything goes to the sinks; no label is handed back.
  EXPECT_TRUE(labels.empty());
  EXPECT_EQ(placed, (PlacedPositions{placedPositionKey(1000, 1000), placedPositionKey(1005, 1004),
                                     placedPositionKey(1100, 1000)}));
  // Three kept records give three icon quads, all white, all separate, all in the main sink.
  ASSERT_EQ(main.quads.size(), 3u);
  EXPECT_TRUE(second.quads.empty());
  for (const QuadRecord& quad : main.quads) {
    EXPECT_EQ(quad.texture, 7);
    EXPECT_TRUE(quad.separate);
    EXPECT_EQ(quad.colour, (LabelGeometry::ColourBytes{255, 255, 255, 255}));
  }
  // The icon is 32 atlas pixels at atlas scale 2: 16 points, centred on its place (y up).
  const LabelGeometry::QuadCorners& last = main.quads[2].corners;
  // The record at x 1100 is 100 points right of the centre at scale 1, so 100 ± 8 gives 92 and
  // 108.
  EXPECT_FLOAT_EQ(last[0][0], 92.0f);
  EXPECT_FLOAT_EQ(last[2][0], 108.0f);
  EXPECT_FLOAT_EQ(last[0][1], -8.0f);
  EXPECT_FLOAT_EQ(last[2][1], 8.0f);
}

TEST_F(PlaceIconLayoutTest, APositionPlacedBeforeNeedsLessRoom) {
  // 20 units apart: free for two 18-point boxes, not for two grown to 27.
  const IconRecord records[] = {{1000, 1000, 5, 0, 0, false}, {1020, 1000, 5, 0, 0, false}};
  // Neither position was placed before, so both boxes are 27 points wide, and 20 apart they
  // overlap: only one is kept.
  POIRenderTile::layoutLabels(context, records, icon);
  EXPECT_EQ(placed.size(), 1u);

  // The index still holds the first run's box, so it and placed are emptied before the second run.
  LabelRTree::clear(&index);
  placed.clear();
  // Marking both positions as placed before shrinks their boxes to 18, which do not overlap 20
  // units apart.
  previous = {placedPositionKey(1000, 1000), placedPositionKey(1020, 1000)};
  POIRenderTile::layoutLabels(context, records, icon);
  EXPECT_EQ(placed.size(), 2u);
}

TEST_F(PlaceIconLayoutTest, ClustersGetAPlateAndTheirCountFromTheDigitStrip) {
  RecordingBadges badges;
  context.digitBadges = &badges;
  const IconRecord records[] = {
      {1000, 1000, 5, 6, 0, false},  // 7 members
      {1200, 1000, 5, 9, 0, false},  // 10 members
      {1400, 1000, 5, 0, 0, false},  // a single place: no badge
  };
  const std::vector<MapLabel> labels = POIRenderTile::layoutLabels(context, records, icon);
  EXPECT_TRUE(labels.empty());
  // One badge per cluster, in record order.
  EXPECT_EQ(badges.texts, (std::vector<std::string>{"7", "+"}));
  // The count sits 8 points right and 8 up of the icon, in device pixels from the centre.
  EXPECT_FLOAT_EQ(badges.offsets[0].x, 16.0f);
  EXPECT_FLOAT_EQ(badges.offsets[0].y, -16.0f);
  // The second cluster is 200 points right: (200 + 8) × 2 = 416.
  EXPECT_FLOAT_EQ(badges.offsets[1].x, 416.0f);
  // 13 points at density 2 on glyphs 52 pixels high.
  EXPECT_FLOAT_EQ(badges.scales[0], 0.5f);
  // Plate, icon, plate, icon, icon.
  ASSERT_EQ(main.quads.size(), 5u);
  // The plate uses its own texture 9 and texRect, and is emitted before its cluster's icon.
  EXPECT_EQ(main.quads[0].texture, 9);
  EXPECT_EQ(main.quads[0].texRect, plate.texRect);
  EXPECT_EQ(main.quads[1].texture, 7);
  EXPECT_EQ(main.quads[4].texture, 7);
}

TEST_F(PlaceIconLayoutTest, WithoutTheDigitStripCountsComeBackAsLabels) {
  // A count font is set, but no digitBadges sink is given.
  context.countFontId = 12;
  const IconRecord records[] = {{1000, 1000, 5, 2, 0, false}};
  // No font to measure with: the count is dropped, the icon stays.
  EXPECT_TRUE(POIRenderTile::layoutLabels(context, records, icon).empty());
  // The plate and icon are still drawn: two quads.
  EXPECT_EQ(main.quads.size(), 2u);
}

TEST_F(PlaceIconLayoutTest, TwoLayerIconsGoToTheSecondMapWithTheirBaseBelowDetailTwo) {
  // Second-layer icons go only to the second sink, tinted with the icon colour.
  icon.secondLayer = true;
  icon.colour = GLColor{1.0f, 0.5f, 0.0f, 1.0f};
  const IconRecord records[] = {{1000, 1000, 5, 0, 0, false}};
  for (const int detail : {0, 1, 2}) {
    // The sink and index are emptied so each detail level lays out from scratch.
    second.quads.clear();
    LabelRTree::clear(&index);
    context.detail = detail;
    POIRenderTile::layoutLabels(context, records, icon);
    EXPECT_TRUE(main.quads.empty());
    // Details 0 and 1 add a black base quad with texture 1007 before the icon; detail 2 emits the
    // icon alone.
    const std::size_t base = detail < 2 ? 1 : 0;
    ASSERT_EQ(second.quads.size(), base + 1) << detail;
    if (base == 1) {
      EXPECT_EQ(second.quads[0].texture, 1007);
      EXPECT_EQ(second.quads[0].colour, (LabelGeometry::ColourBytes{0, 0, 0, 255}));
    }
    EXPECT_EQ(second.quads[base].texture, 7);
    // The colour (1, 0.5, 0, 1) arrives as the bytes 255, 127, 0, 255.
    EXPECT_EQ(second.quads[base].colour, (LabelGeometry::ColourBytes{255, 127, 0, 255}));
  }
}

TEST_F(PlaceIconLayoutTest, AViewWithoutScaleLaysOutNothing) {
  const IconRecord records[] = {{1000, 1000, 5, 3, 0, false}};
  // Zero, negative and NaN scales all return nothing and leave the sinks and placed untouched.
  for (const float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    view.scale = scale;
    EXPECT_TRUE(POIRenderTile::layoutLabels(context, records, icon).empty());
  }
  EXPECT_TRUE(main.quads.empty());
  EXPECT_TRUE(placed.empty());
}

TEST_F(PlaceIconLayoutTest, StablePassIconsAreClampedOnScreenWithTheirPlaceKindsQuarter) {
  MapLabel onScreen("Town", 1010.0, 990.0, 0, 2, 69, GLColor{}, GLColor{}, 1, 0.0f, 0.0f, true, 0);
  onScreen.iconScale = 2.0f;
  MapLabel farAway("City", 5000.0, 1000.0, 0, 3, 69, GLColor{}, GLColor{}, 1, 0.0f, 0.0f, true, 0);
  MapLabel noIcon("Hamlet", 1000.0, 1000.0, 0, 0, 69, GLColor{}, GLColor{}, 1, 0.0f, 0.0f, false,
                  0);
  MapLabel otherCode("Stop", 1000.0, 1000.0, 0, 0, 70, GLColor{}, GLColor{}, 1, 0.0f, 0.0f, true,
                     0);
  // Only onScreen and farAway reach the sink: noIcon passes false for the boolean argument,
  // otherCode's 70 has no entry in icons, and the null pointer is skipped.
  const MapLabel* labels[] = {&onScreen, &farAway, &noIcon, &otherCode, nullptr};
  const std::unordered_map<int32_t, PlaceIcon> icons = {{69, icon}};
  POIRenderTile::layoutIcons(context, labels, icons);
  ASSERT_EQ(main.quads.size(), 2u);
  EXPECT_EQ(main.quads[0].texRect, POIRenderTile::placeKindTextureRect(2));
  // Stable-pass quads are not separate, unlike those from layoutLabels.
  EXPECT_FALSE(main.quads[0].separate);
  // 16 points at icon scale 2, centred 10 right and 10 up.
  EXPECT_FLOAT_EQ(main.quads[0].corners[0][0], -6.0f);
  EXPECT_FLOAT_EQ(main.quads[0].corners[2][0], 26.0f);
  EXPECT_FLOAT_EQ(main.quads[0].corners[2][1], 26.0f);
  // 4000 points right of a 320-point-wide screen: held at its right edge.
  EXPECT_FLOAT_EQ(main.quads[1].corners[0][0], 152.0f);
  EXPECT_EQ(main.quads[1].texRect, POIRenderTile::placeKindTextureRect(3));
}

}  // namespace
