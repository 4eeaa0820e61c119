/*
 * Claims the keys of the cacheState setting class but ignores every value set through them.
 */
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"

bool TSMapViewCacheState::respondsToSettingKey(TSMapSettingKey key) const {
  return tsMapSettingClassHasKey(TSMapSettingClass::cacheState, key);
}

void TSMapViewCacheState::setSettingValue(TSMapSettingKey, const TSMapSettingValue&) {}
