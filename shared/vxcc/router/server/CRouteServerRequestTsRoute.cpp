/*
 * Parses a route request's parameters into an SRouteServerInput and a set of answer flags, and
 * holds the start, timeout and road-kind readers that the drive-hull parser also uses.
 * parseRouteRequest reads the ends and via points, the reroute segment and the profile, then the
 * response type and the other answer flags, the context records and the alternatives, and finally
 * turns the answer flags into solver compute bits. Each step runs only while every earlier one has
 * succeeded, and the first failing API code is returned. The answer flags are read and written in
 * place, so bits the caller set stay unless a reader clears them.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RequestViaPoints.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteProfileNames.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

struct EndKey {
  std::string_view key;
  bool mercator;
};

// The point of the first key given, in Mercator x,y or in latitude,longitude; 610 when
// none is.
int32_t readEnd(const RequestParameters& parameters, std::initializer_list<EndKey> keys,
                int32_t rangeErrorCode, std::array<int32_t, 2>& mercator,
                std::array<float, 2>& geo) {
  // Keys are tried in the given order and the first present one decides: a malformed value there
  // is refused without trying the rest, e.g. a bad "destMercator" fails even when a good "dest" is
  // given.
  for (const EndKey& end : keys) {
    const auto text = parameters.find(std::string(end.key));
    if (text == parameters.end()) {
      continue;
    }
    if (end.mercator) {
      const int32_t code =
          readMercatorCoordinate(text->second, mercator[0], mercator[1], rangeErrorCode);
      if (code == kApiCodeSuccess) {
        // On success both forms are filled, each derived from the other.
        geo = inputGeoOf(mercator);
      }
      return code;
    }
    const int32_t code = readGeoCoordinate(text->second, geo[0], geo[1], rangeErrorCode);
    if (code == kApiCodeSuccess) {
      mercator = mercatorOfRequestCoordinate(geo[0], geo[1]);
    }
    return code;
  }
  return kApiCodeMissingKey;
}

// "reRouteInfo": the segment the route starts on, packed as the route query writes it.
int32_t readStartSegment(const RequestParameters& parameters, SRouteServerInput& input,
                         bool& present) {
  uint64_t packed = 0;
  const int32_t code = readUInt64Parameter(parameters, "reRouteInfo", packed, present);
  // Unpacks what packedStartSegment packs: 30066868245 gives point 7, tile 5, segment 2 and
  // direction 1. A missing key leaves the start segment as it was and present false.
  if (code == kApiCodeSuccess && present) {
    const auto low = static_cast<uint32_t>(packed);
    input.startSegment.tileId = static_cast<int32_t>((low >> 2) & 0x3FFFFu);
    input.startSegment.segmentIndex = static_cast<int32_t>(low >> 20);
    input.startSegment.pointIndex = static_cast<int32_t>(packed >> 32);
    input.startSegment.direction = static_cast<int32_t>(low & 3u);
  }
  return code;
}

// The route mode of "transport" (with "profile" for cars) or, without it, of "profile".
int32_t readRouteMode(const RequestParameters& parameters, int32_t& mode) {
  const auto transport = parameters.find("transport");
  const auto profile = parameters.find("profile");
  // A transport takes precedence; "profile" on its own is looked up by name.
  if (transport == parameters.end()) {
    if (profile == parameters.end()) {
      return kApiCodeMissingKey;
    }
    return profileNumberOfName(profile->second, mode) ? kApiCodeSuccess : kApiCodeInvalidValue;
  }
  // Pedestrian and bike ignore "profile"; for "car", only no profile, "fast" or "short" are
  // accepted, and any other transport is invalid.
  if (transport->second == "pedestrian") {
    mode = kRouteModePedestrian;
  } else if (transport->second == "bike") {
    mode = kRouteModeBicycleFast25;
  } else if (transport->second != "car") {
    return kApiCodeInvalidValue;
  } else if (profile == parameters.end() || profile->second == "fast") {
    mode = kRouteModeCarFastest;
  } else if (profile->second == "short") {
    mode = kRouteModeCarShortest;
  } else {
    return kApiCodeInvalidValue;
  }
  return kApiCodeSuccess;
}

// The route flags a request without a profile code may set.
int32_t readRouteSwitches(const RequestParameters& parameters, SRouteProfile& profile) {
  bool present = false;
  int32_t code = readYesNo(parameters, "liveTraffic", profile.useLiveTraffic, present);
  // incidentsOnlyRouting is read only when liveTraffic ends up on.
  if (code == kApiCodeSuccess && profile.useLiveTraffic) {
    code = readYesNo(parameters, "incidentsOnlyRouting", profile.useIncidents, present);
  }
  if (code == kApiCodeSuccess) {
    code = readYesNo(parameters, "liveTrafficETA", profile.useLiveTrafficETA, present);
  }
  if (code == kApiCodeSuccess) {
    code = readYesNo(parameters, "slopes", profile.useSlopes, present);
  }
  return code;
}

struct ResponseType {
  std::string_view name;
  uint32_t flags;
};

// Answer parts "response_type" names besides the tiles.
constexpr std::array<ResponseType, 6> kResponseTypes{{
    {"points", RouteAnswerFlags::kPoints},
    {"advice", RouteAnswerFlags::kAdvice},
    {"mortons", RouteAnswerFlags::kMortonPoints},
    {"mercators", RouteAnswerFlags::kMercatorPoints},
    {"segments", RouteAnswerFlags::kSegments},
    {"none", 0},
}};

// Parts only "response_type" asks for; a request without one (or with "none") has none.
constexpr uint32_t kResponseTypeFlags =
    RouteAnswerFlags::kPoints | RouteAnswerFlags::kAnyTiles | RouteAnswerFlags::kAdvice |
    RouteAnswerFlags::kMortonPoints | RouteAnswerFlags::kMercatorPoints |
    RouteAnswerFlags::kSegments;

int32_t readResponseType(const RequestParameters& parameters, bool startSegmentGiven,
                         uint32_t& flags) {
  const auto type = parameters.find("response_type");
  if (type == parameters.end()) {
    // Without a response type every response-type bit is cleared, including any the caller had
    // set.
    flags &= ~kResponseTypeFlags;
    return kApiCodeSuccess;
  }
  bool pageSegments = false;
  bool present = false;
  // segTiles is read for every response type, and a malformed value refuses the request, though
  // the value only matters for tiles.
  if (readYesNo(parameters, "segTiles", pageSegments, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  if (type->second == "tiles" || type->second == "fullTiles") {
    flags |= type->second == "tiles" ? RouteAnswerFlags::kTiles : RouteAnswerFlags::kFullTiles;
    if (pageSegments) {
      flags |= RouteAnswerFlags::kPageSegments;
    }
    // A reroute carries its own start segment, so the answer needs no context.
    if (!startSegmentGiven) {
      flags |= RouteAnswerFlags::kContext;
    }
    return kApiCodeSuccess;
  }
  for (const ResponseType& row : kResponseTypes) {
    if (type->second == row.name) {
      flags |= row.flags;
      // "none" has no bits of its own; it clears the whole response-type group, so only bits
      // outside that group survive.
      if (row.flags == 0) {
        flags &= ~kResponseTypeFlags;
      }
      return kApiCodeSuccess;
    }
  }
  // An unlisted response type is refused.
  return kApiCodeInvalidValue;
}

// Adds `flag` to the answer flags when the key is "yes" or "1".
int32_t addFlagWhenAsked(const RequestParameters& parameters, std::string_view key, uint32_t flag,
                         uint32_t& flags) {
  bool asked = false;
  bool present = false;
  const int32_t code = readYesNo(parameters, key, asked, present);
  // The flag is only ever added, never cleared, so an explicit "no" keeps a bit that was set
  // earlier.
  if (asked) {
    flags |= flag;
  }
  return code;
}

int32_t readAdviceUnit(const RequestParameters& parameters, int32_t& unit) {
  static constexpr std::array<std::pair<std::string_view, int32_t>, 3> kUnits{{
      {"meter", 2},
      {"yard", 3},
      {"foot", 4},
  }};
  const auto text = parameters.find("adviceUnit");
  // An absent unit keeps the input's current unit; the numbers match adviceUnitWord.
  if (text == parameters.end()) {
    return kApiCodeSuccess;
  }
  for (const auto& [name, value] : kUnits) {
    if (text->second == name) {
      unit = value;
      return kApiCodeSuccess;
    }
  }
  engineLogError(EngineLogModule::Router, "Unknown adviceUnit '%s'", text->second.c_str());
  return kApiCodeInvalidValue;
}

int32_t readCorridorWidth(const RequestParameters& parameters, SRouteServerInput& input,
                          uint32_t& flags) {
  float width = 0.0f;
  bool present = false;
  const int32_t code = readFloatParameter(parameters, "corridorWidth", width, present);
  if (code != kApiCodeSuccess || !present) {
    return code;
  }
  // Zero is accepted and still asks for corridor pages; only negative widths are refused. When the
  // key is absent, both the flag and the width stay unchanged.
  if (width < 0.0f) {
    return kApiCodeInvalidValue;
  }
  flags |= RouteAnswerFlags::kCorridorPages;
  input.corridorWidth = width;
  return kApiCodeSuccess;
}

// What the solver computes for each answer part.
constexpr std::array<AnswerComputeBits, 9> kComputeBitsOfAnswer{{
    {RouteAnswerFlags::kSegments, 0x1},
    {RouteAnswerFlags::kTiles, 0x4},
    {RouteAnswerFlags::kFullTiles, 0x8},
    {RouteAnswerFlags::kAdvice, 0x10 | kComputeAdvice},
    {RouteAnswerFlags::kPoints | RouteAnswerFlags::kMortonPoints |
         RouteAnswerFlags::kMercatorPoints,
     kComputeTiles},
    {RouteAnswerFlags::kCorridorPages, kComputeCorridor},
    {RouteAnswerFlags::kCountries, kComputeCountries},
    {RouteAnswerFlags::kElevation, kComputeElevation},
    {RouteAnswerFlags::kIncidents, kComputeIncidents},
}};

int32_t readCountryObjects(const RequestParameters& parameters, uint32_t& flags) {
  bool objects = false;
  bool present = false;
  const int32_t code = readYesNo(parameters, "HyNLike", objects, present);
  // The country-objects bit changes only when the key is present: yes sets it, no clears it.
  if (code == kApiCodeSuccess && present) {
    flags = objects ? flags | RouteAnswerFlags::kCountryObjects
                    : flags & ~RouteAnswerFlags::kCountryObjects;
  }
  return code;
}

}  // namespace

int32_t CRouteServerRequestTs::readStart(const RequestParameters& parameters,
                                         SRouteServerInput& input) {
  // The Mercator key wins over the geographic one; kApiCodeBadStart is passed as the range error
  // code.
  return readEnd(parameters, {{"startMercator", true}, {"start", false}}, kApiCodeBadStart,
                 input.startMercator, input.startGeo);
}

int32_t CRouteServerRequestTs::readTimeout(const RequestParameters& parameters,
                                           SRouteServerInput& input) {
  float timeout = 0.0f;
  bool present = false;
  const int32_t code = readFloatParameter(parameters, "timeout", timeout, present);
  // An absent key keeps the current timeout; a negative one is refused, and anything above
  // SRouteServerInput::kMaxTimeout is cut down to it.
  if (code != kApiCodeSuccess || !present) {
    return code;
  }
  if (timeout < 0.0f) {
    return kApiCodeInvalidValue;
  }
  input.timeout = std::min(timeout, SRouteServerInput::kMaxTimeout);
  return kApiCodeSuccess;
}

int32_t CRouteServerRequestTs::readAllowedRoadKinds(const RequestParameters& parameters,
                                                    SRouteProfile& profile) {
  struct RoadKind {
    std::string_view key;
    bool SRouteProfile::*avoid;
  };
  static constexpr std::array<RoadKind, 3> kRoadKinds{{
      {"toll", &SRouteProfile::avoidTollRoads},
      {"highways", &SRouteProfile::avoidHighways},
      {"ferrylines", &SRouteProfile::avoidFerryLines},
  }};
  for (const RoadKind& kind : kRoadKinds) {
    // allowed starts from the profile's current avoid flag, so the flag changes only when
    // readYesNo sets allowed.
    bool allowed = !(profile.*kind.avoid);
    bool present = false;
    if (readYesNo(parameters, kind.key, allowed, present) != kApiCodeSuccess) {
      return kApiCodeInvalidValue;
    }
    profile.*kind.avoid = !allowed;
  }
  return kApiCodeSuccess;
}

int32_t CRouteServerRequestTs::parseRouteRequest(const RequestParameters& parameters,
                                                 SRouteServerInput& input,
                                                 uint32_t& answerFlags) const {
  // Marks a route rather than a reach request; parseDriveHullRequest sets it the other way.
  input.reachRequest = false;
  int32_t code = readStart(parameters, input);
  bool present = false;
  if (code == kApiCodeSuccess) {
    code = readIntParameter(parameters, "startHeading", input.startHeading, present);
  }
  if (code == kApiCodeSuccess) {
    // Destination keys: Mercator forms come before geographic ones, and "dest" before "finish".
    code = readEnd(
        parameters,
        {{"destMercator", true}, {"finishMercator", true}, {"dest", false}, {"finish", false}},
        kApiCodeBadDestination, input.destinationMercator, input.destinationGeo);
  }
  if (code == kApiCodeSuccess) {
    code = readViaPoints(parameters, input);
  }
  bool startSegmentGiven = false;
  if (code == kApiCodeSuccess) {
    // Whether reRouteInfo was given later decides whether tile answers also ask for context.
    code = readStartSegment(parameters, input, startSegmentGiven);
  }
  if (code == kApiCodeSuccess) {
    code = readYesNo(parameters, "FFR", input.shortExploration, present);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }

  // A profile code names the whole profile with its flags; a route mode only its kind,
  // which the request's switches then complete.
  int32_t profileCode = 0;
  bool profileCodeGiven = false;
  code = readIntParameter(parameters, "profileCode", profileCode, profileCodeGiven);
  if (code != kApiCodeSuccess) {
    return code;
  }
  // With a profile code, the transport, profile, road-kind and traffic switch keys are all
  // ignored.
  if (profileCodeGiven) {
    input.routeProfile.decodeProfileCode(static_cast<uint32_t>(profileCode));
  } else {
    int32_t mode = 0;
    code = readRouteMode(parameters, mode);
    if (code != kApiCodeSuccess) {
      return code;
    }
    input.routeProfile.fromRouteMode(mode);
    code = readAllowedRoadKinds(parameters, input.routeProfile);
    if (code == kApiCodeSuccess) {
      code = readRouteSwitches(parameters, input.routeProfile);
    }
  }

  if (code == kApiCodeSuccess) {
    code = readResponseType(parameters, startSegmentGiven, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    code = addFlagWhenAsked(parameters, "elevation", RouteAnswerFlags::kElevation, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    // Context records are read into input.contextRecords and appended to what it already holds.
    code = parseContextRecords(parameters, input.contextRecords);
  }
  if (code == kApiCodeSuccess) {
    code = parseAlternates(parameters, input);
  }
  if (code == kApiCodeSuccess) {
    // "points" and "advice" add their bits after the response type is read, so a "none" type
    // cannot clear them.
    code = addFlagWhenAsked(parameters, "points", RouteAnswerFlags::kPoints, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    code = addFlagWhenAsked(parameters, "advice", RouteAnswerFlags::kAdvice, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    code = readAdviceUnit(parameters, input.adviceUnit);
  }
  if (code == kApiCodeSuccess) {
    code = addFlagWhenAsked(parameters, "incidentsInfo", RouteAnswerFlags::kIncidents, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    code = addFlagWhenAsked(parameters, "countries", RouteAnswerFlags::kCountries, answerFlags);
  }
  if (code == kApiCodeSuccess) {
    code = readCorridorWidth(parameters, input, answerFlags);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  // Compute bits are ORed onto those already in the input, taken from the answer flags settled so
  // far; the country-objects bit is settled afterwards and has no row in the table.
  input.computeFlags |= computeFlagsOfAnswer(answerFlags, kComputeBitsOfAnswer);
  code = readTimeout(parameters, input);
  if (code == kApiCodeSuccess) {
    code = readCountryObjects(parameters, answerFlags);
  }
  return code;
}
