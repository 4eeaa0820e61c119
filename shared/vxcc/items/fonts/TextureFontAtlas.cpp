/*
 * Maintains the glyph atlas. Faces are sized for the text scale, and each glyph is rendered by
 * FreeType into a scratch image with a blank margin, dilated into a halo image when the font has a
 * halo, and copied into rows of the CPU atlas at a cursor. When no row is left, the atlas is wiped
 * on the CPU side and atlasReset is raised so that callers abandon what they built. Texture names
 * are made and filled only where a GL context is current, and atlasDirty records that the CPU
 * copies are ahead of the GPU.
 */
#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

constexpr std::string_view kPreloadedLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Zeroing the name makes the texture count as missing, so a later uploadAtlas makes new textures
// rather than using the old name.
void releaseTexture(unsigned& name) {
  deleteTextureOnGLThread(name);
  name = 0;
}

// Coverage bytes of a rendered glyph bitmap into `image` at (margin, margin); rows of any
// pitch and direction, one-bit bitmaps widened. Other pixel modes leave the image blank.
void copyBitmap(const FT_Bitmap& bitmap, int32_t margin, int32_t imageWidth,
                std::vector<uint8_t>& image) {
  const auto width = static_cast<int32_t>(bitmap.width);
  const auto rows = static_cast<int32_t>(bitmap.rows);
  const int pitch = bitmap.pitch;
  for (int32_t row = 0; row < rows; ++row) {
    // With a negative pitch, row r is read from buffer row rows-1-r, stepping |pitch| bytes per
    // row.
    const unsigned char* source =
        pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * pitch
                   : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - row) * -pitch;
    uint8_t* target =
        image.data() +
        static_cast<std::size_t>(row + margin) * static_cast<std::size_t>(imageWidth) +
        static_cast<std::size_t>(margin);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::copy_n(source, width, target);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int32_t column = 0; column < width; ++column) {
        // One-bit rows pack eight pixels per byte, most significant bit first: column 10 reads
        // byte 1 under mask 0x20.
        target[column] = (source[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
      }
    }
  }
}

// 255 wherever a lit glyph pixel lies within `radius` in both directions.
void dilate(const std::vector<uint8_t>& image, int32_t width, int32_t height, int32_t radius,
            std::vector<uint8_t>& halo) {
  // Each lit pixel fills the square around it, clipped to the image; with radius 1, a pixel at (0,
  // 0) lights (0..1, 0..1). The margin of radius pixels gives the halo room to grow outward.
  halo.assign(image.size(), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (image[static_cast<std::size_t>(y * width + x)] == 0) {
        continue;
      }
      const int32_t top = std::max(0, y - radius);
      const int32_t bottom = std::min(height - 1, y + radius);
      const int32_t left = std::max(0, x - radius);
      const int32_t right = std::min(width - 1, x + radius);
      for (int32_t row = top; row <= bottom; ++row) {
        std::fill(halo.begin() + row * width + left, halo.begin() + row * width + right + 1,
                  uint8_t{255});
      }
    }
  }
}

}  // namespace

TextureFont::TextureFont(std::vector<std::string> files, bool withHalo, float scale, int32_t id,
                         float size, int nearestSampling, const GLDriverInfo& driver)
    : AbstractFont(std::move(files), id, size, withHalo),
      internalFormat(GL_ALPHA),
      pixelFormat(GL_ALPHA),
      pixelType(GL_UNSIGNED_BYTE),
      nearestSampling_(nearestSampling) {
  // At 72 dpi one point is one pixel, so the char size is the scaled size in pixels.
  setCharSize(scale * size, size, 72, 72);
  // A missing fallback file must not cost the faces that did open their text.
  if (hasFace()) {
    createAtlas(scale, nearestSampling, driver);
  }
}

TextureFont::~TextureFont() {
  // The name is kept for the log because releaseTexture zeroes it.
  const unsigned glyphName = glyphTexture;
  releaseTexture(glyphTexture);
  engineLog(EngineLogModule::Android, "Delete | Font glTexture: %d with fontID = %d",
            static_cast<int>(glyphName), fontId);
  const unsigned haloName = haloTexture;
  releaseTexture(haloTexture);
  engineLog(EngineLogModule::Android, "Delete | FontHalo : %d with fontID = %d",
            static_cast<int>(haloName), fontId);
}

