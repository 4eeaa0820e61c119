/*
 * Turns a route request into the route solver's input: start and destination in float degrees and
 * truncated Mercator, compute flags, corridor width, via points, and alternative-route settings
 * chosen by kind. Later calls edit the via points, swap in default alternatives, fill missing ends
 * from a track and drop road blocks. selectRoutingProfile picks a profile from transport and unit.
 * reset clears everything except the leg ends, the track index and the sizes of the energy weight
 * lists.
 */
#include "shared/vxcc/router/route/SRouteSolverInput.h"

#include <algorithm>
#include <utility>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

namespace {

constexpr int32_t kTransportCar = 0;
constexpr int32_t kTransportBike = 1;
constexpr int32_t kTransportBike45 = 3;
constexpr int32_t kUnitTime = 0;
constexpr int32_t kUnitDistance = 1;
constexpr int32_t kUnitEnergy = 2;

constexpr int32_t kViaTypeLargest = 3;

constexpr int32_t kAlternativesNone = 0;
constexpr int32_t kAlternativesDefault = 1;
constexpr int32_t kAlternativesCustom = 2;
constexpr int32_t kAlternativesDefaultWithTraffic = 3;
// Serves as both the maxRoutes default of alternativeOf and the cap on custom factor counts.
constexpr int32_t kDefaultMaxRoutes = 1000;
// Routes the default lists yield at most: the main route and two alternatives. Left at
// its reset value of one, the filter would stop after the main route.
constexpr int32_t kDefaultAlternativesCount = 3;
// A setting never yields more routes than its default maximum, so a custom entry keeps
// no more factors than that whatever number of routes it asks for.
constexpr int64_t kLargestCustomFactorCount = kDefaultMaxRoutes;
// Custom factors grow geometrically from here: 1.25, 1.375, 1.5125 and on.
constexpr float kFirstCustomFactor = 1.25f;
constexpr float kCustomFactorStep = 1.1f;
// The traffic service state bit of flow.
constexpr int32_t kServiceFlow = 2;

// Caller and working coordinates start equal; the Mercator pair is the truncated projection, and
// sequence numbers the entry.
ViaPointEntry viaPointEntryOf(const VXViaPoint& point, int32_t sequence) {
  ViaPointEntry entry;
  entry.identifier = point.identifier;
  entry.callerLongitude = point.longitude;
  entry.callerLatitude = point.latitude;
  entry.longitude = point.longitude;
  entry.latitude = point.latitude;
  const std::array<int32_t, 2> mercator = inputMercatorOf(point.longitude, point.latitude);
  entry.mercatorX = mercator[0];
  entry.mercatorY = mercator[1];
  entry.sequence = sequence;
  return entry;
}

// An alternative of the request's profile in another route mode.
AlternativeSetting alternativeOf(const SRouteProfile& requestProfile, int32_t mode,
                                 std::vector<float> factors, bool cumulative,
                                 int32_t maxRoutes = kDefaultMaxRoutes) {
  // Starts from a copy of the request profile and applies the mode to that copy; the request
  // profile itself is not changed.
  AlternativeSetting setting;
  setting.profile = requestProfile;
  setting.profile.fromRouteMode(mode);
  setting.factors = std::move(factors);
  setting.factorsCumulative = cumulative;
  setting.maxRoutes = maxRoutes;
  return setting;
}

std::vector<AlternativeSetting> defaultAlternatives(const SRouteProfile& profile) {
  const int32_t mode = profile.toRouteMode();
  const auto freeFlowCarFastest = [&profile] {
    // fromRouteMode runs first, and the fields set after it override whatever it chose, giving
    // free-flow car fastest.
    AlternativeSetting setting = alternativeOf(profile, kRouteModeCarFastest, {}, true);
    setting.profile.profile = kProfileCarFastest;
    setting.profile.option = kOptionIrrelevant;
    setting.profile.speedKind = kSpeedKindFreeFlow;
    return setting;
  };
  // A bicycle mode first penalised, then its partner of the other option.
  const auto bicycle = [&profile](int32_t own, int32_t partner) {
    // Gives the own mode with one cumulative factor of 1.15, then the partner mode with no
    // factors, non-cumulative.
    return std::vector<AlternativeSetting>{alternativeOf(profile, own, {1.15f}, true),
                                           alternativeOf(profile, partner, {}, false)};
  };
  // Car fastest yields three settings: fastest with factors 1.25 and 1.35, efficient with 1.25,
  // then free-flow fastest. Car efficient swaps the first two.
  switch (mode) {
    case kRouteModeCarFastest:
      return {alternativeOf(profile, kRouteModeCarFastest, {1.25f, 1.35f}, true),
              alternativeOf(profile, kRouteModeCarEfficient, {1.25f}, true), freeFlowCarFastest()};
    case kRouteModeCarEfficient:
      return {alternativeOf(profile, kRouteModeCarEfficient, {1.25f}, true),
              alternativeOf(profile, kRouteModeCarFastest, {1.25f, 1.35f}, true),
              freeFlowCarFastest()};
    case kRouteModeBicycleFast25:
      return bicycle(kRouteModeBicycleFast25, kRouteModeBicycleQuiet25);
    case kRouteModeBicycleQuiet25:
      return bicycle(kRouteModeBicycleQuiet25, kRouteModeBicycleFast25);
    case kRouteModeBicycleFast45:
      return bicycle(kRouteModeBicycleFast45, kRouteModeBicycleQuiet45);
    case kRouteModeBicycleQuiet45:
      return bicycle(kRouteModeBicycleQuiet45, kRouteModeBicycleFast45);
    case kRouteModeCarShortest:
    case kRouteModeBicycleShort25:
    case kRouteModeBicycleShort45:
    case kRouteModeBicycleEco25:
    case kRouteModeBicycleEco45:
      // These modes get one setting in their own mode, with no factors.
      return {alternativeOf(profile, mode, {}, false)};
    default:
      // Pedestrian, and a profile that names no route mode.
      return {alternativeOf(profile, mode, {1.15f, 1.25f}, true)};
  }
}

std::vector<AlternativeSetting> defaultAlternativesWithTraffic(const SRouteProfile& profile) {
  const int32_t mode = profile.toRouteMode();
  // Only the two car modes read traffic here; every other mode takes the plain defaults.
  if (mode != kRouteModeCarFastest && mode != kRouteModeCarEfficient) {
    return defaultAlternatives(profile);
  }
  const std::shared_ptr<RoutingTrafficSource> source = runningRoutingTrafficSource();
  // False when no traffic source is running or it does not report flow.
  const bool flowServed = source && (source->getServiceState() & kServiceFlow) != 0;
  // Both settings stay in the request's mode. The first, at most 2 routes, uses live traffic; the
  // second, at most 3 routes with a third factor of 1.1, does not. Each uses live travel times
  // only when flow is served.
  std::vector<AlternativeSetting> settings{
      alternativeOf(profile, mode, {1.25f, 1.35f}, true, 2),
      alternativeOf(profile, mode, {1.25f, 1.35f, 1.1f}, true, 3)};
  settings[0].profile.useLiveTraffic = true;
  settings[1].profile.useLiveTraffic = false;
  for (AlternativeSetting& setting : settings) {
    setting.profile.useLiveTrafficETA = flowServed;
  }
  return settings;
}

}  // namespace

