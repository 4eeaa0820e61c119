/*
 * Turns crossing descriptors into PNG pictures for the route state and remembers them. Pictures
 * are cached per descriptor in two maps, one for current and one for next advice, and named by a
 * running counter in the route's temporary folder; a cached file missing from disk is dropped and
 * drawn again. updateRouteState chooses the pictures, either an off-road arrow or the advice's
 * crossings, and writes their paths into the route state, whose country code it passes to the
 * renderer.
 */
#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The key order compares angles; one that is not finite would break it, so such a key
// gets no picture.
bool hasFiniteAngles(const VXCrossingDescriptor& key) {
  const auto finite = [](float angle) { return std::isfinite(angle); };
  return finite(key.routeAngle) &&
         std::all_of(key.allowedRoutesAngles.begin(), key.allowedRoutesAngles.end(), finite) &&
         std::all_of(key.forbiddenRoutesAngles.begin(), key.forbiddenRoutesAngles.end(), finite);
}

const char* existence(const std::string& path) {
  return isRegularFile(path) ? "exists" : "DOES NOT EXIST";
}

// The arrow towards an off-road leg: its route angle is 90 minus the heading, in [0, 360)
// and rounded down to tens of degrees.
VXCrossingDescriptor offRoadArrow(double heading) {
  VXCrossingDescriptor key;
  // Example: heading 135 gives -45, then 315, rounded down to 310; heading 400 gives -310, then
  // 50.
  double angle = std::fmod(90.0 - heading, 360.0);
  if (angle < 0.0) {
    angle += 360.0;
  }
  key.routeAngle = static_cast<float>(std::floor(angle / 10.0) * 10.0);
  return key;
}

}  // namespace

void VisualAdviceCache::clear() {
  currentFiles.clear();
  nextFiles.clear();
}

// The counter returns to -1, so the next picture drawn is 0.png.
void VisualAdviceCache::restart() {
  clear();
  index = -1;
}

void insertVisualAdviceFile(VisualAdviceCache& cache, bool current, const VXCrossingDescriptor& key,
                            const std::string& path) {
  (current ? cache.currentFiles : cache.nextFiles).emplace(key, path);
}

bool findVisualAdviceFile(VisualAdviceCache& cache, bool current, const VXCrossingDescriptor& key,
                          std::string& path) {
  // Cleared first, so every false return leaves the path empty.
  path.clear();
  VisualAdviceCache::Files& files = current ? cache.currentFiles : cache.nextFiles;
  const auto found = files.find(key);
  // The lookup goes by the key order, and the keys must also compare equal.
  if (found == files.end() || !(found->first == key)) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "Visual advice found");
  if (found->second.empty()) {
    engineLog(EngineLogModule::MapMatcher, "Visual advice path is empty");
    return false;
  }
  if (!isRegularFile(found->second)) {
    // Gone from the disk: drawn again under a new number.
    engineLog(EngineLogModule::MapMatcher, "Returning visual advice file at %s, which %s",
              found->second.c_str(), "DOES NOT EXIST");
    files.erase(found);
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "Returning visual advice file at %s, which %s",
            found->second.c_str(), "exists");
  path = found->second;
  return true;
}

std::string getVisualAdviceFile(VisualAdviceCache& cache, const std::string& routeFolder,
                                VisualAdviceRenderer* renderer, const VXCrossingDescriptor& key,
                                bool current, const std::string& countryCode, int32_t streetType) {
  engineLog(EngineLogModule::MapMatcher, "Requesting visual advice file");
  // A key with a non-finite angle is never looked up or inserted, which keeps the map's order
  // intact.
  if (!hasFiniteAngles(key)) {
    engineLog(EngineLogModule::MapMatcher, "Could not render visual advice file!");
    return {};
  }
  std::string path;
  if (findVisualAdviceFile(cache, current, key, path)) {
    return path;
  }
  if (!routeFolder.empty() && renderer != nullptr) {
    // The counter moves before rendering, so a failed render still uses up its number and leaves a
    // gap.
    ++cache.index;
    path = routeFolder + "/" + std::to_string(cache.index) + ".png";
    // The fifth argument is 1 for the current advice and 0 for the next.
    if (renderer->renderCrossingToPng(key, path, nullptr, nullptr, current ? 1 : 0, &countryCode,
                                      streetType)) {
      engineLog(EngineLogModule::MapMatcher, "Visual advice rendered to %s", path.c_str());
      // Only a successful render is cached.
      insertVisualAdviceFile(cache, current, key, path);
      engineLog(EngineLogModule::MapMatcher, "Returning visual advice file at %s, which %s",
                path.c_str(), existence(path));
      return path;
    }
  }
  engineLog(EngineLogModule::MapMatcher, "Could not render visual advice file!");
  return {};
}

