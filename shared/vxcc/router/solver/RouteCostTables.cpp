// The route-cost tables: per speed profile the cost and time factor of every attribute
// record, the driving directions, and the bicycle tables. A segment's cost is then its
// length times one table entry.

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// Attribute flag bits.
constexpr uint16_t kOneWayFlag = 1u << 0;
constexpr uint16_t kRoundaboutFlag = 1u << 1;
constexpr uint16_t kTollFlag = 1u << 3;
constexpr uint32_t kSpeedClassShift = 6;
constexpr uint16_t kCarsAllowedFlag = 1u << 8;
constexpr uint16_t kBicyclesForbiddenFlag = 1u << 9;
constexpr uint16_t kOneWayForBicyclesFlag = 1u << 11;
constexpr uint16_t kBicycleInfrastructureFlag = 1u << 12;
constexpr uint16_t kCarFastestFlag14 = 1u << 14;
constexpr uint16_t kMilesFlag = 1u << 15;
// Bit 3 of the record's fourth byte: the road belongs to a bicycle route.
constexpr uint8_t kBicycleRouteByteBit = 1u << 3;

constexpr float kKmhPerMph = 1.6f;
// Dividing this by a speed gives the time factor: a bicycle speed of 18 gives 3.6 / 18 = 0.2.
constexpr double kSecondsPerHourOverMetres = 3.6;
constexpr float kWalkingSecondsPerUnit = 0.72f;
constexpr float kPedestrianAvoidedFactor = 10.0f;
constexpr float kCarFastestSlowFactor = 1.5f;
constexpr float kClosedToCarsFactor = 10.0f;
constexpr float kAvoidedByCarFastestFactor = 10.0f;
constexpr float kAvoidedByOtherProfilesFactor = 2.0f;
constexpr float kCarFastestAvoidingScale = 0.5f;

// Maps numbered this way take the second car speed for every attribute.
constexpr uint32_t kSecondSpeedMapVersion = 20140423;
// Maps up to this one have no bicycle tables.
constexpr uint32_t kLastMapWithoutBicycleTables = 20131112;
// Barrier times and node costs hold one entry per class. Entry 0 stays 0 because the filling loop
// starts at 1.
constexpr std::size_t kBarrierClassCount = 12;

// A linear search of the listed type codes, used for the short type lists below.
bool isOneOf(int16_t type, std::initializer_list<int16_t> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool isMotorway(int16_t type) {
  return isOneOf(type, {9, 10});
}

bool isFerry(int16_t type) {
  return isOneOf(type, {5, 310});
}

// The factor of a class-table entry, 1 for a class past the table: the class bits come from
// the map's bytes, the tables from a parameter file.
template <typename Table>
float classFactor(const Table& table, uint32_t index) {
  return index < table.size() ? table[index] : 1.0f;
}

}  // namespace

// Profiles load once. While the manager reports them loaded and a current profile is set, this
// returns at once. Otherwise the first profile becomes current, and an empty profile list gives
// eNO_ROUTE_PROFILE.
RouteStatus RouteSolver::loadProfiles() {
  if (profilesManager.loaded() && currentProfile != nullptr)
    return eSUCCESS;
  const RouteStatus status = profilesManager.load(osmPlusPath, routingTiles->countryCodes);
  if (status != eSUCCESS)
    return status;
  if (profilesManager.profiles().empty())
    return eNO_ROUTE_PROFILE;
  currentProfile = profilesManager.profiles().front().get();
  return eSUCCESS;
}

