/*
 * Shared fixtures for the property-list tests. A PrintTo overload gives gtest readable failure
 * output, recursing through arrays and dictionaries so nested values print in full. utcDate builds
 * UTC dates from calendar fields. sampleSettings returns a settings-shaped dictionary that the
 * round-trip and truncation tests write and read.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>

#include "platform/plist/Base64.h"
#include "platform/plist/PlistDate.h"
#include "platform/plist/PlistValue.h"

namespace platform {

// Readable values in test failure messages.
inline void PrintTo(const PlistValue& value, std::ostream* out) {
  // Each case dereferences get<T>() without a null check, relying on type() matching the stored
  // alternative.
  switch (value.type()) {
    case PlistType::Null:
      *out << "null";
      break;
    case PlistType::Boolean:
      *out << (*value.get<bool>() ? "true" : "false");
      break;
    case PlistType::Integer:
      *out << *value.get<std::int64_t>();
      break;
    case PlistType::Real:
      *out << *value.get<double>() << "r";
      break;
    case PlistType::String:
      *out << '"' << *value.get<std::string>() << '"';
      break;
    case PlistType::Date:
      *out << formatPlistDate(*value.get<PlistDate>()).value_or("(date out of range)");
      break;
    case PlistType::Data:
      *out << "<" << encodeBase64(*value.get<PlistData>()) << ">";
      break;
    case PlistType::Array:
      *out << "[";
      // Every item is followed by ", ", the last one too, so PlistArray{1, "two"} prints as [1,
      // "two", ].
      for (const PlistValue& item : *value.get<PlistArray>()) {
        PrintTo(item, out);
        *out << ", ";
      }
      *out << "]";
      break;
    case PlistType::Dictionary:
      *out << "{";
      // Entries print in the container's iteration order; keys and strings are printed as they
      // are, without escaping.
      for (const auto& [key, item] : *value.get<PlistDictionary>()) {
        *out << '"' << key << "\": ";
        PrintTo(item, out);
        *out << ", ";
      }
      *out << "}";
      break;
  }
}

}  // namespace platform

namespace platform::testing {

// Converts the calendar date to days since the epoch and adds the time fields; utcDate(1970, 1, 1)
// is the epoch itself. Years such as 0 and 10000 are accepted here, which lets the refusal tests
// build dates the writer rejects.
inline PlistDate utcDate(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                         int second = 0) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} +
         seconds{second};
}

// Settings shaped like the application's: dictionaries of dictionaries with
// every kind of value, text that needs escaping and numbers at their limits.
inline PlistDictionary sampleSettings() {
  // Edge values beyond the type coverage: the epoch date, a leap day, the last second of a month,
  // an id of 4294967296 (2^32, just above 32 bits), the smallest denormal double, a whole-number
  // real that must stay a real, and an empty array and dictionary nested in "list".
  return PlistDictionary{
      {"firstRun", "1.0.3"},
      {"currentTab", 2},
      {"currentCity", "monaco"},
      {"mapsJsonLastUpdate", utcDate(2026, 12, 13, 8, 20, 5)},
      {"installedCities",
       PlistDictionary{
           {"monaco",
            PlistDictionary{{"cityname", "Monaco"},
                            {"cityid", 17},
                            {"cityinstalledlastupdatedarticles", utcDate(2026, 2, 28, 23, 59, 59)},
                            {"cityinstalledlastupdatedmaps", utcDate(1970, 1, 1)},
                            {"favourite", true},
                            {"hidden", false}}},
           {"saint-jean", PlistDictionary{{"cityname", "Saint-Jean-Cap-Ferrat"},
                                          {"cityid", 4294967296LL},
                                          {"cityinstalledlastupdatedfiles", utcDate(2024, 2, 29)}}},
       }},
      {"numbers", PlistDictionary{{"negative", -42},
                                  {"zero", 0},
                                  {"int64Max", std::numeric_limits<std::int64_t>::max()},
                                  {"int64Min", std::numeric_limits<std::int64_t>::min()},
                                  {"pi", 3.141592653589793},
                                  {"negativeReal", -2.5e-7},
                                  {"largest", std::numeric_limits<double>::max()},
                                  {"smallest", std::numeric_limits<double>::denorm_min()},
                                  {"wholeReal", 3.0},
                                  {"negativeLarge", -1.5e300}}},
      {"texts",
       PlistDictionary{{"markup", "<b>Fish & Chips</b> \"quoted\" 'single' ]]> -->"},
                       {"unicode", "Cr\u00e8me br\u00fbl\u00e9e \u2013 \u6771\u4eac \U0001F363"},
                       {"lines", "one\ntwo\tthree"},
                       {"padded", "  spaced   out  "},
                       {"entityLike", "&#x41; &amp; &lt; &#65;"},
                       {"empty", ""},
                       {"spaces", "   "},
                       {"tabAndNewline", "\t\n"},
                       {"key with <markup> & \u00fcnicode", "value"}}},
      {"data", PlistData{0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF}},
      {"emptyData", PlistData{}},
      {"list", PlistArray{1, "two", 3.5, PlistArray{}, PlistDictionary{}, utcDate(2000, 1, 1),
                          PlistValue(PlistArray{false})}},
      {"pickerLoginEmail", "picker@example.org"},
  };
}

}  // namespace platform::testing
