/*
 * Builds the matcher's debug drawing as a float buffer of x, y pairs relative to an origin, plus a
 * list of draws (kind, colour, size, vertex range) over it. begin sets the origin and the flush
 * callback. addMatching and addPositions each open elements with startElement, feed them through
 * addVertex and close them with endElement. When the next vertex would pass kBufferFloats,
 * flushPiece hands the buffer and its draws to the callback and continues the open element in an
 * emptied buffer. finish hands over the rest, and drawPiece renders one handed-over piece on the
 * GL thread.
 */
#include "shared/vxcc/render/frame/MatcherDebugOverlay.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Radii in metres of the ellipsoid that turn metre offsets into degrees.
constexpr double kEastWestRadius = 6378137.0;
constexpr double kNorthSouthRadius = 6356752.0;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

const GLColor kBoxColour{1.0f, 0.5f, 0.0f, 1.0f};
const GLColor kChosenCandidateColour{0.0f, 1.0f, 0.0f, 0.5f};
const GLColor kCandidateColour{0.0f, 0.0f, 1.0f, 0.5f};
const GLColor kTunnelColour{1.0f, 0.0f, 0.0f, 0.5f};
const GLColor kPositionColour{0.0f, 1.0f, 0.0f, 1.0f};
const GLColor kArrowColour{0.0f, 0.0f, 1.0f, 1.0f};
const GLColor kRecordColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBoxWidth = 3.0f;
constexpr float kCandidateWidth = 7.0f;
constexpr float kArrowWidth = 2.0f;
constexpr float kRecordSize = 4.0f;

bool finite(vec2<double> point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

// The point `metres` away from (longitude, latitude) at `bearing` degrees from north.
vec2<double> offsetOnEllipsoid(vec2<double> gps, double metres, double bearing) {
  // North offsets are divided by the meridian radius. East offsets are divided by the parallel's
  // radius, which is the east-west radius times cos(latitude). For example, 20 m east at latitude
  // 60° is 20 / (6378137 × 0.5) rad, about 0.00036°.
  const double radians = bearing / kDegreesPerRadian;
  const double north = metres * std::cos(radians);
  const double east = metres * std::sin(radians);
  const double latitude = gps.y + north / kNorthSouthRadius * kDegreesPerRadian;
  const double longitude =
      gps.x + east / (kEastWestRadius * std::cos(gps.y / kDegreesPerRadian)) * kDegreesPerRadian;
  return gpsToMercator(longitude, latitude);
}

}  // namespace

MatcherDebugOverlay::MatcherDebugOverlay() {
  // Reserving the buffer's full size up front means a build never grows it, because addVertex
  // flushes before passing kBufferFloats.
  vertices_.reserve(kBufferFloats);
}

void MatcherDebugOverlay::begin(vec2<double> origin, Flush flush) {
  origin_ = origin;
  flush_ = std::move(flush);
  vertices_.clear();
  draws_.clear();
  // Any element left half-built by an earlier build is dropped.
  inElement_ = false;
}

void MatcherDebugOverlay::addMatching(const MatcherDebugSnapshot& snapshot, bool withBox) {
  // Without withBox nothing of the matching is drawn, not just the box.
  if (!withBox) {
    return;
  }
  if (snapshot.hasBox) {
    const vec2<double> low = snapshot.boxMin;
    const vec2<double> high = snapshot.boxMax;
    startElement(MatcherDebugDraw::kLineStrip, kBoxColour, kBoxWidth);
    // Five vertices close the rectangle, with the strip returning to low.
    for (const vec2<double> corner :
         {low, vec2<double>{high.x, low.y}, high, vec2<double>{low.x, high.y}, low}) {
      addVertex(corner);
    }
    endElement();
  }
  // The flagged candidate is drawn half-transparent green and the others half-transparent blue.
  for (const MatcherDebugSnapshot::Candidate& candidate : snapshot.candidates) {
    startElement(MatcherDebugDraw::kLineStrip,
                 candidate.flagged ? kChosenCandidateColour : kCandidateColour, kCandidateWidth);
    for (const vec2<double> point : candidate.points) {
      addVertex(point);
    }
    endElement();
  }
  // The tunnel element is always opened; if it has no finite points, endElement drops it.
  startElement(MatcherDebugDraw::kLineStrip, kTunnelColour, kCandidateWidth);
  for (const vec2<double> point : snapshot.tunnel) {
    addVertex(point);
  }
  endElement();
}

void MatcherDebugOverlay::addPositions(const MatcherDebugSnapshot& snapshot) {
  startElement(MatcherDebugDraw::kPoints, kPositionColour, 1.0f);
  for (const MatcherDebugSnapshot::RecentPosition& recent : snapshot.recentPositions) {
    addVertex(recent.position);
  }
  endElement();
  // The arrow is drawn only for the newest position, and only when both its position and heading
  // are finite.
  if (!snapshot.recentPositions.empty()) {
    const MatcherDebugSnapshot::RecentPosition& newest = snapshot.recentPositions.back();
    if (finite(newest.position) && std::isfinite(newest.heading)) {
      startElement(MatcherDebugDraw::kLineStrip, kArrowColour, kArrowWidth);
      for (const vec2<double> point : headingArrow(newest.position, newest.heading)) {
        addVertex(point);
      }
      endElement();
    }
  }
  // Records are drawn with blending turned off.
  startElement(MatcherDebugDraw::kPoints, kRecordColour, kRecordSize, false);
  for (const vec2<double> record : snapshot.debugRecords) {
    addVertex(record);
  }
  endElement();
}

