#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "shared/vxcc/items/fonts/TextureFont.h"

// The renderer's fonts by font id, as label passes receive them.
using LabelFontMap = std::map<int32_t, std::unique_ptr<TextureFont>>;

// The font of that id, or null. Never inserts: a missing font stays missing for every later walk.
inline TextureFont* findLabelFont(const LabelFontMap& fonts, int32_t fontId) {
  const auto entry = fonts.find(fontId);
  return entry == fonts.end() ? nullptr : entry->second.get();
}
