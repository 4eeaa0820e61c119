/*
 * Reads one route mode's parameter file line by line into the public fields, then derives slope
 * cost factors and bicycle speed factors from what was read. read() sends each line to a reader
 * chosen by its first letter. Each reader parses its line with ConfigLineScanner and checks ranges
 * before it writes a field. The derivations run only after every line is in, so "SA:", "S:", "H:"
 * and key lines may come in any order. The outcome is kept in fileRead and valid, so the file is
 * parsed at most once.
 */
#include "shared/vxcc/router/config/CRoutingParameters.h"

#include <cmath>
#include <variant>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/config/ConfigLineScanner.h"
#include "shared/vxcc/router/config/RouterTextFile.h"

namespace {

// A named scalar of the file ("k..." lines) and the member it sets.
struct ParameterKey {
  std::string_view name;
  // Scalar keys hold either a flag or a float; readKey picks the branch by which alternative is
  // stored.
  std::variant<bool CRoutingParameters::*, float CRoutingParameters::*> member;
};

// Only these seven names are recognised; any other "k..." line is ignored.
const std::array<ParameterKey, 7> kParameterKeys{{
    {"kImposeTheUseOfSlopeRouting", &CRoutingParameters::imposeTheUseOfSlopeRouting},
    {"kBicycleQuietMajorRoad_factor", &CRoutingParameters::bicycleQuietMajorRoadFactor},
    {"kBicycleQuietMediumRoad_factor", &CRoutingParameters::bicycleQuietMediumRoadFactor},
    {"kBicycleQuietPath_factor", &CRoutingParameters::bicycleQuietPathFactor},
    {"kBicycleDelayPerStep", &CRoutingParameters::bicycleDelayPerStep},
    {"kAvoidFerriesPenaltyFactor", &CRoutingParameters::avoidFerriesPenaltyFactor},
    {"kBICYCLE_SCALING_SPEED", &CRoutingParameters::bicycleScalingSpeed},
}};

bool barrierModeOf(std::string_view word, int32_t& mode) {
  if (word == "ride") {
    mode = kBarrierRide;
  } else if (word == "walk") {
    mode = kBarrierWalk;
  } else if (word == "carry") {
    mode = kBarrierCarry;
  } else {
    return false;
  }
  return true;
}

bool slopeAccountingOf(std::string_view word, int32_t& accounting) {
  if (word == "raw-factor") {
    accounting = kSlopeRawFactor;
  } else if (word == "percentage") {
    accounting = kSlopePercentage;
  } else if (word == "energy" || word == "cost-per-unit") {
    accounting = kSlopeEnergy;
  } else {
    return false;
  }
  return true;
}

// Seconds as the barrier table keeps them: truncated, and only what an int32 holds.
bool wholeSeconds(float value, int32_t& seconds) {
  // 2147483648.0f is the first float past the int32 maximum, so anything the cast below could not
  // hold is rejected, as are negatives, NaN and infinities.
  if (!isNonNegativeFinite(value) || value >= 2147483648.0f) {
    return false;
  }
  // The cast truncates toward zero, e.g. 12.9 becomes 12 seconds.
  seconds = static_cast<int32_t>(value);
  return true;
}

// ",name," between a class index and its values: a name of at least one byte.
bool skipNameField(ConfigLineScanner& scan) {
  std::string_view name;
  // textUntil must yield at least one byte, so ",," with an empty name fails the line.
  return scan.literal(",") && scan.textUntil(",", name) && scan.literal(",");
}

}  // namespace

CRoutingParameters::CRoutingParameters(const std::string& folder, const std::string& name)
    : path(folder + "/" + name) {
  // A factor of 1 leaves cost unchanged; slopeValues at 1 keeps the percentage default meaningful
  // for steps no "S:" line names.
  slopeFactors.fill(1.0f);
  slopeValues.fill(1.0f);
}

