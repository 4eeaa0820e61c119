#pragma once

#include <memory>
#include <string>

// What the application chooses before the map kit starts.
class TSMapsInitSettings {
 public:
  // A new settings object with the kit's defaults: console logs off, caches in the
  // "maps" folder of the platform caches folder, online, full map detail.
  static std::shared_ptr<TSMapsInitSettings> mapsInitSettings();

  bool showConsoleLogs() const { return showConsoleLogs_; }
  void setShowConsoleLogs(bool show) { showConsoleLogs_ = show; }
  const std::string& cachesPath() const { return cachesPath_; }
  void setCachesPath(std::string path) { cachesPath_ = std::move(path); }
  // 0 online, 1 offline.
  long connectivityMode() const { return connectivityMode_; }
  void setConnectivityMode(long mode) { connectivityMode_ = mode; }
  // 0 full, 1 light, 2 tomtom.
  long mapDetailLevel() const { return mapDetailLevel_; }
  void setMapDetailLevel(long level) { mapDetailLevel_ = level; }

 private:
  bool showConsoleLogs_ = false;
  std::string cachesPath_;
  long connectivityMode_ = 0;
  long mapDetailLevel_ = 0;
};
