/*
 * Tests of place labels built from a small tile of places against a hand-typed style. The fixture
 * loads the style, stores it in a slot and gives the slot to a TileRenderBuilder. Each test fills
 * a POITile category by category, then calls buildPOITileItems or POIRenderTile::build and counts
 * labels by walking each category's label tree. The tests cover which categories the view flags
 * show, what a label copies from its place and style, thinning at zoom 9, records without text,
 * the style-switching flag, how label trees split, and when a render tile asks to be restyled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/items/tiles/POILabelTree.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/PlaceLabelBuilder.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

// Category codes, matching the first part of the style's record ids; 500 is the one listed under
// importantpois, so it is the only one passed to placeCategoryShown as important.
constexpr uint16_t kTown = 69;
constexpr uint16_t kImportant = 500;
constexpr uint16_t kOther = 600;
constexpr uint16_t kWithoutText = 700;

// Towns, an important place, another place and one whose style has no text, at zooms 9
// and 10. A record takes over what the one before it set until its code reaches zoom 18.
const char* const kStyle = R"({"city": {"importantpois": [500]},
  "zoom": [{"level": 9, "poi": [69, 500, 600, 700]}, {"level": 10, "poi": [69, 500, 600, 700]}],
  "style": [
    {"id": "69.10", "text": {"title": {"color": "#102030"}}}, {"id": "69.18"},
    {"id": "69.9", "text": {"title": {"color": "#102030"}}, "point": {"icon": {"spacing": 3}}},
    {"id": "69.18"},
    {"id": "700.9", "point": {"icon": {"spacing": 2}}},
    {"id": "700.10", "point": {"icon": {"spacing": 2}}}, {"id": "700.18"},
    {"id": "500.9", "text": {"title": {}}}, {"id": "500.10", "text": {"title": {}}},
    {"id": "600.9", "text": {"title": {}}}, {"id": "600.10", "text": {"title": {}}}]})";

// The collection is owned by style_ while slot_ only holds its pointer, so style_ must live as
// long as the builder reads from the slot.
class PlaceLabelsTest : public StyleFixture {
 protected:
  void SetUp() override {
    StyleFixture::SetUp();
    style_ = load(kStyle);
    slot_.store(style_.get());
    builder_ = std::make_unique<TileRenderBuilder>(&slot_, nullptr);
  }

  // Places of one category, in the order given.
  static void addPlaces(POITile& tile, uint16_t category,
                        const std::vector<std::pair<int32_t, int32_t>>& positions) {
    // The entry is (first index into pois, number of places), and the first index is read before
    // any push. Categories added one after another therefore get ranges that follow each other
    // without overlap: a town and then an important place, one each, give {0, 1} and {1, 1}.
    tile.categoryIndex[category] = {static_cast<uint16_t>(tile.pois.size()),
                                    static_cast<uint16_t>(positions.size())};
    // Ranks fall from 100 in list order, so the first place of a call is the highest ranked and is
    // named "Place 100", the second "Place 99", and so on.
    int rank = 100;
    for (const auto& [x, y] : positions) {
      POIRecord poi;
      poi.category = category;
      poi.name = "Place " + std::to_string(rank);
      poi.x = x;
      poi.y = y;
      poi.rank = rank--;
      tile.pois.push_back(poi);
    }
  }

  // Returns 0 when the category has no tree, which is what an unbuilt or hidden category leaves
  // behind.
  std::size_t labelCount(POIRenderTile& renderTile, uint16_t category) {
    const auto tree = renderTile.labelTrees.find(category);
    if (tree == renderTile.labelTrees.end()) {
      return 0;
    }
    std::size_t count = 0;
    std::vector<const POILabelTree*> open{tree->second.get()};
    while (!open.empty()) {
      const POILabelTree* node = open.back();
      open.pop_back();
      // Labels are added on every node, not only on leaves, so the count does not depend on which
      // level of the tree holds them.
      count += node->labels.size();
      // An inner node is taken to have both children; both are pushed.
      if (!node->isLeaf()) {
        open.push_back(node->left.get());
        open.push_back(node->right.get());
      }
    }
    return count;
  }

  std::unique_ptr<StyleCollection> style_;
  StyleCollectionSlot slot_;
  std::unique_ptr<TileRenderBuilder> builder_;
};

// Each row is a value of the bits and whether towns, the important category and other places are
// shown. For example, 5 shows towns and important places but not others, 2 shows important and
// other places but not towns, and 0 shows nothing.
TEST(PlaceViewBits, ChooseTheCategoriesShown) {
  struct Row {
    uint32_t bits;
    bool group1, important, other;
  };
  const Row rows[] = {{8, true, true, true},   {0, false, false, false}, {1, true, false, false},
                      {3, true, true, true},   {5, true, true, false},   {2, false, true, true},
                      {4, false, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bits);
    EXPECT_EQ(placeCategoryShown(row.bits, kTown, false), row.group1);
    EXPECT_EQ(placeCategoryShown(row.bits, kImportant, true), row.important);
    EXPECT_EQ(placeCategoryShown(row.bits, kOther, false), row.other);
  }
}

// The three flags do not map one to one onto the three categories. (true, true, false) still
// labels the other place, while (true, false, true) drops it and keeps the important one.
TEST_F(PlaceLabelsTest, ViewBitsDecideWhichCategoriesGetLabels) {
  POITile tile;
  tile.box = {0, 0, 100000, 100000};
  addPlaces(tile, kTown, {{10, 10}});
  addPlaces(tile, kImportant, {{20, 20}});
  addPlaces(tile, kOther, {{30, 30}});
  const std::vector<uint16_t> categories{kTown, kImportant, kOther};
  struct Row {
    bool first, second, third;
    std::size_t town, important, other;
  };
  const Row rows[] = {{true, true, true, 1, 1, 1},
                      {false, false, false, 0, 0, 0},
                      {true, false, false, 1, 0, 0},
                      {true, true, false, 1, 1, 1},
                      {true, false, true, 1, 1, 0}};
  for (const Row& row : rows) {
    builder_->setPOIViewState(row.first, row.second, row.third);
    POIRenderTile renderTile;
    // Zoom 10 is above the zoom where towns are thinned, so every shown place gets exactly one
    // label.
    buildPOITileItems(*builder_, renderTile, categories, tile, 10, 1.0f);
    EXPECT_EQ(labelCount(renderTile, kTown), row.town);
    EXPECT_EQ(labelCount(renderTile, kImportant), row.important);
    EXPECT_EQ(labelCount(renderTile, kOther), row.other);
  }
}

// The label copies the place's rank into priority, dollarNumber into placeKind and hashNumber into
// population. The icon gap of 3 is the spacing in record 69.9.
TEST_F(PlaceLabelsTest, LabelsCarryThePlaceAndItsStyle) {
  POITile tile;
  tile.box = {0, 0, 100000, 100000};
  addPlaces(tile, kTown, {{1234, 5678}});
  tile.pois[0].dollarNumber = 4;
  tile.pois[0].hashNumber = 35000;
  POIRenderTile renderTile;
  buildPOITileItems(*builder_, renderTile, {kTown}, tile, 9, 1.0f);
  ASSERT_EQ(labelCount(renderTile, kTown), 1u);
  const MapLabel& label = *renderTile.labelTrees[kTown]->labels.front();
  EXPECT_EQ(label.name, "Place 100");
  EXPECT_EQ(label.anchorX, 1234.0);
  EXPECT_EQ(label.anchorY, 5678.0);
  EXPECT_EQ(label.priority, 100);
  EXPECT_EQ(label.placeKind, 4);
  EXPECT_EQ(label.population, 35000u);
  EXPECT_EQ(label.categoryCode, kTown);
  EXPECT_EQ(label.iconGap, 3.0f);
  EXPECT_FALSE(label.hasIcon);
  EXPECT_EQ(label.kind, 0);
  // The same record the builder resolved for code 69 at zoom 9 is looked up, so the colour checks
  // hold whatever default title colours the style fills in.
  const auto record = style_->findStyle(StyleCollection::StyleMap::Styles, kTown, 9);
  EXPECT_EQ(label.textColour, record->text.title.color.value);
  EXPECT_EQ(label.haloColour, record->text.title.outlineColor.value);
  EXPECT_EQ(label.displayTextColour, label.textColour);
}

TEST_F(PlaceLabelsTest, TownsAreThinnedAtLowZooms) {
  // At zoom 9 a cell is 2560 units: a 12800-unit tile is 5 x 5 cells, whose inner 3 x 3
  // cells take the labels. Twelve towns 800 units apart crowd into a few cells.
  POITile tile;
  tile.box = {0, 0, 12800, 12800};
  std::vector<std::pair<int32_t, int32_t>> positions;
  for (int i = 0; i < 12; ++i) {
    // Columns fall at x 2600, 4600, 6600 and 8600 and rows at y 2600, 5600 and 8600, giving 4 x 3
    // towns; i = 5 lands at (4600, 5600). All of them lie inside the inner cells, which run from
    // 2560 to 10240.
    positions.emplace_back(2600 + (i % 4) * 2000, 2600 + (i / 4) * 3000);
  }
  addPlaces(tile, kTown, positions);

  POIRenderTile thinned;
  buildPOITileItems(*builder_, thinned, {kTown}, tile, 9, 1.0f);
  // Only the bounds are checked; how many survive depends on which cells the towns share.
  const std::size_t kept = labelCount(thinned, kTown);
  EXPECT_GE(kept, 1u);
  EXPECT_LT(kept, 12u);
  // The highest-ranked town is always kept.
  bool firstKept = false;
  for (const auto& label : thinned.labelTrees[kTown]->labels) {
    // Priority 100 is the rank of the first town listed, the highest ranked.
    firstKept = firstKept || label->priority == 100;
  }
  EXPECT_TRUE(firstKept);

  POIRenderTile atTen;
  buildPOITileItems(*builder_, atTen, {kTown}, tile, 10, 1.0f);
  // At zoom 10 the same tile keeps all twelve.
  EXPECT_EQ(labelCount(atTen, kTown), 12u);
}

TEST_F(PlaceLabelsTest, ThinningKeepsOneLabelPerBlockOfNineCells) {
  // A 5 x 5 grid keeps its inner 3 x 3 cells: all twelve towns fall in them, so only the
  // first of them survives.
  POITile tile;
  tile.box = {0, 0, 12800, 12800};
  // Twelve towns on the tile's centre, in the middle cell.
  std::vector<std::pair<int32_t, int32_t>> positions(12, {6400, 6400});
  addPlaces(tile, kTown, positions);
  POIRenderTile renderTile;
  buildPOITileItems(*builder_, renderTile, {kTown}, tile, 9, 1.0f);
  EXPECT_EQ(labelCount(renderTile, kTown), 1u);

  // A grid of two cells or fewer across keeps F x D / 2 + 1 labels by rank.
  POITile small;
  // At 2560 units a cell, 5200 units is only about two cells across, which here gives three
  // labels.
  small.box = {0, 0, 5200, 5200};
  addPlaces(small, kTown, positions);
  POIRenderTile smallTile;
  buildPOITileItems(*builder_, smallTile, {kTown}, small, 9, 1.0f);
  EXPECT_EQ(labelCount(smallTile, kTown), 3u);
}

// Records 700.9 and 700.10 give only icon spacing and no text. The category is therefore neither
// recorded as built nor given a tree.
TEST_F(PlaceLabelsTest, StyleWithoutTextLeavesTheCategoryUnbuilt) {
  POITile tile;
  tile.box = {0, 0, 100000, 100000};
  addPlaces(tile, kWithoutText, {{10, 10}});
  POIRenderTile renderTile;
  buildPOITileItems(*builder_, renderTile, {kWithoutText}, tile, 10, 1.0f);
  EXPECT_EQ(renderTile.builtCategories.count(kWithoutText), 0u);
  EXPECT_EQ(renderTile.labelTrees.count(kWithoutText), 0u);
}

TEST_F(PlaceLabelsTest, NothingIsBuiltWhileTheStyleSwitches) {
  POITile tile;
  tile.box = {0, 0, 100000, 100000};
  addPlaces(tile, kTown, {{10, 10}});
  builder_->setStyleSwitching(true);
  POIRenderTile renderTile;
  buildPOITileItems(*builder_, renderTile, {kTown}, tile, 10, 1.0f);
  // With the switching flag set, the build adds no category at all.
  EXPECT_TRUE(renderTile.builtCategories.empty());
}

// The labels sit on one line at x = 0, 100, 200, ... A tree of eight stays a single leaf, and nine
// make a root with two leaf children and no labels of its own. For nine labels the box runs from 0
// to 800, so the middle is 400: labels at 0 to 300 go left and 400 to 800 go right.
TEST(POILabelTree, SplitsAboveEightLabels) {
  for (const std::size_t count : {8u, 9u, 20u}) {
    POILabelTree::Labels labels;
    for (std::size_t i = 0; i < count; ++i) {
      labels.push_back(std::make_shared<MapLabel>("", 100.0 * static_cast<double>(i), 5.0, 0, 0,
                                                  0, GLColor{}, GLColor{}, 0, 0.0f, 0.0f, false,
                                                  0));
    }
    POILabelTree tree;
    // Only a positive result is checked for a non-empty input.
    EXPECT_GT(tree.build(labels), 0u);
    EXPECT_EQ(tree.minX, 0.0f);
    EXPECT_EQ(tree.maxX, 100.0f * static_cast<float>(count - 1));
    if (count == 8) {
      EXPECT_TRUE(tree.isLeaf());
      EXPECT_EQ(tree.labels.size(), 8u);
    } else if (count == 9) {
      ASSERT_FALSE(tree.isLeaf());
      EXPECT_TRUE(tree.left->isLeaf());
      EXPECT_TRUE(tree.right->isLeaf());
      EXPECT_TRUE(tree.labels.empty());
      EXPECT_EQ(tree.left->labels.size() + tree.right->labels.size(), 9u);
      // The split lies at the middle of the box along x.
      EXPECT_LT(tree.left->maxX, 400.0f);
      EXPECT_GE(tree.right->minX, 400.0f);
    } else {
      EXPECT_FALSE(tree.isLeaf());
    }
  }
}

// All ten anchors are the same point, so the box has no width. The split still halves them into 5
// and 5 rather than leaving the node unsplit or one side empty.
TEST(POILabelTree, EqualAnchorsSplitAtTheMiddleOfTheRange) {
  POILabelTree::Labels labels;
  for (int i = 0; i < 10; ++i) {
    labels.push_back(std::make_shared<MapLabel>("", 7.0, 7.0, 0, 0, 0, GLColor{}, GLColor{}, 0,
                                                0.0f, 0.0f, false, 0));
  }
  POILabelTree tree;
  tree.build(labels);
  ASSERT_FALSE(tree.isLeaf());
  EXPECT_EQ(tree.left->labels.size(), 5u);
  EXPECT_EQ(tree.right->labels.size(), 5u);
}

TEST_F(PlaceLabelsTest, RestyleFollowsTheIntegerZoomAndTheScreenScale) {
  POITile tile;
  // The far corners of the extent quad come out one past the box's 99 and 49, at 100 and 50.
  tile.box = {0, 0, 99, 49};
  addPlaces(tile, kTown, {{10, 10}});
  POIRenderTile renderTile;
  VXViewState view;
  view.zoom = 15.2f;
  view.density = 2.0f;
  // A tile that was never built always needs a restyle.
  EXPECT_TRUE(renderTile.needsRestyle(view));
  renderTile.build(tile, *builder_, view);
  EXPECT_EQ(renderTile.extentQuad, (std::vector<float>{0, 0, 100, 0, 100, 50, 0, 50}));
  view.zoom = 15.9f;
  // 15.9 keeps the integer zoom 15 and density 2 of the build at 15.2, so no restyle is needed;
  // reaching 16 or changing the density asks for one.
  EXPECT_FALSE(renderTile.needsRestyle(view));
  view.zoom = 16.0f;
  EXPECT_TRUE(renderTile.needsRestyle(view));
  view.zoom = 15.5f;
  view.density = 3.0f;
  EXPECT_TRUE(renderTile.needsRestyle(view));
}

TEST_F(PlaceLabelsTest, StylePassBuildsTheShownCodesAndEmptiesLostIcons) {
  POITile tile;
  tile.box = {0, 0, 100000, 100000};
  addPlaces(tile, kTown, {{10, 10}});
  addPlaces(tile, kWithoutText, {{20, 20}});
  POIRenderTile renderTile;
  // Both categories start with 12 icon positions, so it can be seen which of them the style pass
  // rewrites.
  renderTile.quadLists(kTown).positions.assign(12, 1.0f);
  renderTile.quadLists(kWithoutText).positions.assign(12, 1.0f);
  VXViewState view;
  view.zoom = 10.0f;
  renderTile.build(tile, *builder_, view);
  // The town has no icon at zoom 10; the place without text keeps its icon.
  EXPECT_TRUE(renderTile.quadLists(kTown).positions.empty());
  // The place without text is not built, so its icon positions are left as they were.
  EXPECT_EQ(renderTile.quadLists(kWithoutText).positions.size(), 12u);
  EXPECT_EQ(labelCount(renderTile, kTown), 1u);
  EXPECT_EQ(renderTile.styleZoom, 10);
}

}  // namespace
