/*
 * Maps the country numbers of the header's numbering to two-letter codes and back, and tells
 * whether a country's traffic keeps left. codeOf indexes one sorted array directly, numberOf
 * binary-searches the same array, and drivesOnLeft goes through codeOf into a set of left-hand
 * codes. The array's order is the numbering itself, which is why its sortedness is checked at
 * compile time.
 */
#include "shared/vxcc/data/formats/CountryCodeTable.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace {

// Entry i holds number i + 1: kCodes[0] is "AD" (1) and kCodes[246] is "ZW" (247). Inserting or
// removing an entry renumbers every code after it. Too few initialisers would leave empty views at
// the end, which the sortedness check below rejects.
constexpr std::array<std::string_view, CountryCodeTable::kCountryCount> kCodes = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX",
    "AZ", "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN",
    "CO", "CR", "CU", "CV", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE", "EG",
    "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF", "GG",
    "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM", "HN",
    "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM", "JO",
    "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC", "LI",
    "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK", "ML",
    "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA", "NC",
    "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF", "PG", "PH",
    "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU", "RW", "SA",
    "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS", "ST",
    "SV", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO", "TR", "TT",
    "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI", "VN", "VU",
    "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW"};

// numberOf's std::lower_bound needs ascending order.
static_assert(std::is_sorted(kCodes.begin(), kCodes.end()));

// Built on first use and kept for the process.
const std::set<std::string>& leftHandTraffic() {
  // The order of this list does not matter: it is a set, built once on the first call.
  static const std::set<std::string> codes = {
      "AI", "AG", "AU", "BS", "BD", "BB", "BM", "BT", "BW", "BN", "KY", "GG", "JE", "CX", "CC",
      "CK", "CY", "DM", "TL", "FK", "FJ", "GD", "GY", "HK", "IM", "IN", "ID", "IE", "JM", "JP",
      "KE", "KI", "LS", "MO", "MW", "MY", "MT", "MU", "MS", "MZ", "NA", "NR", "NP", "NZ", "NU",
      "NF", "PK", "PG", "PN", "SH", "KN", "LC", "VC", "WS", "SC", "SG", "SB", "ZA", "LK", "SR",
      "SZ", "TZ", "TH", "TG", "TK", "TO", "TT", "TC", "TV", "VG", "GB", "ZM", "ZW"};
  return codes;
}

}  // namespace

std::string_view CountryCodeTable::codeOf(int32_t number) {
  // The check keeps number - 1 inside 0..246.
  if (number < 1 || number > kCountryCount) {
    return {};
  }
  return kCodes[static_cast<size_t>(number - 1)];
}

int32_t CountryCodeTable::numberOf(std::string_view code) {
  // Case-sensitive binary search: "DE" sits at index 55 and gives 56, while "de" is not found and
  // gives 0.
  const auto found = std::lower_bound(kCodes.begin(), kCodes.end(), code);
  if (found == kCodes.end() || *found != code) {
    return 0;
  }
  return static_cast<int32_t>(found - kCodes.begin()) + 1;
}

bool CountryCodeTable::drivesOnLeft(int32_t number) {
  const std::string_view code = codeOf(number);
  // The set holds std::string, so the view is copied into a string for the lookup.
  return !code.empty() && leftHandTraffic().contains(std::string(code));
}
