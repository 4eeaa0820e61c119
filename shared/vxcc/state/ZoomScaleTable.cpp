#include "shared/vxcc/state/ZoomScaleTable.h"

#include <atomic>

#include "shared/vxcc/base/projection/ZoomLevelScale.h"

namespace {

// Written once and read by every render thread afterwards; atomics keep the first
// reads of a concurrent start clean.
std::array<std::atomic<float>, ZoomScaleTable::kLevelCount> zoomScales{};

}  // namespace

void ZoomScaleTable::fill() {
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    zoomScales[level].store(zoomLevelScale(static_cast<int>(level)), std::memory_order_relaxed);
  }
}

float ZoomScaleTable::scale(int level) {
  if (level < 0 || static_cast<std::size_t>(level) >= kLevelCount) {
    return 0.0f;
  }
  return zoomScales[static_cast<std::size_t>(level)].load(std::memory_order_relaxed);
}
