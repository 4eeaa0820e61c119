/*
 * Turns a city name into its folder key and checks a key before it is used as a path component. It
 * also has two small readers that take text or a number out of plist values and fall back to empty
 * or zero instead of failing.
 */
#include "app/core/CityKey.h"

#include "platform/text/TextNumbers.h"
#include "platform/text/UnicodeText.h"

namespace {
constexpr std::size_t kMaxCityKeyBytes = 240;
}  // namespace

std::string cityKeyFromName(std::string_view name) {
  std::string key = platform::lowercase(name);
  // Only U+0020 is removed, and lower-casing runs first, so "New York" becomes "newyork".
  std::erase(key, ' ');
  return key;
}

std::string cityKeyOf(const CityRecord& city) {
  const auto found = city.find("cityname");
  // A missing name or one stored as something other than text gives an empty key, which
  // isSafeCityKey then refuses.
  if (found == city.end() || found->second.get<std::string>() == nullptr) {
    return {};
  }
  return cityKeyFromName(*found->second.get<std::string>());
}

bool isSafeCityKey(std::string_view key) {
  return !key.empty() && key != "." && key != ".." && key.find('/') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos && key.size() <= kMaxCityKeyBytes;
}

std::string textValue(const platform::PlistDictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return {};
  }
  const auto* text = found->second.get<std::string>();
  return text == nullptr ? std::string() : *text;
}

double numberValue(const platform::PlistValue& value) {
  if (const auto* real = value.get<double>()) {
    return *real;
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return static_cast<double>(*integer);
  }
  // Text such as "3.5" is parsed by platform::doubleValue; booleans, dates and other kinds fall
  // through to 0.
  if (const auto* text = value.get<std::string>()) {
    return platform::doubleValue(*text);
  }
  return 0;
}
