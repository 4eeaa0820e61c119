/*
 * Maps each attribute index to its insert parameter once, then binds values as they are set.
 * Values from setValue live in kept_, which is sized once and never grows, so the pointers bound
 * into it stay valid until the insert runs.
 */
#include "platform/entitystore/NewRow.h"

namespace platform {

NewRow::NewRow(const EntityDescription& entity, SqliteStatement& insert)
    : entity_(entity), insert_(insert), kept_(entity.attributes().size()) {
  // The stored attributes are the first columns, in declaration order.
  int parameter = 1;
  for (const auto& attribute : entity.attributes()) {
    // For example, attributes title (stored), cache (transient) and year (stored) give the
    // parameters 1, 0 and 2.
    parameters_.push_back(attribute.isStored() ? parameter++ : 0);
  }
}

bool NewRow::setValue(std::string_view attribute, AttributeValue value) {
  const int index = entity_.attributeIndex(attribute);
  if (index < 0) {
    return false;
  }
  const auto slot = static_cast<std::size_t>(index);
  if (!entity_.attributes()[slot].takes(value)) {
    return false;
  }
  if (parameters_[slot] != 0) {
    // Stored before binding, so the statement points at the row's own copy and not at the
    // argument.
    kept_[slot] = std::move(value);
    insert_.bindWithoutCopy(parameters_[slot], kept_[slot]);
  }
  return true;
}

bool NewRow::setText(std::string_view attribute, std::string_view text) {
  const int index = entity_.attributeIndex(attribute);
  if (index < 0) {
    return false;
  }
  const auto slot = static_cast<std::size_t>(index);
  const AttributeKind kind = entity_.attributes()[slot].kind;
  if (kind == AttributeKind::Transient) {
    return true;
  }
  if (kind != AttributeKind::Text) {
    return false;
  }
  insert_.bindTextWithoutCopy(parameters_[slot], text);
  return true;
}

}  // namespace platform