AlternativeSetting customAlternativeSetting(const VXAlternateRouteMode& entry, int64_t routeCount) {
  AlternativeSetting setting;
  setting.profile.fromRouteModeAndFlags(entry.routeMode, entry.flags);
  setting.factorsCumulative = true;
  setting.maxRoutes = entry.maxRoutes;
  // Clamped in 64 bits: a route count of 3 keeps two factors, 1.25 and 1.375. A count of 1, 0 or a
  // negative count keeps none, and counts above 1001 keep 1000.
  const int64_t factorCount = std::clamp<int64_t>(routeCount - 1, 0, kLargestCustomFactorCount);
  float factor = kFirstCustomFactor;
  for (int64_t i = 0; i < factorCount; ++i) {
    setting.factors.push_back(factor);
    factor *= kCustomFactorStep;
  }
  return setting;
}

std::array<int32_t, 2> inputMercatorOf(float longitude, float latitude) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  // Out-of-range projections are held at the int edge rather than wrapping.
  return {saturatingTruncate(mercator.x), saturatingTruncate(mercator.y)};
}

std::array<float, 2> inputGeoOf(std::array<int32_t, 2> mercator) {
  const vec2<double> geo = mercatorToGPS(mercator[0], mercator[1]);
  // Converted back with the inverse projection and narrowed to float, the same precision
  // fromRouteRequest gives its input degrees.
  return {static_cast<float>(geo.x), static_cast<float>(geo.y)};
}

