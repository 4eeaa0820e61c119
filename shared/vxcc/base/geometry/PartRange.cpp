/*
 * Records which vertices one builder call appended to a float batch, and their integer bounding
 * box. openPartRange notes the starting vertex, counted in the call's stride from float
 * vertexBytesBase / 4. closePartRange later derives the count from the vector's new size and grows
 * the box over each new vertex's truncated x and y, so the two calls must wrap the same appends.
 */
#include "shared/vxcc/base/geometry/PartRange.h"

#include <cassert>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

void openPartRange(PartRange* range, const std::vector<float>& positions,
                   std::uint32_t floatsPerVertex) {
  if (range == nullptr) {
    return;
  }
  const std::size_t baseFloat = range->vertexBytesBase / 4;
  assert(baseFloat <= positions.size() && "part range base beyond the batch");
  range->box = IntBox();
  range->floatsPerVertex = floatsPerVertex;
  // Example: a base of 40 bytes is float 10; with 30 floats in the batch and a stride of 2,
  // firstVertex is 10.
  range->firstVertex =
      baseFloat <= positions.size() && floatsPerVertex != 0
          ? static_cast<std::uint32_t>((positions.size() - baseFloat) / floatsPerVertex)
          : 0;
  range->vertexCount = 0;
}

void closePartRange(PartRange* range, const std::vector<float>& positions) {
  if (range == nullptr || positions.empty()) {
    return;
  }
  const std::size_t baseFloat = range->vertexBytesBase / 4;
  const std::size_t stride = range->floatsPerVertex;
  if (stride == 0 || baseFloat >= positions.size()) {
    return;
  }
  const std::size_t vertices = (positions.size() - baseFloat) / stride;
  if (vertices < range->firstVertex) {
    return;
  }
  range->vertexCount = static_cast<std::uint32_t>(vertices - range->firstVertex);
  std::size_t i = baseFloat + stride * range->firstVertex;
  for (std::uint32_t v = 0; v < range->vertexCount; ++v, i += stride) {
    range->box.add(
        vec2<int>(saturatingTruncate(positions[i]), saturatingTruncate(positions[i + 1])));
  }
}
