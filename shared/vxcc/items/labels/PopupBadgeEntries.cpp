#include "shared/vxcc/items/labels/PopupBadgeEntries.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/labels/RoadLabels.h"

void PopupBadgeEntries::addPopupBadge(vec2<float> anchor, const BadgeText& badge) {
  PopupEntry entry;
  entry.name.assign(badge.text.data(), strnlen(badge.text.data(), badge.text.size()));
  entry.uMin = badge.texLeft;
  entry.uMax = badge.texRight;
  entry.vMin = badge.texTop;
  entry.vMax = badge.texBottom;
  // The shield image is the style's badge texture, found again by its key when drawn.
  entry.styleKey = badge.textureKey;
  entry.textColor = badge.textColour;
  entry.haloColor = badge.haloColour;
  entry.code = badge.layerCode;
  // Font ids of the styles are small; one out of range finds no font and draws no text.
  entry.fontIndex =
      static_cast<int16_t>(std::clamp<int32_t>(badge.measuredFontId, INT16_MIN, INT16_MAX));
  // The two lists stay parallel: the anchor at the entry's index.
  popups_.popupAnchors.push_back(anchor);
  popups_.popupEntries.push_back(std::move(entry));
}
