#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/overlays/places/VXMapPOIInfo.h"

// The members of one tapped cluster, as VX_GetAllLayersClustersPOIs answers them per layer.
struct VXClusterPOIs {
  std::vector<VXMapPOIInfo> mapPOIs;
  std::vector<VXCustomPOIInfo> customPOIs;
  // The member whose position the cluster takes, in the list isCustomPOICluster names.
  uint32_t selectedIndex = 0;
  bool isCustomPOICluster = false;
};
