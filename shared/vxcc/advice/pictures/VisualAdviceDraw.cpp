/*
 * Draws the built picture with GL through the shared shader library. The background square is
 * drawn first at the model-view's origin, then the view is shifted by verticalOffset_ and each
 * part from shapes() is drawn in the raster's order, with the overlap fade off. Every part is a
 * triangle fan placed by its own push, translate, rotate and pop, so the caller's model-view ends
 * as it began.
 */
#include <GLES2/gl2.h>

#include <cmath>

#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Parts whose angle or points are not finite are left out, as in the raster.
bool drawable(const vec2<float>* points, std::size_t count, float angle) {
  if (!std::isfinite(angle) || count < 3) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
      return false;
    }
  }
  return true;
}

void drawFan(ShaderLibrary& library, const vec2<float>* points, std::size_t count,
             const GLColor& colour) {
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  // The fan's points are read from the caller's memory at the draw call, so they must stay alive
  // until glDrawArrays returns.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, points);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));
}

}  // namespace

void VisualAdviceGeometry::draw() const {
  if (!built_) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  library.useProgram(0);
  library.setClientState(kClientPositionArray, 1);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  // Drawn before the vertical shift, so the background stays centred on the origin.
  drawFan(library, background_.data(), background_.size(), style_.backgroundColor);
  matrices.translate(0.0f, verticalOffset_, 0.0f);
  for (const Shape& shape : shapes(nullptr, nullptr, false)) {
    if (!drawable(shape.points, shape.count, shape.angle) || !std::isfinite(shape.x) ||
        !std::isfinite(shape.y)) {
      continue;
    }
    matrices.push();
    matrices.translate(shape.x, shape.y, 0.0f);
    matrices.rotateZ(shape.angle);
    drawFan(library, shape.points, shape.count, shape.colour);
    matrices.pop();
  }
  matrices.pop();
}