void MatcherDebugOverlay::finish() {
  // With no draws, flush_ is not called; the buffers are cleared either way.
  if (!draws_.empty()) {
    flush_(vertices_, draws_);
  }
  vertices_.clear();
  draws_.clear();
}

std::array<vec2<double>, 5> MatcherDebugOverlay::headingArrow(vec2<double> position,
                                                              float heading) {
  const vec2<double> gps = mercatorToGPS(position.x, position.y);
  // The float heading is widened before the 120° side angle is added and subtracted.
  const double ahead = heading;
  return {position, offsetOnEllipsoid(gps, kArrowSide, ahead - kArrowSideAngle),
          offsetOnEllipsoid(gps, kArrowAhead, ahead),
          offsetOnEllipsoid(gps, kArrowSide, ahead + kArrowSideAngle), position};
}

void MatcherDebugOverlay::startElement(MatcherDebugDraw::Kind kind, const GLColor& colour,
                                       float size, bool blending) {
  // first is a vertex index, which is floats / 2, into the current piece.
  current_ = MatcherDebugDraw{
      kind, colour, size, blending, static_cast<uint32_t>(vertices_.size() / 2), 0};
  inElement_ = true;
}

void MatcherDebugOverlay::addVertex(vec2<double> point) {
  // Non-finite points are skipped, so count covers only vertices that were actually stored.
  if (!finite(point)) {
    return;
  }
  // Adding a pair that would pass 20000 floats, i.e. the 10001st vertex of a piece, flushes the
  // piece first.
  if (vertices_.size() + 2 > kBufferFloats) {
    flushPiece();
  }
  vertices_.push_back(static_cast<float>(point.x - origin_.x));
  vertices_.push_back(static_cast<float>(point.y - origin_.y));
  ++current_.count;
}

void MatcherDebugOverlay::endElement() {
  // An element with no stored vertices leaves no draw behind.
  if (inElement_ && current_.count > 0) {
    draws_.push_back(current_);
  }
  inElement_ = false;
}

void MatcherDebugOverlay::flushPiece() {
  // Only a started strip carries its last vertex into the next piece, so the two pieces join
  // without a gap. For example, a strip of 10001 vertices in an empty buffer draws vertices
  // 0–9999, then a piece holding vertex 9999 again plus vertex 10000. Points need no overlap.
  const bool continuesStrip = current_.kind == MatcherDebugDraw::kLineStrip && current_.count > 0;
  float lastX = 0.0f;
  float lastY = 0.0f;
  if (continuesStrip) {
    lastX = vertices_[vertices_.size() - 2];
    lastY = vertices_[vertices_.size() - 1];
  }
  if (current_.count > 0) {
    draws_.push_back(current_);
  }
  flush_(vertices_, draws_);
  vertices_.clear();
  draws_.clear();
  // current_ keeps its kind, colour, size and blending, and restarts at the new buffer's start.
  current_.first = 0;
  current_.count = 0;
  if (continuesStrip) {
    vertices_.push_back(lastX);
    vertices_.push_back(lastY);
    current_.count = 1;
  }
}

void MatcherDebugOverlay::drawPiece(const std::vector<float>& vertices,
                                    const std::vector<MatcherDebugDraw>& draws) {
  // An empty piece draws nothing and leaves the GL state untouched.
  if (vertices.empty() || draws.empty()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  // With no buffers bound, glVertexAttribPointer reads straight from vertices.data().
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
  const auto available = static_cast<uint32_t>(vertices.size() / 2);
  for (const MatcherDebugDraw& draw : draws) {
    // Draws whose range falls outside the piece are skipped. The check is written with a
    // subtraction so that first + count cannot overflow.
    if (draw.first >= available || draw.count > available - draw.first) {
      continue;
    }
    if (draw.blending) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
    library.setColor(draw.colour.r, draw.colour.g, draw.colour.b, draw.colour.a);
    if (draw.kind == MatcherDebugDraw::kLineStrip) {
      glLineWidth(draw.size);
    } else {
      library.setPointSize(draw.size);
    }
    library.prepareDraw();
    glDrawArrays(draw.kind == MatcherDebugDraw::kLineStrip ? GL_LINE_STRIP : GL_POINTS,
                 static_cast<GLint>(draw.first), static_cast<GLsizei>(draw.count));
  }
  // Restores width, point size, blending and colour for whatever is drawn next.
  glLineWidth(1.0f);
  library.setPointSize(1.0f);
  glEnable(GL_BLEND);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
}
