#pragma once

#include <cstdint>
#include <string_view>

// The countries a road segment names by number: the two-letter ISO 3166-1 codes of 2011 in
// alphabetical order, without BQ, CW and SX and with AN, numbered 1 to 247 (AD 1, AN 8,
// DE 56, GB 76, MC 137, ZW 247). The router and search share this numbering.
class CountryCodeTable {
 public:
  static constexpr int32_t kCountryCount = 247;

  // The code of a number, "" outside 1 to 247.
  static std::string_view codeOf(int32_t number);
  // The number of a code, 0 when it is not in the table.
  static int32_t numberOf(std::string_view code);
  // True when the country's traffic keeps left; false outside 1 to 247.
  static bool drivesOnLeft(int32_t number);
};
