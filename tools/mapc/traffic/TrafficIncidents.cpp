/*
 * Picks incident sites on the map's roads and builds their Incident records. Roadworks go on the
 * drivable segment nearest each highway=construction way in the OSM features. One closure covers
 * the whole of the longest named two-way primary element of at least two segments, and one
 * accident goes on the first segment of the longest named primary element with a different name.
 * The closed element is also returned as closedStretch, so the flow situations can close the same
 * segments. If either primary road is missing, the whole build fails.
 */
#include "tools/mapc/traffic/TrafficIncidents.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/traffic/TrafficClass.h"

namespace mapc {

namespace {

// Road type carried by primary segments; the incident type numbers below go through
// trafficClassBit.
constexpr int32_t kPrimary = 13;
constexpr int32_t kRoadWorksNumber = 1;
constexpr int32_t kClosureNumber = 2;
constexpr int32_t kAccidentNumber = 3;
constexpr int32_t kFirstRoadWorksId = 1001;
constexpr int32_t kClosureId = 2001;
constexpr int32_t kAccidentId = 3001;
// OSM locations are whole units of 1e-7 degree.
constexpr double kOsmUnitsPerDegree = 1e7;

// Sum of the lengths of the element's segments.
double elementMetres(const TrafficRoads& roads, const TrafficRoadElement& element) {
  double metres = 0.0;
  for (const std::size_t index : element.segments) {
    metres += roads.segments[index].lengthMetres;
  }
  return metres;
}

// Judged by the element's first segment only; an element without segments never qualifies.
bool namedPrimary(const TrafficRoads& roads, const TrafficRoadElement& element) {
  if (element.segments.empty()) {
    return false;
  }
  const TrafficRoadSegment& first = roads.segments[element.segments.front()];
  return first.type == kPrimary && first.carsAllowed && !first.name.empty();
}

// The longest element passing `accept`, the first of equal ones; null when none does.
template <typename Accept>
const TrafficRoadElement* longestElement(const TrafficRoads& roads, Accept accept) {
  const TrafficRoadElement* best = nullptr;
  // Starting below zero lets an element of zero length still win, and the strict comparison keeps
  // the first of equal lengths.
  double bestMetres = -1.0;
  for (const TrafficRoadElement& element : roads.elements) {
    if (!accept(element)) {
      continue;
    }
    const double metres = elementMetres(roads, element);
    if (metres > bestMetres) {
      best = &element;
      bestMetres = metres;
    }
  }
  return best;
}

TrafficSegmentRecord incidentSegment(const TrafficRoadSegment& segment, uint8_t direction,
                                     std::vector<float> splits, std::vector<uint8_t> buckets) {
  TrafficSegmentRecord record;
  record.tileId = segment.tileId;
  record.segmentIndex = segment.segmentIndex;
  record.direction = direction;
  record.splits = std::move(splits);
  record.buckets = std::move(buckets);
  // Lowest band speed, as in closed flow records.
  record.speed = 2;
  return record;
}

// Both directions of a two-way segment, the forward one of a one-way segment.
void addDirections(std::vector<TrafficSegmentRecord>& out, const TrafficRoadSegment& segment,
                   uint8_t bucket) {
  for (uint8_t direction = 0; direction < (segment.oneWay ? 1 : 2); ++direction) {
    out.push_back(incidentSegment(segment, direction, {}, {bucket}));
  }
}

// Single words: the custom traffic file reads its texts up to white space.
std::string wordOf(const std::string& text) {
  // Only spaces are replaced: "Main Street" becomes "Main_Street".
  std::string word = text;
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

Incident incidentAt(int32_t id, int32_t typeNumber, const TrafficRoadSegment& first,
                    const std::string& description) {
  Incident incident;
  incident.id = id;
  incident.type = trafficClassBit(typeNumber);
  incident.openCode = 1;
  incident.severity = 2;
  incident.tileId = first.tileId;
  const MercatorPosition middle = polylineMiddle(first.points);
  incident.x = middle.x;
  incident.y = middle.y;
  // As the engine reads x and y back.
  incident.longitude = static_cast<float>(middle.x * 360.0 / kMercatorWorldSize - 180.0);
  // Inverse Mercator with y growing southward: y equal to kMercatorEquatorY gives 0°, and y of 0
  // gives about 85.05° north.
  incident.latitude = static_cast<float>(
      std::atan(std::sinh((1.0 - middle.y / static_cast<double>(kMercatorEquatorY)) * M_PI)) *
      180.0 / M_PI);
  // Segments without a name are labelled "Unnamed".
  incident.roadName = wordOf(first.name.empty() ? "Unnamed" : first.name);
  incident.description = description;
  return incident;
}

// Checks every piece between consecutive points of each drivable segment; the first closest piece
// wins ties, and roads.segments.size() means no segment is drivable.
std::size_t nearestDrivable(const TrafficRoads& roads, MercatorPosition point) {
  std::size_t best = roads.segments.size();
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t index = 0; index < roads.segments.size(); ++index) {
    const TrafficRoadSegment& segment = roads.segments[index];
    if (!segment.carsAllowed) {
      continue;
    }
    for (std::size_t k = 0; k + 1 < segment.points.size(); ++k) {
      const float distance = pieceDistance(point, segment.points[k], segment.points[k + 1]);
      if (distance < bestDistance) {
        best = index;
        bestDistance = distance;
      }
    }
  }
  return best;
}

MercatorPosition mercatorOf(const OsmLocation& location) {
  const vec2<double> position = gpsToMercator(location.lon / kOsmUnitsPerDegree,
                                              location.lat / kOsmUnitsPerDegree);
  // The Mercator position is rounded to whole units.
  return {static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y))};
}

}  // namespace

