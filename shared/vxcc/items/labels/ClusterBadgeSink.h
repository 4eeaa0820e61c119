#pragma once

#include <string>

#include "shared/vxcc/base/projection/Vec2.h"

// Where the icon layout of the map's places hands the count badges of their clusters while
// badges are drawn from the digit strip. The cluster layer's badge batch takes them; the
// layout itself knows nothing of cluster layers.
class ClusterBadgeSink {
 public:
  virtual ~ClusterBadgeSink() = default;

  // `offset` is the badge centre's offset from the view centre in device pixels, upright on
  // screen; `scale` applies to the strip's glyphs.
  virtual void addBadge(vec2<float> offset, std::string text, float scale) = 0;
};
