#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// Replaces `out` by each point's distance from the first along the path: 0 for the first
// point, then each previous value plus the integer part of the segment's length. The sum
// stops growing at the largest 32-bit value.
void computeCumulativeLengths(const vec2<int32_t>* points, std::size_t count,
                              std::vector<uint32_t>& out);