// Energy weight lists start as kEnergyWeightCount ones. A maximum load factor of 1 makes the
// factor maps rehash once they hold more entries than buckets.
SRouteSolverInput::SRouteSolverInput()
    : energyWeights(kEnergyWeightCount, 1.0f), normalisedEnergyWeights(kEnergyWeightCount, 1.0f) {
  bothWayFactors.max_load_factor(1.0f);
  oneWayFactors.max_load_factor(1.0f);
}

ViaPointEntry SRouteSolverInput::worldCentreEntry() {
  // Only the Mercator position is set, to the world centre; every other field keeps its default.
  ViaPointEntry entry;
  entry.mercatorX = kWorldCentre;
  entry.mercatorY = kWorldCentre;
  return entry;
}

void SRouteSolverInput::reset() {
  // These are saved first, since the assignment below overwrites them. A weight list resized to 5
  // comes back as 5 ones, not kEnergyWeightCount.
  const ViaPointEntry keptLegStart = legStart;
  const ViaPointEntry keptLegDestination = legDestination;
  const int32_t keptTrackIndex = trackIndex;
  const std::size_t weightCount = energyWeights.size();
  const std::size_t normalisedCount = normalisedEnergyWeights.size();

  *this = SRouteSolverInput();
  routeProfile.reset();
  energyWeights.assign(weightCount, 1.0f);
  normalisedEnergyWeights.assign(normalisedCount, 1.0f);
  legStart = keptLegStart;
  legDestination = keptLegDestination;
  trackIndex = keptTrackIndex;
}

void SRouteSolverInput::setComputeFlags(int32_t bits) {
  // Through the multiply, bits 1 and 2 land on 0x10 and 0x20 (full tiles, corridor), and bit 4
  // outranks bit 0. Example: 0x1F gives 0x10 | 0x20 | 0x100 | 0x2 | 0x200 = 0x332.
  computeFlags = 16 * ((bits >> 1) & 3);
  if ((bits & 8) != 0) {
    computeFlags |= kComputeCountries;
  }
  if ((bits & 16) != 0) {
    computeFlags |= kComputeTiles | kComputeElevation;
  } else if ((bits & 1) != 0) {
    computeFlags |= kComputeTiles;
  }
}

void SRouteSolverInput::fromRouteRequest(const VXRouteRequest& request) {
  // The degrees are narrowed to float before projecting, so the Mercator ends come from the float
  // values.
  startGeo = {static_cast<float>(request.startLongitude),
              static_cast<float>(request.startLatitude)};
  destinationGeo = {static_cast<float>(request.destinationLongitude),
                    static_cast<float>(request.destinationLatitude)};
  startMercator = inputMercatorOf(startGeo[0], startGeo[1]);
  destinationMercator = inputMercatorOf(destinationGeo[0], destinationGeo[1]);

  routeProfile.fromRouteRequest(request);
  shortExploration = false;
  connectionMode = request.connectionMode;

  // Uses the same bit layout as setComputeFlags, except that the first request switch also asks
  // for the corridor.
  const int32_t options = request.optionBits;
  const bool corridorSwitch = request.options.requestSwitches[0];
  computeFlags = 0;
  if ((options & 1) != 0) {
    computeFlags |= kComputeTiles;
  }
  if ((options & 2) != 0) {
    computeFlags |= kComputeFullTiles;
  }
  if (corridorSwitch || (options & 4) != 0) {
    computeFlags |= kComputeCorridor;
  }
  if ((options & 16) != 0) {
    computeFlags |= kComputeTiles | kComputeElevation;
  }
  if ((options & 8) != 0) {
    computeFlags |= kComputeCountries;
  }

  // max with 0 first also turns NaN into 0.
  corridorWidth = std::max(0.0f, request.options.corridorWidth);
  requestSwitches = request.options.requestSwitches;
  setAlternatives(request);
  const int32_t viaMode = request.options.viaMode;
  // Via modes outside 0..3 fall back to 0.
  setViaPoints(request.options.viaPoints, viaMode >= 0 && viaMode <= kViaTypeLargest ? viaMode : 0);
}

