#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/items/fonts/TextureFont.h"

// The corners of one glyph quad of a batch: top-left and bottom-right in position and texture.
struct BatchQuad {
  float left, top, right, bottom;
  float texLeft, texTop, texRight, texBottom;
};

// Every sixth vertex starts a quad: A, A, B, C, D, D.
std::vector<BatchQuad> batchQuads(const GlyphBatch& batch);

// The coverage image FreeType renders for the code point at that pixel size, through a
// library of the test's own: width, rows and bytes row by row.
struct ReferenceBitmap {
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> pixels;
};
ReferenceBitmap renderReference(const std::string& fontFile, float pixelSize, uint32_t codePoint);

// GL thread: the alpha of every texel of an atlas texture of that side, row 0 first, drawn
// 1:1 with the textured program and no blending.
std::vector<uint8_t> readTextureAlpha(unsigned texture, int side);
