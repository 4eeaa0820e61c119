#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/traffic/CustomRoutingItem.h"
#include "shared/vxcc/traffic/TileIncidentRoutingInfo.h"
#include "shared/vxcc/traffic/TrafficObserver.h"

// Incident effects per tile id.
using IncidentRoutingTiles =
    std::unordered_map<uint32_t, std::shared_ptr<const TileIncidentRoutingInfo>>;
// Custom incidents per tile id, then per directed key (segment index × 2 + direction).
using CustomSegmentIncidents =
    std::map<int32_t, std::map<int32_t, std::vector<CustomRoutingItem>>>;

// What routing reads of live traffic: the routing map and the route solver reach the
// traffic manager only through it, so tests can stand in for the manager.
class RoutingTrafficSource {
 public:
  virtual ~RoutingTrafficSource() = default;

  // Registers an observer for flow changes; a second registration changes nothing.
  virtual void addRoutingObserver(TrafficObserver* observer) = 0;
  virtual void removeRoutingObserver(TrafficObserver* observer) = 0;
  // Erases every registration of an observer being destroyed; a source that keeps only
  // routing observers removes it from them.
  virtual void forgetObserver(TrafficObserver* observer) { removeRoutingObserver(observer); }
  // The tile's flow; empty while flow is off or the tile holds none.
  virtual std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t tileId) = 0;
  // Replaces both maps' contents with the current incident effects; each is left empty
  // while its kind is off.
  virtual void copyRoutingTraffic(IncidentRoutingTiles& incidents,
                                  CustomSegmentIncidents& segmentIncidents) = 0;
  // 0 off, 1 incidents only, 2 flow only, 3 flow and incidents.
  virtual int32_t getServiceState() = 0;
  // Asks for the traffic around a navigated position.
  virtual void requestTrafficForNavigation(double longitude, double latitude) = 0;
};

// Answers the traffic source routing should use, or empty while there is none.
using RoutingTrafficSourceGetter = std::shared_ptr<RoutingTrafficSource> (*)();

// Replaces the getter; null restores the default, which answers the running traffic
// manager.
void setRoutingTrafficSourceGetter(RoutingTrafficSourceGetter getter);
// Empty before the host switches traffic on.
std::shared_ptr<RoutingTrafficSource> runningRoutingTrafficSource();
