#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/style/CitySettings.h"
#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/StyleBadge.h"
#include "shared/vxcc/style/StyleBudget.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/StyleFont.h"
#include "shared/vxcc/style/StyleKeyMaps.h"
#include "shared/vxcc/style/VXStyle.h"

// Where the walk of a style document stands, and the working records the section
// handlers fill before they commit them into the content being built.
struct StyleWalkState {
  static constexpr int kDetailLevels = 4;
  static constexpr int kDensities = IconStyle::kDensityCount;

  StyleWalkState(uint32_t detail, int32_t density)
      : detailLevel(detail), displayDensity(density), content(std::make_shared<StyleContent>()) {}

  // An element of a per-level array goes to level (count - countdown); answers that level,
  // which is negative for elements past the levels' start, or -1 outside an array.
  int takeArrayLevel(int levelCount);
  // The position of an element within the array being walked, or -1 outside one.
  int takeArrayPosition();
  void startArray(const Json::Value& array);
  bool inArray() const { return countdown > 0; }

  const uint32_t detailLevel;
  const int32_t displayDensity;
  std::shared_ptr<StyleContent> content;
  // Every copy into `content`, and every carried-over record, is taken from it first.
  StyleBudget budget;

  int section = StyleKeys::kNoSection;
  int sectionKey = StyleKeys::kNoSectionKey;
  int elementKey = StyleKeys::kNoElementKey;
  int propertyKey = StyleKeys::kNoPropertyKey;
  const Json::Value* value = nullptr;

  int64_t countdown = 0;
  int64_t arrayLength = 0;
  // The zoom section's current level.
  int32_t zoomLevel = 0;
  // The previous style entry; its zoom may be 19 (an entry after 18 without an id).
  uint16_t previousCode = 0;
  int32_t previousZoom = 18;
  VXStyle current;
  VXStyle previous;

  IconStyle texture;
  bool customTextures = false;
  // "texturelocation" values alternate column, row across the whole section.
  bool locationIsColumn = true;
  StyleBadge badge;
  StyleFont font;
  CityPoiLevel cityLevel;
  std::string routeTrafficColor;
};
