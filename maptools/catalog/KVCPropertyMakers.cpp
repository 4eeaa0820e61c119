#include "maptools/catalog/KVCPropertyMakers.h"

namespace kvc {

std::optional<std::int64_t> numberFromJson(const platform::PlistValue& value) {
  if (const auto* text = value.get<std::string>()) {
    // Only the empty text that an unset number is written as reads back, as 0.
    return text->empty() ? std::optional<std::int64_t>(0) : std::nullopt;
  }
  return json_values::int64(&value);
}

}  // namespace kvc
