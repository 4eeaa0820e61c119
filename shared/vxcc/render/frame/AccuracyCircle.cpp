/*
 * Builds and draws the filled accuracy circle as a GL triangle fan, and works out the heading
 * circle's radius. update fills the vertex array once for each new radius, and draw hands that
 * array to the shared shader state. Nothing is drawn until update has run once.
 */
#include "shared/vxcc/render/frame/AccuracyCircle.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

int AccuracyCircle::rimPointCount(float radius) {
  // Bounded before multiplying so that no radius overflows the count.
  const int whole = std::clamp(saturatingTruncate(radius), 0, (kMaxRimPoints - kMinRimPoints) / 5);
  // For radius 10.7 the truncated 10 gives 410 rim points; any radius of 72 or more gives 720, and
  // any radius below 1 gives 360.
  return 5 * whole + kMinRimPoints;
}

bool AccuracyCircle::update(float radius) {
  // A NaN radius never compares equal to itself, so it rebuilds the fan on every call.
  if (!vertices_.empty() && radius == radius_) {
    return false;
  }
  radius_ = radius;
  const int rim = rimPointCount(radius);
  vertices_.clear();
  vertices_.reserve(static_cast<std::size_t>(rim + 2) * 2);
  vertices_.push_back(0.0f);
  vertices_.push_back(0.0f);
  const double step = 2.0 * std::numbers::pi / rim;
  for (int k = 0; k < rim; ++k) {
    const double angle = step * k;
    vertices_.push_back(static_cast<float>(radius * std::cos(angle)));
    vertices_.push_back(static_cast<float>(radius * std::sin(angle)));
  }
  // Repeating the first rim point closes the fan, so the array holds rim + 2 vertices.
  vertices_.push_back(vertices_[2]);
  vertices_.push_back(vertices_[3]);
  return true;
}

void AccuracyCircle::draw() const {
  if (vertices_.empty()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices_.data());
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertices_.size() / 2));
}

float headingCircleRadius(int mode, float zoom, float density) {
  float radius = 0.0f;
  if (mode == 2) {
    radius = 64.0f;
  } else if (mode == 1) {
    const float shrink = zoom >= 14.0f ? 1.0f : std::sqrt(15.0f - zoom);
    // With zoom 10 and density 2 this gives 20 / sqrt(5), about 8.94, which becomes 17.9 after the
    // density scale.
    radius = (density <= 2.0f ? 20.0f : 10.0f) / shrink;
  }
  return radius * density;
}
