#include "shared/vxcc/items/tiles/PlaceIconStyle.h"

#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

// The plate's side and the count's height, in digit spaces of the badge image.
constexpr float kPlateDigitSpaces = 2.0f;
constexpr float kCountDigitSpaces = 1.5f;

// Left, right, top, bottom, as the atlas cell gives them.
LabelGeometry::TextureRect textureRectOf(const IconStyle& texture) {
  return texture.textureCoordinates;
}

}  // namespace

std::optional<PlaceIcon> placeIconOf(const VXStyle& style, int32_t displayDensity) {
  const IconStyle* texture = style.point.iconTexture.get();
  if (!style.iconFlag || texture == nullptr) {
    return std::nullopt;
  }
  PlaceIcon icon;
  icon.textureId = texture->id;
  icon.texRect = textureRectOf(*texture);
  const int32_t width = texture->widthFor(displayDensity);
  const int32_t height = texture->heightFor(displayDensity);
  if (width > 0 && height > 0) {
    icon.width = static_cast<float>(width);
    icon.height = static_cast<float>(height);
  }
  // The images of the denser screens are drawn at the size of the single-density ones.
  const int32_t baseWidth = texture->widthFor(0);
  if (width > 0 && baseWidth > 0) {
    icon.atlasScale = static_cast<float>(width) / static_cast<float>(baseWidth);
  }
  return icon;
}

int32_t placeIconPixels(const PlaceIcon& icon, float density) {
  const float atlasScale = icon.atlasScale > 0.0f ? icon.atlasScale : 1.0f;
  return saturatingTruncate(std::round(icon.height / atlasScale * density));
}

ClusterBadgePlate clusterBadgePlateOf(const IconStyle* badge) {
  ClusterBadgePlate plate;
  const IconStyle defaults;
  const IconStyle& source = badge != nullptr ? *badge : defaults;
  const auto space = static_cast<float>(source.clusterDigitSpace);
  plate.width = space * kPlateDigitSpaces;
  plate.height = plate.width;
  // The badge sits up and to the right of the icon's centre; Mercator y grows downwards.
  plate.textOffsetX = source.clusterPosX;
  plate.textOffsetY = -source.clusterPosY;
  plate.textSize = space * kCountDigitSpaces;
  if (badge != nullptr) {
    plate.textureId = badge->id;
    plate.texRect = textureRectOf(*badge);
  }
  return plate;
}
