#pragma once

#include <cstddef>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

// A shape's dotted outline at one map scale: along each path, dashes and gaps of fixed screen
// lengths, each dash a quad of the outline's screen width. Built while drawing, again for
// every new scale, on the GL thread under the shape layer's mutex.
class DottedOutline {
 public:
  // More dashes than this build the outline solid.
  static constexpr std::size_t kMaxDashes = 1000000;

  // What the dashes are laid along and how, in screen points.
  struct Pattern {
    const std::vector<vec2<float>>* paths[2] = {nullptr, nullptr};
    float dashLength = 0.0f;
    float gapLength = 0.0f;
    float width = 0.0f;
    GLColor colour;
  };

  // Rebuilds the quads for the view's map scale unless they were built for it; a scale that is
  // not positive and finite leaves nothing to draw.
  void update(const Pattern& pattern, float mapScale);
  RenderQueue& queue() { return queue_; }
  // The quads of the last build.
  std::size_t quadCount() const { return quads_; }

 private:
  RenderQueue queue_;
  float builtScale_ = -1.0f;
  std::size_t quads_ = 0;
  // An outline built solid for its dash count says so once.
  bool reportedSolid_ = false;
};
