#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/items/tiles/POILabelTree.h"

namespace {

std::shared_ptr<MapLabel> labelAt(double x, double y, const std::string& name = "") {
  return std::make_shared<MapLabel>(name, x, y, 0, 0, 0, GLColor{}, GLColor{}, 0, 0.0f, 0.0f, false,
                                    0);
}

// A grid of 10 x 10 anchors 100 units apart, from (0, 0) to (900, 900): several levels deep.
POILabelTree gridTree() {
  POILabelTree::Labels labels;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 10; ++column) {
      labels.push_back(
          labelAt(100.0 * column, 100.0 * row, std::to_string(column) + "," + std::to_string(row)));
    }
  }
  POILabelTree tree;
  tree.build(std::move(labels));
  return tree;
}

std::vector<std::string> namesIn(const POILabelTree& tree, const MercatorBox& box) {
  std::vector<MapLabel*> found;
  tree.query(box, found);
  std::vector<std::string> names;
  for (const MapLabel* label : found) {
    names.push_back(label->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LabelTreeQuery, FindsAnchorsInsideAndOnTheEdgesOnly) {
  const POILabelTree tree = gridTree();
  ASSERT_FALSE(tree.isLeaf());
  const struct {
    MercatorBox box;
    std::vector<std::string> names;
  } cases[] = {
      // The box's corners lie exactly on anchors.
      {{100, 200, 200, 300}, {"1,2", "1,3", "2,2", "2,3"}},
      // One anchor, touched by a box of no area.
      {{700, 400, 700, 400}, {"7,4"}},
      // Just inside the anchors: nothing.
      {{101, 201, 199, 299}, {}},
      // Outside the tree's box.
      {{1000, 0, 2000, 900}, {}},
      {{-50, -50, -1, 2000}, {}},
      // Inverted boxes.
      {{200, 200, 100, 300}, {}},
      {{100, 300, 200, 200}, {}},
      {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesIn(tree, c.box), c.names)
        << c.box.minX << " " << c.box.minY << " " << c.box.maxX << " " << c.box.maxY;
  }
  EXPECT_EQ(namesIn(tree, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}).size(), 100u);
}

TEST(LabelTreeQuery, AnchorsThatAreNoFloatStayInsideTheirNodes) {
  // Above 2^24 a float steps by 2: 16777217 rounds down to 16777216 and 16777219 up to
  // 16777220, yet a box on the anchor alone still finds it.
  for (const double anchor : {16777217.0, 16777219.0, 33554431.0}) {
    POILabelTree::Labels labels{labelAt(anchor, anchor, "a")};
    POILabelTree tree;
    tree.build(std::move(labels));
    const auto at = static_cast<int32_t>(anchor);
    EXPECT_EQ(namesIn(tree, {at, at, at, at}), (std::vector<std::string>{"a"})) << anchor;
  }
}

TEST(LabelTreeQuery, AnEmptyTreeFindsNothing) {
  POILabelTree tree;
  std::vector<MapLabel*> found;
  tree.query({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
