#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/render/ShapeLayerCodes.h"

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
