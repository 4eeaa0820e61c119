#pragma once

#include <memory>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/Common/route/TSDriveHullSettings.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettings.h"

// What an engine-backed view keeps while it is not on screen: the region and bearing to
// come back to, a copy of its settings (where settings changes wait meanwhile), the
// reachable area to show again and the traffic options. Each engine-backed view has one
// for its whole life. Main thread only.
class TSMapViewCacheState : public TSMapSettingReceiver {
 public:
  const TSCoordinateRegion& tsRegionCurrentRegion() const { return tsRegionCurrentRegion_; }
  void setTsRegionCurrentRegion(TSCoordinateRegion region) { tsRegionCurrentRegion_ = region; }
  float bearing() const { return bearing_; }
  void setBearing(float bearing) { bearing_ = bearing; }
  const std::shared_ptr<TSMapSettings>& mapSettingsCache() const { return mapSettingsCache_; }
  void setMapSettingsCache(std::shared_ptr<TSMapSettings> settings) {
    mapSettingsCache_ = std::move(settings);
  }
  // None: no reachable area to show.
  const std::shared_ptr<TSDriveHullSettings>& driveHullSettingsCache() const {
    return driveHullSettingsCache_;
  }
  void setDriveHullSettingsCache(std::shared_ptr<TSDriveHullSettings> settings) {
    driveHullSettingsCache_ = std::move(settings);
  }
  int trafficMode() const { return trafficMode_; }
  void setTrafficMode(int mode) { trafficMode_ = mode; }
  bool renderRouteOnlyIncidents() const { return renderRouteOnlyIncidents_; }
  void setRenderRouteOnlyIncidents(bool routeOnly) { renderRouteOnlyIncidents_ = routeOnly; }
  bool clusterIncidents() const { return clusterIncidents_; }
  void setClusterIncidents(bool cluster) { clusterIncidents_ = cluster; }
  unsigned int minimumIncidentsZoomLevel() const { return minimumIncidentsZoomLevel_; }
  void setMinimumIncidentsZoomLevel(unsigned int level) { minimumIncidentsZoomLevel_ = level; }

  // The saved state has no settings property of its own: changes go to its copy.
  bool respondsToSettingKey(TSMapSettingKey key) const override;
  void setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) override;

 private:
  TSCoordinateRegion tsRegionCurrentRegion_;
  float bearing_ = 0;
  std::shared_ptr<TSMapSettings> mapSettingsCache_ = TSMapSettings::mapSettings();
  std::shared_ptr<TSDriveHullSettings> driveHullSettingsCache_;
  int trafficMode_ = 0;
  bool renderRouteOnlyIncidents_ = false;
  bool clusterIncidents_ = false;
  unsigned int minimumIncidentsZoomLevel_ = 0;
};
