/*
 * Serves the package calls while holding mapDataMutex, so a check, install, removal or listing
 * never overlaps a map version switch. Each call first refuses a missing map access, a finalizing
 * engine or null names. It then hands the work to the package manager and reloads the search's
 * package indexes after installs and removals.
 */
#include "shared/vxcc/interface/data/VXPackageInterface.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/packages/MapPackage.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/MapDataMutex.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// Package functions run only on a built engine that is not being taken down.
bool engineAcceptsPackageCalls(const VXEngineState& state) {
  return state.mapAccess != nullptr && !state.finalizing.load();
}

constexpr int kInstallMoves = 1;

}  // namespace

bool VX_CheckPackage(const char* folder, const char* fileName) {
  vxApiLog("VX_CheckPackage %s %s", vxApiText(folder), vxApiText(fileName));
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  if (!engineAcceptsPackageCalls(state) || folder == nullptr || fileName == nullptr) {
    return false;
  }
  // The folder and the file name are joined with one slash, so "dl" and "a.pkg" are checked as
  // "dl/a.pkg".
  return checkPackageFile(std::string(folder) + "/" + fileName);
}

int VX_AddPackage(const char* sourceFolder, const char* name, int version) {
  vxApiLog("VX_AddPackage %s %s %d", vxApiText(sourceFolder), vxApiText(name), version);
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  if (!engineAcceptsPackageCalls(state) || sourceFolder == nullptr || name == nullptr) {
    return kPackageNothingInstalled;
  }
  bool searchStopped = false;
  // When installPackage runs this function, every reader of the slots is stopped and the slots are
  // re-read; searchStopped records that the search was left stopped.
  const int result = state.mapAccess->packageManager().installPackage(
      static_cast<uint32_t>(version), sourceFolder, kInstallMoves, name, [&] {
        reloadMapVersionsStopped(state, {});
        searchStopped = true;
      });
  // The indexes are reloaded whatever the result, and the search is marked initialised again only
  // when the install's reload stopped it.
  if (state.mapSearch != nullptr) {
    state.mapSearch->reloadPackageIndexes();
    if (searchStopped) {
      state.mapSearch->initialised.store(true);
    }
  }
  return result;
}

bool VX_DeletePackage(const char* name) {
  vxApiLog("VX_DeletePackage %s", vxApiText(name));
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  if (!engineAcceptsPackageCalls(state) || name == nullptr) {
    return false;
  }
  const bool removed = state.mapAccess->packageManager().deletePackage(name);
  if (state.mapSearch != nullptr) {
    // The indexes are reloaded even when nothing was removed.
    state.mapSearch->reloadPackageIndexes();
  }
  return removed;
}

bool VX_GetPackageList(std::vector<VXPackage>& packages) {
  vxApiLog("VX_GetPackageList");
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  if (!engineAcceptsPackageCalls(state)) {
    // A refused call still empties the list, so the caller never keeps an earlier listing.
    packages.clear();
    return false;
  }
  return state.mapAccess->packageManager().listPackages(packages);
}
