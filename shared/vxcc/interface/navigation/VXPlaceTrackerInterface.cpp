/*
 * Forwards the host's place-tracker calls to the tracker held by the matcher. Most calls go
 * through withPlaceTracker, whose answer only says whether the matcher is up. A missing tracker
 * therefore looks like success to the caller, except in VX_GetRulesForPOIType, which returns the
 * tracker's own answer. VX_UsePOITracker and VX_AddWarningRulesForPoiType call the matcher
 * directly, without taking poiLock here.
 */
#include "shared/vxcc/interface/navigation/VXPlaceTrackerInterface.h"

#include <mutex>

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/positioning/MapMatcher.h"

namespace {

// Runs `use` on the matcher's tracker under poiLock, when there is one. False without the
// matcher; `use` is skipped without a tracker.
template <typename Use>
bool withPlaceTracker(Use use) {
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  // The null test and the call both run under poiLock, so they see one tracker pointer, as far as
  // code that swaps it also holds this lock.
  std::lock_guard guard(matcher->poiLock());
  if (matcher->poiTracker != nullptr) {
    use(*matcher->poiTracker);
  }
  // True even when `use` was skipped for a missing tracker.
  return true;
}

}  // namespace

bool VX_UsePOITracker(int32_t on) {
  vxApiLog("VX_UsePOITracker %d", on);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  matcher->usePOITracker(on != 0);
  return true;
}

bool VX_AddWarningRulesForPoiType(int32_t type, const char* path) {
  vxApiLog("VX_AddWarningRulesForPoiType %d %s", type, vxApiText(path));
  MapMatcher* matcher = presentMatcher();
  // The matcher and a null path are checked first, so the matcher is never handed a null path.
  return matcher != nullptr && path != nullptr && matcher->addWarningRulesForPoiType(type, path);
}

void VX_SetupPOITracker(int32_t radius, double refreshMargin) {
  vxApiLog("VX_SetupPOITracker %d %g", radius, refreshMargin);
  // The answer is discarded, so without the matcher or a tracker the setup is silently lost.
  withPlaceTracker([&](IPoiTracker& tracker) { tracker.setup(radius, refreshMargin); });
}

void VX_SetUpdatePOIsInRadiusCallback(VXUpdatePOIsInRadiusCallback callback) {
  setInterfaceCallback("VX_SetUpdatePOIsInRadiusCallback", kUpdatePOIsInRadiusSlot, callback);
}

void VX_SetSignalPOIsCallback(VXSignalPOIsCallback callback) {
  setInterfaceCallback("VX_SetSignalPOIsCallback", kSignalPOIsSlot, callback);
}

bool VX_SetRulesForPOIType(int32_t type, const VXPOIRule& rule) {
  vxApiLog("VX_SetRulesForPOIType %d", type);
  return withPlaceTracker([&](IPoiTracker& tracker) { tracker.setRules(type, rule); });
}

bool VX_SetTrackedPOIs(int32_t type, const std::vector<VXTrackablePOI>& pois) {
  vxApiLog("VX_SetTrackedPOIs count=%ld", static_cast<long>(pois.size()));
  return withPlaceTracker([&](IPoiTracker& tracker) { tracker.setTrackedPois(type, pois); });
}

bool VX_ForceRequestUpdatePOIs() {
  vxApiLog("VX_ForceRequestUpdatePOIs");
  return withPlaceTracker([](IPoiTracker& tracker) { tracker.forceUpdate(); });
}

bool VX_SelectPOIsFromTheRoute(const std::vector<VXTrackablePOI>& pois,
                               std::vector<int32_t>& indices) {
  vxApiLog("VX_SelectPOIsFromTheRoute pois=%ld", static_cast<long>(pois.size()));
  // Cleared before the lookup, so `indices` comes back empty when there is no matcher or no
  // tracker.
  indices.clear();
  return withPlaceTracker([&](IPoiTracker& tracker) { tracker.selectPoisOnRoute(pois, indices); });
}

bool VX_GetRulesForPOIType(int32_t type, VXPOIRule& rule) {
  vxApiLog("VX_GetRulesForPOIType %d", type);
  bool found = false;
  // `found` stays false when the matcher or tracker is missing, so only the tracker's own answer
  // can make this true.
  withPlaceTracker([&](IPoiTracker& tracker) { found = tracker.getRules(type, rule); });
  return found;
}
