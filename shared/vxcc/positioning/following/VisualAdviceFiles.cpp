#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"

#include "shared/vxcc/positioning/following/RouteFollower.h"

void VisualAdviceCache::clear() {
  currentFiles.clear();
  nextFiles.clear();
}

void VisualAdviceCache::restart() {
  clear();
  index = -1;
}

void insertVisualAdviceFile(VisualAdviceCache& cache, bool current, const VXCrossingDescriptor& key,
                            const std::string& path) {
  (current ? cache.currentFiles : cache.nextFiles).emplace(key, path);
}

bool findVisualAdviceFile(VisualAdviceCache&, bool, const VXCrossingDescriptor&,
                          std::string& path) {
  path.clear();
  return false;
}

std::string getVisualAdviceFile(VisualAdviceCache&, const std::string&, VisualAdviceRenderer*,
                                const VXCrossingDescriptor&, bool, const std::string&, int32_t) {
  return {};
}

std::string writeAdviceListImage(const std::string&, VisualAdviceRenderer*, int32_t,
                                 const VXCrossingDescriptor&) {
  return {};
}

void RouteFollower::updateRouteState(VisualAdviceRenderer*, bool, double, int32_t) {}