void TextureFont::setCharSize(float size, float newFontSize, uint32_t hres, uint32_t vres) {
  fontSize = newFontSize;
  // Cached glyphs and metrics belong to the old size, so both maps are cleared and the cursor
  // returns to the corner. Pixels already in the atlas stay until new glyphs overwrite them.
  glyphs.clear();
  const FT_F26Dot6 height = saturatingTruncate(static_cast<double>(size) * 64.0);
  double cellX = 0.0;
  double cellY = 0.0;
  for (FT_Face face : faces) {
    if (face == nullptr) {
      continue;
    }
    if (FT_Set_Char_Size(face, 0, height, hres, vres) != 0) {
      engineLogError(EngineLogModule::MapRenderer, "TextureFont: error setting character size");
    }
    double faceX = 0.0;
    double faceY = 0.0;
    // For a scalable face, the cell is its bounding box in pixels: a box 2000 units wide at 16
    // pixels per em and 1000 units per em is 32 px, plus 0.5 before truncation. Other faces use
    // their maximum advance and line height.
    if (FT_IS_SCALABLE(face) && face->units_per_EM != 0 && face->size != nullptr) {
      faceX = static_cast<double>(face->bbox.xMax - face->bbox.xMin) * face->size->metrics.x_ppem /
              face->units_per_EM;
      faceY = static_cast<double>(face->bbox.yMax - face->bbox.yMin) * face->size->metrics.y_ppem /
              face->units_per_EM;
    } else if (face->size != nullptr) {
      faceX = static_cast<double>(face->size->metrics.max_advance) / 64.0;
      faceY = static_cast<double>(face->size->metrics.height) / 64.0;
    }
    // Every face widens the cell to fit itself, and the cell is never below 1 px.
    cellX = std::max(cellX, std::max(faceX + 0.5, 1.0));
    cellY = std::max(cellY, std::max(faceY + 0.5, 1.0));
  }
  cellWidth = saturatingTruncate(cellX);
  cellHeight = saturatingTruncate(cellY);
  cursorX = glyphGap;
  cursorY = glyphGap;
  capHeight = 0;
  metrics.clear();
}

void TextureFont::createAtlas(float scale, int nearestSampling, const GLDriverInfo& driver) {
  nearestSampling_ = nearestSampling;
  // A text scale of 2 or more gets a 1024 px square atlas, otherwise 512, capped at the driver's
  // maximum texture size when it reports one.
  int32_t side = saturatingTruncate(scale) >= 2 ? 1024 : 512;
  const int maximum = driver.maxTextureSize();
  if (maximum > 0 && side > maximum) {
    side = maximum;
  }
  // A cell that cannot fit even once would empty the atlas at every glyph and ask for
  // frames forever: such a font draws nothing instead.
  const int64_t slotWidth = int64_t{cellWidth} + 2 * glyphMargin;
  const int64_t slotHeight = int64_t{cellHeight} + 2 * glyphMargin;
  // With gap 3, margin 1 and a 30 px cell, a slot needs 3 + 32 px, well inside 512.
  if (glyphGap + slotWidth > side || glyphGap + slotHeight > side) {
    engineLogError(EngineLogModule::MapRenderer,
                   "TextureFont: the glyph cell %d x %d of font %d does not fit a %d px atlas",
                   cellWidth, cellHeight, fontId, side);
    atlasWidth = 0;
    atlasHeight = 0;
    glyphPixels.clear();
    haloPixels.clear();
    return;
  }
  atlasWidth = side;
  atlasHeight = side;
  const auto bytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  glyphPixels.assign(bytes, 0);
  if (halo) {
    haloPixels.assign(bytes, 0);
  }
  atlasDirty = true;
  // atlasDirty is cleared only when textures could be made; otherwise the next upload makes them.
  createTextures();
}

void TextureFont::makeTexture(unsigned& name, const std::vector<uint8_t>& pixels) {
  glGenTextures(1, &name);
  // Atlas rows are single bytes of any width, so unpacking must not assume four-byte row
  // alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  uploadTexture(name, atlasWidth, atlasHeight,
                TextureFormat{internalFormat, pixelFormat, pixelType}, pixels.data(),
                nearestSampling_ == 1 ? 1 : 0, 1, 0, 0);
}

void TextureFont::createTextures() {
  if (!hasAtlas() || !isGLContextCurrent()) {
    return;
  }
  makeTexture(glyphTexture, glyphPixels);
  if (halo) {
    makeTexture(haloTexture, haloPixels);
  }
  atlasDirty = false;
}

void TextureFont::uploadAtlas() {
  if (!hasAtlas() || !isGLContextCurrent()) {
    return;
  }
  // With no texture yet, both are created from the CPU copies, which uploads them whole.
  if (glyphTexture == 0) {
    createTextures();
    return;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasWidth, atlasHeight, pixelFormat, pixelType,
                  glyphPixels.data());
  if (halo && haloTexture != 0) {
    glBindTexture(GL_TEXTURE_2D, haloTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasWidth, atlasHeight, pixelFormat, pixelType,
                    haloPixels.data());
  }
  atlasDirty = false;
}

void TextureFont::copyIntoAtlas(const std::vector<uint8_t>& image, int32_t imageWidth,
                                int32_t copyWidth, int32_t copyHeight,
                                std::vector<uint8_t>& atlas) {
  // Copies a copyWidth by copyHeight block of the image to the cursor, row by row; insertGlyph
  // clips both to the slot and the atlas.
  for (int32_t row = 0; row < copyHeight; ++row) {
    const auto source = image.begin() + static_cast<std::ptrdiff_t>(row) * imageWidth;
    const auto target =
        atlas.begin() + static_cast<std::ptrdiff_t>(cursorY + row) * atlasWidth + cursorX;
    std::copy_n(source, copyWidth, target);
  }
}

