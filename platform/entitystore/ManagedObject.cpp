/*
 * Holds one object's values by attribute index and its to-one links as destination row keys. Each
 * write is checked against the entity description, and changes to stored data are marked so the
 * owning context knows what to save. load() is how the context fills an object from a row without
 * marking it changed.
 */
#include "platform/entitystore/ManagedObject.h"

namespace platform {
namespace {

const AttributeValue kAbsent{};

}  // namespace

ManagedObject::ManagedObject(const EntityDescription& entity, std::int64_t rowKey)
    : entity_(&entity), rowKey_(rowKey), values_(entity.attributes().size()) {}

const AttributeValue& ManagedObject::value(std::string_view attribute) const {
  const int index = entity_->attributeIndex(attribute);
  // An unknown name answers a shared static absent value rather than failing, so the returned
  // reference stays valid.
  return index < 0 ? kAbsent : values_[static_cast<std::size_t>(index)];
}

bool ManagedObject::setValue(std::string_view attribute, AttributeValue value) {
  const int index = entity_->attributeIndex(attribute);
  if (index < 0) {
    return false;
  }
  const auto& description = entity_->attributes()[static_cast<std::size_t>(index)];
  if (!description.takes(value)) {
    return false;
  }
  values_[static_cast<std::size_t>(index)] = std::move(value);
  // A transient value is kept but does not make the object need saving.
  if (description.isStored()) {
    changed_ = true;
  }
  return true;
}

std::int64_t ManagedObject::relatedRowKey(std::string_view relationship) const {
  const auto found = related_.find(relationship);
  return found == related_.end() ? 0 : found->second;
}

bool ManagedObject::setRelated(std::string_view relationship, const ManagedObject& destination) {
  const auto* description = entity_->relationship(relationship);
  if (description == nullptr || description->toMany ||
      description->destinationEntity != destination.entity().name() || destination.rowKey() == 0) {
    return false;
  }
  related_.insert_or_assign(std::string(relationship), destination.rowKey());
  changed_ = true;
  return true;
}

void ManagedObject::load(std::vector<AttributeValue> storedValues) {
  // The columns are the stored attributes, then the to-one relationships.
  std::size_t column = 0;
  const auto& attributes = entity_->attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].isStored()) {
      // Expects one value per column, in columnNames() order; a stored value of the wrong kind,
      // such as text in an integer column, loads as absent.
      AttributeValue value = std::move(storedValues[column++]);
      values_[i] = attributes[i].takes(value) ? std::move(value) : AttributeValue{};
    }
  }
  related_.clear();
  for (const auto& relationship : entity_->relationships()) {
    if (relationship.toMany) {
      continue;
    }
    const auto& value = storedValues[column++];
    if (const auto* key = std::get_if<std::int64_t>(&value)) {
      related_.emplace(relationship.name, *key);
    }
  }
  changed_ = false;
}

}  // namespace platform
