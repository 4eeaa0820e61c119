/*
 * Indexes a fixed list of class functions by the name each one returns, so a text can only reach a
 * class given at construction.
 */
#include "maptools/catalog/KVCClassRegistry.h"

KVCClassRegistry::KVCClassRegistry(std::initializer_list<const KVCClassInfo& (*)()> classes) {
  for (const auto info : classes) {
    // When two classes share a name, the first one listed stays.
    classes_.emplace(info().name, info);
  }
}

const KVCClassInfo* KVCClassRegistry::classNamed(std::string_view name) const {
  const auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : &found->second();
}

std::shared_ptr<KVCBaseObject> KVCClassRegistry::objectForPropertyKey(std::string_view name) const {
  const KVCClassInfo* info = classNamed(name);
  // A class without a make function also gives none.
  return info != nullptr && info->make ? info->make() : nullptr;
}

std::map<std::string, std::string> KVCClassRegistry::getPropertiesAndTypesForClassName(
    std::string_view name) const {
  const KVCClassInfo* info = classNamed(name);
  return info != nullptr ? KVCBaseObject::getPropertiesAndTypesForClass(*info)
                         : std::map<std::string, std::string>{};
}
