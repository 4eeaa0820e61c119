#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSProxySettings.h"

// What the application chooses before the map kit starts.
class TSMapsInitSettings {
 public:
  // A new settings object with the kit's defaults: the day style of the kit's bundle,
  // console logs off, caches in the "maps" folder of the platform caches folder, no
  // proxy, online, full map detail.
  static std::shared_ptr<TSMapsInitSettings> mapsInitSettings();

  const std::shared_ptr<TSMapViewStyle>& mapStyle() const { return mapStyle_; }
  void setMapStyle(std::shared_ptr<TSMapViewStyle> style) { mapStyle_ = std::move(style); }
  bool showConsoleLogs() const { return showConsoleLogs_; }
  void setShowConsoleLogs(bool show) { showConsoleLogs_ = show; }
  const std::string& cachesPath() const { return cachesPath_; }
  void setCachesPath(std::string path) { cachesPath_ = std::move(path); }
  // None: the engine's requests go direct.
  const std::shared_ptr<TSProxySettings>& proxySettings() const { return proxySettings_; }
  void setProxySettings(std::shared_ptr<TSProxySettings> proxy) {
    proxySettings_ = std::move(proxy);
  }
  // 0 online, 1 offline.
  long connectivityMode() const { return connectivityMode_; }
  void setConnectivityMode(long mode) { connectivityMode_ = mode; }
  // 0 full, 1 light, 2 tomtom.
  long mapDetailLevel() const { return mapDetailLevel_; }
  void setMapDetailLevel(long level) { mapDetailLevel_ = level; }

 private:
  std::shared_ptr<TSMapViewStyle> mapStyle_;
  bool showConsoleLogs_ = false;
  std::string cachesPath_;
  std::shared_ptr<TSProxySettings> proxySettings_;
  long connectivityMode_ = 0;
  long mapDetailLevel_ = 0;
};
