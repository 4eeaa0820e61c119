#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapPackage.h"

class TSMapsVersioningManager;

// Reports of the map versioning manager; each does nothing unless overridden. The
// metadata and version reports come on the main thread; the new-version and package
// reports on the thread of the availability check, which may be an engine thread.
class TSMapVersioningDelegate {
 public:
  virtual ~TSMapVersioningDelegate() = default;
  virtual void mapsVersioningManagerLoadedMetadata(TSMapsVersioningManager&) {}
  virtual void mapsVersioningManagerDetectedNewAvailableMapVersion(
      TSMapsVersioningManager&, const std::string& /*newVersion*/,
      const std::string& /*currentVersion*/) {}
  virtual void mapsVersioningManagerLoadedWithMapVersion(TSMapsVersioningManager&,
                                                         const std::string& /*version*/) {}
  virtual void mapsVersioningManagerLoadedWithOfflinePackages(
      TSMapsVersioningManager&, const std::vector<std::shared_ptr<TSMapPackage>>& /*installed*/,
      const std::vector<std::shared_ptr<TSMapPackage>>& /*updatable*/) {}
};
