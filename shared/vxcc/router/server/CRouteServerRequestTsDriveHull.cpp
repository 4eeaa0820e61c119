/*
 * Parses a drive-hull (reach) request and derives its energy weights. parseDriveHullRequest marks
 * the input as a reach request and reads, in order, the start, transport, units, allowed road
 * kinds and slopes, then lets selectRoutingProfile pick a profile for the transport and unit pair.
 * Only the energy unit goes on to parseEnergyWeights; round trip, the required range, the answer
 * form, the non-reachable flag and the timeout follow. The first failing step's code is returned,
 * and success is logged with the start and range.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

using NamedValue = std::pair<std::string_view, int32_t>;

// Transport numbers handed to selectRoutingProfile together with the unit.
constexpr std::array<NamedValue, 4> kTransports{{
    {"car", 0},
    {"bike", 1},
    {"pedestrian", 2},
    {"bike45", 3},
}};

constexpr int32_t kUnitEnergy = 2;

// Both energy spellings map to kUnitEnergy; buildDriveHullQuery chooses which spelling to write
// back from the map version.
constexpr std::array<NamedValue, 4> kUnits{{
    {"sec", 0},
    {"meter", 1},
    {"mWh", kUnitEnergy},
    {"watthour", kUnitEnergy},
}};

// The value of a required key's name: 610 without the key, 611 for a name not listed.
template <std::size_t N>
int32_t readNamedValue(const RequestParameters& parameters, const char* key,
                       const std::array<NamedValue, N>& names, int32_t& value) {
  const auto text = parameters.find(key);
  if (text == parameters.end()) {
    return kApiCodeMissingKey;
  }
  for (const auto& [name, named] : names) {
    if (text->second == name) {
      value = named;
      return kApiCodeSuccess;
    }
  }
  return kApiCodeInvalidValue;
}

// "response_type": "mercators" or "gps"; any other value keeps the form.
void readAnswerForm(const RequestParameters& parameters, int32_t& answerForm) {
  const auto type = parameters.find("response_type");
  // An absent key counts as "gps".
  if (type == parameters.end() || type->second == "gps") {
    answerForm = CRouteAsJson::kGeographicForm;
  } else if (type->second == "mercators") {
    answerForm = CRouteAsJson::kMercatorForm;
  }
}

}  // namespace

int32_t CRouteServerRequestTs::parseDriveHullRequest(const RequestParameters& parameters,
                                                     SRouteServerInput& input,
                                                     int32_t& answerForm) const {
  input.reachRequest = true;
  int32_t code = readStart(parameters, input);
  int32_t transport = 0;
  int32_t unit = 0;
  bool present = false;
  if (code == kApiCodeSuccess) {
    code = readNamedValue(parameters, "transport", kTransports, transport);
  }
  if (code == kApiCodeSuccess) {
    code = readNamedValue(parameters, "units", kUnits, unit);
  }
  if (code == kApiCodeSuccess) {
    code = readAllowedRoadKinds(parameters, input.routeProfile);
  }
  if (code == kApiCodeSuccess) {
    code = readYesNo(parameters, "slopes", input.routeProfile.useSlopes, present);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  // A transport and unit pair for which selectRoutingProfile reports no profile is refused with
  // kApiCodeNoProfile.
  if (!selectRoutingProfile(input, transport, unit)) {
    return kApiCodeNoProfile;
  }
  if (unit == kUnitEnergy) {
    code = parseEnergyWeights(parameters, input);
  }
  if (code == kApiCodeSuccess) {
    code = readYesNo(parameters, "roundTrip", input.roundTrip, present);
  }
  if (code == kApiCodeSuccess) {
    code = readIntParameter(parameters, "range", input.range, present);
    // The range has no default: a request that is otherwise well formed but lacks it is refused as
    // missing.
    if (code == kApiCodeSuccess && !present) {
      code = kApiCodeMissingKey;
    }
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  readAnswerForm(parameters, answerForm);
  // A malformed nonReachable value is not refused; it is taken as false.
  if (readYesNo(parameters, "nonReachable", input.nonReachable, present) != kApiCodeSuccess) {
    input.nonReachable = false;
  }
  code = readTimeout(parameters, input);
  if (code != kApiCodeSuccess) {
    return code;
  }
  engineLog(EngineLogModule::Router,
            "Drive Hull: Starting point (%dx,%dy) DriveHullRange %d, VX profile %d",
            input.startMercator[0], input.startMercator[1], input.range,
            input.routeProfile.toRouteMode());
  return kApiCodeSuccess;
}

int32_t CRouteServerRequestTs::parseEnergyWeights(const RequestParameters& parameters,
                                                  SRouteServerInput& input) const {
  // The size already held by input.energyWeights sets how many weights are read; it must be odd,
  // so that w0 has a middle slot and the w<i>/wn<i> pairs sit on either side of it.
  const std::size_t count = input.energyWeights.size();
  if (count % 2 == 0) {
    return kApiCodeNotComputable;
  }
  const std::size_t middle = count / 2;
  std::vector<float> weights(count, 1.0f);
  bool present = false;
  int32_t code = readFloatParameter(parameters, "w0", weights[middle], present);
  // Without w0 the call returns success and leaves the existing weights, weight factor and
  // normalised weights untouched.
  if (code != kApiCodeSuccess || !present) {
    return code;
  }
  // Each weight outwards defaults to its inner neighbour.
  for (std::size_t i = 1; i <= middle && code == kApiCodeSuccess; ++i) {
    // With five weights, w0=2, w1=3 and no other keys, the result is [2,2,2,3,3]: each step first
    // copies the inner values outwards, then the keys that are given overwrite them.
    weights[middle + i] = weights[middle + i - 1];
    weights[middle - i] = weights[middle - i + 1];
    code = readFloatParameter(parameters, "w" + std::to_string(i), weights[middle + i], present);
    if (code == kApiCodeSuccess) {
      code = readFloatParameter(parameters, "wn" + std::to_string(i), weights[middle - i], present);
    }
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  // The raw weights are stored before normalising, so the query builder can write them back as
  // they were read.
  input.energyWeights = weights;
  // The weight factor is the smallest positive weight; if there is none, or it is below 0.001, 1
  // is used instead, so the division never goes by zero or a tiny value.
  float smallest = weights.front();
  bool positiveFound = false;
  for (const float weight : weights) {
    if (weight > 0.0f && (!positiveFound || weight < smallest)) {
      smallest = weight;
      positiveFound = true;
    }
  }
  if (smallest < 0.001f) {
    smallest = 1.0f;
  }
  input.weightFactor = smallest;
  input.normalisedEnergyWeights.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // For [2,2,2,3,3] the factor is 2 and the normalised weights are [1,1,1,1.5,1.5].
    input.normalisedEnergyWeights[i] = weights[i] / smallest;
  }
  return kApiCodeSuccess;
}
