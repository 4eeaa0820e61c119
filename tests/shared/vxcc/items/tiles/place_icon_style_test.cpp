// A place category's icon and the clusters' badge plate as the style's records give them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "shared/vxcc/items/tiles/PlaceIconStyle.h"
#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

std::shared_ptr<IconStyle> atlasCell(uint16_t id) {
  auto icon = std::make_shared<IconStyle>();
  icon->id = id;
  icon->textureCoordinates = {0.125f, 0.25f, 0.5f, 0.625f};
  for (int density = 0; density < IconStyle::kDensityCount; ++density) {
    const int32_t side = density == 0 ? 32 : 64;
    icon->widths[density] = side;
    icon->heights[density] = side;
  }
  return icon;
}

TEST(PlaceIconStyleTest, AnIconIsItsAtlasCellDrawnAtTheSingleDensitySize) {
  VXStyle style;
  style.iconFlag = true;
  style.point.iconTexture = atlasCell(1000);
  const std::optional<PlaceIcon> icon = placeIconOf(style, 2);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->textureId, 1000);
  EXPECT_EQ(icon->texRect, (LabelGeometry::TextureRect{0.125f, 0.25f, 0.5f, 0.625f}));
  EXPECT_EQ(icon->width, 64.0f);
  EXPECT_EQ(icon->atlasScale, 2.0f);
  // 32 points on a screen of 1.5 pixels per point.
  EXPECT_EQ(placeIconPixels(*icon, 1.5f), 48);

  // No icon without the record's icon flag or without a texture.
  style.iconFlag = false;
  EXPECT_FALSE(placeIconOf(style, 2).has_value());
  style.iconFlag = true;
  style.point.iconTexture.reset();
  EXPECT_FALSE(placeIconOf(style, 2).has_value());
}

TEST(PlaceIconStyleTest, TheBadgePlateSitsUpAndRightOfTheIcon) {
  const std::shared_ptr<IconStyle> badge = atlasCell(42);
  const ClusterBadgePlate plate = clusterBadgePlateOf(badge.get());
  EXPECT_EQ(plate.textureId, 42);
  EXPECT_EQ(plate.texRect, (LabelGeometry::TextureRect{0.125f, 0.25f, 0.5f, 0.625f}));
  EXPECT_EQ(plate.width, 16.0f);
  EXPECT_EQ(plate.height, 16.0f);
  EXPECT_EQ(plate.textOffsetX, 8.75f);
  EXPECT_EQ(plate.textOffsetY, -8.75f);
  EXPECT_EQ(plate.textSize, 12.0f);
  // Without the image only the count is drawn, at the same place.
  const ClusterBadgePlate bare = clusterBadgePlateOf(nullptr);
  EXPECT_EQ(bare.textureId, 0);
  EXPECT_EQ(bare.textOffsetX, 8.75f);
}

}  // namespace
