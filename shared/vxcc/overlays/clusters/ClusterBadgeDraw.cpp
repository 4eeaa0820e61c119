/*
 * Draws a cluster layer's count badges through the shader library's fixed pipeline. Each badge
 * character is looked up in the batch's glyph table and drawn as a textured quad: the enlarged
 * halo goes first, then the glyph in the text colour over it. The model-view matrix is reset for
 * the pass and pushed per badge, so glyph shifts stay within one badge. Client state, texture and
 * blending are set once before the loop. Afterwards the matrix, the current colour and, when it
 * was switched, the program are restored.
 */
#include <GLES2/gl2.h>

#include <algorithm>
#include <array>

#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// The halo quad reaches this much farther out than its glyph.
constexpr float kHaloGrowth = 1.1f;

// Draws one rectangle centred on the given point as a four-vertex fan. Position data goes to
// attribute 0 and texture coordinates to attribute 2, both read from these stack arrays. This
// works only while the caller has array buffer 0 bound, because GL then reads each pointer as a
// client address.
void drawFan(ShaderLibrary& library, float centreX, float centreY, float halfWidth,
             float halfHeight, const std::array<float, 4>& texRect, const GLColor& colour) {
  const float left = centreX - halfWidth;
  const float right = centreX + halfWidth;
  const float top = centreY - halfHeight;
  const float bottom = centreY + halfHeight;
  // Bottom-left, bottom-right, top-right, top-left; the rectangle's v values belong to the
  // strip's bottom and top rows.
  const float corners[8] = {left, bottom, right, bottom, right, top, left, top};
  const float coordinates[8] = {texRect[0], texRect[1], texRect[2], texRect[1],
                                texRect[2], texRect[3], texRect[0], texRect[3]};
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

}  // namespace

void ClusterLayer::drawBadges(const ClusterBadgeBatch& batch) const {
  // All 11 entries must be present because glyphIndex can return up to 10. A shorter table would
  // be indexed past its end.
  if (!digitBadges() || batch.texture == 0 ||
      batch.glyphQuads.size() < static_cast<std::size_t>(ClusterBadgeBatch::kGlyphCount) ||
      batch.glyphTexRects.size() < static_cast<std::size_t>(ClusterBadgeBatch::kGlyphCount)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  // Unbinding makes drawFan's attribute pointers client-memory addresses.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 0);
  glBindTexture(GL_TEXTURE_2D, batch.texture);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while the destination alpha is added to.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  // The alpha program is used only when asked for and not already current. `switched` remembers
  // whether the standard program must be restored.
  const bool switched = alphaBadges_ && library.currentKind() != FixedPipelineAlpha;
  if (switched) {
    library.useProgram(FixedPipelineAlpha);
  }
  // Truncated as the halo's byte would be: an alpha below 1/255 draws no halo.
  const bool halo = static_cast<int>(batch.haloColour.a * 255.0f) != 0;
  // Taking the shortest of the three vectors keeps mismatched lengths from reading past any of
  // them.
  const std::size_t count =
      std::min({batch.positions.size(), batch.texts.size(), batch.scales.size()});
  for (std::size_t i = 0; i < count; ++i) {
    // Each badge gets its own matrix level, so the shifts of one badge do not carry into the next.
    matrices.push();
    const std::string& text = batch.texts[i];
    const vec2<float> position = batch.positions[i];
    const float scale = batch.scales[i];
    for (const char character : text) {
      const int glyph = ClusterBadgeBatch::glyphIndex(character);
      if (glyph < 0) {
        continue;
      }
      const std::array<float, 4>& quad = batch.glyphQuads[static_cast<std::size_t>(glyph)];
      const std::array<float, 4>& texRect = batch.glyphTexRects[static_cast<std::size_t>(glyph)];
      // For glyph 0 at scale 1 the quad gives a half width of 20.5 and a half height of (58 - 6) /
      // 2 = 26, so scaledWidth is 41.
      const float halfWidth = quad[2] * 0.5f * scale;
      const float halfHeight = (quad[3] - quad[1]) * 0.5f * scale;
      const float scaledWidth = halfWidth * 2.0f;
      // A text of two or more characters shifts left by half a glyph before each glyph is drawn; a
      // single character gets no shift.
      if (text.size() >= 2) {
        matrices.translate(-scaledWidth * 0.5f, 0.0f, 0.0f);
      }
      // The halo is the same glyph scaled up by 1.1 and drawn under the text.
      if (halo) {
        drawFan(library, position.x, position.y, halfWidth * kHaloGrowth, halfHeight * kHaloGrowth,
                texRect, batch.haloColour);
      }
      drawFan(library, position.x, position.y, halfWidth, halfHeight, texRect, batch.textColour);
      // With the shift above the glyphs sit side by side, the text centred on its position.
      matrices.translate(scaledWidth * 1.5f, 0.0f, 0.0f);
    }
    matrices.pop();
  }
  // Pops the level pushed before the loop, giving the caller back its model-view matrix.
  matrices.pop();
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  if (switched) {
    library.useProgram(FixedPipeline);
  }
}
