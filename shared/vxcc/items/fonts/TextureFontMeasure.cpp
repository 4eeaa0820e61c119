/*
 * Measures text in two ways. measureText boxes the ink of each code point from FreeType metrics,
 * cached per code point, and needs no atlas. measureWidth walks the atlas glyphs and so inserts
 * any it meets. kerning pairs two code points only when one face serves both.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/fonts/GlyphWalk.h"
#include "shared/vxcc/items/fonts/RightToLeft.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/fonts/Utf8Decode.h"

namespace {

// Whole pixels covering a 26.6 span: floor of the start, ceiling of the end.
int32_t floorPixels(FT_Pos value) {
  // -70 in 26.6 is -1.09 px, floored to -2; 130 is 2.03 px, ceiled to 3, so the box always covers
  // the ink.
  return saturatingTruncate(std::floor(static_cast<double>(value) / 64.0));
}

int32_t ceilPixels(FT_Pos value) {
  return saturatingTruncate(std::ceil(static_cast<double>(value) / 64.0));
}

// A glyph edge moved by the pen; huge sizes saturate rather than overflow.
int32_t shifted(int32_t edge, int32_t pen) {
  return saturatingTruncate(static_cast<double>(edge) + pen);
}

int32_t truncated26Dot6(FT_Pos value) {
  return saturatingTruncate(static_cast<double>(value));
}

}  // namespace

int32_t TextureFont::kerning(uint32_t left, uint32_t right) const {
  int32_t leftFace = -1;
  int32_t rightFace = -1;
  uint32_t leftIndex = 0;
  uint32_t rightIndex = 0;
  if (!findGlyph(left, leftFace, leftIndex) || !findGlyph(right, rightFace, rightIndex) ||
      leftFace != rightFace) {
    return 0;
  }
  FT_Face face = faces[static_cast<std::size_t>(leftFace)];
  if (!FT_HAS_KERNING(face)) {
    return 0;
  }
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) != 0) {
    return 0;
  }
  // The 26.6 kerning is rounded to whole pixels, with halves going away from zero: -96 gives -2.
  return saturatingTruncate(std::round(static_cast<double>(delta.x) / 64.0));
}

IntBox TextureFont::measureText(std::string_view text, float spacingPercent) {
  IntBox box;
  std::string reordered;
  // Reordering first makes the measured glyphs and their order those that will be drawn.
  if (needsRightToLeftReordering(text)) {
    reordered.assign(text);
    reorderRightToLeft(reordered);
    text = reordered;
  }
  // Spacing is a percent of the font size, added after every glyph. Each step truncates the pen,
  // so 10 percent at size 16 moves it 1 px per glyph beyond the advance.
  const double spacing = static_cast<double>(spacingPercent) / 100.0 * fontSize;
  int32_t penX = 0;
  int32_t penY = 0;
  Utf8Reader reader(text);
  uint32_t codePoint = 0;
  while (reader.next(codePoint)) {
    // A blank has no box of its own; it is measured as the narrow letter.
    const uint32_t key = codePoint == ' ' ? 'i' : codePoint;
    auto entry = metrics.find(key);
    if (entry == metrics.end()) {
      int32_t face = -1;
      uint32_t glyphIndex = 0;
      // Code points no face holds add nothing and do not move the pen.
      if (!findGlyph(key, face, glyphIndex)) {
        continue;
      }
      FT_Face chosen = faces[static_cast<std::size_t>(face)];
      if (FT_Load_Glyph(chosen, glyphIndex, FT_LOAD_DEFAULT) != 0) {
        continue;
      }
      const FT_Glyph_Metrics& glyph = chosen->glyph->metrics;
      GlyphMetrics measured;
      measured.xMin = floorPixels(glyph.horiBearingX);
      measured.xMax = ceilPixels(glyph.horiBearingX + glyph.width);
      measured.yMax = ceilPixels(glyph.horiBearingY);
      measured.yMin = floorPixels(glyph.horiBearingY - glyph.height);
      // Advances stay in 26.6 and are shifted to whole pixels when the pen moves: 650 >> 6 is 10.
      measured.advanceX = truncated26Dot6(chosen->glyph->advance.x);
      measured.advanceY = truncated26Dot6(chosen->glyph->advance.y);
      entry = metrics.emplace(key, measured).first;
    }
    const GlyphMetrics& glyph = entry->second;
    box.add({shifted(glyph.xMin, penX), shifted(glyph.yMin, penY)});
    box.add({shifted(glyph.xMax, penX), shifted(glyph.yMax, penY)});
    penX = saturatingTruncate(static_cast<double>(penX) + (glyph.advanceX >> 6) + spacing);
    penY = saturatingTruncate(static_cast<double>(penY) + (glyph.advanceY >> 6));
  }
  return box;
}

// The width runs from the first glyph's left ink edge to the last glyph's right image edge. It is
// the sum of advances and kernings, less the first glyph's left bearing and the last glyph's space
// past its image. One glyph with advance 10, left 1 and width 8 gives 10 - 1 - (10 - 8 - 1) = 8.
float TextureFont::measureWidth(std::string_view text) {
  float width = 0.0f;
  const TexGlyph* first = nullptr;
  const TexGlyph* last = nullptr;
  GlyphWalk walk(*this, text);
  while (walk.next()) {
    const TexGlyph* glyph = &walk.glyph();
    width += static_cast<float>(walk.kerningToNext());
    width += glyph->advance;
    if (first == nullptr) {
      first = glyph;
      width -= static_cast<float>(glyph->left);
    }
    last = glyph;
  }
  // After the atlas is emptied, the sum so far is returned without the end correction, and
  // atlasReset on the font tells the caller.
  if (walk.atlasReset()) {
    return width;
  }
  if (last != nullptr) {
    width -= last->advance - static_cast<float>(last->width) - static_cast<float>(last->left);
  }
  return width;
}