std::string writeAdviceListImage(const std::string& routeFolder, VisualAdviceRenderer* renderer,
                                 int32_t number, const VXCrossingDescriptor& key) {
  if (routeFolder.empty() || renderer == nullptr || !hasFiniteAngles(key)) {
    return {};
  }
  // List pictures go to the list subfolder under the caller's number and are never cached.
  const std::string path = routeFolder + "/list/" + std::to_string(number) + ".png";
  return renderer->renderCrossingToPng(key, path, nullptr, nullptr, 0, nullptr, 0) ? path
                                                                                   : std::string();
}

void RouteFollower::updateRouteState(VisualAdviceRenderer* renderer, bool offRoad,
                                     double offRoadHeading, int32_t offRoadDistance) {
  // Both paths are cleared first, so an advice without a crossing exports empty paths.
  adviceFiles_.currentFile.clear();
  adviceFiles_.nextFile.clear();
  std::shared_ptr<TsAdvice> advice;
  {
    TsAdvisor& advisor = *currentAdvisor();
    std::lock_guard guard(advisor.mutex);
    advice = advisor.currentAdvice.load();
  }
  std::string folder;
  if (route_) {
    // The folder is copied under the read lock, so rendering runs without holding it.
    std::shared_lock read(route_->lock);
    folder = route_->tempFolder;
  }
  VXRouteState& state = routeState_;
  // A crossing of the advice as the picture of the current or the next advice record.
  const auto crossingFile = [&](const std::shared_ptr<TsVisualAdvice>& crossing,
                                VXAdviceInfoExport& record) {
    record.crossingDescriptor = crossingDescriptorOf(*crossing);
    return getVisualAdviceFile(adviceFiles_, folder, renderer, record.crossingDescriptor, false,
                               state.countryCode, record.maneuverRoadType);
  };
  if (offRoad) {
    const VXCrossingDescriptor arrow = offRoadArrow(offRoadHeading);
    // Off road, the arrow stands for the current advice at the off-road distance, and the advice's
    // own crossing moves to the next record.
    state.currentAdvice.distanceToManeuver = offRoadDistance;
    adviceFiles_.currentFile =
        getVisualAdviceFile(adviceFiles_, folder, renderer, arrow, true, state.countryCode,
                            state.currentAdvice.maneuverRoadType);
    if (advice && advice->visualAdvice) {
      adviceFiles_.nextFile = crossingFile(advice->visualAdvice, state.nextAdvice);
    }
  } else if (advice) {
    engineLog(EngineLogModule::MapMatcher, "currVisualAdvicePtr is %s",
              advice->visualAdvice ? "not NULL" : "NULL");
    if (advice->visualAdvice) {
      adviceFiles_.currentFile = crossingFile(advice->visualAdvice, state.currentAdvice);
    }
    engineLog(EngineLogModule::MapMatcher, "nextVisualAdvicePtr is %s",
              advice->secondVisualAdvice ? "not NULL" : "NULL");
    if (advice->secondVisualAdvice) {
      adviceFiles_.nextFile = crossingFile(advice->secondVisualAdvice, state.nextAdvice);
    }
  }
  engineLog(EngineLogModule::MapMatcher, "CurrentVisualAdviceFile=%s",
            adviceFiles_.currentFile.c_str());
  engineLog(EngineLogModule::MapMatcher, "NextVisualAdviceFile=%s", adviceFiles_.nextFile.c_str());
  // The cached paths end up in routeState_'s current and next advice records.
  state.currentAdvice.visualAdviceFile = adviceFiles_.currentFile;
  state.nextAdvice.visualAdviceFile = adviceFiles_.nextFile;
}
