#pragma once

#include "shared/vxcc/base/projection/Vec2.h"

struct BadgeText;

// Where the badge batch hands its badges while street names are shown as pop-ups: the pop-up
// label object keeps each badge with its Mercator anchor, in the order given, and draws them
// itself.
class BadgePopupSink {
 public:
  virtual ~BadgePopupSink() = default;
  virtual void addPopupBadge(vec2<float> anchor, const BadgeText& badge) = 0;
};
