/*
 * Builds a label from its style values, measures its text width with the given font and records
 * the font's cap height. The height goes either into the shared table slot of the font index or,
 * for indices outside the table, into the label's own field; capHeight reads from the same place.
 */
#include "shared/vxcc/items/labels/TextLabel.h"

#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/LabelCapHeights.h"

TextLabel::TextLabel(const TextureRecord& backgroundRecord, int16_t fontSize,
                     uint32_t markerTextureId, int32_t fontId, std::string_view labelText,
                     TextureFont* font, const GLColor& textColour, const GLColor& haloColour,
                     int32_t labelKind, int32_t labelCode, uint32_t liftPoints)
    : name(labelText),
      text(labelText),
      kind(labelKind),
      code(labelCode),
      background(backgroundRecord),
      size(fontSize),
      markerTexture(markerTextureId),
      fontIndex(fontId),
      textColor(textColour),
      haloColor(haloColour),
      lift(liftPoints) {
  if (font == nullptr) {
    return;
  }
  measure(*font);
  if (LabelCapHeights::inTable(fontIndex)) {
    LabelCapHeights::fill(fontIndex, *font);
  } else {
    ownCapHeight = LabelCapHeights::measure(*font);
  }
}

int32_t TextLabel::capHeight() const {
  return LabelCapHeights::inTable(fontIndex) ? LabelCapHeights::lookup(fontIndex) : ownCapHeight;
}

void TextLabel::measure(TextureFont& font) {
  // Measures `text`, not `name`, so a label whose text changes, as after abbreviation, needs
  // another call to bring width up to date.
  width = font.measureWidth(text);
}
