#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/entitystore/AttributeValue.h"

namespace platform {

enum class AttributeKind { Text, Integer, Double, Date, Transient };

struct AttributeDescription {
  std::string name;
  AttributeKind kind = AttributeKind::Text;

  // Transient attributes live only in the object and have no column.
  bool isStored() const { return kind != AttributeKind::Transient; }
  // Whether the attribute can hold the value: text attributes take text, integer attributes
  // integers, double and date attributes reals (an integer is widened in place), transient
  // ones anything, and any attribute may be made absent.
  bool takes(AttributeValue& value) const;
};

// A to-one relationship is stored as the destination's row key; a to-many one is
// declared only, so that code walking relationships can refuse it.
struct RelationshipDescription {
  std::string name;
  std::string destinationEntity;
  bool toMany = false;
};

// One kind of stored object: a table whose columns are its stored attributes and
// to-one relationships. Names are plain identifiers that never begin with "_",
// which keeps them apart from the store's own "_pk" column.
class EntityDescription {
 public:
  // Throws std::invalid_argument for a name that is not a plain identifier or that
  // is used twice.
  EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                    std::vector<RelationshipDescription> relationships = {});

  const std::string& name() const { return name_; }
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  const std::vector<RelationshipDescription>& relationships() const { return relationships_; }

  // Index into attributes(), or -1.
  int attributeIndex(std::string_view name) const;
  const AttributeDescription* attribute(std::string_view name) const;
  const RelationshipDescription* relationship(std::string_view name) const;

  // Stored attributes and to-one relationships, in declaration order: the table's
  // columns after "_pk".
  std::vector<std::string> columnNames() const;

 private:
  std::string name_;
  std::vector<AttributeDescription> attributes_;
  std::vector<RelationshipDescription> relationships_;
};

// Letters, digits and "_", not starting with a digit or "_".
bool isPlainIdentifier(std::string_view name);

}  // namespace platform