// Builds the per-request tables in this order: profiles, shared parameters, bicycle tables,
// per-profile slots, the table for slot 0, the country mapping, then driving directions. An error
// return can leave the tables partly built.
RouteStatus RouteSolver::prepareProfiles(const SRouteSolverInput& request, bool profileChanged) {
  const SRouteProfile& profile = request.routeProfile;
  // Nothing is built for a profile the tables have no rules for.
  if (profile.profile < kProfileCarFastest || profile.profile > kProfileBicycle45)
    return eINVALID_ROUTE_MODE;
  if (mapAccess == nullptr)
    return eNO_ATTRIBUTES_IN_THE_MAP;
  RouteStatus status = loadProfiles();
  if (status != eSUCCESS)
    return status;
  // The guard object clears tablesBusy on every return after this point, including the early error
  // returns below.
  tablesBusy = true;
  struct BusyUntilReturn {
    bool& busy;
    ~BusyUntilReturn() { busy = false; }
  } busyUntilReturn{tablesBusy};
  if (currentProfile == nullptr)
    return eNO_ROUTE_PROFILE;
  // The previous request's tables are dropped before anything is rebuilt, so no table from another
  // profile survives into this request.
  freeProfileTables();
  // Parameters are fetched again only when the profile changed or none are cached yet.
  if (profileChanged || !routingParameters) {
    status = RoutingParametersCache::getInstance().getParameters(profile.toRouteMode(), false,
                                                                 routingParameters);
    if (status != eSUCCESS)
      return status;
  }
  if (isBicycleProfile(profile.profile)) {
    status = prepareBicycleTables(request, *routingParameters, barrierClassTimes, nodeClassCosts,
                                  bikeAttributeFactors, bikeAttributeTimeFactors);
    if (status != eSUCCESS)
      return status;
  }
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  try {
    // Each profile gets an empty cost and time slot. Only slot 0 may be filled here;
    // ensureProfileTables fills the other slots on first use.
    parameterFactors.assign(routingParameters->slopeFactors.begin(),
                            routingParameters->slopeFactors.end());
    costFactors.resize(profilesManager.profiles().size());
    timeFactors.resize(profilesManager.profiles().size());
  } catch (const std::exception& failure) {
    engineLogError(EngineLogModule::Router, "Allocating memory for profiles, exception: %s",
                   failure.what());
    freeProfileTables();
    outOfMemory = true;
    return eNOT_ENOUGH_MEMORY;
  }
  // For average speeds no table is computed here, so only the presence of attribute records is
  // checked.
  if (profile.speedKind != kSpeedKindAverage) {
    status = computeCostFactors(request, *currentProfile, *routingParameters, costFactors[0],
                                timeFactors[0]);
    if (status != eSUCCESS)
      return status;
  } else if (attributes.count == 0) {
    return eNO_ATTRIBUTES_IN_THE_MAP;
  }
  try {
    // With average speeds the manager's country mapping is copied. Otherwise every entry is 0,
    // which is the index of the slot filled above.
    if (profile.speedKind == kSpeedKindAverage)
      profileOfCountry = profilesManager.profileOfCountry();
    else
      profileOfCountry.assign(profilesManager.profileOfCountry().size(), 0);
    drivingDirections.resize(attributes.count);
  } catch (const std::exception& failure) {
    engineLogError(EngineLogModule::Router,
                   "Allocating memory for driving directions, exception: %s", failure.what());
    std::vector<int32_t>().swap(drivingDirections);
    outOfMemory = true;
    return eNOT_ENOUGH_MEMORY;
  }
  // Pedestrian profiles leave oneWayFlags at 0, so every record gets 3. A value of 3 sets bit 2,
  // which addNodeCrossroads reads as enterable against the segment's stored direction; a value of
  // 1 leaves that bit clear.
  for (uint32_t i = 0; i < attributes.count; ++i) {
    const uint16_t flags = attributes.flags(i);
    uint16_t oneWayFlags = 0;
    if (isCarProfile(profile.profile))
      oneWayFlags = kOneWayFlag;
    else if (isBicycleProfile(profile.profile))
      oneWayFlags = kOneWayFlag | kOneWayForBicyclesFlag;
    drivingDirections[i] = (flags & oneWayFlags) != 0 ? 1 : 3;
  }
  return eSUCCESS;
}

