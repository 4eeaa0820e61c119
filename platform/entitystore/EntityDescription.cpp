/*
 * Validates an entity's schema and answers lookups on it. The constructor checks that the entity,
 * attribute, relationship and destination names are plain identifiers and that no property name
 * repeats. Lookups scan in declaration order. columnNames() fixes the column order that loading
 * and binding rely on.
 */
#include "platform/entitystore/EntityDescription.h"

#include <set>
#include <stdexcept>

namespace platform {

bool isPlainIdentifier(std::string_view name) {
  // A leading "_" is refused so that no name can clash with "_pk"; "a_b1" passes, while "_pk" and
  // "2x" fail here.
  if (name.empty() || name.front() == '_' || (name.front() >= '0' && name.front() <= '9')) {
    return false;
  }
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool AttributeDescription::takes(AttributeValue& value) const {
  if (isAbsent(value) || kind == AttributeKind::Transient) {
    return true;
  }
  switch (kind) {
    case AttributeKind::Text:
      return std::holds_alternative<std::string>(value);
    case AttributeKind::Integer:
      return std::holds_alternative<std::int64_t>(value);
    default:
      // Double and Date attributes share this branch: an integer such as 5 becomes 5.0 in the
      // caller's own value, so what gets stored is always a double.
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        value = static_cast<double>(*integer);
      }
      return std::holds_alternative<double>(value);
  }
}

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                                     std::vector<RelationshipDescription> relationships)
    : name_(std::move(name)),
      attributes_(std::move(attributes)),
      relationships_(std::move(relationships)) {
  if (!isPlainIdentifier(name_)) {
    throw std::invalid_argument("entity name is not a plain identifier: " + name_);
  }
  // Attributes and relationships share one set because both become columns of the same table, so
  // an attribute and a relationship may not share a name.
  std::set<std::string, std::less<>> seen;
  auto claim = [&](const std::string& property) {
    if (!isPlainIdentifier(property) || !seen.insert(property).second) {
      throw std::invalid_argument("bad or repeated property name in " + name_ + ": " + property);
    }
  };
  for (const auto& attribute : attributes_) {
    claim(attribute.name);
  }
  for (const auto& relationship : relationships_) {
    claim(relationship.name);
    // Only the spelling of the destination is checked; nothing here requires that an entity of
    // that name exists.
    if (!isPlainIdentifier(relationship.destinationEntity)) {
      throw std::invalid_argument("bad destination entity in " + name_);
    }
  }
}

int EntityDescription::attributeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    if (attributes_[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
  const int index = attributeIndex(name);
  return index < 0 ? nullptr : &attributes_[static_cast<std::size_t>(index)];
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const {
  for (const auto& relationship : relationships_) {
    if (relationship.name == name) {
      return &relationship;
    }
  }
  return nullptr;
}

std::vector<std::string> EntityDescription::columnNames() const {
  std::vector<std::string> columns;
  for (const auto& attribute : attributes_) {
    if (attribute.isStored()) {
      columns.push_back(attribute.name);
    }
  }
  for (const auto& relationship : relationships_) {
    if (!relationship.toMany) {
      columns.push_back(relationship.name);
    }
  }
  return columns;
}

}  // namespace platform
