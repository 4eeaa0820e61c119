/*
 * Reads the map-specific routing switches into one process-wide record. readFile dispatches each
 * line on its first byte, sets a switch through readSwitch and marks it in a bitmask, and stops at
 * a "fileName=" line, passing back its target. read skips work once a file has set all three
 * switches, and follows one redirect to a plain file name in the same folder. A missing or
 * oversized file returns eRESOURCE_FILE_MISSING and keeps the earlier switch values.
 */
#include "shared/vxcc/router/config/MapSpecificConfig.h"

#include <cstdint>
#include <string_view>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/config/ConfigLineScanner.h"
#include "shared/vxcc/router/config/RouterTextFile.h"

namespace {

// A map names only a file beside its own configuration: nothing that leaves the folder.
bool isPlainFileName(std::string_view name) {
  // The explicit length 3 keeps the NUL byte among the stop bytes. A plain literal would end
  // before it.
  return !name.empty() && name.size() <= MapSpecificConfig::kMaxRedirectNameBytes && name != "." &&
         name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// "<key>=<number>": true and the switch when the line is that key's.
bool readSwitch(std::string_view line, std::string_view key, bool& value) {
  ConfigLineScanner scan(line);
  int32_t number = 0;
  // The key must be followed directly by "=", so "useAnyOSMPlusSpeed = 1" is not matched. Blanks
  // after "=" are allowed, and text after the number is ignored.
  if (!scan.literal(key) || !scan.literal("=") || !scan.int32(number)) {
    return false;
  }
  // Any nonzero value, such as 2 or -1, turns the switch on.
  value = number != 0;
  return true;
}

constexpr unsigned kReduceSeen = 1u << 0;
constexpr unsigned kCarSpeedsSeen = 1u << 1;
constexpr unsigned kOsmPlusSeen = 1u << 2;
constexpr unsigned kAllSeen = kReduceSeen | kCarSpeedsSeen | kOsmPlusSeen;

}  // namespace

MapSpecificConfig& MapSpecificConfig::instance() {
  static MapSpecificConfig config;
  return config;
}

RouteStatus MapSpecificConfig::read(const std::string& folder, const std::string& name) {
  if (complete) {
    return eSUCCESS;
  }
  redirected = false;
  std::string target;
  RouteStatus status = readFile(folder, name, target);
  // This returns when the first file failed or had no "fileName=" line.
  if (status != eSUCCESS || target.empty()) {
    return status;
  }
  if (!isPlainFileName(target)) {
    engineLog(EngineLogModule::Router, "Map-specific configuration: file name refused: %s",
              target.c_str());
    // A refused target keeps the first file's switches and still counts as success.
    return eSUCCESS;
  }
  redirected = true;
  // The file redirected to ends at its own "fileName=" line, if it has one: one redirect
  // is followed, never a chain.
  std::string ignored;
  return readFile(folder, target, ignored);
}

RouteStatus MapSpecificConfig::readFile(const std::string& folder, const std::string& name,
                                        std::string& target) {
  // path and fileName are set before opening, so they name even a file that turned out to be
  // missing.
  path = folder + "/" + name;
  fileName = name;
  RouterTextFile file;
  switch (file.open(path)) {
    case RouterTextFile::OpenResult::kMissing:
      engineLog(EngineLogModule::Router,
                "Map-specific configuration file not found! Path is: %s. Will go back to "
                "default values",
                path.c_str());
      return eRESOURCE_FILE_MISSING;
    case RouterTextFile::OpenResult::kTooLarge:
      engineLogError(EngineLogModule::Router,
                     "Map-specific configuration file too large: %s. Will go back to default "
                     "values",
                     path.c_str());
      return eRESOURCE_FILE_MISSING;
    case RouterTextFile::OpenResult::kOpened:
      break;
  }
  unsigned seen = 0;
  std::string_view line;
  while (file.nextLine(line)) {
    if (line.empty()) {
      continue;
    }
    std::string_view word;
    // Lines starting with any other byte are ignored.
    switch (line.front()) {
      case 'f': {
        ConfigLineScanner scan(line);
        if (scan.literal("fileName=") && scan.word(word)) {
          target.assign(word);
          // Only switches found before the "fileName=" line count toward complete.
          complete = seen == kAllSeen;
          return eSUCCESS;
        }
        break;
      }
      case 'r':
        if (readSwitch(line, "reduceNonFC1ExplorationArea", reduceNonFC1ExplorationArea)) {
          seen |= kReduceSeen;
        }
        break;
      case 'u':
        if (readSwitch(line, "useCarConfigurationSpeeds", useCarConfigurationSpeeds)) {
          seen |= kCarSpeedsSeen;
        } else if (readSwitch(line, "useAnyOSMPlusSpeed", useAnyOSMPlusSpeed)) {
          seen |= kOsmPlusSeen;
        }
        break;
      default:
        break;
    }
  }
  // After a redirect, complete reflects only the target file, since seen starts again at 0.
  complete = seen == kAllSeen;
  return eSUCCESS;
}
