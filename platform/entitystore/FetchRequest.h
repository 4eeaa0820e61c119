#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// "attribute equals value". The value is always bound as a parameter, never
// written into SQL, so no value can change which rows are meant.
struct Predicate {
  std::string attribute;
  std::variant<std::string, std::int64_t> equals;
};

struct SortDescriptor {
  std::string attribute;
  bool ascending = true;
};

struct FetchRequest {
  std::string entityName;
  std::optional<Predicate> predicate;
  std::optional<SortDescriptor> sort;
  // Without property values a fetch still answers whole objects (nothing is loaded
  // lazily); the flag only says the caller will not read them.
  bool includesPropertyValues = true;
};

}  // namespace platform