void SRouteSolverInput::setViaPoints(const std::vector<VXViaPoint>& points, int32_t type) {
  // Replaces the list in the given order and restarts sequence numbers at 0.
  viaPoints.clear();
  viaPointCounter = 0;
  viaType = type;
  viaPoints.reserve(points.size());
  for (const VXViaPoint& point : points) {
    viaPoints.push_back(viaPointEntryOf(point, viaPointCounter++));
  }
}

void SRouteSolverInput::addViaPoint(const VXViaPoint& point, int32_t afterId) {
  const auto after =
      std::find_if(viaPoints.begin(), viaPoints.end(),
                   [afterId](const ViaPointEntry& e) { return e.identifier == afterId; });
  // An unknown afterId inserts at the front, and with duplicate ids the first match wins. The
  // sequence keeps counting, so no number repeats until setViaPoints.
  const auto position = after == viaPoints.end() ? viaPoints.begin() : after + 1;
  viaPoints.insert(position, viaPointEntryOf(point, viaPointCounter++));
}

void SRouteSolverInput::removeViaPoint(int32_t identifier) {
  // Removes every entry with the id; the sequence counter is left as it is.
  std::erase_if(viaPoints,
                [identifier](const ViaPointEntry& e) { return e.identifier == identifier; });
}

bool SRouteSolverInput::needsLiveTraffic() const {
  const auto readsTraffic = [](const SRouteProfile& profile) {
    return profile.useLiveTraffic || profile.useLiveTrafficETA;
  };
  // True when the main profile or any alternative's profile reads live traffic or live travel
  // times. False with no alternatives and a main profile that reads neither.
  return readsTraffic(routeProfile) ||
         std::any_of(alternatives.settings.begin(), alternatives.settings.end(),
                     [&](const AlternativeSetting& s) { return readsTraffic(s.profile); });
}

void SRouteSolverInput::setAlternatives(const VXRouteRequest& request) {
  // Built from the request on its own, so routeProfile plays no part here.
  SRouteProfile requestProfile;
  requestProfile.fromRouteRequest(request);
  const VXRouteRequestOptions& options = request.options;
  switch (options.alternativesKind) {
    case kAlternativesDefault:
      alternatives.kind = kAlternativesDefault;
      alternatives.count = kDefaultAlternativesCount;
      alternatives.filter = true;
      alternatives.settings = defaultAlternatives(requestProfile);
      return;
    case kAlternativesDefaultWithTraffic:
      alternatives.kind = kAlternativesDefaultWithTraffic;
      alternatives.count = kDefaultAlternativesCount;
      alternatives.filter = true;
      alternatives.settings = defaultAlternativesWithTraffic(requestProfile);
      return;
    case kAlternativesCustom: {
      alternatives.kind = kAlternativesCustom;
      // Counts below 2 become 1.
      alternatives.count = options.alternativesCount >= 2 ? options.alternativesCount : 1;
      alternatives.filter = options.alternativesFlag;
      alternatives.settings.clear();
      // The first entry with the request's mode and flags goes first and asks for one route more,
      // added in 64 bits. A route count of 2 there keeps factors 1.25 and 1.375.
      const auto own =
          std::find_if(options.alternativeModes.begin(), options.alternativeModes.end(),
                       [&request](const VXAlternateRouteMode& entry) {
                         return entry.routeMode == request.routeMode &&
                                entry.flags == request.options.routeFlags;
                       });
      if (own != options.alternativeModes.end()) {
        alternatives.settings.push_back(
            customAlternativeSetting(*own, int64_t{own->routeCount} + 1));
      }
      for (auto entry = options.alternativeModes.begin(); entry != options.alternativeModes.end();
           ++entry) {
        // Other entries follow in request order, including later ones that match the same mode and
        // flags.
        if (entry != own) {
          alternatives.settings.push_back(customAlternativeSetting(*entry, entry->routeCount));
        }
      }
      return;
    }
    // Resets the whole alternatives request to its defaults.
    case kAlternativesNone:
    default:
      // Kinds without a meaning ask for none either.
      alternatives = AlternativesRequest{};
      return;
  }
}