int TextureFont::insertGlyph(uint32_t codePoint, TexGlyph& glyph) {
  GlyphSlot slot = nullptr;
  // Without an atlas, or when no face loads the glyph, nothing is stored and 1 is returned, so
  // glyphFor hands out null.
  if (!hasAtlas() || loadGlyph(codePoint, FT_LOAD_RENDER, slot) < 0) {
    return 1;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  int32_t width = 0;
  int32_t height = 0;
  // An empty bitmap, such as a blank, still gets an entry with zero size and its advance, and
  // costs only a gap in the row.
  if (bitmap.width != 0 && bitmap.rows != 0 && bitmap.buffer != nullptr) {
    const int32_t margin = glyphMargin;
    const int32_t imageWidth = static_cast<int32_t>(bitmap.width) + 2 * margin;
    const int32_t imageHeight = static_cast<int32_t>(bitmap.rows) + 2 * margin;
    glyphImage_.assign(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight),
                       0);
    copyBitmap(bitmap, margin, imageWidth, glyphImage_);
    // A bitmap larger than the cell (hinting, or a face that kept an older size) is cut to
    // its slot and to the atlas rather than written past them.
    width = std::min({imageWidth, cellWidth + 2 * margin, atlasWidth - cursorX});
    height = std::min({imageHeight, cellHeight + 2 * margin, atlasHeight - cursorY});
    width = std::max(width, 0);
    height = std::max(height, 0);
    copyIntoAtlas(glyphImage_, imageWidth, width, height, glyphPixels);
    if (halo) {
      dilate(glyphImage_, imageWidth, imageHeight, margin, haloImage_);
      copyIntoAtlas(haloImage_, imageWidth, width, height, haloPixels);
    }
    atlasDirty = true;
  }
  // Texture coordinates are fractions of the atlas: a glyph at x 35 that is 20 px wide in a 512
  // atlas spans 35/512 to 55/512.
  const auto side = static_cast<float>(atlasWidth);
  glyph.texLeft = static_cast<float>(cursorX) / side;
  glyph.texRight = static_cast<float>(cursorX + width) / side;
  glyph.texTop = static_cast<float>(cursorY) / static_cast<float>(atlasHeight);
  glyph.texBottom = static_cast<float>(cursorY + height) / static_cast<float>(atlasHeight);
  glyph.width = width;
  glyph.height = height;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
  glyphs[codePoint] = glyph;
  // The room check runs after the glyph is stored, so a 0 means this very glyph was wiped with the
  // rest.
  cursorX += width + glyphGap;
  return ensureRoom();
}

int TextureFont::ensureRoom() {
  // Room means a whole slot fits right of and below the cursor. Otherwise the next row is tried,
  // and only when that row would cross the bottom is the atlas emptied. In a 512 atlas with 32 px
  // slots, a row takes glyphs while cursorX is at most 480.
  const int64_t slotWidth = int64_t{cellWidth} + 2 * glyphMargin;
  const int64_t slotHeight = int64_t{cellHeight} + 2 * glyphMargin;
  if (cursorX + slotWidth <= atlasWidth && cursorY + slotHeight <= atlasHeight) {
    return 1;
  }
  // Rows lie a whole slot and a gap apart, so images of adjacent rows never touch.
  cursorX = glyphGap;
  const int64_t nextRow = int64_t{cursorY} + slotHeight + glyphGap;
  if (nextRow + slotHeight <= atlasHeight) {
    cursorY = static_cast<int32_t>(nextRow);
    return 1;
  }
  emptyAtlas();
  return 0;
}

// Only the CPU copies: the caller may be a label job without a GL context, and the next
// upload on the GL thread carries the blank atlas.
void TextureFont::emptyAtlas() {
  cursorX = glyphGap;
  cursorY = glyphGap;
  atlasReset = true;
  metrics.clear();
  glyphs.clear();
  std::fill(glyphPixels.begin(), glyphPixels.end(), uint8_t{0});
  std::fill(haloPixels.begin(), haloPixels.end(), uint8_t{0});
  atlasDirty = true;
}

void TextureFont::preloadLetters() {
  // Letters inserted after an emptying land in the fresh atlas, and atlasReset stays set for the
  // caller to see.
  for (const char letter : kPreloadedLetters) {
    const auto codePoint = static_cast<uint32_t>(letter);
    if (glyphs.count(codePoint) != 0) {
      continue;
    }
    TexGlyph glyph;
    insertGlyph(codePoint, glyph);
  }
}

// The pointer points into glyphs, whose elements keep their address across insertions but not
// across clear. It stays valid until the atlas is emptied or the size is set again.
const TexGlyph* TextureFont::glyphFor(uint32_t codePoint, bool& reset) {
  const auto known = glyphs.find(codePoint);
  if (known != glyphs.end()) {
    return &known->second;
  }
  TexGlyph glyph;
  if (insertGlyph(codePoint, glyph) == 0) {
    reset = true;
    return nullptr;
  }
  // Insertion also returns 1 when no face holds the code point and nothing was stored, hence the
  // second lookup.
  const auto inserted = glyphs.find(codePoint);
  return inserted != glyphs.end() ? &inserted->second : nullptr;
}
