#pragma once

#include <cstdint>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Vec2.h"

// An integer Mercator box of drawable geometry: inclusive, empty when min is above max.
using ItemBox = BBox2<vec2<int32_t>>;
