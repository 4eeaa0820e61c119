/*
 * Provides one process-wide cache of routing parameters per route mode. setFolder fixes the folder
 * once. getParameters maps the mode to a file name, then reads and stores that file's parameters
 * under a mutex, falling back to shared defaults built from empty folder and name.
 */
#include "shared/vxcc/router/config/RoutingParametersCache.h"

#include "shared/vxcc/router/config/ParameterFileName.h"

RoutingParametersCache& RoutingParametersCache::getInstance() {
  static RoutingParametersCache cache;
  return cache;
}

RoutingParametersCache::RoutingParametersCache()
    : defaults_(std::make_shared<const CRoutingParameters>(std::string(), std::string())) {}

void RoutingParametersCache::setFolder(const std::string& folder) {
  // Fast path: once the folder is set, no lock is taken.
  if (folderSet_.load(std::memory_order_acquire)) {
    return;
  }
  const std::lock_guard<std::mutex> lock(folderMutex_);
  // This is checked again under the lock because another thread may have set the folder after the
  // first check.
  if (!folderSet_.load(std::memory_order_relaxed)) {
    folder_ = folder;
    folderSet_.store(true, std::memory_order_release);
  }
}

RouteStatus RoutingParametersCache::getParameters(int32_t mode, bool strict,
                                                  std::shared_ptr<const CRoutingParameters>& out) {
  std::string name;
  if (getParameterFileName(mode, name) != eSUCCESS) {
    if (strict) {
      return eINVALID_ROUTE_MODE;
    }
    out = defaults_;
    return eSUCCESS;
  }
  // The lock is held through the file read, so concurrent callers for one mode wait and the file
  // is read only once.
  const std::lock_guard<std::mutex> lock(parametersMutex_);
  const auto cached = parameters_.find(mode);
  if (cached != parameters_.end()) {
    // A cached entry is returned before strict is checked, so a strict call after a non-strict one
    // that cached the defaults gets those defaults.
    out = cached->second;
    return eSUCCESS;
  }
  // Before setFolder runs, the empty folder is used.
  const std::string folder = folderSet_.load(std::memory_order_acquire) ? folder_ : std::string();
  auto parameters = std::make_shared<CRoutingParameters>(folder, name);
  const RouteStatus status = parameters->read();
  if (status == eSUCCESS) {
    out = parameters_[mode] = std::move(parameters);
    return eSUCCESS;
  }
  if (status == eRESOURCE_FILE_MISSING && !strict) {
    // Storing the defaults means a missing file is not looked up again. Strict calls store
    // nothing.
    out = parameters_[mode] = defaults_;
    return eSUCCESS;
  }
  return status;
}
