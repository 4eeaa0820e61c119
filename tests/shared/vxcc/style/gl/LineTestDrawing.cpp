/*
 * Feeds the test line streams to GL through the shader library, and builds the exact shapes their
 * pixels are checked against. Each draw function points every attribute at its floats inside the
 * interleaved client-side vector, lets the library prepare the draw, issues one draw call and then
 * disables the line attributes, leaving the position attribute enabled. IdealShape stores convex
 * polygons, turned counter-clockwise on entry, together with discs. polylineShape assembles such a
 * shape from segment bands, joins and caps. countRuleBreaks judges an image against the shape,
 * checking only pixels that lie clearly inside or clearly outside it.
 */
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <string>

#include "shared/vxcc/style/gl/ShaderProgram.h"

// Bottom 0 and top height make y point up with one model unit per pixel, so stream points are
// pixel coordinates.
void usePixelProjection(ShaderLibrary& library, int width, int height) {
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
}

// Passes the list as a pointer and a count; nothing is set when there is no current program or the
// slot has no holder.
void setUniform(ShaderLibrary& library, int slot, std::initializer_list<float> values) {
  if (ShaderProgram* program = library.currentProgram()) {
    if (opengl::IUniform* holder = program->uniform(slot)) {
      holder->set(values.begin(), static_cast<unsigned>(values.size()));
    }
  }
}

namespace {

// Stride is given in floats and converted to bytes; start points into client memory, which GL
// reads when the draw call runs.
void pointer(int location, int size, int stride, const float* start) {
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE,
                        static_cast<GLsizei>(stride * sizeof(float)), start);
}

// The position attribute is left enabled; only the four line attributes are switched off.
void disableLineAttributes() {
  for (int location : {kAttribTangents, kAttribLineCoord, kAttribSegment, kAttribAngles}) {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

}  // namespace

void drawSegmentStream(ShaderLibrary& library, const std::vector<float>& stream,
                       const std::vector<float>* segmentValues) {
  const float* data = stream.data();
  // Eight floats per vertex: position, mark and side times length, the two directions, and the
  // start and end turns.
  pointer(kAttribPosition, 2, kSegmentFloats, data);
  pointer(kAttribLineCoord, 2, kSegmentFloats, data + 2);
  pointer(kAttribTangents, 2, kSegmentFloats, data + 4);
  pointer(kAttribAngles, 2, kSegmentFloats, data + 6);
  // Segment values are packed one float per vertex and must hold as many entries as the stream has
  // vertices.
  if (segmentValues != nullptr) {
    pointer(kAttribSegment, 1, 1, segmentValues->data());
  }
  library.prepareDraw();
  // Vertex count is the float count divided by the stride; a partial trailing vertex is dropped.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(stream.size() / kSegmentFloats));
  disableLineAttributes();
}

void drawStripStream(ShaderLibrary& library, const std::vector<float>& stream, bool textured) {
  // The textured strip's fifth float goes to the segment attribute slot.
  const int stride = textured ? kTexturedStripFloats : kStripFloats;
  const float* data = stream.data();
  pointer(kAttribPosition, 2, stride, data);
  pointer(kAttribLineCoord, 1, stride, data + 2);
  pointer(kAttribTangents, 1, stride, data + 3);
  if (textured) {
    pointer(kAttribSegment, 1, stride, data + 4);
  }
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(stream.size() / stride));
  disableLineAttributes();
}

void drawCapStream(ShaderLibrary& library, const std::vector<float>& stream) {
  const float* data = stream.data();
  pointer(kAttribPosition, 2, kCapFloats, data);
  pointer(kAttribLineCoord, 1, kCapFloats, data + 2);
  pointer(kAttribTangents, 1, kCapFloats, data + 3);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(stream.size() / kCapFloats));
  disableLineAttributes();
}

// The shoelace sum is twice the signed area; e.g. (0,0), (0,1), (1,1), (1,0) sums to -2 and is
// reversed.
void IdealShape::addPolygon(std::vector<LinePoint> corners) {
  // Counter-clockwise, so that "inside" is left of every edge.
  float area = 0.0f;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const LinePoint& a = corners[i];
    const LinePoint& b = corners[(i + 1) % corners.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0.0f) {
    std::vector<LinePoint> reversed(corners.rbegin(), corners.rend());
    corners = reversed;
  }
  polygons_.push_back(std::move(corners));
}

void IdealShape::addDisc(LinePoint centre, float radius) {
  discs_.emplace_back(centre, radius);
}

// (nx, ny) is the left normal scaled to halfWidth; e.g. (0,0) to (10,0) with 2 gives (0,2),
// (0,-2), (10,-2), (10,2), already counter-clockwise.
void IdealShape::addSegmentBand(LinePoint from, LinePoint to, float halfWidth) {
  const float length = std::hypot(to.x - from.x, to.y - from.y);
  const float nx = -(to.y - from.y) / length * halfWidth;
  const float ny = (to.x - from.x) / length * halfWidth;
  addPolygon({{from.x + nx, from.y + ny},
              {from.x - nx, from.y - ny},
              {to.x - nx, to.y - ny},
              {to.x + nx, to.y + ny}});
}

