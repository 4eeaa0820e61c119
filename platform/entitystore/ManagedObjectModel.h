#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/entitystore/EntityDescription.h"

namespace platform {

// The named set of entities a store file is written with.
class ManagedObjectModel {
 public:
  // Throws std::invalid_argument for a bad or repeated entity name, or a
  // relationship whose destination is not in the model.
  ManagedObjectModel(std::string name, std::vector<EntityDescription> entities);

  const std::string& name() const { return name_; }
  const std::vector<EntityDescription>& entities() const { return entities_; }
  const EntityDescription* entity(std::string_view name) const;

  // A hash of the entity and attribute names and kinds, as hex text. A store
  // written with another version needs a migration.
  const std::string& versionHash() const { return versionHash_; }

 private:
  std::string name_;
  std::vector<EntityDescription> entities_;
  std::string versionHash_;
};

}  // namespace platform
