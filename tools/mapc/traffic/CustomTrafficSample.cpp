/*
 * Builds the fixed sample for the custom traffic file from the map's roads: up to four flow lines
 * on the first drivable segments in roads.segments order, and at most one closure and one delay
 * incident. Each incident sits at the middle of the first segment its search accepts. The searches
 * start from the beginning independently, so an incident may fall on a segment that already
 * carries a flow line.
 */
#include "tools/mapc/traffic/CustomTrafficSample.h"

#include <cmath>

#include "shared/vxcc/traffic/TrafficClass.h"

namespace mapc {

namespace {

// Ids of the two sample incidents, apart from the 1001, 2001 and 3001 series used by
// buildTrafficIncidents.
constexpr int32_t kClosureId = 9001;
constexpr int32_t kDelayId = 9002;
constexpr int kFlowLines = 4;

// First segment cars may use at `roadLevel`, and two-way as well when `twoWay` is set; null when
// none qualifies, and then that incident is left out.
const TrafficRoadSegment* firstDrivable(const TrafficRoads& roads, int32_t roadLevel,
                                        bool twoWay) {
  for (const TrafficRoadSegment& segment : roads.segments) {
    if (segment.carsAllowed && segment.roadLevel == roadLevel && (!twoWay || !segment.oneWay)) {
      return &segment;
    }
  }
  return nullptr;
}

TrafficSegmentRecord segmentOf(const TrafficRoadSegment& segment, uint8_t direction) {
  TrafficSegmentRecord record;
  record.tileId = segment.tileId;
  record.segmentIndex = segment.segmentIndex;
  record.direction = direction;
  return record;
}

// Shared fields of both incidents: severity 1 and a position in degrees at the middle of the
// segment; openCode and the segments are left to the caller.
Incident incidentOn(int32_t id, int32_t typeNumber, const TrafficRoadSegment& segment) {
  Incident incident;
  incident.id = id;
  incident.type = trafficClassBit(typeNumber);
  incident.severity = 1;
  const MercatorPosition middle = polylineMiddle(segment.points);
  const vec2<double> degrees = mercatorToGPS(middle.x, middle.y);
  incident.longitude = static_cast<float>(degrees.x);
  incident.latitude = static_cast<float>(degrees.y);
  incident.roadName = "Custom";
  incident.description = "Custom";
  return incident;
}

}  // namespace

CustomTrafficSample customTrafficSample(const TrafficRoads& roads) {
  CustomTrafficSample sample;
  for (const TrafficRoadSegment& segment : roads.segments) {
    if (!segment.carsAllowed) {
      continue;
    }
    // Buckets 1 to 4 and speeds 20 to 80 follow the order the segments are met; with fewer
    // drivable segments there are fewer lines.
    const auto bucket = static_cast<int32_t>(sample.flows.size()) + 1;
    sample.flows.push_back({segment.tileId, segment.segmentIndex, 0, bucket, 20 * bucket});
    if (sample.flows.size() == kFlowLines) {
      break;
    }
  }
  if (const TrafficRoadSegment* closed = firstDrivable(roads, 4, true)) {
    Incident closure = incidentOn(kClosureId, 2, *closed);
    closure.closed = true;
    closure.openCode = 0;
    // The search demanded a two-way segment, so both directions exist.
    closure.segments = {segmentOf(*closed, 0), segmentOf(*closed, 1)};
    sample.incidents.push_back(std::move(closure));
  }
  if (const TrafficRoadSegment* slow = firstDrivable(roads, 3, false)) {
    Incident delay = incidentOn(kDelayId, 3, *slow);
    delay.delayMins = 6.0f;
    delay.delayKms = 1.0f;
    delay.openCode = 1;
    // Forward only, since the level-3 search also accepts one-way segments.
    delay.segments = {segmentOf(*slow, 0)};
    sample.incidents.push_back(std::move(delay));
  }
  return sample;
}

}  // namespace mapc
