/*
 * Draws one textured quad from client-side arrays. Buffer 0 is bound so that the attribute
 * pointers name the caller's memory. The library's client-state and colour calls all come before
 * prepareDraw, so the draw sees them.
 */
#include "shared/vxcc/style/gl/TexturedQuad.h"

#include <GLES2/gl2.h>

#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"

void drawTexturedQuad(unsigned texture, std::span<const float, 8> corners,
                      std::span<const float, 8> coordinates) {
  ShaderLibrary& library = ShaderLibrary::instance();
  glEnable(GL_BLEND);
  // Colour is blended by source alpha, while the destination alpha is built up by adding.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, corners.data());
  library.setClientState(kClientTexCoordArray, 1);
  glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 0, coordinates.data());
  library.setClientState(kClientColorArray, 0);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  library.setClientState(kClientTexCoordArray, 0);
}
