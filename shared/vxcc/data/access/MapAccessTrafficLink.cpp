// The traffic link of MapAccess: its reference to the process-wide traffic manager.

#include "shared/vxcc/data/access/MapAccess.h"

void MapAccess::attachTrafficManager() {
  trafficLink_.attach();
}

void MapAccess::setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                                    const TileBox& area) {
  trafficLink_.setInrixTrafficInfo(info, area);
}
