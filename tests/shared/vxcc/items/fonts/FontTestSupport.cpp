/*
 * Helpers for the font tests. batchQuads reads the corners of each glyph quad back out of a
 * GlyphBatch's flat position and texture arrays. renderReference asks FreeType directly for one
 * glyph's coverage bitmap, so that atlas bytes can be compared against it. readTextureAlpha must
 * run on the GL thread: it draws a texture one texel per pixel into an offscreen target and
 * returns the alpha channel. Afterwards it switches the texture and colour arrays off again and
 * leaves the position array enabled.
 */
#include "tests/shared/vxcc/items/fonts/FontTestSupport.h"

#include <GLES2/gl2.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/image/RGBAImage.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"

std::vector<BatchQuad> batchQuads(const GlyphBatch& batch) {
  std::vector<BatchQuad> quads;
  const std::size_t vertices = batch.vertexCount();
  // Each quad is six vertices, and a trailing group of fewer than six is skipped, so 14 vertices
  // give two quads. Positions have three floats per vertex and texture coordinates two.
  for (std::size_t first = 0; first + 6 <= vertices; first += 6) {
    const float* a = &batch.positions[first * 3];
    // Vertex 4 is the D corner of the A, A, B, C, D, D order, so vertices 0 and 4 are opposite
    // corners of the quad.
    const float* d = &batch.positions[(first + 4) * 3];
    const float* ta = &batch.texCoords[first * 2];
    const float* td = &batch.texCoords[(first + 4) * 2];
    quads.push_back({a[0], a[1], d[0], d[1], ta[0], ta[1], td[0], td[1]});
  }
  return quads;
}

ReferenceBitmap renderReference(const std::string& fontFile, float pixelSize, uint32_t codePoint) {
  ReferenceBitmap reference;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return reference;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) {
    // Char size is in 26.6 fixed point, hence the factor of 64; at 72 dpi a point is a pixel, so
    // 24.0 becomes 1536.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize * 64.0f), 72, 72);
    // If the face cannot be opened or the glyph cannot be rendered, the reference stays 0 by 0
    // with no pixels.
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      reference.width = static_cast<int>(bitmap.width);
      reference.rows = static_cast<int>(bitmap.rows);
      for (int row = 0; row < reference.rows; ++row) {
        // Copying row by row through the pitch drops any padding at the end of each row, so pixels
        // holds exactly width times rows bytes.
        const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
        reference.pixels.insert(reference.pixels.end(), source, source + reference.width);
      }
    }
    // The face is released before its library; the library is freed whether or not the face
    // opened.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return reference;
}

std::vector<uint8_t> readTextureAlpha(unsigned texture, int side) {
  // The target is cleared to transparent black, so a texel with zero alpha reads back as 0.
  DrawTarget target(side, side, {0, 0, 0, 0});
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipelineAlpha);
  usePixelProjection(library, side, side);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 1);
  // With blending off, the written alpha is the texel's alpha times the white colour, not a blend
  // with the cleared target.
  glDisable(GL_BLEND);
  // With no array buffer bound, the attribute pointers below address these stack arrays in client
  // memory rather than offsets into a buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const auto s = static_cast<float>(side);
  // Strip corners (0,s), (0,0), (s,s), (s,0) take texture coordinates (0,0), (0,1), (1,0), (1,1),
  // so texture row 0 lands on the y = s edge.
  const float positions[] = {0, s, 0, 0, 0, 0, s, s, 0, s, 0, 0};
  const float texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
  const uint8_t colours[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                               255, 255, 255, 255, 255, 255, 255, 255};
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
  glBindTexture(GL_TEXTURE_2D, texture);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  const platform::RGBAImage image = target.read();
  std::vector<uint8_t> alpha(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Image row side-1-y holds texture row y, so the result comes out row 0 first, in the same
      // y*side+x layout as the atlas CPU copies.
      alpha[static_cast<std::size_t>(y * side + x)] = pixelAt(image, x, side - 1 - y)[3];
    }
  }
  return alpha;
}
