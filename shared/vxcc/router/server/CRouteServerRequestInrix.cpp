/*
 * Parses route requests in a third-party routing service's key set into the engine's request input
 * and answer flags. The route request is read in a fixed order: action, start heading and first
 * waypoint, all numbered waypoints, destination and via points. Then come traffic, route type,
 * criteria, units, alternates and output fields, ending with compute flags derived from the answer
 * flags. Each step runs only while the earlier ones succeeded, so the first failing key decides
 * the returned code. Reachable-area requests are refused.
 */
#include "shared/vxcc/router/server/CRouteServerRequestInrix.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/AsciiLower.h"
#include "shared/vxcc/base/text/TextUtils.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/VXAlternateRouteMode.h"

namespace {

constexpr std::string_view kWaypointPrefix = "WP_";
// Waypoint numbers run from 1 to 10; waypoint 1 is the start and the highest of the unbroken run
// from 2 is the destination.
constexpr int32_t kFirstWaypoint = 1;
constexpr int32_t kLastWaypoint = 10;
// Two alternates at most, on top of the main route.
constexpr int32_t kMaxAlternates = 2;
constexpr int32_t kAlternativesCustom = 2;
constexpr int32_t kAdviceUnitMetres = 2;
constexpr int32_t kAdviceUnitFeet = 4;

// Longitude and latitude of a waypoint.
using Waypoint = std::array<float, 2>;

// Only presence is checked; an empty value is returned as it is.
int32_t readRequired(const RequestParameters& parameters, const char* key, std::string& value) {
  const auto found = parameters.find(key);
  if (found == parameters.end()) {
    return kApiCodeMissingKey;
  }
  value = found->second;
  return kApiCodeSuccess;
}

// The start from "WP_1": "latitude,longitude", optionally followed by ",heading". Any
// other shape leaves the start for the waypoint reader to refuse.
int32_t readFirstWaypoint(const std::string& value, SRouteServerInput& input,
                          std::string& coordinate) {
  std::vector<std::string> pieces;
  splitString(pieces, value, ",");
  coordinate = value;
  // Any other number of pieces returns success and leaves the whole text as the coordinate for the
  // waypoint reader.
  if (pieces.size() != 2 && pieces.size() != 3) {
    return kApiCodeSuccess;
  }
  if (pieces.size() == 3) {
    // With a heading, "47.5,8.5,90" becomes the coordinate "47.5,8.5" and the heading 90. This
    // heading replaces any given by "WP_Heading", which is read before.
    coordinate = pieces[0] + "," + pieces[1];
  }
  int32_t code =
      readGeoCoordinate(coordinate, input.startGeo[0], input.startGeo[1], kApiCodeBadStart);
  if (code != kApiCodeSuccess) {
    return code;
  }
  input.startMercator = mercatorOfRequestCoordinate(input.startGeo[0], input.startGeo[1]);
  if (pieces.size() == 3) {
    code = readIntValue(pieces[2], input.startHeading);
  }
  return code;
}

// Every "WP_<n>" key but "WP_Heading", by number; read in the order of their keys so that
// of several faults the same one is reported every time.
int32_t readWaypoints(const RequestParameters& parameters, const std::string& firstCoordinate,
                      std::map<int32_t, Waypoint>& waypoints) {
  // The map orders keys as text, so "WP_10" comes before "WP_2". The views point into `parameters`
  // and stay valid only while it does.
  std::map<std::string_view, std::string_view> keys;
  for (const auto& [key, value] : parameters) {
    if (key.starts_with(kWaypointPrefix) && key != "WP_Heading") {
      keys.emplace(key, value);
    }
  }
  for (const auto& [key, value] : keys) {
    int32_t number = 0;
    // A suffix that is not a number, or a number outside 1..10 such as "WP_0" or "WP_11", refuses
    // the request.
    if (readIntValue(key.substr(kWaypointPrefix.size()), number) != kApiCodeSuccess ||
        number < kFirstWaypoint || number > kLastWaypoint) {
      return kApiCodeInvalidValue;
    }
    Waypoint point{};
    // Waypoint 1 uses the start text with any heading stripped.
    const std::string_view text = number == kFirstWaypoint ? firstCoordinate : value;
    const int32_t code = readGeoCoordinate(text, point[0], point[1], kApiCodeBadStart);
    if (code != kApiCodeSuccess) {
      return code;
    }
    waypoints[number] = point;
  }
  return kApiCodeSuccess;
}

// The last waypoint of the unbroken run from 2: the destination.
int32_t findDestination(const std::map<int32_t, Waypoint>& waypoints, int32_t& last) {
  // With waypoints 1, 2, 3, 5 the run stops at 3 and 5 gives the gap code; with only 1 and 3,
  // waypoint 2 is missing.
  const auto second = waypoints.upper_bound(kFirstWaypoint);
  if (second == waypoints.end() || second->first != kFirstWaypoint + 1) {
    return kApiCodeBadDestination;
  }
  last = second->first;
  for (auto next = std::next(second); next != waypoints.end(); ++next) {
    if (next->first != last + 1) {
      return kApiCodeWaypointGap;
    }
    last = next->first;
  }
  return kApiCodeSuccess;
}

int32_t readRouteType(const RequestParameters& parameters, SRouteProfile& profile) {
  // Fastest is the default: absent or 0 keeps it, 1 selects shortest, and any other number is
  // refused.
  profile.fromRouteMode(kRouteModeCarFastest);
  int32_t type = 0;
  bool present = false;
  if (readIntParameter(parameters, "RouteType", type, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  if (!present || type == 0) {
    return kApiCodeSuccess;
  }
  if (type != 1) {
    return kApiCodeInvalidValue;
  }
  profile.fromRouteMode(kRouteModeCarShortest);
  return kApiCodeSuccess;
}

int32_t readCriteria(const RequestParameters& parameters, SRouteProfile& profile) {
  const auto criteria = parameters.find("Criteria");
  if (criteria == parameters.end()) {
    return kApiCodeSuccess;
  }
  std::vector<std::string> pieces;
  splitString(pieces, criteria->second, ",");
  // T, H and F set avoid flags, which are never cleared here; V, E and C are accepted without
  // effect. Criteria are read after the route type, so these flags are set on the profile that
  // fromRouteMode left.
  for (const std::string& piece : pieces) {
    if (piece == "T") {
      profile.avoidTollRoads = true;
    } else if (piece == "H") {
      profile.avoidHighways = true;
    } else if (piece == "F") {
      profile.avoidFerryLines = true;
    } else if (piece != "V" && piece != "E" && piece != "C") {
      return kApiCodeInvalidValue;
    }
  }
  return kApiCodeSuccess;
}

int32_t readUnits(const RequestParameters& parameters, int32_t& adviceUnit) {
  // Feet unless "Units" is 1, which selects metres; 0 or absence keeps feet.
  adviceUnit = kAdviceUnitFeet;
  int32_t units = 0;
  bool present = false;
  if (readIntParameter(parameters, "Units", units, present) != kApiCodeSuccess) {
    return kApiCodeInvalidValue;
  }
  if (!present || units == 0) {
    return kApiCodeSuccess;
  }
  if (units != 1) {
    return kApiCodeInvalidValue;
  }
  adviceUnit = kAdviceUnitMetres;
  return kApiCodeSuccess;
}

// A field may be named in full or by its letter; `flags` is what naming it adds to the answer.
struct OutputField {
  std::string_view name;
  std::string_view letter;
  uint32_t flags;
};

constexpr std::array<OutputField, 7> kOutputFields{{
    {"Descriptions", "D", CRouteServerRequestInrix::kAnswerDescriptions},
    {"Summary", "S", CRouteServerRequestInrix::kAnswerSummary},
    {"Maneuvers", "M", RouteAnswerFlags::kAdvice},
    {"Waypoints", "W", CRouteServerRequestInrix::kAnswerWaypoints},
    {"BoundingBox", "B", CRouteServerRequestInrix::kAnswerBoundingBox},
    {"Points", "P", RouteAnswerFlags::kPoints},
    {"Incidents", "I", RouteAnswerFlags::kIncidents},
}};

int32_t readOutputFields(const RequestParameters& parameters, uint32_t& answerFlags) {
  const auto fields = parameters.find("RouteOutputFields");
  if (fields == parameters.end()) {
    return kApiCodeSuccess;
  }
  std::vector<std::string> pieces;
  splitString(pieces, fields->second, ",");
  for (const std::string& piece : pieces) {
    bool known = false;
    for (const OutputField& field : kOutputFields) {
      // "All" matches every field, so it adds all seven flags. Flags are ORed into the caller's
      // value and never cleared, so "S,P" adds the summary and points flags.
      if (piece == "All" || piece == field.name || piece == field.letter) {
        answerFlags |= field.flags;
        known = true;
      }
    }
    if (!known) {
      return kApiCodeInvalidValue;
    }
  }
  return kApiCodeSuccess;
}

// What the solver computes for each answer part this dialect may ask for.
constexpr std::array<AnswerComputeBits, 6> kComputeBitsOfAnswer{{
    {CRouteServerRequestInrix::kAnswerDescriptions, 0x1000},
    {CRouteServerRequestInrix::kAnswerSummary, 0x4410},
    {RouteAnswerFlags::kAdvice, 0x410},
    {CRouteServerRequestInrix::kAnswerWaypoints, 0x8000},
    {RouteAnswerFlags::kPoints, kComputeTiles},
    {RouteAnswerFlags::kIncidents, kComputeIncidents},
}};

}  // namespace

int32_t CRouteServerRequestInrix::parseRouteRequest(const RequestParameters& parameters,
                                                    SRouteServerInput& input,
                                                    uint32_t& answerFlags) const {
  // A request parsed here is always a route, never a reachable area.
  input.reachRequest = false;
  std::string action;
  int32_t code = readRequired(parameters, "Action", action);
  if (code != kApiCodeSuccess) {
    return code;
  }
  if (action != "FindRoute") {
    return kApiCodeInvalidValue;
  }
  bool present = false;
  // The standalone heading is read first so that a heading inside "WP_1" overrides it.
  code = readIntParameter(parameters, "WP_Heading", input.startHeading, present);
  std::string first;
  if (code == kApiCodeSuccess) {
    code = readRequired(parameters, "WP_1", first);
  }
  std::string firstCoordinate;
  if (code == kApiCodeSuccess) {
    code = readFirstWaypoint(first, input, firstCoordinate);
  }
  std::map<int32_t, Waypoint> waypoints;
  if (code == kApiCodeSuccess) {
    code = readWaypoints(parameters, firstCoordinate, waypoints);
  }
  int32_t last = 0;
  if (code == kApiCodeSuccess) {
    code = findDestination(waypoints, last);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  // findDestination succeeded, so `last` is a key of the map and indexing adds no entry.
  const Waypoint& destination = waypoints[last];
  input.destinationGeo = destination;
  input.destinationMercator = mercatorOfRequestCoordinate(destination[0], destination[1]);
  // Waypoints from 2 up to the one before the destination become via points in number order; with
  // waypoints 1..4, waypoints 2 and 3 are via points.
  for (int32_t number = kFirstWaypoint + 1; number < last; ++number) {
    addWaypointAsViaPoint(input, waypoints[number][0], waypoints[number][1]);
  }

  SRouteProfile& profile = input.routeProfile;
  // Live traffic defaults to on and may be switched off by "UseTraffic"; traffic-based arrival
  // times are always on.
  profile.useLiveTraffic = true;
  code = readBool(parameters, "UseTraffic", profile.useLiveTraffic);
  profile.useLiveTrafficETA = true;
  if (code == kApiCodeSuccess) {
    code = readRouteType(parameters, profile);
  }
  if (code == kApiCodeSuccess) {
    code = readCriteria(parameters, profile);
  }
  if (code == kApiCodeSuccess) {
    code = readUnits(parameters, input.adviceUnit);
  }
  if (code == kApiCodeSuccess) {
    // Alternates are read after route type and criteria because they copy the profile's route mode
    // and avoid flags.
    code = parseMaxAlternates(parameters, input);
  }
  if (code == kApiCodeSuccess) {
    code = readOutputFields(parameters, answerFlags);
  }
  if (code != kApiCodeSuccess) {
    return code;
  }
  // Compute flags are rebuilt from zero; with only the advice flag asked for, the table gives
  // 0x410.
  input.computeFlags = 0;
  input.computeFlags |= computeFlagsOfAnswer(answerFlags, kComputeBitsOfAnswer);
  return kApiCodeSuccess;
}

int32_t CRouteServerRequestInrix::parseDriveHullRequest(const RequestParameters&,
                                                        SRouteServerInput&, int32_t&) const {
  // Nothing is read and the input is left as it was.
  return kApiCodeNotComputable;
}

int32_t CRouteServerRequestInrix::readBool(const RequestParameters& parameters,
                                           std::string_view key, bool& value) {
  const auto text = parameters.find(std::string(key));
  if (text == parameters.end()) {
    return kApiCodeSuccess;
  }
  const std::string lowered = asciiLowered(text->second);
  // The comparison ignores case, so "TRUE" and "False" are read. Other text goes to the yes/no
  // reader, whose presence result is ignored since the key is known present.
  if (lowered == "true" || lowered == "1") {
    value = true;
    return kApiCodeSuccess;
  }
  if (lowered == "false" || lowered == "0") {
    value = false;
    return kApiCodeSuccess;
  }
  bool present = false;
  return readYesNo(parameters, key, value, present);
}

int32_t CRouteServerRequestInrix::parseMaxAlternates(const RequestParameters& parameters,
                                                     SRouteServerInput& input) {
  // The alternatives are reset first, so 0 leaves the default request; anything outside 0..2 is
  // refused.
  input.alternatives = AlternativesRequest{};
  int32_t alternates = 0;
  bool present = false;
  if (readIntParameter(parameters, "MaxAlternates", alternates, present) != kApiCodeSuccess ||
      alternates < 0 || alternates > kMaxAlternates) {
    return kApiCodeInvalidValue;
  }
  if (alternates == 0) {
    return kApiCodeSuccess;
  }
  const SRouteProfile& profile = input.routeProfile;
  VXAlternateRouteMode entry;
  entry.routeMode = profile.toRouteMode();
  // With 2 alternates, two routes of the profile's mode are asked for and the total count is 3,
  // the main route included.
  entry.routeCount = alternates;
  entry.maxRoutes = -1;
  entry.flags.avoidTollRoads = profile.avoidTollRoads;
  entry.flags.avoidHighways = profile.avoidHighways;
  entry.flags.avoidFerryLines = profile.avoidFerryLines;
  input.alternatives.kind = kAlternativesCustom;
  input.alternatives.filter = false;
  input.alternatives.count = alternates + 1;
  input.alternatives.settings.push_back(customAlternativeSetting(entry, alternates));
  return kApiCodeSuccess;
}

void CRouteServerRequestInrix::addWaypointAsViaPoint(SRouteServerInput& input, float longitude,
                                                     float latitude) {
  ViaPointEntry entry;
  // The caller's and the solver's coordinates start equal. The sequence takes the input's counter
  // and advances it, so via points are numbered in the order added.
  entry.callerLongitude = longitude;
  entry.callerLatitude = latitude;
  entry.longitude = longitude;
  entry.latitude = latitude;
  const std::array<int32_t, 2> mercator = mercatorOfRequestCoordinate(longitude, latitude);
  entry.mercatorX = mercator[0];
  entry.mercatorY = mercator[1];
  entry.sequence = input.viaPointCounter++;
  input.viaPoints.push_back(entry);
}
