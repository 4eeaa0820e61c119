/*
 * Holds the out-of-line parts of the sweep: the crossing helper with its int and float
 * instantiations, the ring layout check, and a per-thread stack of scratch buffers that
 * SweepScratchLease hands out and takes back in nesting order.
 */
#include "shared/vxcc/base/geometry/ScanlineSweep.h"

#include <memory>

template <typename T>
void scanlineCrossings(T x0, T y0, T x1, T y1, T lowerLevel, T upperLevel,
                       std::vector<float>& upperCrossings, std::vector<float>& lowerCrossings) {
  const vec2<T> upper{x0, y0};
  const vec2<T> lower{x1, y1};
  // One edge gives both crossings, so until the lists are sorted index k in each belongs to the
  // same edge.
  upperCrossings.push_back(edgeXAt(upper, lower, upperLevel));
  lowerCrossings.push_back(edgeXAt(upper, lower, lowerLevel));
}

template void scanlineCrossings<int>(int, int, int, int, int, int, std::vector<float>&,
                                     std::vector<float>&);
template void scanlineCrossings<float>(float, float, float, float, float, float,
                                       std::vector<float>&, std::vector<float>&);

RingLayout RingLayout::multiRing(int ringCount, const std::uint16_t* ringSizes) {
  if (ringSizes == nullptr || ringCount <= 0) {
    return {0, 0, nullptr};
  }
  // Summed in 64 bits because many full rings can pass the int range: 40,000 rings of 65,535
  // points already do.
  std::int64_t total = 0;
  for (int r = 0; r < ringCount; ++r) {
    total += ringSizes[r];
  }
  if (total > std::numeric_limits<int>::max()) {
    return {0, 0, nullptr};
  }
  return {static_cast<int>(total), ringCount, ringSizes};
}

namespace {

// Sweeps only nest when a visitor runs another sweep; each depth gets its own scratch.
struct ScratchPool {
  std::vector<std::unique_ptr<SweepScratch>> scratches;
  std::size_t inUse = 0;
};

thread_local ScratchPool scratchPool;

}  // namespace

SweepScratchLease::SweepScratchLease() {
  ScratchPool& pool = scratchPool;
  // Every scratch is taken, so the pool grows by one. Each scratch sits behind its own unique_ptr,
  // so when the vector grows the pointers held by enclosing leases stay valid.
  if (pool.inUse == pool.scratches.size()) {
    pool.scratches.push_back(std::make_unique<SweepScratch>());
  }
  scratch_ = pool.scratches[pool.inUse++].get();
}

SweepScratchLease::~SweepScratchLease() {
  // Leases must end in reverse order of creation, as scoped objects do. The freed slot then serves
  // the next lease at this depth.
  --scratchPool.inUse;
}
