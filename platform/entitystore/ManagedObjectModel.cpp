/*
 * Builds a fixed model from named entity descriptions. The constructor rejects repeated entity
 * names and relationships that point outside the model. It then derives a version hash from a text
 * rendering of every entity, attribute and relationship. The hash is FNV-1a over that text,
 * printed as 16 hex digits, so a rename, a reorder, a kind change or a relationship change yields
 * a different version.
 */
#include "platform/entitystore/ManagedObjectModel.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace platform {
namespace {

// FNV-1a: stable across builds and platforms, unlike std::hash.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Entity order, attribute order and the to-many mark all enter the text, so reordering
// declarations alone changes the version hash.
std::string describeForHash(const std::vector<EntityDescription>& entities) {
  std::string text;
  for (const auto& entity : entities) {
    text += "entity " + entity.name() + "\n";
    for (const auto& attribute : entity.attributes()) {
      text += attribute.name + " " + std::to_string(static_cast<int>(attribute.kind)) + "\n";
    }
    for (const auto& relationship : entity.relationships()) {
      text += relationship.name + " -> " + relationship.destinationEntity +
              (relationship.toMany ? " *\n" : "\n");
    }
  }
  return text;
}

}  // namespace

ManagedObjectModel::ManagedObjectModel(std::string name, std::vector<EntityDescription> entities)
    : name_(std::move(name)), entities_(std::move(entities)) {
  std::set<std::string, std::less<>> names;
  for (const auto& entity : entities_) {
    if (!names.insert(entity.name()).second) {
      throw std::invalid_argument("entity declared twice: " + entity.name());
    }
  }
  for (const auto& entity : entities_) {
    for (const auto& relationship : entity.relationships()) {
      if (!names.contains(relationship.destinationEntity)) {
        throw std::invalid_argument("relationship to an unknown entity: " + relationship.name);
      }
    }
  }
  // Sixteen hex digits plus the terminating NUL. Zero-padding keeps every hash the same length:
  // 0x1f prints as 000000000000001f.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(fnv1a(describeForHash(entities_))));
  versionHash_ = hex;
}

const EntityDescription* ManagedObjectModel::entity(std::string_view name) const {
  for (const auto& entity : entities_) {
    if (entity.name() == name) {
      return &entity;
    }
  }
  return nullptr;
}

}  // namespace platform
