/*
 * Reads one code point ahead so each glyph can be kerned against its successor, taking glyphs from
 * the font's cache or inserting them into its atlas.
 */
#include "shared/vxcc/items/fonts/GlyphWalk.h"

#include "shared/vxcc/items/fonts/TextureFont.h"

GlyphWalk::GlyphWalk(TextureFont& font, std::string_view text) : font_(font), reader_(text) {
  hasFollowing_ = reader_.next(following_);
}

bool GlyphWalk::next() {
  // Once atlasReset_ is set, every later call returns false.
  while (hasFollowing_ && !atlasReset_) {
    codePoint_ = following_;
    hasFollowing_ = reader_.next(following_);
    bool reset = false;
    glyph_ = font_.glyphFor(codePoint_, reset);
    if (reset) {
      atlasReset_ = true;
      return false;
    }
    if (glyph_ != nullptr) {
      return true;
    }
  }
  return false;
}

int32_t GlyphWalk::kerningToNext() const {
  return hasFollowing_ ? font_.kerning(codePoint_, following_) : 0;
}
