#pragma once

#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingValue.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"

// Where a change of a map view's own settings goes. While its engine-backed view is on
// screen, to the first of that view and the map view that has the key, so the engine
// gets it at once; otherwise to the saved state, or else to the saved settings copy,
// which is applied when the view comes back. A key none of them has is dropped.
void routeMapSettingChange(TSMapSettingKey key, const TSMapSettingValue& value,
                           bool vectorMapViewVisible, TSMapSettingReceiver& vectorMapView,
                           TSMapSettingReceiver& mapView, TSMapViewCacheState& cacheState);
