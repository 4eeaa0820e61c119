#pragma once

#include <string_view>
#include <vector>

#include "platform/entitystore/AttributeValue.h"
#include "platform/entitystore/EntityDescription.h"
#include "platform/entitystore/SqliteStatement.h"

namespace platform {

// One row on its way into an entity's table without an object: its values go straight into
// the entity's insert statement, by the same names and kind rules as ManagedObject::setValue.
// Columns left unset are written absent, and so are the to-one relationships.
class NewRow {
 public:
  // `insert` is the entity's insert statement, all columns in column order.
  NewRow(const EntityDescription& entity, SqliteStatement& insert);
  NewRow(const NewRow&) = delete;
  NewRow& operator=(const NewRow&) = delete;

  const EntityDescription& entity() const { return entity_; }

  // False (and no change) for an unknown attribute or a value of another kind; a transient
  // attribute takes any value and stores nothing. The row keeps the value until it is written.
  bool setValue(std::string_view attribute, AttributeValue value);
  // Text bound without a copy: it must stay alive and unchanged until the row is written.
  // False for an unknown attribute or one that is not text.
  bool setText(std::string_view attribute, std::string_view text);

 private:
  const EntityDescription& entity_;
  SqliteStatement& insert_;
  std::vector<int> parameters_;  // by attribute index; 0 for a transient attribute
  std::vector<AttributeValue> kept_;  // by attribute index, the values setValue was given
};

}  // namespace platform
