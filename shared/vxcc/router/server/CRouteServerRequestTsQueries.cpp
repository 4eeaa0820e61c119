/*
 * Turns solver input back into the query strings the route server reads: buildRouteQuery for a
 * route, with buildAlternatesQuery for alternatives, and buildDriveHullQuery, with
 * buildEnergyWeightsQuery, for a reach request. Each value is written in the packed or shortened
 * form that the matching parser in this class reads, such as the ctx DT word, the reRouteInfo
 * word, and energy weights that name only the changes. Alongside the route query, a parts bitmask
 * collects the answer sections the request asks for. Floats all go through one locale-free
 * formatter.
 */
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"

#include <charconv>
#include <cstddef>
#include <memory>

#include "shared/vxcc/router/server/RouteProfileNames.h"
#include "shared/vxcc/router/server/ServerAnswerParts.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// As a default-formatted stream writes a float, whatever the process locale: six
// significant digits, the shorter of fixed and scientific, no trailing zeros.
void appendFloat(std::string& text, double value) {
  char digits[32];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  // On a conversion error nothing is appended, rather than a partial number.
  text.append(digits, error == std::errc{} ? end : digits);
}

void appendYesNo(std::string& text, bool value) {
  text += value ? "yes" : "no";
}

void appendGeo(std::string& text, float latitude, float longitude) {
  appendFloat(text, latitude);
  text += ',';
  appendFloat(text, longitude);
}

void appendMercator(std::string& text, int32_t x, int32_t y) {
  text += std::to_string(x);
  text += ',';
  text += std::to_string(y);
}

// The profile as the server can serve it now: live traffic only while the traffic service
// runs (states 1 to 3), incidents only while it is fully up (state 1).
SRouteProfile profileForTrafficService(SRouteProfile profile) {
  // Without a traffic manager the state counts as 0, so live traffic and incidents are both
  // switched off.
  const std::shared_ptr<TrafficManager> traffic = TrafficManager::getInstance();
  const int32_t state = traffic ? traffic->getServiceState() : 0;
  if (state < 1 || state > 3) {
    profile.useLiveTraffic = false;
    profile.useLiveTrafficETA = false;
  }
  // Incidents follow the state alone, so a profile that had them off gets them switched on while
  // the service is in state 1.
  profile.useIncidents = state == 1;
  return profile;
}

const char* viaTypeWord(int32_t viaType) {
  switch (viaType) {
    case 0:
      return "exact";
    case 1:
      return "magnetic";
    case 2:
      return "best";
    case 3:
      return "TSP";
    default:
      // An unknown via type yields an empty word, so the query still carries "viaType=" with no
      // value.
      return "";
  }
}

const char* adviceUnitWord(int32_t unit) {
  // The numbers match those readAdviceUnit stores; any other unit, 2 included, is written as
  // meter.
  switch (unit) {
    case 4:
      return "foot";
    case 3:
      return "yard";
    default:
      return "meter";
  }
}

// The start segment in one word: direction and tile in the low 20 bits, the segment index
// above them, and the point index in the high 32 bits.
uint64_t packedStartSegment(const SDirectionalBriefSegment& segment) {
  // For direction 1, tile 5, segment 2 and point 7, the low word is 1 + 5*4 + 2*2^20 = 2097173 and
  // the packed value is 7*2^32 + 2097173 = 30066868245; readStartSegment unpacks it the same way.
  const uint32_t low = (static_cast<uint32_t>(segment.direction) & 3u) +
                       ((static_cast<uint32_t>(segment.tileId) & 0x3FFFFu) << 2) +
                       (static_cast<uint32_t>(segment.segmentIndex) << 20);
  const uint32_t high = static_cast<uint32_t>(segment.pointIndex);
  return (static_cast<uint64_t>(high) << 32) | low;
}

// Exactly one response type is written, chosen by priority: full tiles, then tiles, then Mercator
// points, else none; flags holding both tiles and Mercator points ask for tiles only.
void appendResponseType(const SRouteSolverInput& input, std::string& query, uint32_t& parts) {
  const int32_t flags = input.computeFlags;
  if (flags & kComputeFullTiles) {
    query += "&response_type=fullTiles&segTiles=yes";
    parts |= ServerAnswerParts::kContextAndPages;
  } else if (flags & kComputeTiles) {
    query += "&response_type=tiles&segTiles=yes";
    parts |= ServerAnswerParts::kContextAndPages;
  } else if (flags & kComputeMercatorPoints) {
    query += "&response_type=mercators";
    parts |= ServerAnswerParts::kMercatorPoints;
  } else {
    query += "&response_type=none";
    // The corridor goes with the answer that carries nothing else, also when countries
    // are asked for beside it.
    if (flags & kComputeCorridor) {
      query += "&corridorWidth=";
      appendFloat(query, input.corridorWidth);
      parts |= ServerAnswerParts::kCorridorPages;
    }
  }
}

