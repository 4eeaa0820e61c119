// The matcher's place tracker: made with the matcher, switched by the host, and read by the
// map's debug overlay.

#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"

namespace {

// The type the debug overlay draws.
constexpr int32_t kDrawnPlaceType = 0;

}  // namespace

void MapMatcher::usePOITracker(bool on) {
  std::lock_guard guard(poiLock_);
  if (!on) {
    poiTracker.reset();
  } else if (poiTracker == nullptr) {
    poiTracker = std::make_shared<POITracker>(mapAccess_, routerParameters_);
  }
}

bool MapMatcher::addWarningRulesForPoiType(int32_t type, const std::string& path) {
  std::lock_guard guard(poiLock_);
  return poiTracker != nullptr && poiTracker->addWarningRulesFromFile(type, path);
}

void MapMatcher::copyTrackerDebug(std::vector<vec2<int32_t>>& places,
                                  std::vector<vec2<int32_t>>& watched) {
  places.clear();
  watched.clear();
  std::vector<int32_t> polyline;
  {
    std::lock_guard guard(poiLock_);
    if (poiTracker == nullptr) {
      return;
    }
    poiTracker->getTrackedPoiPoints(kDrawnPlaceType, places);
    poiTracker->getRouteToSignaledPoi(kDrawnPlaceType, polyline);
  }
  watched.reserve(polyline.size() / 2);
  for (std::size_t i = 0; i + 1 < polyline.size(); i += 2) {
    watched.push_back({polyline[i], polyline[i + 1]});
  }
}