bool buildTrafficIncidents(const TrafficRoads& roads, const MapFeatures& features,
                           TrafficIncidents& out, std::string& error) {
  // The first segment must be two-way, so the closure can list both directions of it.
  const TrafficRoadElement* closed = longestElement(roads, [&](const TrafficRoadElement& e) {
    return namedPrimary(roads, e) && e.segments.size() >= 2 &&
           !roads.segments[e.segments.front()].oneWay;
  });
  if (closed == nullptr) {
    error = "the map holds no named two-way primary road of two segments";
    return false;
  }
  const std::string& closedName = roads.segments[closed->segments.front()].name;
  // The name must differ from the closed road's; this road may be one-way or a single segment.
  const TrafficRoadElement* accident = longestElement(roads, [&](const TrafficRoadElement& e) {
    return namedPrimary(roads, e) && roads.segments[e.segments.front()].name != closedName;
  });
  if (accident == nullptr) {
    error = "the map holds no second named primary road";
    return false;
  }
  // Segment indices into roads.segments, used by situation 'b' to close the same stretch.
  out.closedStretch = {closed->tileId, closed->elementIndex, closedName, closed->segments};

  // Roadworks ids count up from 1001 in the order the ways are read.
  int32_t roadWorksId = kFirstRoadWorksId;
  for (const MapWay& way : features.ways) {
    const char* highway = way.tags.get("highway");
    if (highway == nullptr || std::string(highway) != "construction") {
      continue;
    }
    // The way's middle location stands for it: a way of five locations uses the third.
    const std::size_t nearest = nearestDrivable(roads, mercatorOf(way.locations[way.locations.size() / 2]));
    if (nearest == roads.segments.size()) {
      error = "the map holds no drivable road";
      return false;
    }
    const TrafficRoadSegment& segment = roads.segments[nearest];
    Incident incident = incidentAt(roadWorksId++, kRoadWorksNumber, segment, "Roadworks");
    incident.delayMins = 5.0f;
    incident.delayKms = 0.5f;
    // Bucket 2 in each direction the segment allows.
    addDirections(incident.segments, segment, 2);
    out.incidents.push_back(std::move(incident));
  }

  const TrafficRoadSegment& closedFirst = roads.segments[closed->segments.front()];
  Incident closure = incidentAt(kClosureId, kClosureNumber, closedFirst, "Closed");
  closure.openCode = 0;
  closure.closed = true;
  closure.severity = 4;
  // Bucket 0 on every segment of the element, in each direction it allows.
  for (const std::size_t index : closed->segments) {
    addDirections(closure.segments, roads.segments[index], 0);
  }
  out.incidents.push_back(std::move(closure));

  const TrafficRoadSegment& accidentFirst = roads.segments[accident->segments.front()];
  Incident crash = incidentAt(kAccidentId, kAccidentNumber, accidentFirst, "Accident");
  crash.delayMins = 15.0f;
  crash.delayKms = 1.2f;
  crash.severity = 3;
  // Its first half has no data, so routing weighs the delay over half the segment.
  crash.segments.push_back(incidentSegment(accidentFirst, 0, {0.5f}, {255, 1}));
  out.incidents.push_back(std::move(crash));
  return true;
}

}  // namespace mapc
