/*
 * Builds an incident tile's publishable content in one pass over the incidents. Each incident is
 * marked closed, given its base delay factor, turned into one routing entry per segment under that
 * segment's own tile, then moved into the table. A tile's routing list is created on first sight,
 * even for a skipped segment, so empty lists are erased at the end.
 */
#include "shared/vxcc/traffic/IncidentTileContent.h"

#include <utility>

#include "shared/vxcc/traffic/IncidentDelayFactor.h"

namespace {

// A routing key holds a segment index of 12 bits next to the direction.
constexpr int32_t kLargestRoutableSegment = 0xfff;

}  // namespace

IncidentTileContent buildIncidentTile(int32_t tileId, std::vector<Incident> incidents) {
  IncidentTileContent content;
  auto table = std::make_shared<IncidentTable>();
  for (Incident& incident : incidents) {
    incident.closed = incident.openCode == 0;
    // An incident without segments affects no road, so it delays nothing.
    incident.delayFactor = incident.closed || incident.segments.empty()
                               ? 0.0
                               : incidentBaseDelayFactor(incident.delayMins, incident.delayKms);
    for (const TrafficSegmentRecord& segment : incident.segments) {
      std::vector<IncidentRoutingEntry>& entries = content.routing[segment.tileId];
      // Index 4096 would need 13 bits once shifted and spill into the tile part of a directional
      // id, so such segments are counted and skipped.
      if (segment.segmentIndex < 0 || segment.segmentIndex > kLargestRoutableSegment) {
        ++content.unroutableSegments;
        continue;
      }
      // The key is index × 2 + direction, so segment 7 in direction 1 gives 15. The factor is per
      // segment, and −1 for a closed road.
      entries.push_back({static_cast<uint16_t>(segment.segmentIndex << 1 | segment.direction),
                         incidentSegmentDelayFactor(incident, segment), incident.id});
    }
    incident.tileId = tileId;
    // The id is read before the move empties the incident.
    const int32_t id = incident.id;
    (*table)[id] = std::move(incident);
  }
  std::erase_if(content.routing, [](const auto& tile) { return tile.second.empty(); });
  content.table = std::move(table);
  return content;
}
