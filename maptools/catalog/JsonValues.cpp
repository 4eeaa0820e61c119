/*
 * Reads typed values out of a PlistValue tree: text, int64, uint32 and real each turn a value into
 * an optional, and member and elements step into dictionaries and arrays. Every function accepts
 * null and answers with nullopt, nullptr or an empty array, so lookups chain without checks, as in
 * int64(member(member(root, "a"), "b")). Numbers convert across kinds (integer, real, bool,
 * numeric string), and reals out of range become 0 rather than nullopt.
 */
#include "maptools/catalog/JsonValues.h"

#include <cmath>
#include <limits>

#include "platform/text/TextNumbers.h"

namespace json_values {
namespace {

using platform::PlistValue;

// A finite real within [low, high], truncated toward zero; 0 otherwise.
template <class T>
T fromReal(double real) {
  constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
  // The largest value is rounded up as a double, so it is compared exclusively.
  constexpr double kHigh = static_cast<double>(std::numeric_limits<T>::max());
  // NaN and infinities also give 0; within range, 3.9 becomes 3 and -1.5 becomes -1.
  if (!std::isfinite(real) || real < kLow || real >= kHigh) {
    return 0;
  }
  return static_cast<T>(real);
}

}  // namespace

std::optional<std::string> text(const PlistValue* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const auto* string = value->get<std::string>()) {
    return *string;
  }
  return std::nullopt;
}

std::optional<std::int64_t> int64(const PlistValue* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const auto* integer = value->get<std::int64_t>()) {
    return *integer;
  }
  // Reals beyond the int64 range give 0, not nullopt.
  if (const auto* real = value->get<double>()) {
    return fromReal<std::int64_t>(*real);
  }
  if (const auto* flag = value->get<bool>()) {
    return *flag ? 1 : 0;
  }
  if (const auto* string = value->get<std::string>()) {
    return platform::integerValue(*string);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> uint32(const PlistValue* value) {
  if (value != nullptr) {
    // Reals are converted straight to uint32 rather than through int64, so 3e9 gives 3,000,000,000
    // and 5e9 gives 0.
    if (const auto* real = value->get<double>()) {
      return fromReal<std::uint32_t>(*real);
    }
  }
  const auto number = int64(value);
  if (!number) {
    return std::nullopt;
  }
  // Out-of-range integers, such as -5, give 0 rather than nullopt.
  if (*number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  return static_cast<std::uint32_t>(*number);
}

std::optional<double> real(const PlistValue* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const auto* number = value->get<double>()) {
    return *number;
  }
  if (const auto* integer = value->get<std::int64_t>()) {
    return static_cast<double>(*integer);
  }
  if (const auto* flag = value->get<bool>()) {
    return *flag ? 1.0 : 0.0;
  }
  if (const auto* string = value->get<std::string>()) {
    return platform::doubleValue(*string);
  }
  return std::nullopt;
}

const PlistValue* member(const PlistValue* object, std::string_view key) {
  const auto* dictionary = object != nullptr ? object->get<platform::PlistDictionary>() : nullptr;
  if (dictionary == nullptr) {
    return nullptr;
  }
  const auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

const platform::PlistArray& elements(const PlistValue* value) {
  // A static empty array gives callers a reference that outlives the call when there is no array.
  static const platform::PlistArray kNone;
  const auto* array = value != nullptr ? value->get<platform::PlistArray>() : nullptr;
  return array != nullptr ? *array : kNone;
}

}  // namespace json_values