// Disc boundaries count as inside; a polygon contains a point when the point is left of or on
// every edge, and the edge loop stops at the first edge that fails.
bool IdealShape::contains(float x, float y) const {
  for (const auto& [centre, radius] : discs_) {
    if (std::hypot(x - centre.x, y - centre.y) <= radius) {
      return true;
    }
  }
  for (const auto& polygon : polygons_) {
    bool inside = true;
    for (std::size_t i = 0; i < polygon.size() && inside; ++i) {
      const LinePoint& a = polygon[i];
      const LinePoint& b = polygon[(i + 1) % polygon.size()];
      inside = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) >= 0.0f;
    }
    if (inside) {
      return true;
    }
  }
  return false;
}

namespace {

constexpr int kRingSamples = 24;

// The pixel centre and kRingSamples points evenly spaced on a circle of radius 1 around it must
// all pass the test.
template <typename Test>
bool wholeRing(int x, int y, Test test) {
  const float cx = static_cast<float>(x) + 0.5f;
  const float cy = static_cast<float>(y) + 0.5f;
  if (!test(cx, cy)) {
    return false;
  }
  for (int sample = 0; sample < kRingSamples; ++sample) {
    const float angle = 6.2831853f * static_cast<float>(sample) / kRingSamples;
    if (!test(cx + std::cos(angle), cy + std::sin(angle))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A pixel near an edge can be neither inside nor outside by one pixel; countRuleBreaks leaves such
// pixels unjudged.
bool IdealShape::insideByOnePixel(int x, int y) const {
  return wholeRing(x, y, [this](float px, float py) { return contains(px, py); });
}

bool IdealShape::outsideByOnePixel(int x, int y) const {
  return wholeRing(x, y, [this](float px, float py) { return !contains(px, py); });
}

// Bands cover the segments; each interior point adds a disc for join 1, otherwise a mitre or bevel
// piece on the outer side of the turn.
IdealShape polylineShape(const std::vector<LinePoint>& points, float halfWidth, int join,
                         float miterLimit, int startCap, int endCap) {
  IdealShape shape;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    shape.addSegmentBand(points[i], points[i + 1], halfWidth);
  }
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const LinePoint& a = points[i - 1];
    const LinePoint& b = points[i];
    const LinePoint& c = points[i + 1];
    if (join == 1) {
      shape.addDisc(b, halfWidth);
      continue;
    }
    const float inAngle = std::atan2(b.y - a.y, b.x - a.x);
    const float outAngle = std::atan2(c.y - b.y, c.x - b.x);
    // Wraps the difference of directions into [-pi, pi] so the sign tells the turn's side.
    const float turn = std::atan2(std::sin(outAngle - inAngle), std::cos(outAngle - inAngle));
    // The outer side is right of travel for a left turn.
    const float outerSign = turn > 0.0f ? -1.0f : 1.0f;
    const LinePoint cornerIn{b.x - outerSign * std::sin(inAngle) * halfWidth,
                             b.y + outerSign * std::cos(inAngle) * halfWidth};
    const LinePoint cornerOut{b.x - outerSign * std::sin(outAngle) * halfWidth,
                              b.y + outerSign * std::cos(outAngle) * halfWidth};
    // Distance from the point to the mitre tip, e.g. a 90 degree turn with halfWidth 4 gives about
    // 5.66, within a limit of 2 (8), so it mitres.
    const float tipDistance = halfWidth / std::cos(turn / 2.0f);
    // Join 3, any other join value, and mitres past the limit all get the bevel triangle.
    if (join == 2 && tipDistance <= miterLimit * halfWidth) {
      const float bisector = inAngle + turn / 2.0f;
      const LinePoint tip{b.x - outerSign * std::sin(bisector) * tipDistance,
                          b.y + outerSign * std::cos(bisector) * tipDistance};
      shape.addPolygon({b, cornerIn, tip, cornerOut});
    } else {
      shape.addPolygon({b, cornerIn, cornerOut});
    }
  }
  const std::size_t n = points.size();
  // Cap 1 adds a disc; cap 2 extends a band halfWidth beyond the end along the end segment's
  // direction; other values add nothing.
  auto addCap = [&shape, halfWidth](int cap, const LinePoint& end, const LinePoint& inner) {
    if (cap == 1) {
      shape.addDisc(end, halfWidth);
    } else if (cap == 2) {
      const float length = std::hypot(end.x - inner.x, end.y - inner.y);
      const LinePoint beyond{end.x + (end.x - inner.x) / length * halfWidth,
                             end.y + (end.y - inner.y) / length * halfWidth};
      shape.addSegmentBand(end, beyond, halfWidth);
    }
  };
  if (n >= 2) {
    addCap(startCap, points[0], points[1]);
    addCap(endCap, points[n - 1], points[n - 2]);
  }
  return shape;
}

// Appends to report without clearing it, describing at most the first five breaks while still
// counting every break.
int countRuleBreaks(const platform::RGBAImage& image, const IdealShape& shape, RGBA inside,
                    RGBA outside, std::string* report) {
  int breaks = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const RGBA pixel = pixelAt(image, x, y);
      bool broken = false;
      if (shape.insideByOnePixel(x, y)) {
        broken = pixel != inside;
      } else if (shape.outsideByOnePixel(x, y)) {
        broken = pixel != outside;
      }
      if (broken) {
        if (report != nullptr && breaks < 5) {
          *report += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" +
                     std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," +
                     std::to_string(pixel[2]) + "," + std::to_string(pixel[3]) + " ";
        }
        ++breaks;
      }
    }
  }
  return breaks;
}
