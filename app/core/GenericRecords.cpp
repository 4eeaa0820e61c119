/*
 * Writes plist records into the entity store, matching each record to an existing object by the
 * integer value of its "cmsid". insertOrUpdateWithDictionary fetches by that id, inserts an object
 * when none matches, then copies keys through updateWithDictionary. updateWithDictionary turns
 * to-one relationship keys into lookups of the destination by cmsid, and attribute keys into
 * stored values. More than one object with the same id, or a to-many relationship, throws
 * RecordStoreError. Each store call holds the coordinator's mutex.
 */
#include "app/core/GenericRecords.h"

#include <mutex>

#include "app/core/HttpDates.h"
#include "platform/text/TextNumbers.h"

using platform::PlistValue;

namespace {

// The "%d" form of an id: its integer value, written back as text, since the ids
// are stored as text.
std::int64_t integerId(const PlistValue& value) {
  // Text "42" and integer 42 both give 42; a real 42.9 truncates to 42; any other kind gives 0.
  if (const auto* text = value.get<std::string>()) {
    return platform::integerValue(*text);
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return *integer;
  }
  if (const auto* real = value.get<double>()) {
    return static_cast<std::int64_t>(*real);
  }
  return 0;
}

platform::FetchResult fetchByCmsid(const std::string& entityName, std::int64_t id,
                                   platform::ManagedObjectContext& context) {
  // The id is written back with std::to_string, so the predicate always compares against plain
  // decimal text such as "42".
  platform::FetchRequest request{entityName, platform::Predicate{"cmsid", std::to_string(id)},
                                 std::nullopt, true};
  std::lock_guard guard(context.coordinator().mutex());
  return context.executeFetch(request);
}

std::string describe(const platform::ManagedObject& object) {
  return object.entity().name() + " #" + std::to_string(object.rowKey());
}

platform::AttributeValue attributeValue(const platform::AttributeDescription& attribute,
                                        const PlistValue& value) {
  // A null value stores an empty AttributeValue rather than leaving the key out.
  if (value.isNull()) {
    return {};
  }
  // Dates are stored as a double count of the clock's ticks since its epoch. Text is tried as RFC
  // 1123 first, then as ISO 8601, and text that parses as neither stores empty.
  if (attribute.kind == platform::AttributeKind::Date) {
    if (const auto* text = value.get<std::string>()) {
      auto date = dateFromRFC1123(*text);
      if (!date) {
        date = dateFromISO8601(*text);
      }
      return date ? platform::AttributeValue{static_cast<double>(date->time_since_epoch().count())}
                  : platform::AttributeValue{};
    }
    if (const auto* date = value.get<platform::PlistDate>()) {
      return static_cast<double>(date->time_since_epoch().count());
    }
    return {};
  }
  if (const auto* text = value.get<std::string>()) {
    return *text;
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return *integer;
  }
  if (const auto* real = value.get<double>()) {
    return *real;
  }
  if (const auto* flag = value.get<bool>()) {
    // Booleans are stored as the integers 1 and 0.
    return std::int64_t{*flag ? 1 : 0};
  }
  return {};
}

}  // namespace

platform::ManagedObjectPtr insertOrUpdateWithDictionary(const platform::EntityDescription& entity,
                                                        const platform::PlistDictionary& dictionary,
                                                        platform::ManagedObjectContext& context) {
  const auto found = dictionary.find("cmsid");
  // A record with no "cmsid" looks up id 0.
  const std::int64_t id = found == dictionary.end() ? 0 : integerId(found->second);
  auto result = fetchByCmsid(entity.name(), id, context);
  // A failed fetch returns null, and nothing is inserted.
  if (result.error) {
    return nullptr;
  }
  if (result.objects.size() > 1) {
    throw RecordStoreError("NSEntityDescription+QRZ: Inconsistent DB",
                           "Found more than one (" + std::to_string(result.objects.size()) +
                               ") objects in entity " + entity.name() + " with unique cmsid " +
                               std::to_string(id));
  }
  platform::ManagedObjectPtr object;
  if (result.objects.empty()) {
    // Insertion takes the lock again because fetchByCmsid released it on return.
    std::lock_guard guard(context.coordinator().mutex());
    object = context.insertObject(entity.name());
  } else {
    object = result.objects.front();
  }
  if (object != nullptr) {
    updateWithDictionary(*object, dictionary, context);
  }
  return object;
}

void deleteAllInstancesInManagedObjectContext(const platform::EntityDescription& entity,
                                              platform::ManagedObjectContext& context) {
  std::lock_guard guard(context.coordinator().mutex());
  auto result = context.executeFetch(
      platform::FetchRequest{entity.name(), std::nullopt, std::nullopt, false});
  for (const auto& object : result.objects) {
    // Every object of the entity is marked deleted in the context; nothing is saved here.
    context.deleteObject(object);
  }
}

void updateWithDictionary(platform::ManagedObject& object,
                          const platform::PlistDictionary& dictionary,
                          platform::ManagedObjectContext& context) {
  const auto& entity = object.entity();
  for (const auto& [key, value] : dictionary) {
    if (const auto* relationship = entity.relationship(key)) {
      if (relationship->toMany) {
        throw RecordStoreError("NSManagedObject+: ToMany relationship not supported",
                               "TO-MANY relations not supported for object " + describe(object));
      }
      // The record's value is read as the destination's cmsid; when nothing matches, the
      // relationship is left as it was.
      auto result = fetchByCmsid(relationship->destinationEntity, integerId(value), context);
      if (result.objects.size() > 1) {
        throw RecordStoreError("NSManagedObject+: Inconsistent DB",
                               "More than one result in lookup for unique key " + key +
                                   " in object " + describe(object));
      }
      if (result.objects.size() == 1) {
        object.setRelated(key, *result.objects.front());
      }
    } else if (const auto* attribute = entity.attribute(key)) {
      object.setValue(key, attributeValue(*attribute, value));
    }
  }
}
