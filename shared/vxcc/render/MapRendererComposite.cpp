// The 3D composite: a tilted frame's map is drawn into the renderer's framebuffer and put on
// the screen through the smoothing program, which softens the staircase edges of the tilt.
#include <GLES2/gl2.h>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TexturedQuad.h"

void MapRenderer::framebuffer3DPass(int phase) {
  const int width = frameView_.viewportWidth;
  const int height = frameView_.viewportHeight;
  // A framebuffer left from another viewport size would stretch the picture: the map is then
  // drawn straight onto the screen.
  if (!frame3D_ || framebuffer_.colourTexture == 0 || framebuffer_.width != width ||
      framebuffer_.height != height) {
    return;
  }
  if (phase == 0) {
    framebufferStack_.push();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.multisampleFramebuffer != 0
                                          ? framebuffer_.multisampleFramebuffer
                                          : framebuffer_.framebuffer);
    const GLColor ground = groundColor(currentStyle_);
    // Transparent where the map draws nothing, so the background layers show through.
    glClearColor(ground.r, ground.g, ground.b, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  glFinish();
  ShaderLibrary& library = ShaderLibrary::instance();
  const int previousKind = library.currentKind();
  library.useProgram(Fxaa);
  if (ShaderProgram* program = library.currentProgram();
      program != nullptr && library.currentKind() == Fxaa) {
    if (opengl::IUniform* sampler = program->uniform(kSlotTexture)) {
      const int unit = 0;
      sampler->set(&unit, 1);
    }
    if (opengl::IUniform* size = program->uniformNamed("u_size")) {
      const float texels[2] = {static_cast<float>(width), static_cast<float>(height)};
      size->set(texels, 2);
    }
  }
  resolveFramebuffer(framebuffer_);
  popFramebuffer();
  drawTextureQuad(framebuffer_.colourTexture, width, height, 1.0f,
                  -static_cast<float>(width) / 2.0f, -static_cast<float>(height) / 2.0f, true,
                  width, height);
  if (library.currentKind() != previousKind) {
    library.useProgram(FixedPipeline);
  }
}

void MapRenderer::drawTextureQuad(unsigned texture, int width, int height, float scale, float x,
                                  float y, bool flipY, int viewportWidth, int viewportHeight) {
  static const float kUnitSquare[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  // The smoothing program has no model-view: the corners are placed here, in screen units
  // about the viewport's centre, for either program.
  const float right = x + scale * static_cast<float>(width);
  const float bottom = y + scale * static_cast<float>(height);
  const float sign = flipY ? -1.0f : 1.0f;
  const float corners[8] = {x, sign * y, x, sign * bottom, right, sign * bottom, right, sign * y};
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  const float halfWidth = static_cast<float>(viewportWidth) / 2.0f;
  const float halfHeight = static_cast<float>(viewportHeight) / 2.0f;
  matrices.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  drawTexturedQuad(texture, corners, kUnitSquare);
  matrices.pop();
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
}
