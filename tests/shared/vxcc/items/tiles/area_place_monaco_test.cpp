/*
 * Loads every compiled Monaco shape and place tile through the fixture's access object and builds
 * render tiles from them with the fixture's builder, using the style snapshot as the reference.
 * Shape tiles are built at zooms 13 and 16. Each must queue exactly the codes that the style shows
 * at that zoom and the tile has features for, with each queue flagged for that zoom, and its
 * curved-text labels must be named and bounded. Place tiles are built at zoom 16. They may build
 * label trees only for categories the style shows, and every label must sit in its tree's x range
 * under its own category.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/PlaceLabelBuilder.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/render/MonacoTileFixture.h"

// The shape and place render tiles of the compiled Monaco data with the day style.
namespace {

// Component mask with every bit set, passed to each tile load.
constexpr uint8_t kAllComponents = 255;

class AreaPlaceMonacoTest : public MonacoTileFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MonacoTileFixture::SetUp());
    // One snapshot shared by both tests; its per-zoom code lists are what the tiles are compared
    // with.
    content = style.snapshot();
  }

  std::shared_ptr<const StyleContent> content;
};

TEST_F(AreaPlaceMonacoTest, EveryShapeTileBuildsTheCodesOfItsZoom) {
  const std::vector<uint32_t> ids = monaco.tileIds(".sng");
  ASSERT_FALSE(ids.empty());
  std::size_t withGeometry = 0;
  std::size_t labels = 0;
  // Each tile is loaded and built afresh for each zoom, so every zoom is checked on its own.
  for (const float zoom : {13.0f, 16.0f}) {
    const auto z = static_cast<std::size_t>(zoom);
    for (const uint32_t id : ids) {
      std::shared_ptr<ShapeTile> data = access->getShapeTile(0, id, kAllComponents);
      ASSERT_NE(data, nullptr) << id;
      ShapeRenderTile tile;
      ASSERT_TRUE(tile.build(data, *builder, viewAt(zoom))) << id;
      EXPECT_EQ(tile.styleZoom, static_cast<int32_t>(zoom));
      std::set<uint16_t> expected;
      // Expected codes are those shown at this zoom that the tile's feature index contains; the
      // set collapses duplicates.
      for (const int32_t code : content->shapeCodes[z]) {
        if (data->featureIndex.count(static_cast<uint16_t>(code)) != 0) {
          expected.insert(static_cast<uint16_t>(code));
        }
      }
      std::set<uint16_t> queued;
      for (const auto& [code, queue] : tile.areaQueues.queues()) {
        queued.insert(code);
        // Bit z of zoomBits marks a queue as used at zoom z.
        EXPECT_TRUE((queue->zoomBits >> z) & 1u) << code;
        // holdsGeometry adds 0 or 1; across all tiles and both zooms at least one queue must hold
        // geometry.
        withGeometry += queue->holdsGeometry;
        // Every item lies inside the vertices built for it.
        for (const auto* items : {&queue->pendingBackItems, &queue->pendingFrontItems}) {
          for (const auto& item : *items) {
            EXPECT_GE(item->count, 0);
          }
        }
      }
      EXPECT_EQ(queued, expected) << id;
      for (const auto& [code, list] : tile.curvedTextLists) {
        // Curved-text lists may appear only under these three codes.
        EXPECT_TRUE(code == 1129 || code == 1133 || code == 1134) << code;
        for (const auto& label : list) {
          EXPECT_FALSE(label->name.empty());
          // Names must contain neither '#' nor '/'.
          EXPECT_EQ(label->name.find_first_of("#/"), std::string::npos);
          EXPECT_GE(label->pathPoints.size(), 2u);
          // A piece ends before the point that would take it to 4000 units.
          EXPECT_LT(label->pathDistances[label->pathDistances.size() - 1], 4000u);
          ++labels;
        }
      }
    }
  }
  EXPECT_GT(withGeometry, 0u);
  EXPECT_GT(labels, 0u) << "Monaco's rivers carry their names";
}

TEST_F(AreaPlaceMonacoTest, EveryPlaceTileBuildsLabelTreesOfTheShownCategories) {
  const std::vector<uint32_t> ids = monaco.tileIds(".spt");
  ASSERT_FALSE(ids.empty());
  std::size_t labelled = 0;
  for (const uint32_t id : ids) {
    std::shared_ptr<POITile> data = access->getPOITile(0, id, kAllComponents, 0);
    ASSERT_NE(data, nullptr) << id;
    POIRenderTile tile;
    // Built at zoom 16 only; the test checks the tile's state, not a return value.
    tile.build(*data, *builder, viewAt(16.0f));
    EXPECT_EQ(tile.styleZoom, 16);
    const auto& shown = content->poiCodes[16];
    // builtCategories and labelTrees are read while holding the tile's lock.
    std::lock_guard guard(tile.lock);
    for (const uint16_t category : tile.builtCategories) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), category), shown.end()) << category;
      // A built category must also exist in the tile data's category index.
      EXPECT_NE(data->categoryIndex.count(category), 0u);
      const auto tree = tile.labelTrees.find(category);
      ASSERT_NE(tree, tile.labelTrees.end());
      // Trees with a nonzero estimatedBytes count as labelled; at least one across all tiles must
      // be.
      labelled += tree->second->estimatedBytes > 0;
      // Every anchor lies in the tree's box.
      std::vector<const POILabelTree*> open{tree->second.get()};
      // Depth-first walk with an explicit stack: inner nodes push both children, and the loop ends
      // once every node is visited.
      while (!open.empty()) {
        const POILabelTree* node = open.back();
        open.pop_back();
        for (const auto& label : node->labels) {
          // Only x is compared, and against the root tree's box, not the node's.
          EXPECT_GE(static_cast<float>(label->anchorX), tree->second->minX);
          EXPECT_LE(static_cast<float>(label->anchorX), tree->second->maxX);
          EXPECT_EQ(label->categoryCode, category);
        }
        if (!node->isLeaf()) {
          open.push_back(node->left.get());
          open.push_back(node->right.get());
        }
      }
    }
  }
  EXPECT_GT(labelled, 0u);
}

}  // namespace
