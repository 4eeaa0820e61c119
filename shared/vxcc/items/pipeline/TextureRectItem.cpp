/*
 * Draws the item with its atlas cell mapped in: the texture matrix is pushed and set to
 * translate-then-scale into textureRect for the base draw, then popped, and the caller's matrix
 * mode is restored after each switch.
 */
#include "shared/vxcc/items/pipeline/TextureRectItem.h"

#include "shared/vxcc/style/gl/ShaderLibrary.h"

void TextureRectItem::draw(const VXViewState& view, const GLColor* colour) {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  const int mode = matrices.currentMode();
  matrices.matrixMode(kMatrixTexture);
  matrices.push();
  matrices.loadIdentity();
  matrices.translate(textureRect[0], textureRect[2], 0.0f);
  matrices.scale(textureRect[1] - textureRect[0], textureRect[3] - textureRect[2], 1.0f);
  matrices.matrixMode(mode);
  PipelineItem::draw(view, colour);
  matrices.matrixMode(kMatrixTexture);
  matrices.pop();
  matrices.matrixMode(mode);
}
