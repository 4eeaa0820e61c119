#pragma once

#include <cstdint>
#include <string_view>

#include "shared/vxcc/items/fonts/Utf8Decode.h"

class TextureFont;
struct TexGlyph;

// The glyphs of a text's code points in order, each inserted into the font's atlas when it is
// first met, with the kerning toward the code point after it. Code points no face holds are
// passed over. The walk stops early when an insertion empties the full atlas: the glyphs
// handed out before are gone from it, so the caller abandons what it was adding.
class GlyphWalk {
 public:
  GlyphWalk(TextureFont& font, std::string_view text);

  // Moves to the next glyph; false at the end of the text or when the atlas was emptied.
  bool next();
  // Whether the walk stopped because the atlas was emptied.
  bool atlasReset() const { return atlasReset_; }

  uint32_t codePoint() const { return codePoint_; }
  const TexGlyph& glyph() const { return *glyph_; }
  // Pixels the pen moves after this glyph for the code point that follows it (0 at the end).
  int32_t kerningToNext() const;

 private:
  TextureFont& font_;
  Utf8Reader reader_;
  uint32_t codePoint_ = 0;
  uint32_t following_ = 0;
  bool hasFollowing_ = false;
  const TexGlyph* glyph_ = nullptr;
  bool atlasReset_ = false;
};
