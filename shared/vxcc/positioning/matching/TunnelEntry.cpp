/*
 * Decides whether the position continues into a tunnel after the segment the tunnel positioner is
 * on, all under the matcher's mutex because it reads the candidates and writes matchedSegment.
 * With a followed route it matches the route item again from the tunnel's current segment and
 * looks at the item after it: when that item has a non-zero attributeFlag5 and its segment is
 * among the buffered candidates, the candidate is offered and the tunnel entered; otherwise the
 * tunnel is left. In free drive it looks among the candidates for a tunnel segment joining the far
 * end of the current one.
 */
#include <memory>
#include <shared_mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The route's item after the given one, when there is one.
std::shared_ptr<RouteItem> itemAfter(const CRoute& route, const RouteItem& item) {
  // The shared lock guards route.items while the next index is read, with item.index taken as the
  // item's place in that list.
  std::shared_lock lock(route.lock);
  const std::size_t next = static_cast<std::size_t>(item.index) + 1;
  // On the route's last item, next equals the size and the answer is null.
  return next < route.items.size() ? route.items[next] : nullptr;
}

}  // namespace

void SegmentMatcher::handleTunnelEntry(const GpsPosition& position) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<CRoute> route = follower_.route();
  if (route) {
    engineLog(EngineLogModule::MapMatcher, "Handling tunnel in navigation mode");
    matchedSegment = tunnel_.currentSegment;
    // The item is looked up again for the tunnel's segment, so the following item is taken from
    // where the tunnel positioner now is.
    follower_.setMatchedRouteItem(follower_.findRouteItem(position, matchedSegment, false, true),
                                  matchedSegment);
    const std::shared_ptr<RouteItem> matchedItem = follower_.matchedRouteItem();
    // No route item matches the tunnel's segment, so tunnel handling ends.
    if (!matchedItem) {
      tunnel_.exitTunnel();
      return;
    }
    // With handling off, the matched segment and route item are still updated, but no tunnel is
    // entered or left.
    if (!tunnel_.tunnelHandlingOn) {
      return;
    }
    const std::shared_ptr<RouteItem> next = itemAfter(*route, *matchedItem);
    SegmentForMatching tunnel;
    // findCandidate only finds buffered candidates, so a next item whose segment lies outside the
    // buffer leaves the tunnel.
    if (next && next->attributeFlag5 != 0 &&
        findCandidate(next->segDir >> 1, next->tileId, tunnel)) {
      // The candidate is offered, the fix is stored and only then is the tunnel entered; free
      // drive below takes the same steps with false.
      tunnel_.offerCandidate(tunnel, true);
      tunnel_.setLastGoodPosition(position);
      engineLog(EngineLogModule::MapMatcher, "Entering tunnel; Last GPS position speed is %f",
                position.speed);
      tunnel_.enterTunnel(position.speed, true);
    } else {
      tunnel_.exitTunnel();
    }
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Handling tunnel in free drive mode");
  matchedSegment = tunnel_.currentSegment;
  if (!tunnel_.tunnelHandlingOn) {
    return;
  }
  const SegmentForMatching* found = nullptr;
  // A segment without points has no end to join, so found stays null and the tunnel is left.
  if (!matchedSegment.points.empty()) {
    // The far end in travel direction: the last point when forward, else the first.
    const MercatorPosition end =
        matchedSegment.forward ? matchedSegment.points.back() : matchedSegment.points.front();
    for (const SegmentForMatching& candidate : candidates_) {
      // Candidates outside tunnels are skipped, and so is the current segment itself, which would
      // otherwise join its own end.
      if (!candidate.inTunnel || (candidate.tileId == matchedSegment.tileId &&
                                  candidate.segmentIndex == matchedSegment.segmentIndex)) {
        continue;
      }
      engineLog(EngineLogModule::MapMatcher, "testing new tunnel segment");
      // A candidate joins when it starts at that end, or ends there and is not one-way; the first
      // such candidate in buffer order is taken.
      if (candidate.points.front() == end ||
          (candidate.points.back() == end && !candidate.oneWay)) {
        found = &candidate;
        break;
      }
    }
  }
  if (found == nullptr) {
    tunnel_.exitTunnel();
    return;
  }
  tunnel_.offerCandidate(*found, false);
  tunnel_.setLastGoodPosition(position);
  engineLog(EngineLogModule::MapMatcher, "Entering tunnel; Last GPS position speed is %f",
            position.speed);
  tunnel_.enterTunnel(position.speed, false);
}
