#include <cfloat>
#include <optional>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"

namespace {

// One step of the walk: a segment, the node at its far end, the whole metres of the
// segments walked before it and its own length.
struct WalkEntry {
  int32_t segmentId;
  uint64_t node;
  int32_t before;
  int32_t length;
};

constexpr int32_t kDeepestLevel = 2;

}  // namespace

bool SegmentMatcher::isSegmentReachable(const SegmentForMatching& target, int32_t fromSegmentId,
                                        uint64_t fromNode, double* distance) const {
  const int32_t targetId = segmentId(target);
  // The target counts as reached only when entered at the end it is travelled from.
  const uint64_t entryNode = target.forward ? target.nodeA : target.nodeB;
  const auto unreachable = [&](double walkedMetres) {
    if (distance != nullptr) {
      *distance = walkedMetres;
    }
    return false;
  };
  std::vector<WalkEntry> level{{fromSegmentId, fromNode, 0, 0}};
  std::vector<WalkEntry> nextLevel;
  for (int32_t depth = 0; depth <= kDeepestLevel; ++depth) {
    // The deepest level only looks at each entry: whether it is the target or its node is
    // unknown. Only its first such entry can decide the walk, so the entries before it,
    // which would merely be looked up, are never stored.
    std::optional<WalkEntry> deepest;
    const bool feedsDeepest = depth + 1 == kDeepestLevel;
    for (const WalkEntry& entry : level) {
      if (entry.segmentId == targetId) {
        if (entry.node == entryNode) {
          engineLog(EngineLogModule::MapMatcher, "Segment is unreachable");
          return unreachable(0.0);
        }
        if (distance != nullptr) {
          *distance = entry.before;
        }
        if (entry.before > kReachableMetres) {
          engineLog(EngineLogModule::MapMatcher, "Segment is unreachable");
          return false;
        }
        engineLog(EngineLogModule::MapMatcher, "Segment is reachable in %d steps", depth);
        return true;
      }
      const auto found = nodeMap_.find(entry.node);
      if (found == nodeMap_.end()) {
        engineLog(EngineLogModule::MapMatcher, "Segment is unreachable (node entry not found)");
        return unreachable(DBL_MAX);
      }
      if (depth == kDeepestLevel) {
        continue;
      }
      for (const NodeEntry& next : found->second) {
        if (next.first == entry.segmentId) {
          continue;
        }
        const SegmentForMatching& neighbour = candidates_[static_cast<std::size_t>(next.second)];
        if (!follower_.pedestrianRoute && neighbour.nodeB == entry.node && neighbour.oneWay) {
          continue;
        }
        const WalkEntry step{next.first,
                             neighbour.nodeA == entry.node ? neighbour.nodeB : neighbour.nodeA,
                             saturatingTruncate(static_cast<double>(entry.before) + entry.length),
                             saturatingTruncate(neighbour.lengthMetres)};
        if (!feedsDeepest) {
          nextLevel.push_back(step);
        } else if (!deepest && (step.segmentId == targetId || !nodeMap_.contains(step.node))) {
          deepest = step;
        }
      }
    }
    level.clear();
    if (feedsDeepest) {
      if (deepest) {
        level.push_back(*deepest);
      }
    } else {
      level.swap(nextLevel);
    }
  }
  engineLog(EngineLogModule::MapMatcher, "Segment is unreachable");
  return unreachable(0.0);
}