// Pushes one cost and one time entry per attribute record in index order, so entry i belongs to
// record i. A type missing from the speed map stops the loop with eINCONSISTENT_ROUTE_PROFILES and
// leaves the tables partly filled.
RouteStatus RouteSolver::computeCostFactors(const SRouteSolverInput& request,
                                            const CRoutingProfile& speedProfile,
                                            const CRoutingParameters& parameters,
                                            std::vector<float>& costTable,
                                            std::vector<float>& timeTable) {
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  if (attributes.count == 0)
    return eNO_ATTRIBUTES_IN_THE_MAP;
  try {
    costTable.clear();
    timeTable.clear();
    costTable.reserve(attributes.count);
    timeTable.reserve(attributes.count);
  } catch (const std::exception& failure) {
    engineLogError(EngineLogModule::Router, "Allocating memory for profile, exception: %s",
                   failure.what());
    std::vector<float>().swap(costTable);
    std::vector<float>().swap(timeTable);
    outOfMemory = true;
    return eNOT_ENOUGH_MEMORY;
  }
  const SRouteProfile& profile = request.routeProfile;
  const RouteCostConstants& constants = routeCostConstants();
  const uint32_t version = mapAccess->slotVersion(mapSlot);
  // This is 2 to the power of the exponent: an exponent of 3 makes toll roads cost 8 times as
  // much.
  const float tollFactor = std::ldexp(1.0f, constants.tollRoadFactorExponent);
  for (uint32_t i = 0; i < attributes.count; ++i) {
    const uint16_t flags = attributes.flags(i);
    const int16_t type = attributes.type(i);
    float cost = 0.0f;
    float time = 0.0f;
    if (isPedestrianProfile(profile.profile)) {
      cost = isMotorway(type) ? kPedestrianAvoidedFactor : 1.0f;
      if (profile.avoidFerryLines && isFerry(type))
        cost *= kAvoidedByOtherProfilesFactor;
      time = kWalkingSecondsPerUnit;
    } else if (isBicycleProfile(profile.profile)) {
      const auto found = parameters.speeds.find(type);
      if (found == parameters.speeds.end())
        return eINCONSISTENT_ROUTE_PROFILES;
      const std::array<float, 3>& speeds = found->second;
      // A road no bicycle moves on: its time would be endless.
      if (speeds[2] > 0.0f) {
        // The second speed is used for records flagged as bicycle infrastructure, and the first
        // speed for all others.
        cost = (flags & kBicycleInfrastructureFlag) != 0 ? speeds[1] : speeds[0];
        time = kSecondsPerHourOverMetres / speeds[2];
      }
      if ((flags & kBicyclesForbiddenFlag) != 0 || isOneOf(type, {24, 25}))
        cost *= std::ldexp(1.0f, constants.bicycleFactorExponent);
      // Only one of the three quiet-road factors applies. Types 24 and 25 take both the exponent
      // factor above and the major-road factor.
      if (isOneOf(type, {9, 10, 13, 14, 24, 25}))
        cost *= parameters.bicycleQuietMajorRoadFactor;
      else if (isOneOf(type, {17, 18, 21, 22, 26}))
        cost *= parameters.bicycleQuietMediumRoadFactor;
      else if (isOneOf(type, {4, 6, 11}))
        cost *= parameters.bicycleQuietPathFactor;
      if (profile.avoidFerryLines && isFerry(type))
        cost *= parameters.avoidFerriesPenaltyFactor;
    } else {
      const auto found = speedProfile.speeds().find(type);
      if (found == speedProfile.speeds().end())
        return eINCONSISTENT_ROUTE_PROFILES;
      const SpeedFactors& factors = found->second;
      // A record is marked when its class is 3 or the map carries the second-speed version number.
      // A marked record takes factors[1]; an unmarked class-2 record takes factors[2].
      const uint32_t speedClass = (flags >> kSpeedClassShift) & 3;
      bool marked = speedClass == 3 || version == kSecondSpeedMapVersion;
      float f = marked ? factors[1] : factors[speedClass];
      const uint8_t legalSpeed = attributes.speedByte(i);
      // f grows as the speed falls: the legal factor is the reference speed divided by the legal
      // speed in km/h.
      if (legalSpeed != 0 && f != 0.0f) {
        const float legal = kRouterReferenceSpeedKmh /
                            ((flags & kMilesFlag) != 0 ? legalSpeed * kKmhPerMph : legalSpeed);
        // The legal factor replaces f when configured speeds are off or the record is marked.
        // Otherwise the two are blended only when legal > f, that is, when the legal speed is
        // lower than the configured one.
        if (!mapConfig->useCarConfigurationSpeeds || marked) {
          f = legal;
        } else if (legal > f) {
          f = speedClass == 0 ? f * constants.configuredSpeedWeightClass0 +
                                    legal * constants.legalSpeedWeightClass0
                              : f * constants.configuredSpeedWeightClasses1To3 +
                                    legal * constants.legalSpeedWeightClasses1To3;
        }
      }
      const bool carFastest = isCarFastestProfile(profile.profile);
      if (carFastest) {
        if ((flags & kRoundaboutFlag) != 0)
          f *= kCarFastestSlowFactor;
        if ((flags & kCarFastestFlag14) != 0)
          f *= constants.carFastestFlag14Factor;
        if ((attributes.flagByte(i) & kBicycleRouteByteBit) != 0)
          f *= kCarFastestSlowFactor;
      }
      // Time always follows the adjusted f, including the car-fastest slowdowns, scaled by
      // costScaleFactor.
      time = f * kSecondsPerHourOverMetres / kRouterReferenceSpeedKmh * costScaleFactor;
      // Only car-fastest weighs by f. Other car profiles start from cost 1 per unit of length, so
      // only the penalties below change it. A zero f keeps cost 0.
      cost = carFastest || f == 0.0f ? f : 1.0f;
      if ((flags & kCarsAllowedFlag) == 0)
        cost *= kClosedToCarsFactor;
      // halved makes the 0.5 scale apply at most once. With car-fastest and both avoid options, a
      // ferry costs 10 × 0.5 = 5 times its base.
      bool halved = false;
      if (profile.avoidHighways) {
        if (carFastest) {
          if (isMotorway(type))
            cost *= kAvoidedByCarFastestFactor;
          cost *= kCarFastestAvoidingScale;
          halved = true;
        } else if (isMotorway(type)) {
          cost *= kAvoidedByOtherProfilesFactor;
        }
      }
      if (profile.avoidFerryLines) {
        if (carFastest) {
          if (isFerry(type))
            cost *= kAvoidedByCarFastestFactor;
          if (!halved)
            cost *= kCarFastestAvoidingScale;
        } else if (isFerry(type)) {
          cost *= kAvoidedByOtherProfilesFactor;
        }
      }
    }
    // The toll penalty applies to every profile kind, after all other factors.
    if (profile.avoidTollRoads && (flags & kTollFlag) != 0)
      cost *= tollFactor;
    costTable.push_back(cost);
    timeTable.push_back(time);
  }
  return eSUCCESS;
}

