#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/render/frame/ShapeLayerCodes.h"

namespace {

TEST(ShapeLayerCodes, TheCategoryFilterSplitsTheAreaPasses) {
  const std::vector<int32_t> codes{1020, 1031, 1001, 1015, 1012, 1011, 1016};
  EXPECT_EQ(shapePassCodes(codes, false, false), codes);
  // The main pass keeps the style's order without the filtered categories...
  EXPECT_EQ(shapePassCodes(codes, true, false), (std::vector<int32_t>{1020, 1001, 1012}));
  // ...and the filtered pass draws only them.
  EXPECT_EQ(shapePassCodes(codes, true, true), (std::vector<int32_t>{1031, 1015, 1011, 1016}));
  EXPECT_TRUE(shapePassCodes({}, true, true).empty());
}

}  // namespace

namespace {

TEST(ShapeLayerCodes, HillShadingShadesTheRestAndDrawsWaterAndFilteredCategoriesAgain) {
  // Style order, top layer first: 1131, the list of zoom 11 and beyond, the filtered ones.
  const std::vector<int32_t> codes{1020, 1131, 1003, 1015, 1012, 1001, 1133, 1011};
  struct Case {
    float zoom;
    bool categoryFilter;
    std::vector<int32_t> shaded;
    std::vector<int32_t> redrawn;
  };
  const Case cases[] = {
      // Far out only the water and 1131 keep their colours.
      {10.0f, false, {1020, 1003, 1001, 1133}, {1131, 1015, 1012, 1011}},
      {10.01f, false, {1020, 1001}, {1131, 1003, 1015, 1012, 1133, 1011}},
      // The overlay pass draws the filtered categories when filtering.
      {13.0f, true, {1020, 1001}, {1131, 1003, 1012, 1133}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hillShadedCodes(codes, c.zoom), c.shaded) << c.zoom;
    EXPECT_EQ(hillShadingRedrawnCodes(codes, c.zoom, c.categoryFilter), c.redrawn) << c.zoom;
  }
}

}  // namespace
