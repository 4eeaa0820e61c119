/*
 * Matches a tracked place to the road it stands on. matchPoiToSegment gathers road segments within
 * kPlaceMatchRadius of the place's Mercator point and scores them by distance and heading
 * difference. It orders them with sortSegmentCandidates, then picks the best one carrying the
 * place's street name in free drive, or the best one that is its linked route item in navigation.
 * Failing that, it takes the best overall; the choice is cached only for places with their own
 * heading.
 */
#include "shared/vxcc/positioning/tracker/PoiRoadMatching.h"

#include <cmath>
#include <ctime>
#include <shared_mutex>
#include <string>
#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// Places are matched to the roads within this many world units (and metres) of them.
constexpr int32_t kPlaceMatchRadius = 50;
constexpr int32_t kPlaceMatchLevels = 4;
constexpr uint8_t kPlaceMatchComponents = 2;

}  // namespace

// If the heading differences are more than 90 apart, the smaller one wins outright; if the
// distances are within 10 of each other, the two are blended by the gap; otherwise distance plus
// half the heading difference decides.
bool compareSegmentCandidates(const SegmentForMatching& a, const SegmentForMatching& b) {
  const double ha = a.headingDifference;
  const double hb = b.headingDifference;
  if (std::fabs(ha - hb) > 90.0) {
    return ha < hb;
  }
  const double da = a.distance;
  const double db = b.distance;
  const double e = std::fabs(da - db);
  // Example: distances 20 and 25 give f = 0.5, so each side scores half its distance plus half its
  // heading difference; equal distances give f = 0, so only headings count.
  if (e <= 10.0) {
    const double f = e / 10.0;
    return da * f + ha * (1.0 - f) < db * f + hb * (1.0 - f);
  }
  // Example: a at 30 with heading difference 10 scores 35, and b at 12 with 40 scores 32, so b
  // comes first.
  return da + 0.5 * ha < db + 0.5 * hb;
}

void sortSegmentCandidates(std::vector<SegmentForMatching>& candidates) {
  // Insertion sort: each candidate moves back past those it strictly beats, so equal ones keep
  // their order, and the scan stops at index 0 whatever the comparison answers.
  for (std::size_t next = 1; next < candidates.size(); ++next) {
    std::size_t place = next;
    while (place > 0 && compareSegmentCandidates(candidates[next], candidates[place - 1])) {
      --place;
    }
    if (place != next) {
      SegmentForMatching moved = std::move(candidates[next]);
      for (std::size_t shifted = next; shifted > place; --shifted) {
        candidates[shifted] = std::move(candidates[shifted - 1]);
      }
      candidates[place] = std::move(moved);
    }
  }
}

void POITracker::matchPoiToSegment(const VXTrackablePOI& place, SegmentForMatching& segment) {
  const auto stateEntry = typeStates_.find(place.type);
  if (stateEntry != typeStates_.end()) {
    const auto cached = stateEntry->second.segments.find(place.poiID);
    if (cached != stateEntry->second.segments.end()) {
      segment = cached->second;
      return;
    }
  }
  if (mapAccess_ == nullptr) {
    return;
  }
  const MercatorPosition point = mercatorPointOf(place.latitude, place.longitude);
  const TileBox box{point.x - kPlaceMatchRadius, point.y - kPlaceMatchRadius,
                    point.x + kPlaceMatchRadius, point.y + kPlaceMatchRadius};
  std::vector<SegmentForMatching> candidates;
  std::vector<RoadPointRecord> pointRecords;
  const std::clock_t started = std::clock();
  mapAccess_->getRoadTilesAroundPosition(0, box, point.x, point.y,
                                         static_cast<float>(kPlaceMatchRadius), candidates,
                                         pointRecords, kPlaceMatchLevels, kPlaceMatchComponents);
  engineLog(EngineLogModule::MapMatcher, "Found %lu segments in %ld clocks",
            static_cast<unsigned long>(candidates.size()),
            static_cast<long>(std::clock() - started));
  // A heading of -1 marks a place without one; its candidates are then ranked by how far they turn
  // from the car's heading.
  const bool hasHeading = place.heading != -1.0;
  for (SegmentForMatching& candidate : candidates) {
    candidate.matchPosition(point, place.heading);
    if (!hasHeading) {
      candidate.headingDifference = headingDifference(candidate.heading, position_.heading);
    }
  }
  sortSegmentCandidates(candidates);

  const SegmentForMatching* chosen = nullptr;
  if (!route_) {
    if (!place.streetName.empty()) {
      for (const SegmentForMatching& candidate : candidates) {
        if (hasStreetName(place.streetName, candidate)) {
          chosen = &candidate;
          break;
        }
      }
    }
  } else if (stateEntry != typeStates_.end()) {
    const auto link = stateEntry->second.routeLinks.find(place.poiID);
    if (link != stateEntry->second.routeLinks.end() && link->second.routeItem >= 0) {
      int32_t tileId = -1;
      int32_t segmentIndex = -1;
      {
        std::shared_lock reading(route_->lock);
        const auto itemIndex = static_cast<std::size_t>(link->second.routeItem);
        if (itemIndex < route_->items.size() && route_->items[itemIndex] != nullptr) {
          tileId = route_->items[itemIndex]->tileId;
          segmentIndex = route_->items[itemIndex]->segDir >> 1;
        }
      }
      for (const SegmentForMatching& candidate : candidates) {
        if (candidate.tileId == tileId && candidate.segmentIndex == segmentIndex &&
            candidate.distance < static_cast<float>(kPlaceMatchRadius)) {
          chosen = &candidate;
          break;
        }
      }
    }
  }
  if (chosen == nullptr && !candidates.empty()) {
    chosen = &candidates.front();
  }
  if (chosen == nullptr) {
    return;
  }
  segment = *chosen;
  // Matches ranked by the car's heading change as the car turns, so only matches made with the
  // place's own heading are cached.
  if (hasHeading && stateEntry != typeStates_.end()) {
    stateEntry->second.segments[place.poiID] = *chosen;
  }
}

// This is an exact, case-sensitive comparison; it is reached only after matchPoiToSegment has
// checked mapAccess_.
bool POITracker::hasStreetName(const std::string& name, const SegmentForMatching& segment) {
  std::string text;
  mapAccess_->isTextBucketReady(0, static_cast<uint32_t>(segment.nameTextId), 2, text);
  return text == name;
}
