#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// One stored value: absent, text, integer or real. Dates are reals (seconds since
// 1970), so that they compare and sort like numbers in the file.
using AttributeValue = std::variant<std::monostate, std::string, std::int64_t, double>;

inline bool isAbsent(const AttributeValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

}  // namespace platform
