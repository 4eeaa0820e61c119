#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/geometry/BBox2.h"

// What one builder call appended to a float vertex batch. Item builders keep one per
// point run and set vertexBytesBase (where the item's vertices begin) before the call.
struct PartRange {
  std::uint32_t firstVertex = 0;  // counted from vertexBytesBase
  std::uint32_t vertexCount = 0;
  IntBox box;  // vertex positions truncated toward zero
  std::uint32_t floatsPerVertex = 0;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  std::uint32_t vertexBytesBase = 0;
  std::uint32_t indexBytesBase = 0;
};

// The two steps every builder follows: open before the first append, close after the
// last. A null range is allowed and ignored. A base offset beyond the batch is a caller
// bug: it asserts in debug builds, and the record keeps its opening values otherwise.
void openPartRange(PartRange* range, const std::vector<float>& positions,
                   std::uint32_t floatsPerVertex);
void closePartRange(PartRange* range, const std::vector<float>& positions);
