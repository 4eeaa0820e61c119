#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"

class KVCBaseObject;
struct KVCClassInfo;

// One declared property of a KVC class: its name, its type name ("NSString", "NSNumber",
// "BOOL", "double", "float", "NSInteger", "long long", or the name of a KVC class), and
// how it is read and written. A basic property reads as a JSON value (null when it holds
// nothing) and its setter answers false for a value of the wrong kind, which leaves the
// property unset. An object property names its class and reads and writes instances.
struct KVCProperty {
  std::string name;
  std::string typeName;
  std::function<platform::PlistValue(const KVCBaseObject&)> get;
  std::function<bool(KVCBaseObject&, const platform::PlistValue&)> set;
  const KVCClassInfo& (*objectClass)() = nullptr;
  std::function<std::shared_ptr<KVCBaseObject>(const KVCBaseObject&)> getObject{};
  std::function<void(KVCBaseObject&, std::shared_ptr<KVCBaseObject>)> setObject{};
};

// A KVC class: its name, the class it extends (none below the root), the properties it
// declares itself and how a new instance is made.
struct KVCClassInfo {
  std::string name;
  const KVCClassInfo* superclass = nullptr;
  std::vector<KVCProperty> properties;
  std::function<std::shared_ptr<KVCBaseObject>()> make;
};

// The base of the classes that go to JSON and back by their declared properties: the
// property names are the JSON keys, a property that holds nothing is written as "" (an
// object property as {}), and reading a JSON object sets the properties its keys name.
// Unknown keys are ignored; a value of the wrong kind, an empty object for an object
// property and null leave the property unset.
class KVCBaseObject {
 public:
  virtual ~KVCBaseObject() = default;

  virtual const KVCClassInfo& kvcClass() const = 0;

  // Hooks that rename keys or type collections; none by default, so JSON keys are the
  // property names.
  virtual std::optional<std::string> getJsonKeyForPropertyName(const std::string& name) const;
  virtual std::optional<std::string> getPropertyNameForJsonKey(const std::string& key) const;
  virtual std::optional<std::string> getComponentTypeForCollection(const std::string& name) const;
  std::string customKeyForPropertyName(const std::string& name) const;

  platform::PlistDictionary objectToDictionary() const;
  // The dictionary as indented JSON text.
  std::string objectToJson() const;

  // The property map of a class: the properties it and its ancestors declare, a class's
  // own replacing an ancestor's of the same name. Properties of a type that maps to
  // nothing are left out with a line on the device log.
  static std::map<std::string, const KVCProperty*> propertiesOfClass(const KVCClassInfo& info);
  // Property name to type name.
  static std::map<std::string, std::string> getPropertiesAndTypesForClass(const KVCClassInfo& info);
  static std::optional<std::string> typeOfPropertyNamed(const KVCClassInfo& info,
                                                        const std::string& name);
  static bool isPropertyTypeBasic(std::string_view typeName);
  static bool isPropertyTypeArray(std::string_view typeName);
  static bool hasPropertyNamed(const KVCClassInfo& info, const std::string& name);
  static bool hasPropertyForKVCKey(const KVCClassInfo& info, const std::string& key);

  // None for no text; an instance with no property set for text that is not JSON.
  static std::shared_ptr<KVCBaseObject> objectOfClassForJSON(const KVCClassInfo& info,
                                                      const std::optional<std::string>& text);
  // None for null (and for any value that is not a JSON object).
  static std::shared_ptr<KVCBaseObject> objectOfClassForDictionary(const KVCClassInfo& info,
                                                            const platform::PlistValue& value);
};

// The class operations of one KVC class, answering that class.
template <class T>
struct KVCClass {
  static std::shared_ptr<T> objectForJSON(const std::optional<std::string>& text) {
    return std::static_pointer_cast<T>(KVCBaseObject::objectOfClassForJSON(T::kvcClassInfo(), text));
  }
  static std::shared_ptr<T> objectForDictionary(const platform::PlistValue& value) {
    return std::static_pointer_cast<T>(
        KVCBaseObject::objectOfClassForDictionary(T::kvcClassInfo(), value));
  }
};
