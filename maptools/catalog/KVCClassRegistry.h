#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "maptools/catalog/KVCBaseObject.h"

// The KVC classes that a name may make: a fixed list, given once, so that a text from a
// stored file can never name any other class.
class KVCClassRegistry {
 public:
  KVCClassRegistry(std::initializer_list<const KVCClassInfo& (*)()> classes);

  const KVCClassInfo* classNamed(std::string_view name) const;
  // A new instance of the class the text names; none for any other text.
  std::shared_ptr<KVCBaseObject> objectForPropertyKey(std::string_view name) const;
  // Property name to type name of the class the text names; empty for any other text.
  std::map<std::string, std::string> getPropertiesAndTypesForClassName(std::string_view name) const;

 private:
  std::map<std::string, const KVCClassInfo& (*)(), std::less<>> classes_;
};
