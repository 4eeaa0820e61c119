/*
 * Draws debug lists of Mercator positions as GL points or line strips. Each public draw first
 * loads its positions into the float scratch list, shifted by the origin, then sets a point size
 * or line width and calls drawLoaded, which points the position attribute at that list and draws
 * it in one colour. A later load overwrites the list, so each draw must follow its own load, while
 * two draws in a row may share one load.
 */
#include "shared/vxcc/render/passes/DebugPoints.h"

#include <GLES2/gl2.h>

#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"

namespace {

constexpr float kPositionPointSize = 4.0f;
constexpr float kPlacePointSize = 15.0f;
constexpr float kWatchedLineWidth = 5.0f;
constexpr float kWatchedPointSize = 7.0f;
constexpr GLColor kTrackedPlaces{1.0f, 0.5f, 0.0f, 0.9f};
constexpr GLColor kLastPlace{1.0f, 0.0f, 0.0f, 0.9f};
constexpr GLColor kWatchedLine{1.0f, 0.8f, 0.5f, 0.9f};
constexpr GLColor kWatchedVertices{1.0f, 0.2f, 0.0f, 0.9f};

}  // namespace

void DebugPoints::load(const vec2<int32_t>* first, const vec2<int32_t>* last, vec2<double> origin) {
  // Two floats per position; the vector keeps its capacity, so the list only grows.
  vertices_.resize(static_cast<std::size_t>(last - first) * 2);
  float* out = vertices_.data();
  // Subtracting in double before narrowing keeps small offsets exact: x 20000005 about origin
  // 20000000 becomes 5.0f, whereas a float cannot hold 20000005 exactly.
  for (const vec2<int32_t>* point = first; point != last; ++point) {
    *out++ = static_cast<float>(point->x - origin.x);
    *out++ = static_cast<float>(point->y - origin.y);
  }
}

void DebugPoints::drawLoaded(unsigned mode, const GLColor& colour) {
  if (vertices_.empty()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  // With no array buffer bound, the attribute pointer below reads the scratch list from client
  // memory.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices_.data());
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  library.prepareDraw();
  // The vertex count is half the float count; the list stays loaded for a following draw.
  glDrawArrays(mode, 0, static_cast<GLsizei>(vertices_.size() / 2));
}

void DebugPoints::drawPositionPoints(const std::vector<vec2<int32_t>>& points,
                                     const GLColor& colour, vec2<double> origin) {
  if (points.empty()) {
    return;
  }
  load(points.data(), points.data() + points.size(), origin);
  ShaderLibrary::instance().setPointSize(kPositionPointSize);
  drawLoaded(GL_POINTS, colour);
}

void DebugPoints::drawTrackerDebug(const std::vector<vec2<int32_t>>& places,
                                   const std::vector<vec2<int32_t>>& watched, vec2<double> origin) {
  ShaderLibrary& library = ShaderLibrary::instance();
  if (places.size() >= 2) {
    load(places.data(), places.data() + places.size(), origin);
    library.setPointSize(kPlacePointSize);
    drawLoaded(GL_POINTS, kTrackedPlaces);
  }
  // The last place is drawn again after the orange points, so it shows red on top of them; a last
  // place at (0, 0) is skipped.
  if (!places.empty() && (places.back().x != 0 || places.back().y != 0)) {
    load(&places.back(), &places.back() + 1, origin);
    library.setPointSize(kPlacePointSize);
    drawLoaded(GL_POINTS, kLastPlace);
  }
  if (!watched.empty()) {
    // One load serves both draws: the line strip, then its vertices as points over it, with the
    // line width set back to 1 in between.
    load(watched.data(), watched.data() + watched.size(), origin);
    glLineWidth(kWatchedLineWidth);
    drawLoaded(GL_LINE_STRIP, kWatchedLine);
    glLineWidth(1.0f);
    library.setPointSize(kWatchedPointSize);
    drawLoaded(GL_POINTS, kWatchedVertices);
  }
}
