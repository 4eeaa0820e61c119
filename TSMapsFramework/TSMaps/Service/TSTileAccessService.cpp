/*
 * Bridges the engine's tile lookups and its tile-downloaded callback. The callback is a plain
 * function with no context, so it reaches the last service made by tileAccessService() through a
 * weak pointer kept under a mutex. That service posts the report to the main queue, where its
 * delegate is read under the delegate mutex and called. Services must be owned by shared pointers
 * for shared_from_this to work.
 */
#include "TSMapsFramework/TSMaps/Service/TSTileAccessService.h"

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"

namespace {

std::mutex& currentServiceMutex() {
  static std::mutex mutex;
  return mutex;
}

// The service made last; a report that finds it gone reaches nobody.
std::weak_ptr<TSTileAccessService>& currentService() {
  static std::weak_ptr<TSTileAccessService> service;
  return service;
}

// Slot 34, on the engine thread that finished the download.
void onTileDownloaded(int kind, int tileId, int version) {
  std::shared_ptr<TSTileAccessService> service;
  {
    std::lock_guard lock(currentServiceMutex());
    // Only the copy is made under the lock; the service is called after the lock is released.
    service = currentService().lock();
  }
  if (service != nullptr) {
    // The engine gives the kind first and the id second, while the service takes the id first.
    service->notifyTileDownloadedWithID(tileId, kind, version);
  }
}

}  // namespace

std::shared_ptr<TSTileAccessService> TSTileAccessService::tileAccessService() {
  auto service = std::make_shared<TSTileAccessService>();
  // Replaces any earlier service, which from then on gets no reports.
  std::lock_guard lock(currentServiceMutex());
  currentService() = service;
  return service;
}

std::string TSTileAccessService::tilePathForTileWithID(int tileId, unsigned type, int operationType,
                                                       std::vector<uint8_t>* tileData) {
  tsLog(TSLogLevelDebug, "Get tile path for tile type:%d", static_cast<int>(type));
  std::string path;
  std::vector<uint8_t> bytes;
  VX_GetSpecificTile(static_cast<int>(type), tileId, path,
                     TSUtils::getVXOperationType(operationType), 0, &bytes);
  if (tileData != nullptr && !bytes.empty()) {
    *tileData = std::move(bytes);
  }
  return path;
}

std::vector<std::string> TSTileAccessService::tilePathsForTilesWithType(
    unsigned type, int operationType, const TSBoundingBox& boundingBox) {
  // The check spares building the box's description when logging is off.
  if (TSLogger::sharedInstance().isEnabled()) {
    tsLog(TSLogLevelDebug, "Get tile paths for tile type:%d in bounding box:%s",
          static_cast<int>(type), boundingBox.description().c_str());
  }
  const VXBoundingBox box = TSUtils::vxBoundingBoxForBoundingBox(boundingBox);
  std::vector<std::string> paths;
  VX_GetTilesInBoundingBox(static_cast<int>(type), box.minX, box.minY, box.maxX, box.maxY, paths,
                           TSUtils::getVXOperationType(operationType), 0, 0);
  return paths;
}

void TSTileAccessService::notifyTileDownloadedWithID(int tileId, int type, int version) {
  // The captured pointer keeps the service alive until the block runs; the delegate is looked up
  // then, not when the engine reported, so a delegate set in between is the one that hears it.
  platform::mainQueue().async([service = shared_from_this(), tileId, type, version] {
    // The lock is recursive, so the delegate may call setDelegate or delegate() from inside its
    // report without deadlocking.
    std::lock_guard lock(service->delegateMutex_);
    TSTileAccesssServiceDelegate* delegate = service->delegate_;
    if (delegate == nullptr || !delegate->respondsToDidRecieveTileWithID()) {
      return;
    }
    tsLog(TSLogLevelDebug, "Sending received tile callback with ID:%d", tileId);
    delegate->tileAccessServiceDidRecieveTileWithID(*service, tileId, type, version);
  });
}

void TSTileAccessService::setDelegate(TSTileAccesssServiceDelegate* delegate) {
  {
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
  }
  // onTileDownloaded is handed to the engine only for a non-null delegate; a null delegate passes
  // null.
  VX_SetTileDownloadedCallback(delegate != nullptr ? &onTileDownloaded : nullptr);
}

TSTileAccesssServiceDelegate* TSTileAccessService::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_;
}