void appendContextRecords(const std::vector<RouteReference>& references, std::string& query) {
  for (std::size_t i = 0; i < references.size(); ++i) {
    const RouteReference& reference = references[i];
    // Records are numbered by position, from 0 without gaps, whatever numbers they were read
    // under.
    const std::string key = "&ctx" + std::to_string(i);
    // Packs the way parseContextRecords unpacks: oneWay 3 and distance 10 give DT=83.
    const uint32_t distanceAndWay = (static_cast<uint32_t>(reference.oneWay) & 7u) +
                                    (static_cast<uint32_t>(reference.distance) << 3);
    query += key + "S=" + std::to_string(reference.firstSegment);
    query += key + "DT=" + std::to_string(distanceAndWay);
    query += key + "F=";
    appendFloat(query, reference.factor);
  }
}

}  // namespace

void CRouteServerRequestTs::buildRouteQuery(const SRouteSolverInput& input, std::string& query,
                                            uint32_t& parts) const {
  // The query and parts are rebuilt from scratch on each call.
  query.clear();
  parts = 0;
  query += "start=";
  // Index 1 of each geo pair is written first, into the latitude slot of appendGeo.
  appendGeo(query, input.startGeo[1], input.startGeo[0]);
  query += "&dest=";
  appendGeo(query, input.destinationGeo[1], input.destinationGeo[0]);
  query += "&startMercator=";
  appendMercator(query, input.startMercator[0], input.startMercator[1]);
  query += "&destMercator=";
  appendMercator(query, input.destinationMercator[0], input.destinationMercator[1]);
  query += "&startHeading=" + std::to_string(input.startHeading);
  std::string profileName;
  // The name goes out only for route modes that profileNameOfNumber knows, while the profile code
  // always goes out; parseRouteRequest reads the code whenever it is present.
  if (profileNameOfNumber(input.routeProfile.toRouteMode(), profileName)) {
    query += "&profile=" + profileName;
  }
  // Unlike the name, the code carries the traffic flags as profileForTrafficService trims them for
  // the current service state.
  query += "&profileCode=" +
           std::to_string(profileForTrafficService(input.routeProfile).encodeProfileCode());
  query += "&FFR=";
  appendYesNo(query, input.shortExploration);

  // The via type is written once, and only when there are via points.
  if (!input.viaPoints.empty()) {
    query += "&viaType=";
    query += viaTypeWord(input.viaType);
  }
  for (const ViaPointEntry& via : input.viaPoints) {
    // Each via point is keyed by its own sequence number, not by its position in the list.
    const std::string number = std::to_string(via.sequence);
    query += "&v" + number + "=";
    appendGeo(query, via.latitude, via.longitude);
    query += "&vM" + number + "=";
    appendMercator(query, via.mercatorX, via.mercatorY);
  }

  const int32_t flags = input.computeFlags;
  if (flags & kComputeElevation)
    query += "&elevation=yes";
  if (flags & kComputeAdvice) {
    query += "&advice=yes&adviceUnit=";
    query += adviceUnitWord(input.adviceUnit);
    parts |= ServerAnswerParts::kAdvisor;
  }
  if (flags & kComputeIncidents) {
    query += "&incidentsInfo=yes";
    parts |= ServerAnswerParts::kIncidents;
  }
  // The response type comes after advice and incidents and before countries; the parts bits it
  // adds do not depend on that order.
  appendResponseType(input, query, parts);
  if (flags & kComputeCountries) {
    query += "&countries=yes";
    parts |= ServerAnswerParts::kCountries;
  }

  // reRouteInfo is sent only when both the tile and the segment index are non-negative.
  if (input.startSegment.tileId >= 0 && input.startSegment.segmentIndex >= 0) {
    query += "&reRouteInfo=" + std::to_string(packedStartSegment(input.startSegment));
  }
  appendContextRecords(input.routeReferences, query);
  // Alternatives are asked for only when there are no route references and two or more routes are
  // wanted.
  if (input.routeReferences.empty() && input.alternatives.count >= 2) {
    buildAlternatesQuery(input.alternatives, query);
  }
}