RouteStatus CRoutingParameters::read() {
  if (fileRead) {
    // A cached result: an earlier failure reports eINVALID_PARAMS whatever its original status
    // was.
    return valid ? eSUCCESS : eINVALID_PARAMS;
  }
  RouterTextFile file;
  switch (file.open(path)) {
    case RouterTextFile::OpenResult::kMissing:
      engineLog(EngineLogModule::Router, "Profile-parameter file not found %s. use default",
                path.c_str());
      // fileRead stays false here, so a later read() tries to open the file again.
      return eRESOURCE_FILE_MISSING;
    case RouterTextFile::OpenResult::kTooLarge:
      engineLogError(EngineLogModule::Router, "Profile-parameter file too large: %s", path.c_str());
      fileRead = true;
      valid = false;
      return eFAILED_READING_ROUTING_PROFILES;
    case RouterTextFile::OpenResult::kOpened:
      break;
  }
  fileRead = true;
  RouteStatus status = eSUCCESS;
  std::string_view line;
  // Parsing stops at the first failing line; fields set by earlier lines keep their values.
  while (status == eSUCCESS && file.nextLine(line)) {
    status = readLine(line);
  }
  if (status == eSUCCESS) {
    // Slope and speed conversion run only after all lines, because "SA:" and the
    // bicycleScalingSpeed key may appear after the lines they affect.
    status = computeSlopeFactors();
  }
  if (status == eSUCCESS) {
    status = convertSpeeds();
  }
  valid = status == eSUCCESS;
  return status;
}

RouteStatus CRoutingParameters::readLine(std::string_view line) {
  if (line.empty()) {
    return eSUCCESS;
  }
  switch (line.front()) {
    case 'B':
      return readBarrier(line);
    case 'F':
      return readClassFactor(line.substr(1), surfaceFactors, eINCONSISTENT_ROAD_SURFACE_CONFIGFILE);
    case 'H':
      return readSpeeds(line);
    case 'L':
      return readClassFactor(line.substr(1), lFactors, eINCONSISTENT_ROUTE_PARAMETER);
    case 'S':
      // "SA:" picks the accounting; any other 'S' line is a slope step value.
      return line.substr(0, 2) == "SA" ? readSlopeAccounting(line) : readSlope(line);
    case 'W':
      return readClassFactor(line.substr(1), widthFactors, eINCONSISTENT_ROAD_WIDTH_CONFIGFILE);
    case 'k':
      // Key lines cannot fail the read.
      readKey(line);
      return eSUCCESS;
    default:
      // Lines with any other first byte, comments included, are skipped.
      return eSUCCESS;
  }
}

RouteStatus CRoutingParameters::readBarrier(std::string_view line) {
  ConfigLineScanner scan(line);
  int32_t index = 0;
  std::string_view modeWord;
  float first = 0.0f;
  float second = 0.0f;
  BarrierCost barrier;
  if (!scan.literal("B:") || !scan.int32(index) || !skipNameField(scan) ||
      !scan.textUntil(",", modeWord) || !scan.literal(",") || !scan.number(first) ||
      !scan.literal(",") || !scan.number(second)) {
    return eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE;
  }
  // Class 0 is rejected because it stands for no barrier; an unknown mode word or a bad second
  // value also fails the whole line.
  if (index < 1 || index >= static_cast<int32_t>(barriers.size()) ||
      !barrierModeOf(modeWord, barrier.mode) || !wholeSeconds(first, barrier.seconds) ||
      !wholeSeconds(second, barrier.avoidedSeconds)) {
    return eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE;
  }
  barriers[static_cast<std::size_t>(index)] = barrier;
  return eSUCCESS;
}

// "F:", "W:" and "L:" lines: "<letter>:index,name,factor" with the letter already taken.
RouteStatus CRoutingParameters::readClassFactor(std::string_view line, std::span<float> factors,
                                                RouteStatus failure) {
  ConfigLineScanner scan(line);
  int32_t index = 0;
  float factor = 0.0f;
  if (!scan.literal(":") || !scan.int32(index) || !skipNameField(scan) || !scan.number(factor)) {
    return failure;
  }
  // Out-of-range indexes and negative or non-finite factors fail the line with the caller's status
  // instead of being ignored.
  if (index < 0 || index >= static_cast<int32_t>(factors.size()) || !isNonNegativeFinite(factor)) {
    return failure;
  }
  factors[static_cast<std::size_t>(index)] = factor;
  return eSUCCESS;
}

RouteStatus CRoutingParameters::readSpeeds(std::string_view line) {
  ConfigLineScanner scan(line);
  std::string_view name;
  int32_t id = 0;
  std::array<float, 3> values{};
  // "H:name<TAB>id v1 v2 v3": the name runs to the first tab and is not kept.
  if (!scan.literal("H:") || !scan.textUntil("\t", name)) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  scan.skipBlanks();
  if (!scan.int32(id)) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  for (float& value : values) {
    scan.skipBlanks();
    if (!scan.number(value) || !isNonNegativeFinite(value)) {
      return eFAILED_READING_ROUTING_PROFILES;
    }
  }
  // Any id is accepted; a repeated id overwrites the earlier values.
  speeds[id] = values;
  return eSUCCESS;
}

