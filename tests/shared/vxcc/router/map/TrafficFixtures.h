#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "tests/shared/vxcc/router/map/HandRoadTiles.h"

// A stand-in for the traffic manager that holds flow tiles and incidents as the tests
// build them and counts registrations.
class RecordingTrafficSource : public RoutingTrafficSource {
 public:
  void addRoutingObserver(TrafficObserver* observer) override {
    std::lock_guard lock(mutex);
    ++registrations;
    observers.push_back(observer);
  }
  void removeRoutingObserver(TrafficObserver* observer) override {
    std::lock_guard lock(mutex);
    std::erase(observers, observer);
  }
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t tileId) override {
    std::lock_guard lock(mutex);
    const auto found = flows.find(tileId);
    return found != flows.end() ? found->second : nullptr;
  }
  void copyRoutingTraffic(IncidentRoutingTiles& copiedIncidents,
                          CustomSegmentIncidents& copiedSegmentIncidents) override {
    std::lock_guard lock(mutex);
    copiedIncidents = incidents;
    copiedSegmentIncidents = segmentIncidents;
  }
  int32_t getServiceState() override { return 3; }
  void requestTrafficForNavigation(double, double) override {}

  std::mutex mutex;
  int registrations = 0;
  std::vector<TrafficObserver*> observers;
  std::map<uint32_t, std::shared_ptr<const TileTrafficInfo>> flows;
  IncidentRoutingTiles incidents;
  CustomSegmentIncidents segmentIncidents;
};

namespace traffic_fixtures {

// Key = segment index × 2 + direction (1 start to end).
struct FlowValue {
  uint16_t key = 0;
  uint8_t speed = 0;
};

inline std::shared_ptr<const TileTrafficInfo> flow(const std::vector<FlowValue>& values) {
  auto info = std::make_shared<TileTrafficInfo>();
  for (const FlowValue& value : values)
    info->append(value.key, value.speed, {}, 2);
  return info;
}

// Speed `speed` on both directions of every segment index below `segmentCount`.
inline std::shared_ptr<const TileTrafficInfo> uniformFlow(uint32_t segmentCount, uint8_t speed) {
  std::vector<FlowValue> values;
  for (uint32_t index = 0; index < segmentCount; ++index) {
    values.push_back({static_cast<uint16_t>(index << 1), speed});
    values.push_back({static_cast<uint16_t>(index << 1 | 1), speed});
  }
  return flow(values);
}

// A tile of `count` separate two-point segments, each with the attribute word `word`.
inline RoadTile tile(uint32_t count, uint32_t word) {
  std::vector<hand_tiles::Segment> segments;
  for (uint32_t index = 0; index < count; ++index) {
    const int32_t y = static_cast<int32_t>(index) * 100;
    hand_tiles::Segment segment;
    segment.points = {{0, y}, {50, y}};
    segment.attributeWord = word;
    segments.push_back(segment);
  }
  return hand_tiles::tile(segments);
}

// The routing map with empty tile tables for ids up to `largestTileId`, its levels counted
// as read (there is no map behind it).
inline CRoutingMap& emptyMap(uint32_t largestTileId) {
  CRoutingMap& map = *CRoutingMap::createInstance(nullptr, 0, VxRouterInitParameters{});
  std::lock_guard lock(CRoutingMap::tileLock());
  map.prepareTileTables(largestTileId);
  CRoutingMap::tables().fcLevelsLoaded = true;
  return map;
}

inline bool pack(CRoutingMap& map, uint32_t tileId, uint32_t count, uint32_t word) {
  std::lock_guard lock(CRoutingMap::tileLock());
  return map.packTile(tile(count, word), tileId, hand_tiles::attributes(), TileLoadOptions{});
}

inline uint32_t trafficWord(uint32_t tileId, uint32_t index) {
  return CRoutingMap::tables().tileSegments[tileId][index].words[3];
}

}  // namespace traffic_fixtures