// Fills barrier times and node costs per barrier class, and cost and time factors per bicycle
// attribute record. Maps up to kLastMapWithoutBicycleTables get neutral tables instead: all
// factors 1, at least one entry, and zero barrier values.
RouteStatus RouteSolver::prepareBicycleTables(const SRouteSolverInput& request,
                                              const CRoutingParameters& parameters,
                                              std::vector<int32_t>& barrierTimes,
                                              std::vector<int32_t>& nodeCosts,
                                              std::vector<float>& bikeFactors,
                                              std::vector<float>& bikeTimeFactors) {
  const RoadAttributeTable bikeAttributes = mapAccess->getBikeAttributes(mapSlot);
  try {
    barrierTimes.assign(kBarrierClassCount, 0);
    nodeCosts.assign(kBarrierClassCount, 0);
    if (mapAccess->slotVersion(mapSlot) <= kLastMapWithoutBicycleTables) {
      const std::size_t count = std::max<std::size_t>(1, bikeAttributes.count);
      bikeFactors.assign(count, 1.0f);
      bikeTimeFactors.assign(count, 1.0f);
      return eSUCCESS;
    }
    if (bikeAttributes.count == 0)
      return eNO_BICYCLE_ATTRIBUTES_IN_THE_MAP;
    if (!parameters.valid)
      return eINVALID_PARAMS;
    const SRouteProfile& profile = request.routeProfile;
    // A node cost is the barrier's seconds times the bicycle scaling speed over 3.6, rounded and
    // saturated into int32_t. For example, 30 s at a scaling speed of 18 gives 150. Avoided walk
    // or carry barriers use their avoided seconds in the cost, while the time keeps the plain
    // seconds.
    for (std::size_t k = 1; k < kBarrierClassCount; ++k) {
      const BarrierCost& barrier = parameters.barriers[k];
      barrierTimes[k] = barrier.seconds;
      const bool avoided = (barrier.mode == kBarrierWalk && profile.avoidBicycleWalk) ||
                           (barrier.mode == kBarrierCarry && profile.avoidBicycleCarry);
      const double seconds = avoided ? barrier.avoidedSeconds : barrier.seconds;
      nodeCosts[k] = saturatingTruncate(
          std::round(seconds * parameters.bicycleScalingSpeed / kSecondsPerHourOverMetres));
    }
    bikeFactors.resize(bikeAttributes.count);
    bikeTimeFactors.resize(bikeAttributes.count);
  } catch (const std::bad_alloc& failure) {
    engineLogError(EngineLogModule::Router, "Allocating memory for profiles, exception: %s",
                   failure.what());
    outOfMemory = true;
    return eNOT_ENOUGH_MEMORY;
  }
  for (uint32_t i = 0; i < bikeAttributes.count; ++i) {
    // The record's third byte is its class: width in bits 0-1, surface in 2-4, the last
    // class in 5-7.
    const uint8_t classByte = bikeAttributes.speedByte(i);
    // The time factor takes the surface alone, while the cost multiplies surface, width and the
    // last class. Classes past a table count as 1.
    const float surface = classFactor(parameters.surfaceFactors, (classByte >> 2) & 7);
    bikeFactors[i] = surface * classFactor(parameters.widthFactors, classByte & 3) *
                     classFactor(parameters.lFactors, (classByte >> 5) & 7);
    bikeTimeFactors[i] = surface;
  }
  return eSUCCESS;
}

