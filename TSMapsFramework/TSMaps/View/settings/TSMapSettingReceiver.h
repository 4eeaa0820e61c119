#pragma once

#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingValue.h"

// The classes a settings change may be handed to.
enum class TSMapSettingClass {
  // The engine-backed view, through the properties of its own class and of its bases
  // (gesture, base and GL view): 29 keys.
  vectorMapView,
  // The public map view: enabledRendering, showDebugView and the three attribution keys.
  mapView,
  // A view's saved state: no key.
  cacheState,
  // The settings themselves: all 34 keys.
  mapSettings,
};

// Whether objects of the class have the property named by the key, which is what
// decides where a settings change goes.
bool tsMapSettingClassHasKey(TSMapSettingClass settingClass, TSMapSettingKey key);

// An object a settings change can be set on by key.
class TSMapSettingReceiver {
 public:
  virtual ~TSMapSettingReceiver() = default;

  // Whether it has the property named by the key: its class's table.
  virtual bool respondsToSettingKey(TSMapSettingKey key) const = 0;
  // Sets the property through its setter; called only for keys it responds to. A value
  // of another type than the property's is dropped.
  virtual void setSettingValue(TSMapSettingKey key, const TSMapSettingValue& value) = 0;
};
