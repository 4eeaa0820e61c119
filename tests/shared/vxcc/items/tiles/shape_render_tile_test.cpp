/*
 * Builds ShapeRenderTile from ShapeTile objects assembled point by point under a small inline
 * style, then checks the queues and curved-text lists it produces. Two plain tests cover the free
 * helpers shapeThinningBase and cutLabelPieces. The fixture loads the style in SetUp, stores it in
 * a slot and makes a TileRenderBuilder with no map access, so every build reads only the hand-made
 * tile. addLine and addPolygon append points, register each shape under its code in featureIndex
 * and record a half-open point range. emptyTile supplies the box whose corner offsets label
 * positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

constexpr uint16_t kLandUse = 1001;
constexpr uint16_t kSea = 1012;
constexpr uint16_t kRiver = 1129;
// A named-line code whose style has no title.
constexpr uint16_t kCanal = 1133;

// Every code is listed from zoom 10 to 16; a record takes over what the one before it set
// until its code reaches zoom 18.
const char* const kStyle = R"({
  "zoom": [{"level": 10, "shape": [1001, 1012, 1129, 1133]},
           {"level": 11, "shape": [1001, 1012, 1129, 1133]},
           {"level": 12, "shape": [1001, 1012, 1129, 1133]},
           {"level": 13, "shape": [1001, 1012, 1129, 1133]},
           {"level": 14, "shape": [1001, 1012, 1129, 1133]},
           {"level": 15, "shape": [1001, 1012, 1129, 1133]},
           {"level": 16, "shape": [1001, 1012, 1129, 1133]}],
  "style": [
    {"id": "1001.10", "poly": {"fill": {"color": "ECE7DF"}}}, {"id": "1001.18"},
    {"id": "1012.10", "poly": {"fill": {"color": "A3CCE9"}}}, {"id": "1012.18"},
    {"id": "1133.10", "line": {"fill": {"color": "7FB2DA", "width": 1.0}}}, {"id": "1133.18"},
    {"id": "1129.10", "line": {"fill": {"color": "7FB2DA", "width": 1.0}},
     "text": {"title": {"color": "3C6C92", "position": "path"}}},
    {"id": "1129.18"}]})";

class ShapeRenderTileTest : public StyleFixture {
 protected:
  // Each test gets a freshly loaded style and builder; the slot must hold the style before the
  // builder is made from it.
  void SetUp() override {
    StyleFixture::SetUp();
    style_ = load(kStyle);
    slot_.store(style_.get());
    builder_ = std::make_unique<TileRenderBuilder>(&slot_, nullptr);
  }

  static VXViewState viewAt(float zoom) {
    VXViewState view;
    view.zoom = zoom;
    view.density = 1.0f;
    return view;
  }

  // A line of `count` points `step` apart along x, named by `nameIndex` (1-based, 0 none).
  static void addLine(ShapeTile& tile, uint16_t code, int count, int step, int32_t nameIndex) {
    // A code's first line sets firstLine and later lines only raise lineCount, so lines of one
    // code must be added back to back to stay one contiguous range.
    ShapeFeatureRange& range = tile.featureIndex[code];
    if (range.lineCount == 0) {
      range.firstLine = static_cast<int16_t>(tile.lines.size());
    }
    ++range.lineCount;
    ShapeLine line;
    line.firstPoint = static_cast<int32_t>(tile.points.size());
    for (int i = 0; i < count; ++i) {
      // Points lie step units apart on x at a fixed y of 100; with step 1000 and count 10 they
      // reach x 9000.
      tile.points.push_back({i * step, 100});
    }
    line.pointEnd = static_cast<int32_t>(tile.points.size());
    line.nameIndex = nameIndex;
    tile.lines.push_back(line);
  }

  // A ring of `count` points on a circle, optionally with triangle marks over it.
  static void addPolygon(ShapeTile& tile, uint16_t code, int count, bool marks) {
    ShapeFeatureRange& range = tile.featureIndex[code];
    if (range.polygonCount == 0) {
      range.firstPolygon = static_cast<int16_t>(tile.polygons.size());
    }
    ++range.polygonCount;
    ShapePolygon polygon;
    polygon.firstPoint = static_cast<int32_t>(tile.points.size());
    for (int i = 0; i < count; ++i) {
      // Points lie on a circle of radius 40000 around (50000, 50000), inside the 100000-wide box
      // of emptyTile.
      const double angle = 6.283185307179586 * i / count;
      tile.points.push_back({50000 + static_cast<int32_t>(40000 * std::cos(angle)),
                             50000 + static_cast<int32_t>(40000 * std::sin(angle))});
    }
    // The count passes through uint16_t, so up to 65535 points keep their bit pattern in the
    // int16_t ring size.
    polygon.ringSizes.push_back(static_cast<int16_t>(static_cast<uint16_t>(count)));
    if (marks) {
      polygon.firstMark = static_cast<int32_t>(tile.marks.size());
      // Fans out from point 0 as triangles (0, i, i+1) for i from 1 to count - 2, so 12000 points
      // give 11998 triangles and 35994 indices.
      for (int i = 1; i + 1 < count; ++i) {
        tile.marks.insert(tile.marks.end(), {0, static_cast<int16_t>(i), static_cast<int16_t>(i + 1)});
      }
      polygon.markEnd = static_cast<int32_t>(tile.marks.size());
    }
    tile.polygons.push_back(polygon);
  }

  static std::shared_ptr<ShapeTile> emptyTile() {
    auto tile = std::make_shared<ShapeTile>();
    // Corner (1000, 2000) is the offset the label test expects: pathOrigin equals it, and a piece
    // from x 8000 to 9000 at y 100 gets box (9000, 2100, 10000, 2100).
    tile->box = {1000, 2000, 101000, 102000};
    return tile;
  }

  std::unique_ptr<StyleCollection> style_;
  StyleCollectionSlot slot_;
  std::unique_ptr<TileRenderBuilder> builder_;
};

// Within a code the base falls as zoom rises; code 1001, for example, gives 10 at zoom 10, 5 at
// zoom 12 and 2 at zoom 15.
TEST(ShapeThinning, BaseFollowsCodeAndZoom) {
  const struct {
    uint16_t code;
    int zoom;
    int base;
  } rows[] = {{1001, 10, 10}, {1001, 12, 5}, {1001, 15, 2}, {1003, 12, 6}, {1003, 13, 3},
              {1012, 10, 2},  {1012, 11, 1}, {1011, 6, 4},  {1031, 8, 2},  {1015, 9, 1},
              {1129, 8, 4},   {1129, 10, 2}, {1129, 11, 1}, {1030, 13, 5}};
  for (const auto& row : rows) {
    EXPECT_EQ(shapeThinningBase(row.code, row.zoom), row.base) << row.code << " " << row.zoom;
  }
}

TEST(ShapeLabelPieces, CutEvery4000UnitsWithoutSharedPoints) {
  const std::vector<uint32_t> tenPoints{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
  // Point distances 0 to 9000 are cut at each multiple of 4000 into the index ranges [0,4), [4,8)
  // and [8,10), with no point shared by two pieces.
  EXPECT_EQ(cutLabelPieces(tenPoints),
            (std::vector<std::pair<int, int>>{{0, 4}, {4, 8}, {8, 10}}));
  // A last piece of one point has no direction and makes no label.
  const std::vector<uint32_t> ninePoints(tenPoints.begin(), tenPoints.end() - 1);
  EXPECT_EQ(cutLabelPieces(ninePoints), (std::vector<std::pair<int, int>>{{0, 4}, {4, 8}}));
  EXPECT_TRUE(cutLabelPieces({}).empty());
}

TEST_F(ShapeRenderTileTest, NamedLinesGetLabelPiecesAlongThem) {
  auto tile = emptyTile();
  tile->names = {"Rhone#3/Rodano"};
  // Name index 1 picks the first name, so only the first river line is labelled; the unnamed line
  // and the untitled canal add nothing.
  addLine(*tile, kRiver, 10, 1000, 1);
  addLine(*tile, kRiver, 10, 1000, 0);
  addLine(*tile, kCanal, 10, 1000, 1);
  ShapeRenderTile renderTile;
  ASSERT_TRUE(renderTile.build(tile, *builder_, viewAt(14.0f)));

  const auto& river = renderTile.curvedTextLists[kRiver];
  ASSERT_EQ(river.size(), 3u);
  const std::vector<std::size_t> sizes{4, 4, 2};
  for (std::size_t i = 0; i < river.size(); ++i) {
    // Only the part of the stored name before '#' is expected as the label.
    EXPECT_EQ(river[i]->name, "Rhone");
    EXPECT_TRUE(river[i]->enabled);
    EXPECT_EQ(river[i]->pathPoints.size(), sizes[i]);
    EXPECT_EQ(river[i]->pathDistances.front(), 0u);
    EXPECT_EQ(river[i]->pathOrigin, (vec2<int32_t>{1000, 2000}));
  }
  // The second piece starts at point 4, (4000, 100), and its distances run from 0 to 3000 measured
  // from its own start.
  EXPECT_EQ(river[1]->pathPoints.front(), (vec2<int32_t>{4000, 100}));
  EXPECT_EQ(river[1]->pathDistances.back(), 3000u);
  EXPECT_EQ(river[2]->box, ItemBox(9000, 2100, 10000, 2100));
  // The canal's style has no title.
  EXPECT_EQ(renderTile.curvedTextLists.count(kCanal), 0u);
  RenderQueue* queue = renderTile.areaQueues.find(kRiver);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->holdsGeometry, 1);
  EXPECT_EQ(queue->dirty, 1);
  EXPECT_EQ(queue->styleZoom, 14);
  // Bits 10 through 16 are set, the zooms at which the style lists the river.
  EXPECT_EQ(queue->zoomBits, 0x1FC00u);
}

TEST_F(ShapeRenderTileTest, LongFilledAreasAreDrawnOnlyFromTheirMarksExceptTheSea) {
  auto withoutMarks = emptyTile();
  // Without marks, a 12000-point land-use area gets no geometry at zoom 12, while the sea with the
  // same ring is still filled.
  addPolygon(*withoutMarks, kLandUse, 12000, false);
  addPolygon(*withoutMarks, kSea, 12000, false);
  ShapeRenderTile plain;
  ASSERT_TRUE(plain.build(withoutMarks, *builder_, viewAt(12.0f)));
  EXPECT_EQ(plain.areaQueues.find(kLandUse)->holdsGeometry, 0);
  EXPECT_TRUE(plain.areaQueues.find(kLandUse)->vertices.empty());
  EXPECT_EQ(plain.areaQueues.find(kSea)->holdsGeometry, 1);
  EXPECT_FALSE(plain.areaQueues.find(kSea)->vertices.empty());

  auto withMarks = emptyTile();
  addPolygon(*withMarks, kLandUse, 12000, true);
  ShapeRenderTile marked;
  ASSERT_TRUE(marked.build(withMarks, *builder_, viewAt(12.0f)));
  const RenderQueue* queue = marked.areaQueues.find(kLandUse);
  // Every point of the area is a vertex of its stored triangles.
  EXPECT_GE(queue->vertices.size(), 2u * 12000u);
  EXPECT_EQ(queue->indices.size(), 3u * 11998u);
}

TEST_F(ShapeRenderTileTest, RingsPastThePointsAreSkipped) {
  auto tile = emptyTile();
  addPolygon(*tile, kLandUse, 30, false);
  // Two ring sizes of 30 claim 60 points where only 30 exist, and the sea's range points past the
  // polygon list; the build still succeeds, with no land-use geometry.
  tile->polygons.back().ringSizes = {30, 30};
  tile->featureIndex[kSea] = {0, 0, 5, 3};  // polygons past the list
  ShapeRenderTile renderTile;
  EXPECT_TRUE(renderTile.build(tile, *builder_, viewAt(12.0f)));
  EXPECT_EQ(renderTile.areaQueues.find(kLandUse)->holdsGeometry, 0);
}

TEST_F(ShapeRenderTileTest, StaysBuiltWithinTwoZoomsAndKeepsAnUncommittedBuild) {
  auto tile = emptyTile();
  addPolygon(*tile, kLandUse, 40, false);
  ShapeRenderTile renderTile;
  ASSERT_TRUE(renderTile.build(tile, *builder_, viewAt(12.0f)));
  // The tile built at 12 is kept up to 14.9 and rebuilt from 15.0, or at once when the caller
  // forces it.
  for (const float zoom : {12.9f, 13.5f, 14.9f}) {
    EXPECT_FALSE(renderTile.needsRebuild(viewAt(zoom), false)) << zoom;
  }
  EXPECT_TRUE(renderTile.needsRebuild(viewAt(15.0f), false));
  EXPECT_TRUE(renderTile.needsRebuild(viewAt(12.0f), true));

  // The zoom-12 build was never committed: it is kept for its commit and the new build
  // answers false, leaving the tile at zoom 12.
  RenderQueue* queue = renderTile.areaQueues.find(kLandUse);
  const std::size_t vertices = queue->vertices.size();
  EXPECT_FALSE(renderTile.build(tile, *builder_, viewAt(15.0f)));
  EXPECT_EQ(queue->vertices.size(), vertices);
  EXPECT_EQ(queue->styleZoom, 12);
  EXPECT_EQ(renderTile.styleZoom, 12);
}

TEST_F(ShapeRenderTileTest, NothingIsBuiltWhileTheStyleSwitches) {
  auto tile = emptyTile();
  addPolygon(*tile, kLandUse, 40, false);
  // While the style switches, build returns false and the tile stays unbuilt at styleZoom -1.
  builder_->setStyleSwitching(true);
  ShapeRenderTile renderTile;
  EXPECT_FALSE(renderTile.build(tile, *builder_, viewAt(12.0f)));
  EXPECT_EQ(renderTile.styleZoom, -1);
}

}  // namespace
