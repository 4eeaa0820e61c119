#include <cmath>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"

bool closerCandidate(const SegmentForMatching& a, const SegmentForMatching& b) {
  return a.distance < b.distance;
}

bool betterCandidate(const SegmentForMatching& a, const SegmentForMatching& b) {
  const double ha = a.headingDifference;
  const double hb = b.headingDifference;
  if (std::fabs(ha - hb) > 90.0) {
    return ha < hb;
  }
  const float gap = std::fabs(a.distance - b.distance);
  if (gap <= 10.0f) {
    // Nearly as near: the heading weighs the more the nearer the two are.
    const double f = static_cast<double>(gap) / 10.0;
    return static_cast<double>(a.distance) * f + ha * (1.0 - f) <
           static_cast<double>(b.distance) * f + hb * (1.0 - f);
  }
  return static_cast<double>(a.distance) + ha * 0.5 < static_cast<double>(b.distance) + hb * 0.5;
}

void SegmentMatcher::selectMatchedSegment(const std::vector<SegmentForMatching>& list,
                                          SegmentForMatching& target) const {
  // The better order is no strict weak order (its score changes with the pair), so no
  // sort may use it: the first entry stays best unless a later one comes strictly before.
  const auto comesBefore = follower_.pedestrianRoute ? closerCandidate : betterCandidate;
  std::size_t best = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (comesBefore(list[i], list[best])) {
      best = i;
    }
  }
  target = list[best];
  engineLog(EngineLogModule::MapMatcher, "MatchedSegment[Seg: %d, Pt: %d, Dist: %f]",
            target.segmentIndex, target.pointIndex, static_cast<double>(target.distance));
}
