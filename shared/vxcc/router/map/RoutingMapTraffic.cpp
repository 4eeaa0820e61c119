// Live traffic in the routing graph: one traffic byte per direction in word 3 of each
// segment, and the traffic source's incident copies.

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

namespace {

// Serialises registering and unregistering with the traffic source. The traffic mutex cannot
// do it: the source notifies while it holds its observer list's lock, and an update takes the
// traffic mutex.
std::mutex& registrationMutex() {
  static std::mutex mutex;
  return mutex;
}

// A traffic key is segment index × 2 + direction; direction 1 (start to end) is bits 16-23.
uint32_t trafficShift(uint32_t key) {
  return (key & 1) != 0 ? 16 : 24;
}

// Keys whose segment the tile does not have change nothing.
void writeTrafficByte(std::vector<RoutingSegment>& segments, uint32_t key, uint8_t value) {
  const uint32_t index = key >> 1;
  if (index >= segments.size())
    return;
  const uint32_t shift = trafficShift(key);
  uint32_t& word = segments[index].words[3];
  word = (word & ~(0xFFu << shift)) | uint32_t{value} << shift;
}

}  // namespace

void CRoutingMap::useLiveTraffic() {
  engineLog(EngineLogModule::Router, "CRoutingMap::useLiveTraffic() start");
  std::lock_guard<std::mutex> registration(registrationMutex());
  std::shared_ptr<RoutingTrafficSource> source;
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    engineLog(EngineLogModule::Router, "CRoutingMap::useLiveTraffic() started");
    if (!trafficInUse_) {
      trafficSource_ = runningRoutingTrafficSource();
      source = trafficSource_;
      trafficInUse_ = true;
    }
  }
  if (source)
    source->addRoutingObserver(this);
  engineLog(EngineLogModule::Router, "CRoutingMap::useLiveTraffic() ended");
}

void CRoutingMap::stopUsingLiveTraffic() {
  engineLog(EngineLogModule::Router, "CRoutingMap::stopUsingLiveTraffic() start");
  std::lock_guard<std::mutex> registration(registrationMutex());
  std::shared_ptr<RoutingTrafficSource> source;
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    engineLog(EngineLogModule::Router, "CRoutingMap::stopUsingLiveTraffic() started");
    // Also without a source: a flag left set would keep the next use from taking the
    // source the host switches on later.
    trafficInUse_ = false;
    source = std::move(trafficSource_);
  }
  // An update already running sees the flag cleared at its next tile.
  if (source)
    source->removeRoutingObserver(this);
  engineLog(EngineLogModule::Router, "CRoutingMap::stopUsingLiveTraffic() ended");
}

std::shared_ptr<const TileTrafficInfo> CRoutingMap::flowWhileInUse(uint32_t tileId, bool& inUse) {
  std::lock_guard<std::mutex> lock(trafficMutex_);
  inUse = trafficInUse_ && trafficSource_;
  return inUse ? trafficSource_->getFlowTileForRouting(tileId) : nullptr;
}

void CRoutingMap::trafficUpdateCore(const std::vector<uint32_t>& tileIds) {
  engineLog(EngineLogModule::Router, "CRoutingMap::trafficUpdateCore() start");
  std::unique_lock<std::shared_mutex> write(routingDataLock());
  engineLog(EngineLogModule::Router, "CRoutingMap::trafficUpdateCore() started");
  RoutingGraphTables& t = tables();
  for (const uint32_t tileId : tileIds) {
    bool inUse = false;
    const std::shared_ptr<const TileTrafficInfo> flow = flowWhileInUse(tileId, inUse);
    if (!inUse) {
      engineLog(EngineLogModule::Router, "trafficUpdateCore() ended");
      return;
    }
    if (!t.fcLevelsLoaded.load() || !t.isLoaded(tileId) || !flow)
      continue;
    for (const SegmentSpeedEntry& entry : flow->entries())
      writeTrafficByte(t.tileSegments[tileId], entry.key, entry.speed);
  }

  std::shared_ptr<RoutingTrafficSource> source;
  {
    std::lock_guard<std::mutex> lock(trafficMutex_);
    source = trafficSource_;
  }
  if (source) {
    // Replaced whole under the write side, so a search never sees them half replaced.
    auto segmentIncidents = std::make_shared<SegmentIncidents>();
    source->copyRoutingTraffic(incidents_, *segmentIncidents);
    segmentIncidents_ = std::move(segmentIncidents);
    useIncidents_ = !incidents_.empty();
    hasSegmentIncidents_ = !segmentIncidents_->empty();
  }
  engineLog(EngineLogModule::Router, "trafficUpdateCore() ended");
}

void CRoutingMap::trafficCleanUp(const std::vector<uint32_t>& tileIds) {
  engineLog(EngineLogModule::Router, "CRoutingMap::trafficCleanUp() start");
  std::unique_lock<std::shared_mutex> write(routingDataLock());
  engineLog(EngineLogModule::Router, "CRoutingMap::trafficCleanUp() started");
  RoutingGraphTables& t = tables();
  for (const uint32_t tileId : tileIds) {
    bool inUse = false;
    const std::shared_ptr<const TileTrafficInfo> flow = flowWhileInUse(tileId, inUse);
    if (!inUse)
      break;
    if (!t.fcLevelsLoaded.load() || !t.isLoaded(tileId) || !flow)
      continue;
    SegmentSpeeds speeds;
    flow->exportSegmentSpeeds(speeds);
    for (const auto& [key, traffic] : speeds)
      writeTrafficByte(t.tileSegments[tileId], static_cast<uint32_t>(key), 0);
  }
  engineLog(EngineLogModule::Router, "CRoutingMap::trafficCleanUp() ended");
}

double CRoutingMap::getIncidentValue(uint32_t directedId) {
  if (!useIncidents_)
    return 0.0;
  const auto tile = incidents_.find(RoutingSegmentId::tileOfDirected(directedId));
  if (tile == incidents_.end() || !tile->second)
    return 0.0;
  const uint32_t key = directedId & 0x1FFF;
  std::vector<int32_t> counted;
  double largest = 0.0;
  for (const IncidentRoutingEntry& entry : tile->second->entries) {
    if (entry.key != key)
      continue;
    // The first entry of an incident on the segment is its value.
    if (std::find(counted.begin(), counted.end(), entry.incidentId) != counted.end())
      continue;
    counted.push_back(entry.incidentId);
    if (entry.delayFactor < 0.0)
      return entry.delayFactor;
    largest = std::max(largest, entry.delayFactor);
  }
  return largest;
}

void CRoutingMap::takeTileTraffic(uint32_t tileId, std::vector<RoutingSegment>& segments) {
  const std::shared_ptr<RoutingTrafficSource> source = runningRoutingTrafficSource();
  const std::shared_ptr<const TileTrafficInfo> flow =
      source ? source->getFlowTileForRouting(tileId) : nullptr;
  if (!flow)
    return;
  SegmentSpeeds speeds;
  flow->exportSegmentSpeeds(speeds);
  for (const auto& [key, traffic] : speeds)
    writeTrafficByte(segments, static_cast<uint32_t>(key), static_cast<uint8_t>(traffic.speed));
}
