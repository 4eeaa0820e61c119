/*
 * Holds and draws the two glyph batches. Each batch is filled on the CPU during a frame and drawn
 * from client-side arrays with one triangle-strip call per pass, text or halo.
 */
#include <GLES2/gl2.h>

#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// The usual text of a frame, so that adding it does not reallocate.
constexpr std::size_t kMapBatchReserve = 2000;
constexpr std::size_t kScreenBatchReserve = 500;

}  // namespace

void TextureFont::clearBatch(int batch) {
  glyphBatch(batch).clear();
}

void TextureFont::reserveBatch() {
  mapBatch.reserve(kMapBatchReserve);
  screenBatch.reserve(kScreenBatchReserve);
}

bool TextureFont::drawBatch(bool haloPass, int batch) {
  if (atlasReset) {
    return false;
  }
  const GlyphBatch& glyphsToDraw = glyphBatch(batch);
  if (glyphsToDraw.empty() || !hasAtlas() || (haloPass && !halo) || !isGLContextCurrent()) {
    return true;
  }
  // Glyphs inserted since the last upload reach the texture before drawing.
  if (atlasDirty) {
    uploadAtlas();
  }
  // Unbinding the array buffer makes the attribute pointers client memory; locations 0, 2 and 3
  // must match the program the caller made current.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, glyphsToDraw.positions.data());
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, glyphsToDraw.texCoords.data());
  glVertexAttribPointer(
      3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
      haloPass ? glyphsToDraw.haloColours.data() : glyphsToDraw.textColours.data());
  glBindTexture(GL_TEXTURE_2D, haloPass ? haloTexture : glyphTexture);
  ShaderLibrary::instance().prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(glyphsToDraw.vertexCount()));
  return true;
}
