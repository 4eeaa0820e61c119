#pragma once

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSDetectedPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOIRule.h"
#include "shared/vxcc/interface/navigation/VXPlaceTrackerInterface.h"

// The place tracker's values and the engine's records, both ways. The speed limit and the
// user information of a place stay in the kit.
VXTrackablePOI vxTrackablePOI(const TSTrackablePOI& poi);
// Null entries are skipped; the others keep their order.
std::vector<VXTrackablePOI> vxTrackablePOIs(
    const std::vector<std::shared_ptr<TSTrackablePOI>>& pois);
std::shared_ptr<TSTrackablePOI> tsTrackablePOI(const VXTrackablePOI& record);

// The engine's rule with the eight values the kit knows taken from `rule`; its warning
// distances, further flags and file path keep the engine's defaults.
VXPOIRule vxPOIRule(const TSTrackablePOIRule& rule);
std::shared_ptr<TSTrackablePOIRule> tsTrackablePOIRule(const VXPOIRule& rule);

std::shared_ptr<TSDetectedPOI> tsDetectedPOI(const VXSignaledPOI& record, int type);
