#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/vxcc/items/texts/LabelGeometry.h"

// The one quad writer of icons, shields and glyphs.
namespace {

TEST(LabelGeometryTest, AppendsSixVerticesInStripOrder) {
  std::vector<float> positions;
  std::vector<float> texCoords;
  std::vector<uint8_t> colours;
  const LabelGeometry::QuadCorners corners = {
      {{0, 0, 1}, {10, 0, 2}, {10, 20, 3}, {0, 20, 4}}};  // BL, BR, TR, TL
  LabelGeometry::appendQuad(&positions, &texCoords, &colours, corners, {0.1f, 0.9f, 0.2f, 0.8f},
                            {1, 2, 3, 4});
  // Top-left twice, bottom-left, top-right, bottom-right twice.
  const std::vector<float> expectedPositions = {0,  20, 4, 0,  20, 4, 0,  0, 1,
                                                10, 20, 3, 10, 0,  2, 10, 0, 2};
  const std::vector<float> expectedTex = {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.8f,
                                          0.9f, 0.2f, 0.9f, 0.8f, 0.9f, 0.8f};
  EXPECT_EQ(positions, expectedPositions);
  EXPECT_EQ(texCoords, expectedTex);
  ASSERT_EQ(colours.size(), 24u);
  for (std::size_t i = 0; i < colours.size(); i += 4) {
    EXPECT_EQ(colours[i], 1);
    EXPECT_EQ(colours[i + 3], 4);
  }

  // Arrays not given are skipped; the others still grow.
  LabelGeometry::appendQuad(nullptr, nullptr, nullptr, corners, {}, {});
  LabelGeometry::appendQuad(nullptr, &texCoords, nullptr, corners, {}, {});
  EXPECT_EQ(positions.size(), 18u);
  EXPECT_EQ(texCoords.size(), 24u);
  EXPECT_EQ(colours.size(), 24u);
}

}  // namespace
