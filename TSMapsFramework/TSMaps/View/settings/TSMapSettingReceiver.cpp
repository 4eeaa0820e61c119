#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingReceiver.h"

namespace {

// The map view's own settings: they lay out its attribution labels or switch its drawing
// and debug read-out, and no class of the engine-backed view has them.
bool isMapViewKey(TSMapSettingKey key) {
  switch (key) {
    case TSMapSettingKey::enabledRendering:
    case TSMapSettingKey::showDebugView:
    case TSMapSettingKey::osmAttributionPosition:
    case TSMapSettingKey::companyAttributionPosition:
    case TSMapSettingKey::companyAttributionOffset:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool tsMapSettingClassHasKey(TSMapSettingClass settingClass, TSMapSettingKey key) {
  switch (settingClass) {
    case TSMapSettingClass::vectorMapView:
      return !isMapViewKey(key);
    case TSMapSettingClass::mapView:
      return isMapViewKey(key);
    case TSMapSettingClass::cacheState:
      return false;
    case TSMapSettingClass::mapSettings:
      return true;
  }
  return false;
}