void CRouteServerRequestTs::buildAlternatesQuery(const AlternativesRequest& alternatives,
                                                 std::string& query) const {
  // Kinds 0, 1 and 3 are whole requests in one word; only kind 2 (custom) goes on to the
  // descriptors.
  switch (alternatives.kind) {
    case 0:
      return;
    case 1:
      query += "&alternates=default";
      return;
    case 3:
      query += "&alternates=defaultTraffic";
      return;
    case 2:
      break;
    default:
      // Negative kinds are no request a server knows either; they ask for nothing.
      if (alternatives.kind > 3)
        query += "&alternates=none";
      return;
  }
  // The descriptor count, filter and route count come first, the same keys readCustomAlternates
  // requires.
  query += "&alternates=custom&alNbDescriptors=" + std::to_string(alternatives.settings.size());
  query += "&alFilter=";
  appendYesNo(query, alternatives.filter);
  query += "&alNbRoutes=" + std::to_string(alternatives.count);
  for (std::size_t i = 0; i < alternatives.settings.size(); ++i) {
    const AlternativeSetting& setting = alternatives.settings[i];
    const std::string key = "&al" + std::to_string(i);
    // Profiles always go out as codes, which readDescriptorProfile prefers over names.
    query += key + "ProfileCode=" + std::to_string(setting.profile.encodeProfileCode());
    // A descriptor without factors sends neither factors nor MaxNRoutes, so readDescriptor gives
    // it a maximum of 0 + 1 = 1 route.
    if (setting.factors.empty())
      continue;
    query += key + "NbFact=" + std::to_string(setting.factors.size());
    query += key + "FactCumul=";
    appendYesNo(query, setting.factorsCumulative);
    for (std::size_t j = 0; j < setting.factors.size(); ++j) {
      query += key + "Fact" + std::to_string(j) + "=";
      appendFloat(query, setting.factors[j]);
    }
    query += key + "MaxNRoutes=" + std::to_string(setting.maxRoutes);
  }
}

void CRouteServerRequestTs::buildDriveHullQuery(const SRouteSolverInput& input, int32_t mapVersion,
                                                std::string& query) const {
  // Maps from this date on count energy in milliwatt hours.
  constexpr int32_t kFirstMilliwattHourMap = 20140321;
  const SRouteProfile& profile = input.routeProfile;
  query.clear();
  query += "startMercator=";
  appendMercator(query, input.startMercator[0], input.startMercator[1]);
  query += "&transport=";
  // Profile numbers 0 to 4 map to a transport and, for cars, a profile word; any other number
  // leaves "transport=" empty.
  switch (profile.profile) {
    case 0:
      query += "car&profile=fast";
      break;
    case 1:
      query += "car&profile=short";
      break;
    case 2:
      query += "pedestrian";
      break;
    case 3:
      query += "bike";
      break;
    case 4:
      query += "bike45";
      break;
    default:
      break;
  }
  query += "&range=" + std::to_string(input.range);
  query += "&units=";
  switch (input.unit) {
    case 0:
      query += "sec";
      break;
    case 1:
      query += "meter";
      break;
    case 2:
      // The energy unit is spelled according to the map version; readNamedValue takes both
      // spellings as the same unit.
      query += mapVersion >= kFirstMilliwattHourMap ? "mWh" : "watthour";
      break;
    default:
      break;
  }
  query += "&toll=";
  // Road kinds are sent as allowed, the negation of the profile's avoid flags, which
  // readAllowedRoadKinds negates back.
  appendYesNo(query, !profile.avoidTollRoads);
  query += "&highways=";
  appendYesNo(query, !profile.avoidHighways);
  query += "&ferrylines=";
  appendYesNo(query, !profile.avoidFerryLines);
  query += "&slopes=";
  appendYesNo(query, profile.useSlopes);
  query += "&nonReachable=";
  appendYesNo(query, input.nonReachable);
  query += "&response_type=mercator";
  // Energy weights are sent only for unit 2, the energy unit.
  if (input.unit == 2)
    buildEnergyWeightsQuery(input, query);
  query += "&roundTrip=";
  appendYesNo(query, input.roundTrip);
}

void CRouteServerRequestTs::buildEnergyWeightsQuery(const SRouteSolverInput& input,
                                                    std::string& query) const {
  const std::vector<float>& weights = input.energyWeights;
  // An even count has no middle weight, so no weights are written; parseEnergyWeights refuses such
  // a count likewise.
  if (weights.size() % 2 == 0)
    return;
  const std::size_t middle = weights.size() / 2;
  query += "&w0=";
  appendFloat(query, weights[middle]);
  for (std::size_t i = 1; i <= middle; ++i) {
    const std::string step = std::to_string(i);
    // A weight equal to its inner neighbour is left out, since the parser defaults it to that
    // neighbour: [2,2,2,3,3] goes out as w0=2&w1=3.
    if (weights[middle + i] != weights[middle + i - 1]) {
      query += "&w" + step + "=";
      appendFloat(query, weights[middle + i]);
    }
    if (weights[middle - i] != weights[middle - i + 1]) {
      query += "&wn" + step + "=";
      appendFloat(query, weights[middle - i]);
    }
  }
}
