/*
 * Collects numbered via points from "v<n>" keys in degrees and "vM<n>" keys in Mercator, stores
 * each in both forms, and appends them to the input in ascending number order. The via type is
 * read first. A bad value, or too many points, fails the whole call before the input's via list
 * changes, though viaType may already be set.
 */
#include "shared/vxcc/router/server/RequestViaPoints.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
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
    // A missing key means type 0, exact.
    viaType = 0;
    return kApiCodeSuccess;
  }
  for (const ViaTypeName& row : kViaTypeNames) {
    // The comparison is case-sensitive, so "tsp" is refused.
    if (found->second == row.name) {
      viaType = row.type;
      return kApiCodeSuccess;
    }
  }
  return kApiCodeInvalidValue;
}

// The via number of a key that is the prefix followed by exactly one whole number.
std::optional<int32_t> viaNumberOf(std::string_view key, std::string_view prefix) {
  // At least one character must follow the prefix, so a bare "v" is not a via key.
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

struct ViaValue {
  std::string_view text;
  bool isMercator;
};

// The degrees are derived back from the Mercator point, so even "v" entries carry converted rather
// than given degrees.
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
  // Each via number's value, in number order; of "v<n>" and "vM<n>" the Mercator form,
  // exact as given, wins.
  std::map<int32_t, ViaValue> values;
  for (const auto& [key, value] : parameters) {
    if (const std::optional<int32_t> mercatorNumber = viaNumberOf(key, "vM")) {
      // A Mercator entry overwrites any geo entry already stored for the number, and a geo entry
      // never replaces one, so the map's iteration order doesn't change the result.
      values.insert_or_assign(*mercatorNumber, ViaValue{value, true});
    } else if (const std::optional<int32_t> geoNumber = viaNumberOf(key, "v")) {
      values.try_emplace(*geoNumber, ViaValue{value, false});
    }
  }
  std::vector<ViaPointEntry> viaPoints;
  for (const auto& [number, via] : values) {
    std::array<int32_t, 2> mercator{0, 0};
    code = readViaMercator(via.text, via.isMercator, mercator);
    if (code != kApiCodeSuccess) {
      return code;
    }
    // A point at Mercator 0,0 is skipped without error and takes no slot.
    if (mercator[0] == 0 && mercator[1] == 0) {
      continue;
    }
    // The check runs before pushing, so at most kMaxRequestViaPoints are kept, and the next point
    // that isn't skipped fails the call.
    if (viaPoints.size() >= static_cast<std::size_t>(kMaxRequestViaPoints)) {
      engineLogError(EngineLogModule::Router, "Invalid nb of via points");
      return kApiCodeInvalidValue;
    }
    engineLog(EngineLogModule::Router, "Found via point %d, with merc (x,y) (%d,%d)", number,
              mercator[0], mercator[1]);
    viaPoints.push_back(viaPointAt(mercator, number));
  }
  // The points are appended rather than assigned, so via points already in the input stay ahead of
  // these.
  input.viaPoints.insert(input.viaPoints.end(), viaPoints.begin(), viaPoints.end());
  return kApiCodeSuccess;
}
