/*
 * Parses the "alternates" key of a route request into an AlternativesRequest. parseAlternates
 * resets the request and then maps the mode word to one of three outcomes: no alternatives, the
 * default set (with or without traffic), or, for "custom", readCustomAlternates.
 * readCustomAlternates reads the descriptor count, the filter and the route count, then each
 * numbered "al<i>" descriptor through readDescriptor, which takes its profile from
 * readDescriptorProfile and its factors from readDescriptorFactors. Every reader returns an API
 * code, and the first code that is not success ends the parse and is passed up.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RouteProfileNames.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// Kind value for a custom request; buildAlternatesQuery writes the numbered descriptors only for
// kind 2.
constexpr int32_t kAlternativesCustom = 2;

// Logs the message to the router error log and hands back the code, so a check can refuse in a
// single return.
int32_t refuse(int32_t code, const char* message) {
  engineLogError(EngineLogModule::Router, "%s", message);
  return code;
}

// A count that must be given and lie within 1..largest.
int32_t readCount(const RequestParameters& parameters, const char* key, int32_t largest,
                  const char* missing, const char* invalid, int32_t& count) {
  bool present = false;
  // A value that does not parse as an integer is refused with the invalid message before presence
  // is looked at.
  if (readIntParameter(parameters, key, count, present) != kApiCodeSuccess) {
    return refuse(kApiCodeInvalidValue, invalid);
  }
  if (!present) {
    return refuse(kApiCodeMissingKey, missing);
  }
  // Only the upper bound is tested here; any lower bound is left to the caller, as
  // readCustomAlternates does for the descriptor count.
  if (count > largest) {
    return refuse(kApiCodeInvalidValue, invalid);
  }
  return kApiCodeSuccess;
}

// The profile of descriptor "al<i>": its code, else its name.
int32_t readDescriptorProfile(const RequestParameters& parameters, const std::string& key,
                              SRouteProfile& profile) {
  int32_t code = 0;
  bool present = false;
  // The numeric code wins: when "al<i>ProfileCode" is present, "al<i>Profile" is never looked at,
  // and this is the form buildAlternatesQuery writes.
  if (readIntParameter(parameters, key + "ProfileCode", code, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  if (present) {
    profile.decodeProfileCode(static_cast<uint32_t>(code));
    return kApiCodeSuccess;
  }
  // Without a code the name is required; a missing name gives the missing-key code and an unknown
  // one the invalid-value code, neither of them logged.
  const auto name = parameters.find(key + "Profile");
  if (name == parameters.end()) {
    return kApiCodeMissingKey;
  }
  int32_t mode = 0;
  if (!profileNumberOfName(name->second, mode)) {
    return kApiCodeInvalidValue;
  }
  profile.fromRouteMode(mode);
  return kApiCodeSuccess;
}

// Factors "al<i>Fact<j>" from j = 0 until one is absent; the rest keep 0. A factor that
// is no finite number refuses the request, as every other malformed number does.
int32_t readDescriptorFactors(const RequestParameters& parameters, const std::string& key,
                              AlternativeSetting& setting) {
  int32_t factorCount = 0;
  bool present = false;
  // Negative counts are refused silently, counts above kMaxAlternateFactors with a log line.
  if (readIntParameter(parameters, key + "NbFact", factorCount, present) != kApiCodeSuccess ||
      factorCount < 0) {
    return kApiCodeInvalidValue;
  }
  if (factorCount > CRouteServerRequestTs::kMaxAlternateFactors) {
    return refuse(kApiCodeInvalidValue, "Invalid nb of alternate factors");
  }
  // With no factors, setting.factors stays empty and the cumulative flag is not read;
  // readDescriptor then bases its route default on zero factors.
  if (factorCount == 0) {
    return kApiCodeSuccess;
  }
  if (readYesNo(parameters, key + "FactCumul", setting.factorsCumulative, present) !=
      kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  // Sizing to the declared count first means a gap still yields the full count, e.g. NbFact=3 with
  // only Fact0 given gives the read factor and two zeros.
  setting.factors.assign(static_cast<std::size_t>(factorCount), 0.0f);
  for (std::size_t index = 0; index < setting.factors.size(); ++index) {
    if (readFloatParameter(parameters, key + "Fact" + std::to_string(index), setting.factors[index],
                           present) != kApiCodeSuccess) {
      return kApiCodeInvalidValue;
    }
    if (!present) {
      break;
    }
  }
  return kApiCodeSuccess;
}

int32_t readDescriptor(const RequestParameters& parameters, int32_t index,
                       AlternativeSetting& setting) {
  const std::string key = "al" + std::to_string(index);
  // Profile first, then factors; a failure in either returns its code before MaxNRoutes is read.
  int32_t code = readDescriptorProfile(parameters, key, setting.profile);
  if (code == kApiCodeSuccess) {
    code = readDescriptorFactors(parameters, key, setting);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  int32_t maxRoutes = -1;
  bool present = false;
  if (readIntParameter(parameters, key + "MaxNRoutes", maxRoutes, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  // Any negative maximum falls back to one more than the factor count: with 2 factors and no
  // usable MaxNRoutes, 3 routes.
  setting.maxRoutes = maxRoutes >= 0 ? maxRoutes : static_cast<int32_t>(setting.factors.size()) + 1;
  return kApiCodeSuccess;
}

int32_t readCustomAlternates(const RequestParameters& parameters,
                             AlternativesRequest& alternatives) {
  // The kind is set before any check, so it stays custom even when a later read refuses the
  // request.
  alternatives.kind = kAlternativesCustom;
  int32_t descriptorCount = 0;
  int32_t code =
      readCount(parameters, "alNbDescriptors", CRouteServerRequestTs::kMaxAlternateDescriptors,
                "Missing nb of alternate descriptors", "Invalid nb of alternate descriptors",
                descriptorCount);
  if (code != kApiCodeSuccess) {
    return code;
  }
  if (descriptorCount < 1) {
    return refuse(kApiCodeInvalidValue, "Invalid nb of alternate descriptors");
  }
  bool present = false;
  // The filter flag is required; a malformed value is refused without logging, a missing one with
  // a log line.
  if (readYesNo(parameters, "alFilter", alternatives.filter, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  if (!present) {
    return refuse(kApiCodeMissingKey, "Missing filter of alternate routes");
  }
  code = readCount(parameters, "alNbRoutes", CRouteServerRequestTs::kMaxAlternateRoutes,
                   "Missing nb of desired alternates", "Invalid nb of desired alternates",
                   alternatives.count);
  if (code != kApiCodeSuccess) {
    return code;
  }
  // Settings are reset to defaults for the declared count; a failing descriptor returns at once,
  // leaving the descriptors after it at their defaults.
  alternatives.settings.assign(static_cast<std::size_t>(descriptorCount), AlternativeSetting{});
  for (int32_t index = 0; index < descriptorCount; ++index) {
    code =
        readDescriptor(parameters, index, alternatives.settings[static_cast<std::size_t>(index)]);
    if (code != kApiCodeSuccess) {
      return code;
    }
  }
  return kApiCodeSuccess;
}

}  // namespace

int32_t CRouteServerRequestTs::parseAlternates(const RequestParameters& parameters,
                                               SRouteServerInput& input) const {
  // Reset first, so an absent key or an off word leaves no alternatives from an earlier parse.
  input.alternatives = AlternativesRequest{};
  const auto mode = parameters.find("alternates");
  if (mode == parameters.end()) {
    return kApiCodeSuccess;
  }
  const std::string& name = mode->second;
  if (name == "none" || name == "no" || name == "0") {
    return kApiCodeSuccess;
  }
  // All four words select the default set; only "defaultTraffic" passes true.
  if (name == "default" || name == "yes" || name == "1" || name == "defaultTraffic") {
    input.setDefaultAlternatives(name == "defaultTraffic");
    return kApiCodeSuccess;
  }
  if (name == "custom") {
    return readCustomAlternates(parameters, input.alternatives);
  }
  // Any other word is logged and refused.
  return refuse(kApiCodeInvalidValue, "Invalid alternate mode");
}
