#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entitystore/AttributeValue.h"
#include "platform/entitystore/EntityDescription.h"

namespace platform {

class ManagedObjectContext;

// One object of an entity, owned by the context it lives in. Within a context a
// stored row is always the same object, so objects compare by identity.
class ManagedObject {
 public:
  ManagedObject(const EntityDescription& entity, std::int64_t rowKey);

  const EntityDescription& entity() const { return *entity_; }
  // The row key in the store file; 0 until the object is first saved.
  std::int64_t rowKey() const { return rowKey_; }
  bool isDeleted() const { return deleted_; }
  bool hasChanges() const { return changed_; }

  // The value of an attribute; absent for unknown names.
  const AttributeValue& value(std::string_view attribute) const;
  // False (and no change) for an unknown attribute or a value of another kind:
  // text attributes take text, integer attributes integers, double and date
  // attributes reals (integers are widened), and any attribute may be made absent.
  bool setValue(std::string_view attribute, AttributeValue value);

  // Row key of the destination of a to-one relationship; 0 when none.
  std::int64_t relatedRowKey(std::string_view relationship) const;
  // False for a relationship that is not to-one or a destination of another entity
  // or not yet saved.
  bool setRelated(std::string_view relationship, const ManagedObject& destination);

 private:
  friend class ManagedObjectContext;

  // Loaded from the store: replaces the values without marking a change.
  void load(std::vector<AttributeValue> storedValues);

  const EntityDescription* entity_;
  std::int64_t rowKey_;
  std::vector<AttributeValue> values_;  // by attribute index
  std::map<std::string, std::int64_t, std::less<>> related_;
  bool changed_ = false;
  bool deleted_ = false;
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

}  // namespace platform
