/*
 * Reads and lazily fills the engine state's cap-height table, indexed by font index. A slot is
 * measured from the font's "T" only while it is still 0. Every access checks the index against the
 * table's count first, so a negative or too large index reads 0 and writes nothing.
 */
#include "shared/vxcc/items/labels/LabelCapHeights.h"

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace LabelCapHeights {

bool inTable(int32_t fontIndex) {
  return fontIndex >= 0 &&
         static_cast<std::size_t>(fontIndex) < VXEngineState::kLabelCapHeightCount;
}

int32_t lookup(int32_t fontIndex) {
  if (!inTable(fontIndex)) {
    return 0;
  }
  return saturatingTruncate(
      VXEngineState::instance().labelCapHeights[static_cast<std::size_t>(fontIndex)]);
}

int32_t measure(TextureFont& font) {
  const IntBox box = font.measureText("T", 0.0f);
  if (!box.valid()) {
    return 0;
  }
  // The box's height in whole pixels already counts both edge rows: that is its height + 1.
  return saturatingTruncate(static_cast<double>(box.height()));
}

void fill(int32_t fontIndex, TextureFont& font) {
  if (!inTable(fontIndex)) {
    return;
  }
  uint32_t& slot = VXEngineState::instance().labelCapHeights[static_cast<std::size_t>(fontIndex)];
  // A filled slot keeps its value, while a measurement that yields 0 leaves the slot to be
  // measured again on the next fill.
  if (slot == 0) {
    slot = static_cast<uint32_t>(measure(font));
  }
}

}  // namespace LabelCapHeights
