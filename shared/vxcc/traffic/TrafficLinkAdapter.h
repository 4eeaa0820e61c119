#pragma once

#include <memory>
#include <vector>

#include "shared/vxcc/data/access/TrafficLink.h"

class TrafficManager;

// Map data's view of the traffic manager: map data may not link the traffic library, so it
// reaches the manager through this implementation of its link.
class TrafficLinkAdapter : public TrafficLink {
 public:
  explicit TrafficLinkAdapter(std::shared_ptr<TrafficManager> manager);

  void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                           const TileBox& area) override;
  // The flow drawing reads; every zoom is answered with the same tile.
  std::shared_ptr<const TileTrafficInfo> getTileTrafficInfo(uint32_t tileId, int zoom) override;

 private:
  std::shared_ptr<TrafficManager> manager_;
};

// The getter registered with map data: the link of the published manager, empty while none
// was created.
std::shared_ptr<TrafficLink> publishedTrafficLink();
