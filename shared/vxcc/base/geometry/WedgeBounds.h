#pragma once

#include "shared/vxcc/base/geometry/BBox2.h"

// The integer box around a view's ground area: the points centre − near·(cos e, sin e),
// centre − near·(cos g, sin g), centre + far·(cos e, sin e) and centre + far·(cos g, sin g),
// each coordinate truncated toward zero (saturating). Angles in radians; single precision.
IntBox wedgeBounds(float centerX, float centerY, float nearDistance, float farDistance, float e,
                   float g);