void SRouteSolverInput::setDefaultAlternatives(bool withTraffic) {
  alternatives.kind = kAlternativesDefault;
  alternatives.count = kDefaultAlternativesCount;
  alternatives.filter = true;
  // Unlike setAlternatives, this builds from the current routeProfile.
  alternatives.settings = withTraffic ? defaultAlternativesWithTraffic(routeProfile)
                                      : defaultAlternatives(routeProfile);
}

void SRouteSolverInput::setEndsFromTrack() {
  // Comparisons that fail for NaN, so a NaN total is no valid track either.
  const bool validTrack = !trackElements.empty() && !trackCoordinates.empty() &&
                          trackCoordinates.size() % 2 == 0 && trackDuration >= 0.0f &&
                          trackLength >= 0.0f && pieceFirstPoint >= 0 && pieceLastPoint >= 0;
  if (!validTrack) {
    return;
  }
  // Only an end left exactly at (0, 0) is filled: the start from the first coordinate pair, the
  // destination from the last. Six coordinates give last = 4, so [4] and [5].
  const std::array<int32_t, 2> origin{0, 0};
  if (startMercator == origin) {
    startMercator = {trackCoordinates[0], trackCoordinates[1]};
    startGeo = inputGeoOf(startMercator);
  }
  if (destinationMercator == origin) {
    const std::size_t last = trackCoordinates.size() - 2;
    destinationMercator = {trackCoordinates[last], trackCoordinates[last + 1]};
    destinationGeo = inputGeoOf(destinationMercator);
  }
}

bool SRouteSolverInput::removeRoadBlocks() {
  // Keeps only references whose oneWay equals 1. Both-way factors and penalty polylines are always
  // cleared, yet the result is true only when a reference was removed.
  const std::size_t before = routeReferences.size();
  std::erase_if(routeReferences,
                [](const RouteReference& reference) { return reference.oneWay != 1; });
  bothWayFactors.clear();
  penaltyPolylines.clear();
  return routeReferences.size() != before;
}

bool selectRoutingProfile(SRouteSolverInput& input, int32_t transport, int32_t unit) {
  // Unit and transport are stored even when the call fails.
  input.unit = unit;
  input.transport = transport;
  SRouteProfile& profile = input.routeProfile;
  profile.profile = -1;
  // Energy accepts only car, bike and bike45; any other transport, such as 2, fails here with the
  // profile left at -1.
  if (unit == kUnitEnergy) {
    switch (transport) {
      case kTransportCar:
        profile.profile = kProfileCarShortest;
        break;
      case kTransportBike:
        profile.profile = kProfileBicycle25;
        break;
      case kTransportBike45:
        profile.profile = kProfileBicycle45;
        break;
      default:
        return false;
    }
    profile.option = kOptionEnergy;
    profile.speedKind = kSpeedKindNo;
    profile.useSlopes = true;
    return true;
  }
  static constexpr int32_t kTimeModes[] = {kRouteModeCarFastest, kRouteModeBicycleFast25,
                                           kRouteModePedestrian, kRouteModeBicycleFast45};
  static constexpr int32_t kDistanceModes[] = {kRouteModeCarShortest, kRouteModeBicycleShort25,
                                               kRouteModePedestrian, kRouteModeBicycleShort45};
  // The tables are indexed by transport, so it must lie in 0..3; index 2 is pedestrian for both
  // units.
  if (transport < kTransportCar || transport > kTransportBike45 ||
      (unit != kUnitTime && unit != kUnitDistance)) {
    return false;
  }
  profile.fromRouteMode(unit == kUnitTime ? kTimeModes[transport] : kDistanceModes[transport]);
  // False when fromRouteMode leaves the profile at -1.
  return profile.profile != -1;
}
