#pragma once

#include <string>

class TSMapsVersioningManager;

// Callbacks of the map versioning manager; each does nothing unless overridden.
class TSMapVersioningDelegate {
 public:
  virtual ~TSMapVersioningDelegate() = default;
  virtual void mapsVersioningManagerLoadedMetadata(TSMapsVersioningManager&) {}
  virtual void mapsVersioningManagerDetectedNewAvailableMapVersion(
      TSMapsVersioningManager&, const std::string& /*newVersion*/,
      const std::string& /*currentVersion*/) {}
  virtual void mapsVersioningManagerLoadedWithMapVersion(TSMapsVersioningManager&,
                                                         const std::string& /*version*/) {}
};
