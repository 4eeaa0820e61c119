/*
 * Hands one settings change to exactly one receiver, or to none. While the engine-backed view is
 * on screen the live views are asked; otherwise only the saved state or its settings copy is.
 */
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingRouting.h"

void routeMapSettingChange(TSMapSettingKey key, const TSMapSettingValue& value,
                           bool vectorMapViewVisible, TSMapSettingReceiver& vectorMapView,
                           TSMapSettingReceiver& mapView, TSMapViewCacheState& cacheState) {
  if (vectorMapViewVisible) {
    if (vectorMapView.respondsToSettingKey(key)) {
      vectorMapView.setSettingValue(key, value);
    } else if (mapView.respondsToSettingKey(key)) {
      mapView.setSettingValue(key, value);
    }
    return;
  }
  // Hidden view: the saved state is asked first, then its settings copy. When no copy exists, or
  // neither has the key, the change is lost.
  if (cacheState.respondsToSettingKey(key)) {
    cacheState.setSettingValue(key, value);
  } else if (const auto& copy = cacheState.mapSettingsCache();
             copy && copy->respondsToSettingKey(key)) {
    copy->setSettingValue(key, value);
  }
}
