/*
 * Reads one speed profile file into a map from road type id to three cost factors, plus the sum of
 * the distinct ids. read empties the profile, opens the file through RouterTextFile and passes
 * every non-comment line beginning with "H:" to readTypeLine. That call turns each speed into
 * kRouterReferenceSpeedKmh divided by the speed. The first bad line stops the read and keeps the
 * types taken so far.
 */
#include "shared/vxcc/router/config/CRoutingProfile.h"

#include <cmath>
#include <string_view>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/config/ConfigLineScanner.h"
#include "shared/vxcc/router/config/RouterTextFile.h"

RouteStatus CRoutingProfile::read(const std::string& folder, const std::string& name) {
  // Clearing first makes each read a replacement rather than a merge, and a missing file leaves
  // the profile empty.
  speeds_.clear();
  typeIdSum_ = 0;
  const std::string path = folder + "/" + name;
  RouterTextFile file;
  switch (file.open(path)) {
    case RouterTextFile::OpenResult::kMissing:
      engineLogError(EngineLogModule::Router, "Routing Speed Profile not found! Path is: %s",
                     path.c_str());
      return eRESOURCE_FILE_MISSING;
    case RouterTextFile::OpenResult::kTooLarge:
      engineLogError(EngineLogModule::Router, "Routing Speed Profile too large: %s", path.c_str());
      return eFAILED_READING_ROUTING_PROFILES;
    case RouterTextFile::OpenResult::kOpened:
      break;
  }
  std::string_view line;
  while (file.nextLine(line)) {
    // Lines of any other form are ignored, not refused.
    if (line.substr(0, 2) != "H:") {
      continue;
    }
    const RouteStatus status = readTypeLine(line);
    if (status != eSUCCESS) {
      return status;
    }
  }
  return eSUCCESS;
}

RouteStatus CRoutingProfile::readTypeLine(std::string_view line) {
  ConfigLineScanner scan(line);
  std::string_view typeName;
  int32_t id = 0;
  std::array<float, 3> speeds{};
  // The text before the first tab is skipped over. Because the line starts with "H:", it also
  // holds that prefix.
  if (!scan.textUntil("\t", typeName)) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  scan.skipBlanks();
  if (!scan.int32(id)) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  SpeedFactors factors{};
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    scan.skipBlanks();
    if (!scan.number(speeds[i]) || !isNonNegativeFinite(speeds[i])) {
      return eFAILED_READING_ROUTING_PROFILES;
    }
    // For example, a speed of 65 gives 130 / 65 = 2.0, and a speed of 0 gives factor 0 rather than
    // a division by zero.
    factors[i] = speeds[i] == 0.0f ? 0.0f : kRouterReferenceSpeedKmh / speeds[i];
    // A speed so small that its factor leaves the float range is no speed.
    if (!std::isfinite(factors[i])) {
      return eFAILED_READING_ROUTING_PROFILES;
    }
  }
  // A repeated id overwrites its factors and counts once, so a country profile that
  // repeats a type still covers the same types as the default.
  const auto [entry, added] = speeds_.insert_or_assign(id, factors);
  // For ids 1, 2 and 2, the sum is 3 and typeCount() is 2.
  if (added) {
    typeIdSum_ += id;
  }
  return eSUCCESS;
}
