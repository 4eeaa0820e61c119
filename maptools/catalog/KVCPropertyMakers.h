/*
 * Builds KVCProperty entries whose accessors cast the base object to the concrete class T and call
 * its member getter and setter. propertiesOfClass checks the type name each maker writes, so an
 * entry is used only when its accessors match that name.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "maptools/catalog/JsonValues.h"
#include "maptools/catalog/KVCBaseObject.h"

// Property table entries of the kinds the download items use, over a class's own getter
// and setter. Reading JSON: a text property takes a JSON string; a number property a
// number, a boolean or "" (which reads 0, as a stored empty size counts 0); a flag the
// same, as 0 or 1; anything else leaves the property unset.
namespace kvc {

// Unlike json_values::int64, this reads a text only when it is empty: "" gives 0, while "12" gives
// none.
std::optional<std::int64_t> numberFromJson(const platform::PlistValue& value);

template <class T, class Getter, class Setter>
KVCProperty text(std::string name, Getter getter, Setter setter) {
  return KVCProperty{
      std::move(name), "NSString",
      [getter](const KVCBaseObject& object) -> platform::PlistValue {
        // The cast assumes the object is a T, so the entry must sit only in T's own class table.
        const std::optional<std::string> value = (static_cast<const T&>(object).*getter)();
        return value ? platform::PlistValue(*value) : platform::PlistValue();
      },
      [setter](KVCBaseObject& object, const platform::PlistValue& json) {
        auto value = json_values::text(&json);
        if (!value) {
          return false;
        }
        (static_cast<T&>(object).*setter)(std::move(value));
        return true;
      }};
}

template <class T, class Getter, class Setter>
KVCProperty number(std::string name, Getter getter, Setter setter) {
  return KVCProperty{
      std::move(name), "NSNumber",
      [getter](const KVCBaseObject& object) -> platform::PlistValue {
        // An unset number reads as null, is written as "", and reads back as 0.
        const std::optional<std::int64_t> value = (static_cast<const T&>(object).*getter)();
        return value ? platform::PlistValue(*value) : platform::PlistValue();
      },
      [setter](KVCBaseObject& object, const platform::PlistValue& json) {
        const auto value = numberFromJson(json);
        if (!value) {
          return false;
        }
        (static_cast<T&>(object).*setter)(*value);
        return true;
      }};
}

template <class T, class Getter, class Setter>
KVCProperty flag(std::string name, Getter getter, Setter setter) {
  return KVCProperty{
      std::move(name), "BOOL",
      [getter](const KVCBaseObject& object) -> platform::PlistValue {
        // This is never null, so a flag is always written as 0 or 1.
        return std::int64_t{(static_cast<const T&>(object).*getter)() ? 1 : 0};
      },
      [setter](KVCBaseObject& object, const platform::PlistValue& json) {
        const auto value = numberFromJson(json);
        if (!value) {
          return false;
        }
        (static_cast<T&>(object).*setter)(*value != 0);
        return true;
      }};
}

template <class T, class U, class Getter, class Setter>
KVCProperty object(std::string name, Getter getter, Setter setter) {
  KVCProperty property;
  property.name = std::move(name);
  // The type name is the class's own name, which is what lets propertiesOfClass accept the entry.
  property.typeName = U::kvcClassInfo().name;
  property.objectClass = &U::kvcClassInfo;
  property.getObject = [getter](const KVCBaseObject& owner) -> std::shared_ptr<KVCBaseObject> {
    return (static_cast<const T&>(owner).*getter)();
  };
  property.setObject = [setter](KVCBaseObject& owner, std::shared_ptr<KVCBaseObject> value) {
    (static_cast<T&>(owner).*setter)(std::static_pointer_cast<U>(std::move(value)));
  };
  return property;
}

}  // namespace kvc