// Swapping with empty vectors releases their memory as well as their contents.
void RouteSolver::freeProfileTables() {
  std::vector<std::vector<float>>().swap(costFactors);
  std::vector<std::vector<float>>().swap(timeFactors);
  std::vector<int32_t>().swap(drivingDirections);
  std::vector<int32_t>().swap(barrierClassTimes);
  std::vector<int32_t>().swap(nodeClassCosts);
  std::vector<float>().swap(bikeAttributeFactors);
  std::vector<float>().swap(bikeAttributeTimeFactors);
  std::vector<float>().swap(parameterFactors);
}

// Builds a profile's tables lazily. An empty cost table means not yet computed, since a successful
// computation needs at least one attribute record and so is never empty. A failure clears both
// tables, so the next call tries again.
RouteStatus RouteSolver::ensureProfileTables(int32_t profileIndex) {
  if (profileIndex < 0 || static_cast<std::size_t>(profileIndex) >= costFactors.size() ||
      !routingParameters) {
    return eINCONSISTENT_ROUTE_PROFILES;
  }
  std::vector<float>& costTable = costFactors[profileIndex];
  if (!costTable.empty())
    return eSUCCESS;
  std::vector<float>& timeTable = timeFactors[profileIndex];
  const RouteStatus status = computeCostFactors(input, *profilesManager.profiles()[profileIndex],
                                                *routingParameters, costTable, timeTable);
  if (status != eSUCCESS) {
    costTable.clear();
    timeTable.clear();
  }
  return status;
}
