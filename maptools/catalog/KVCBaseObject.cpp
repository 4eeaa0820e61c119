/*
 * Maps KVC objects to JSON dictionaries and back using the property tables their classes declare.
 * propertiesOfClass walks a class and its superclass chain into a map keyed by name, and drops
 * entries whose accessors do not fit their type. Every static query and both conversion directions
 * rebuild that map on each call. objectToDictionary writes each property under its custom key and
 * recurses into object properties. objectOfClassForDictionary makes an instance and sets its
 * properties key by key, recursing for nested objects.
 */
#include "maptools/catalog/KVCBaseObject.h"

#include <array>
#include <cstdio>

#include "platform/json/JsonValue.h"
#include "platform/text/UnicodeText.h"

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// An object property needs its class function and both instance accessors; a basic property leaves
// these empty, so it never passes this check.
bool isObjectProperty(const KVCProperty& property) {
  return property.objectClass != nullptr && property.getObject && property.setObject;
}

}  // namespace

std::optional<std::string> KVCBaseObject::getJsonKeyForPropertyName(const std::string&) const {
  return std::nullopt;
}

std::optional<std::string> KVCBaseObject::getPropertyNameForJsonKey(const std::string&) const {
  return std::nullopt;
}

std::optional<std::string> KVCBaseObject::getComponentTypeForCollection(const std::string&) const {
  return std::nullopt;
}

std::string KVCBaseObject::customKeyForPropertyName(const std::string& name) const {
  return getJsonKeyForPropertyName(name).value_or(name);
}

bool KVCBaseObject::isPropertyTypeBasic(std::string_view typeName) {
  static constexpr std::array<std::string_view, 7> kBasic{
      "NSString", "NSNumber", "NSInteger", "float", "double", "BOOL", "long long"};
  for (const auto basic : kBasic) {
    if (basic == typeName) {
      return true;
    }
  }
  return false;
}

bool KVCBaseObject::isPropertyTypeArray(std::string_view typeName) {
  return typeName == "NSArray" || typeName == "NSMutableArray";
}

std::map<std::string, const KVCProperty*> KVCBaseObject::propertiesOfClass(
    const KVCClassInfo& info) {
  std::map<std::string, const KVCProperty*> properties;
  // A class's own properties are taken first, so an ancestor's of the same name loses.
  for (const KVCClassInfo* level = &info; level != nullptr; level = level->superclass) {
    for (const KVCProperty& property : level->properties) {
      // A basic type needs both value accessors. An object type must match the name of the class
      // that its objectClass function returns.
      const bool maps = (isPropertyTypeBasic(property.typeName) && property.get && property.set) ||
                        (isObjectProperty(property) &&
                         property.objectClass().name == property.typeName);
      if (!maps) {
        std::fprintf(stderr, "Invalid property type for propertyName %s. Skip \n",
                     property.name.c_str());
        continue;
      }
      // emplace keeps an entry that already exists, and that is how a subclass's property wins
      // over an ancestor's.
      properties.emplace(property.name, &property);
    }
  }
  return properties;
}

std::map<std::string, std::string> KVCBaseObject::getPropertiesAndTypesForClass(
    const KVCClassInfo& info) {
  std::map<std::string, std::string> types;
  for (const auto& [name, property] : propertiesOfClass(info)) {
    types.emplace(name, property->typeName);
  }
  return types;
}

std::optional<std::string> KVCBaseObject::typeOfPropertyNamed(const KVCClassInfo& info,
                                                              const std::string& name) {
  // The full map is built on every call, so each lookup also logs any skipped properties again.
  const auto properties = propertiesOfClass(info);
  const auto found = properties.find(name);
  if (found == properties.end()) {
    return std::nullopt;
  }
  return found->second->typeName;
}

bool KVCBaseObject::hasPropertyNamed(const KVCClassInfo& info, const std::string& name) {
  return propertiesOfClass(info).contains(name);
}

bool KVCBaseObject::hasPropertyForKVCKey(const KVCClassInfo& info, const std::string& key) {
  return hasPropertyNamed(info, key);
}

PlistDictionary KVCBaseObject::objectToDictionary() const {
  PlistDictionary dictionary;
  for (const auto& [name, property] : propertiesOfClass(kvcClass())) {
    const std::string key = customKeyForPropertyName(name);
    if (isObjectProperty(*property)) {
      const auto object = property->getObject(*this);
      // A null object is written as an empty dictionary, which reads back as unset because empty
      // nested objects are skipped.
      dictionary.insert_or_assign(key, object != nullptr ? object->objectToDictionary()
                                                         : PlistDictionary{});
      continue;
    }
    PlistValue value = property->get(*this);
    // A number written this way as "" reads back as 0, not as unset.
    dictionary.insert_or_assign(key, value.isNull() ? PlistValue(std::string()) : std::move(value));
  }
  return dictionary;
}

std::string KVCBaseObject::objectToJson() const {
  // If serialization fails, the result is the text {} rather than nothing.
  return platform::serializePrettyJson(PlistValue(objectToDictionary())).value_or("{}");
}

std::shared_ptr<KVCBaseObject> KVCBaseObject::objectOfClassForJSON(const KVCClassInfo& info,
                                                            const std::optional<std::string>& text) {
  if (!text) {
    return nullptr;
  }
  // Text that is not UTF-8 is never parsed and is treated like text that is not JSON.
  const auto parsed = platform::isValidUtf8(*text) ? platform::parseJson(*text) : std::nullopt;
  if (!parsed) {
    return info.make();
  }
  return objectOfClassForDictionary(info, *parsed);
}

std::shared_ptr<KVCBaseObject> KVCBaseObject::objectOfClassForDictionary(const KVCClassInfo& info,
                                                                  const PlistValue& value) {
  const auto* dictionary = value.get<PlistDictionary>();
  if (dictionary == nullptr) {
    return nullptr;
  }
  auto object = info.make();
  const auto properties = propertiesOfClass(info);
  for (const auto& [key, element] : *dictionary) {
    // The key is first tried as a property name; only when that fails is the new instance's rename
    // hook asked which property the key stands for.
    auto found = properties.find(key);
    if (found == properties.end()) {
      if (const auto name = object->getPropertyNameForJsonKey(key)) {
        found = properties.find(*name);
      }
    }
    if (found == properties.end()) {
      continue;
    }
    const KVCProperty& property = *found->second;
    if (isObjectProperty(property)) {
      const auto* nested = element.get<PlistDictionary>();
      // The nested instance is made from the property's own class, not from the owner's.
      if (nested != nullptr && !nested->empty()) {
        property.setObject(*object, objectOfClassForDictionary(property.objectClass(), element));
      }
      continue;
    }
    // The setter's false answer is ignored, so a value of the wrong kind leaves the property as it
    // was made.
    property.set(*object, element);
  }
  return object;
}
