#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared/vxcc/base/geometry/PointDifference.h"
#include "shared/vxcc/base/projection/Vec2.h"

// The scanline sweep behind every polygon operation: it cuts a polygon (one ring, or
// several rings stored one after another and combined by the even-odd rule) into
// horizontal bands between consecutive distinct vertex heights, and reports for each
// band where the active edges cross its upper and lower level.

// The x where the edge (x0, y0)–(x1, y1) crosses each level: at upperLevel into
// `upperCrossings`, at lowerLevel into `lowerCrossings`.
template <typename T>
void scanlineCrossings(T x0, T y0, T x1, T y1, T lowerLevel, T upperLevel,
                       std::vector<float>& upperCrossings, std::vector<float>& lowerCrossings);

extern template void scanlineCrossings<int>(int, int, int, int, int, int, std::vector<float>&,
                                            std::vector<float>&);
extern template void scanlineCrossings<float>(float, float, float, float, float, float,
                                              std::vector<float>&, std::vector<float>&);

// x of the edge from `upper` to `lower` at height h, in the order of operations the
// crossing lists use.
template <typename T>
inline float edgeXAt(const vec2<T>& upper, const vec2<T>& lower, T h) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<float>(upper.x) + coordinateDifference(upper.x, lower.x) *
                                             coordinateDifference(upper.y, h) /
                                             coordinateDifference(upper.y, lower.y);
  } else {
    return upper.x + (h - upper.y) * (lower.x - upper.x) / (lower.y - upper.y);
  }
}

// An edge that spans the bands between its upper (smaller y) and lower vertex.
struct SweepEdge {
  int upper;
  int lower;
};

// How the points divide into rings. Without sizes all points form one ring.
struct RingLayout {
  int pointCount = 0;
  int ringCount = 1;
  const std::uint16_t* ringSizes = nullptr;

  static RingLayout singleRing(int count) { return {count, 1, nullptr}; }
  // Rings of 0 or 1 points add no edge. A sum of sizes beyond the int range gives no
  // points at all.
  static RingLayout multiRing(int ringCount, const std::uint16_t* ringSizes);
};

// Per-thread working storage of the sweep, kept between calls so that a warm sweep
// allocates nothing. Polygons can be large (65,535 points per ring, any number of
// rings), so nothing lives on the stack, and nothing is shared between threads.
struct SweepScratch {
  std::vector<int> order;
  std::vector<std::pair<int, int>> ringBounds;
  std::vector<SweepEdge> activeEdges;
  std::vector<float> upperCrossings;
  std::vector<float> lowerCrossings;
};

// Lends the calling thread a scratch not in use by an enclosing sweep.
class SweepScratchLease {
 public:
  SweepScratchLease();
  ~SweepScratchLease();
  SweepScratchLease(const SweepScratchLease&) = delete;
  SweepScratchLease& operator=(const SweepScratchLease&) = delete;

  SweepScratch& operator*() const { return *scratch_; }

 private:
  SweepScratch* scratch_;
};

template <typename Visitor, typename T>
concept SweepLevelObserver = requires(Visitor& v, T y, std::span<const SweepEdge> edges) {
  { v.beginLevel(y, edges) } -> std::same_as<bool>;
};

// Runs the sweep. For each level y, in ascending order, the visitor may observe the
// edges active above it (`bool beginLevel(T y, span<const SweepEdge>)`, returning false
// stops the sweep), then gets `band(T upperY, T lowerY, upper, lower)` with both crossing
// lists sorted. Returns false, having stopped, when a coordinate or a crossing is not
// finite: sorting such keys is undefined, so no band is reported from there on.
template <typename T, typename Visitor>
bool runScanlineSweep(const vec2<T>* points, const RingLayout& rings, Visitor& visitor) {
  const int n = rings.pointCount;
  if (points == nullptr || n <= 0) {
    return true;
  }
  if constexpr (std::is_floating_point_v<T>) {
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
        return false;
      }
    }
  }
  SweepScratchLease lease;
  SweepScratch& s = *lease;

  s.order.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    s.order[static_cast<std::size_t>(i)] = i;
  }
  std::sort(s.order.begin(), s.order.end(),
            [points](int a, int b) { return points[a].y < points[b].y; });

  const bool multi = rings.ringSizes != nullptr;
  if (multi) {
    s.ringBounds.resize(static_cast<std::size_t>(n));
    int start = 0;
    for (int r = 0; r < rings.ringCount; ++r) {
      const int size = rings.ringSizes[r];
      for (int i = start; i < start + size; ++i) {
        s.ringBounds[static_cast<std::size_t>(i)] = {start, start + size - 1};
      }
      start += size;
    }
  }
  s.activeEdges.clear();

  T previousLevel{};
  std::size_t runStart = 0;
  while (runStart < s.order.size()) {
    const T level = points[s.order[runStart]].y;
    std::size_t runEnd = runStart + 1;
    while (runEnd < s.order.size() && points[s.order[runEnd]].y == level) {
      ++runEnd;
    }
    if constexpr (SweepLevelObserver<Visitor, T>) {
      if (!visitor.beginLevel(level, std::span<const SweepEdge>(s.activeEdges))) {
        return true;
      }
    }

    s.upperCrossings.clear();
    s.lowerCrossings.clear();
    for (const SweepEdge& e : s.activeEdges) {
      const vec2<T>& a = points[e.upper];
      const vec2<T>& b = points[e.lower];
      scanlineCrossings(a.x, a.y, b.x, b.y, level, previousLevel, s.upperCrossings,
                        s.lowerCrossings);
      if (!std::isfinite(s.upperCrossings.back()) || !std::isfinite(s.lowerCrossings.back())) {
        return false;
      }
    }
    if (!s.upperCrossings.empty()) {
      std::sort(s.upperCrossings.begin(), s.upperCrossings.end());
      std::sort(s.lowerCrossings.begin(), s.lowerCrossings.end());
      visitor.band(previousLevel, level, s.upperCrossings, s.lowerCrossings);
    }

    // Edges whose lower vertex is on this level end here; a vertex's upper neighbour
    // always lies on an earlier level.
    std::erase_if(s.activeEdges, [&](const SweepEdge& e) { return points[e.lower].y == level; });

    for (std::size_t r = runStart; r < runEnd; ++r) {
      const int j = s.order[r];
      const int first = multi ? s.ringBounds[static_cast<std::size_t>(j)].first : 0;
      const int last = multi ? s.ringBounds[static_cast<std::size_t>(j)].second : n - 1;
      const int predecessor = j == first ? last : j - 1;
      const int successor = j == last ? first : j + 1;
      if (points[j].y < points[predecessor].y) {
        s.activeEdges.push_back({j, predecessor});
      }
      if (points[j].y < points[successor].y) {
        s.activeEdges.push_back({j, successor});
      }
    }
    previousLevel = level;
    runStart = runEnd;
  }
  return true;
}

// For k = 0, 2, 4, … the k-th and (k+1)-th crossings bound one trapezoid of the band
// (even-odd rule). An odd count only comes from crossing rings; its last crossing is
// left unpaired.
template <typename PairVisitor>
inline void forEachCrossingPair(const std::vector<float>& upper, const std::vector<float>& lower,
                                PairVisitor&& visit) {
  const std::size_t count = std::min(upper.size(), lower.size());
  for (std::size_t k = 0; k + 1 < count; k += 2) {
    visit(upper[k], upper[k + 1], lower[k], lower[k + 1]);
  }
}
