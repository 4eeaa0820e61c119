#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

class PlistValue;

// Dates are kept to the second: that is all the XML form can hold, so a value
// read back always equals the value written.
using PlistDate = std::chrono::sys_seconds;
using PlistData = std::vector<std::uint8_t>;
using PlistArray = std::vector<PlistValue>;
// std::less<> lets callers look keys up by string_view without a copy.
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;

enum class PlistType { Null, Boolean, Integer, Real, String, Date, Data, Array, Dictionary };

// Integers that fit in a signed 64-bit value without a change of sign; bool and
// 64-bit unsigned types are left out so they never convert by surprise.
template <class T>
concept PlistInteger = std::integral<T> && !std::same_as<T, bool> &&
                       (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t));

// One property-list value. Null stands for "no value" (a JSON null, say): it has
// no XML form, so writers leave null dictionary entries out and refuse it
// anywhere else.
class PlistValue {
 public:
  PlistValue() = default;
  PlistValue(std::nullptr_t) {}
  PlistValue(bool value) : storage_(value) {}
  template <PlistInteger T>
  PlistValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
  PlistValue(double value) : storage_(value) {}
  PlistValue(std::string value) : storage_(std::move(value)) {}
  PlistValue(std::string_view value) : storage_(std::string(value)) {}
  PlistValue(const char* value) : storage_(std::string(value)) {}
  PlistValue(PlistDate value) : storage_(value) {}
  PlistValue(PlistData value) : storage_(std::move(value)) {}
  PlistValue(PlistArray value) : storage_(std::move(value)) {}
  PlistValue(PlistDictionary value) : storage_(std::move(value)) {}

  PlistType type() const { return static_cast<PlistType>(storage_.index()); }
  bool isNull() const { return type() == PlistType::Null; }

  // The value when it holds a T (bool, std::int64_t, double, std::string,
  // PlistDate, PlistData, PlistArray or PlistDictionary), else nullptr.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&storage_);
  }

  bool operator==(const PlistValue& other) const = default;

 private:
  // The order of the alternatives follows PlistType.
  std::variant<std::monostate, bool, std::int64_t, double, std::string, PlistDate, PlistData,
               PlistArray, PlistDictionary>
      storage_;
};

}  // namespace platform
