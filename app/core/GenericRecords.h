#pragma once

#include <stdexcept>
#include <string>

#include "platform/entitystore/EntityDescription.h"
#include "platform/entitystore/ManagedObject.h"
#include "platform/entitystore/ManagedObjectContext.h"
#include "platform/plist/PlistValue.h"

// Insert-or-update of records keyed by "cmsid", for any entity of a store. Each store
// access is bracketed by the context's coordinator lock; nothing is saved.

// Thrown when the store breaks the facility's assumptions; `name` says which case.
class RecordStoreError : public std::runtime_error {
 public:
  RecordStoreError(std::string name, const std::string& reason)
      : std::runtime_error(reason), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The object of the entity whose "cmsid" is the integer value of the dictionary's
// "cmsid", updated from the dictionary, or a new one. Null when the lookup fails.
// Throws RecordStoreError when more than one object has that id.
platform::ManagedObjectPtr insertOrUpdateWithDictionary(const platform::EntityDescription& entity,
                                                        const platform::PlistDictionary& dictionary,
                                                        platform::ManagedObjectContext& context);

// Deletes every object of the entity (the next save writes it).
void deleteAllInstancesInManagedObjectContext(const platform::EntityDescription& entity,
                                              platform::ManagedObjectContext& context);

// Sets the attributes and to-one relationships the dictionary names. A to-one
// value is the destination's "cmsid"; a lookup that finds none leaves the
// relationship as it is. Throws RecordStoreError for a to-many relationship or a
// lookup that finds several objects.
void updateWithDictionary(platform::ManagedObject& object,
                          const platform::PlistDictionary& dictionary,
                          platform::ManagedObjectContext& context);
