#include "shared/vxcc/router/server/RequestViaPoints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

struct ViaTypeName {
  std::string_view name;
  int32_t type;
};

constexpr std::array<ViaTypeName, 4> kViaTypeNames{{
    {"exact", 0},
    {"magnetic", 1},
    {"best", 2},
    {"TSP", 3},
}};

int32_t readViaType(const RequestParameters& parameters, int32_t& viaType) {
  const auto found = parameters.find("viaType");
  if (found == parameters.end()) {
    viaType = 0;
    return kApiCodeSuccess;
  }
  for (const ViaTypeName& row : kViaTypeNames) {
    if (found->second == row.name) {
      viaType = row.type;
      return kApiCodeSuccess;
    }
  }
  return kApiCodeInvalidValue;
}

// The via number of a key that is the prefix followed by exactly one whole number.
std::optional<int32_t> viaNumberOf(std::string_view key, std::string_view prefix) {
  if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) {
    return std::nullopt;
  }
  int32_t number = 0;
  const char* end = key.data() + key.size();
  const auto [stop, error] = std::from_chars(key.data() + prefix.size(), end, number);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return number;
}

// The Mercator point of a via value: "vM" values as they stand, "v" values converted
// from degrees.
int32_t readViaMercator(std::string_view value, bool isMercator, std::array<int32_t, 2>& mercator) {
  if (isMercator) {
    return readMercatorCoordinate(value, mercator[0], mercator[1], kApiCodeBadStart);
  }
  float longitude = 0.0f;
  float latitude = 0.0f;
  const int32_t code = readGeoCoordinate(value, longitude, latitude, kApiCodeBadStart);
  if (code != kApiCodeSuccess) {
    return code;
  }
  mercator = mercatorOfRequestCoordinate(longitude, latitude);
  return kApiCodeSuccess;
}

ViaPointEntry viaPointAt(std::array<int32_t, 2> mercator, int32_t number) {
  ViaPointEntry entry;
  const std::array<float, 2> geo = inputGeoOf(mercator);
  entry.longitude = geo[0];
  entry.latitude = geo[1];
  entry.mercatorX = mercator[0];
  entry.mercatorY = mercator[1];
  entry.sequence = number;
  return entry;
}

}  // namespace

int32_t readViaPoints(const RequestParameters& parameters, SRouteServerInput& input) {
  int32_t code = readViaType(parameters, input.viaType);
  if (code != kApiCodeSuccess) {
    return code;
  }
  std::unordered_set<int32_t> seenNumbers;
  std::vector<ViaPointEntry> viaPoints;
  for (const auto& [key, value] : parameters) {
    std::optional<int32_t> number = viaNumberOf(key, "vM");
    const bool isMercator = number.has_value();
    if (!isMercator) {
      number = viaNumberOf(key, "v");
    }
    if (!number || !seenNumbers.insert(*number).second) {
      continue;
    }
    std::array<int32_t, 2> mercator{0, 0};
    code = readViaMercator(value, isMercator, mercator);
    if (code != kApiCodeSuccess) {
      return code;
    }
    if (mercator[0] == 0 && mercator[1] == 0) {
      continue;
    }
    if (viaPoints.size() >= static_cast<std::size_t>(kMaxRequestViaPoints)) {
      engineLogError(EngineLogModule::Router, "Invalid nb of via points");
      return kApiCodeInvalidValue;
    }
    engineLog(EngineLogModule::Router, "Found via point %d, with merc (x,y) (%d,%d)", *number,
              mercator[0], mercator[1]);
    viaPoints.push_back(viaPointAt(mercator, *number));
  }
  // The table's walk follows its hashing; the route visits the points by their numbers.
  std::sort(viaPoints.begin(), viaPoints.end(),
            [](const ViaPointEntry& a, const ViaPointEntry& b) { return a.sequence < b.sequence; });
  input.viaPoints.insert(input.viaPoints.end(), viaPoints.begin(), viaPoints.end());
  return kApiCodeSuccess;
}
