#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/positioning/tracker/PoiTrackerRecords.h"

// The warning rules by place type and country key, ordered by type, then key.
using PoiWarningRules = std::map<std::pair<int32_t, std::string>, PoiWarningRule>;

// One line of a warning rules file: "country key,advice name,random flag,distance,...",
// where the key is a two-letter country code or "GENERIC".
struct PoiWarningRuleLine {
  std::string countryKey;
  PoiWarningRule rule;
};

// The longest line read, without its line end; a longer one is skipped whole.
inline constexpr std::size_t kMaxWarningRuleLineBytes = 4096;

// The rule lines of a warning rules file in file order, read from the current position to
// the end. Lines starting with '#' and lines without a ',' are skipped; a CRLF line end
// counts as LF. The random flag is true only for "true" in any case; a distance is read as
// leading digits (none give 0), and one outside the 32-bit range is skipped.
std::vector<PoiWarningRuleLine> readPoiWarningRules(std::FILE* file);

// Adds the lines of the warning rules file at `path` to the rules as the type's, a later
// line replacing an earlier one of the same key. False, and nothing added, when the path is
// no regular file that can be read.
bool addWarningRulesFile(PoiWarningRules& rules, int32_t type, const std::string& path);