RouteStatus CRoutingParameters::readSlopeAccounting(std::string_view line) {
  ConfigLineScanner scan(line);
  std::string_view word;
  if (!scan.literal("SA:") || !scan.word(word) || !slopeAccountingOf(word, slopeAccounting)) {
    return eINCONSISTENT_SLOPES_CONFIGFILE;
  }
  return eSUCCESS;
}

RouteStatus CRoutingParameters::readSlope(std::string_view line) {
  ConfigLineScanner scan(line);
  int32_t step = 0;
  float value = 0.0f;
  if (!scan.literal("S:") || !scan.int32(step) || !scan.literal(",") || !scan.number(value) ||
      !isNonNegativeFinite(value)) {
    return eINCONSISTENT_SLOPES_CONFIGFILE;
  }
  // A step outside -15..15 is parsed and checked but not stored, and the line still succeeds.
  if (step >= -kSlopeStepRange && step <= kSlopeStepRange) {
    slopeValues[static_cast<std::size_t>(step + kSlopeStepRange)] = value;
  }
  return eSUCCESS;
}

void CRoutingParameters::readKey(std::string_view line) {
  ConfigLineScanner scan(line);
  std::string_view name;
  float value = 0.0f;
  // The key name runs to the first tab; a line without one fails textUntil and matches no key.
  scan.textUntil("\t", name);
  scan.skipBlanks();
  // A key without a value sets 0.
  scan.number(value);
  // A value no scalar of the router can take leaves the key as it was.
  if (!isNonNegativeFinite(value)) {
    return;
  }
  for (const ParameterKey& key : kParameterKeys) {
    if (key.name != name) {
      continue;
    }
    if (const auto* flag = std::get_if<bool CRoutingParameters::*>(&key.member)) {
      // Any nonzero value sets the flag, e.g. 0.5 gives true.
      this->*(*flag) = value != 0.0f;
    } else {
      this->*std::get<float CRoutingParameters::*>(key.member) = value;
    }
    return;
  }
}

RouteStatus CRoutingParameters::computeSlopeFactors() {
  switch (slopeAccounting) {
    case kSlopeRawFactor:
      for (std::size_t i = 0; i < kSlopeStepCount; ++i) {
        // Negated so that NaN also fails; a raw factor below 1, which would make climbing cheaper
        // than flat ground, is refused.
        if (!(slopeValues[i] >= 1.0f)) {
          return eINCONSISTENT_SLOPES_CONFIGFILE;
        }
        slopeFactors[i] = slopeValues[i];
      }
      return eSUCCESS;
    case kSlopePercentage:
      for (std::size_t i = 0; i < kSlopeStepCount; ++i) {
        // Percent extra cost, e.g. 20 becomes 1.2 and 0 becomes 1.
        slopeFactors[i] = slopeValues[i] / 100.0f + 1.0f;
      }
      return eSUCCESS;
    case kSlopeEnergy: {
      // The smallest positive value is the unit; e.g. values 0, 2 and 6 give factors 1, 2 and 4.
      // With no positive value every factor is 1.
      float smallest = 0.0f;
      for (const float value : slopeValues) {
        if (value > 0.0f && (smallest == 0.0f || value < smallest)) {
          smallest = value;
        }
      }
      for (std::size_t i = 0; i < kSlopeStepCount; ++i) {
        slopeFactors[i] = smallest > 0.0f ? slopeValues[i] / smallest + 1.0f : 1.0f;
        // Values far apart can leave the float range.
        if (!std::isfinite(slopeFactors[i])) {
          return eINCONSISTENT_SLOPES_CONFIGFILE;
        }
      }
      return eSUCCESS;
    }
    default:
      return eINCONSISTENT_SLOPES_CONFIGFILE;
  }
}

RouteStatus CRoutingParameters::convertSpeeds() {
  // A file with no "H:" line is treated as failed.
  if (speeds.empty()) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  for (auto& [id, values] : speeds) {
    // Only the first two values become cost factors; the third stays a speed. E.g. with
    // bicycleScalingSpeed 20, a speed of 10 becomes 2 and 0 stays 0.
    for (std::size_t i = 0; i < 2; ++i) {
      values[i] = values[i] == 0.0f ? 0.0f : bicycleScalingSpeed / values[i];
      // A tiny nonzero speed can overflow the quotient to infinity.
      if (!std::isfinite(values[i])) {
        return eFAILED_READING_ROUTING_PROFILES;
      }
    }
  }
  return eSUCCESS;
}
