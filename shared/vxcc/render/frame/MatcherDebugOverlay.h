#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/render/frame/MatcherDebugSnapshot.h"

// One draw over the overlay's vertex buffer: a line strip of `size` pixels' width or points
// of `size` pixels.
struct MatcherDebugDraw {
  enum Kind : int { kLineStrip, kPoints };
  Kind kind = kLineStrip;
  GLColor colour;
  float size = 1.0f;
  bool blending = true;
  uint32_t first = 0;
  uint32_t count = 0;
};

// Turns the map matcher's debugging snapshot into line strips and points about an origin,
// through one buffer of a fixed size. The matcher decides how much it hands over, so an
// element that would pass the buffer's end is handed on in pieces (a line strip repeats
// its last vertex in the next piece): nothing is written past the buffer and nothing lost.
class MatcherDebugOverlay {
 public:
  static constexpr std::size_t kBufferFloats = 20000;
  // The arrow of the newest position: metres ahead and to either side, and the side angle.
  static constexpr double kArrowAhead = 25.0;
  static constexpr double kArrowSide = 20.0;
  static constexpr double kArrowSideAngle = 120.0;

  // Takes each full buffer and the last one: x, y pairs relative to the origin and the draws
  // over them.
  using Flush = std::function<void(const std::vector<float>& vertices,
                                   const std::vector<MatcherDebugDraw>& draws)>;

  MatcherDebugOverlay();

  // Starts a build about `origin` (Mercator), handing pieces to `flush`.
  void begin(vec2<double> origin, Flush flush);
  // The search box, the candidates and the tunnel, each only with `withBox`.
  void addMatching(const MatcherDebugSnapshot& snapshot, bool withBox);
  // The recent positions with the newest one's heading arrow, then the debug records.
  void addPositions(const MatcherDebugSnapshot& snapshot);
  // Hands over what the buffer still holds.
  void finish();
  std::size_t bufferCapacity() const { return vertices_.capacity(); }

  // The closed arrow about a position heading `heading` degrees clockwise from north, in
  // Mercator: the position, 20 m at heading - 120, 25 m ahead, 20 m at heading + 120 and the
  // position again, measured on the earth's ellipsoid.
  static std::array<vec2<double>, 5> headingArrow(vec2<double> position, float heading);
  // GL thread: one piece in the current matrices; blending is left on, the colour white.
  static void drawPiece(const std::vector<float>& vertices,
                        const std::vector<MatcherDebugDraw>& draws);

 private:
  void startElement(MatcherDebugDraw::Kind kind, const GLColor& colour, float size,
                    bool blending = true);
  void addVertex(vec2<double> point);
  void endElement();
  void flushPiece();

  vec2<double> origin_;
  Flush flush_;
  std::vector<float> vertices_;
  std::vector<MatcherDebugDraw> draws_;
  // The element being written; its first vertex lies in the current piece.
  MatcherDebugDraw current_;
  bool inElement_ = false;
};
