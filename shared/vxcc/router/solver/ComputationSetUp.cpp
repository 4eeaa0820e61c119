// The set-up of one computation: whether the routing data can be used, what memory of the
// previous computation goes, the penalties, the cost tables and every switch the search
// reads.

#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// Maps numbered up to this one route without bike attributes.
constexpr uint32_t kLastMapWithoutBikeAttributes = 20140319;
// Cars on maps numbered below this one cost more.
constexpr uint32_t kFirstMapWithPlainCarCosts = 20131115;
// Returned by costScaleForMap for car profiles on maps whose version is below
// kFirstMapWithPlainCarCosts; every other case gets 1.
constexpr float kOldMapCarCostScale = 1.2f;
// Single bits 8, 16 and 32, one per profile family; together they make 0x38, the vehicle bits the
// turn restriction check reads from a record's first byte and tests against vehicleMask.
constexpr int32_t kCarVehicleMask = 8;
constexpr int32_t kBicycleVehicleMask = 16;
constexpr int32_t kPedestrianVehicleMask = 32;
// SetRouteMode starts cars at level 2 unless the search is unlimited; every other profile, and
// every reachable area, starts at level 4.
constexpr int32_t kCarStartLevel = 2;
constexpr int32_t kOtherStartLevel = 4;
// Reachable areas: the distance within which level-4 roads are expanded, in metres; cost
// limits up to this one keep their boundary as segment sets; the limit is stretched by
// this factor (twice below the set limit) for the last segments of a run.
constexpr double kLevelDistanceMetres = 100000.0;
constexpr int32_t kBoundarySetCostLimit = 6000;
// With a costLimit of 10000 the second limit comes out near 10010, so in propagateCosts segments
// whose cost lies between the two still expand.
constexpr double kCostLimitStretch = 1.001;
// 1.3888889 metres per second times 3.6, about 5 km/h, the speed a pedestrian range of unit 0 is
// converted with.
constexpr double kPedestrianKmh = 1.3888889 * 3.6;
// Turns km/h times seconds into metres: a range of 600 at 5 km/h gives 600 × 5 / 3.6 ≈ 833 metres,
// which is then divided into map units.
constexpr double kSecondsPerHourOverMetres = 3.6;

// When any of these fields or the reach request differs from the stored input, SetRouteMode
// rebuilds the profile tables; so does a table set that costTablesReady rejects.
bool sameTableRules(const SRouteSolverInput& a, const SRouteSolverInput& b) {
  const SRouteProfile& p = a.routeProfile;
  const SRouteProfile& q = b.routeProfile;
  return p.profile == q.profile && p.option == q.option && p.speedKind == q.speedKind &&
         p.avoidTollRoads == q.avoidTollRoads && p.avoidHighways == q.avoidHighways &&
         p.avoidFerryLines == q.avoidFerryLines && p.avoidBicycleWalk == q.avoidBicycleWalk &&
         p.avoidBicycleCarry == q.avoidBicycleCarry && a.reachRequest == b.reachRequest;
}

// A narrower match than sameTableRules; its negation is passed to prepareProfiles, so a change in
// the avoid flags alone passes false.
bool sameProfile(const SRouteProfile& p, const SRouteProfile& q) {
  return p.profile == q.profile && p.option == q.option && p.speedKind == q.speedKind;
}

// A penalty that is not a number or below 0 says nothing about a road.
bool usablePenalty(float factor) {
  // applyPenalties skips such entries, so no factor is stored for their segments.
  return !std::isnan(factor) && factor >= 0.0f;
}

}  // namespace

// Picks the error for level data that could not be read, in a fixed order: no map access or an
// empty roads tree, then no attributes; a map with bike attributes gets invalid parameters, one
// without them and newer than kLastMapWithoutBikeAttributes is reported as lacking bicycle
// attributes, and an older one gets invalid parameters again.
RouteStatus RouteSolver::levelsUnreadableStatus() {
  if (mapAccess == nullptr || mapAccess->getRoadsTree(mapSlot).isEmpty())
    return eNO_TILE_IN_THE_WORLD;
  if (mapAccess->getAttributes(mapSlot).count == 0)
    return eNO_ATTRIBUTES_IN_THE_MAP;
  if (mapAccess->getBikeAttributes(mapSlot).count != 0)
    return eINVALID_PARAMS;
  if (mapAccess->slotVersion(mapSlot) > kLastMapWithoutBikeAttributes)
    return eNO_BICYCLE_ATTRIBUTES_IN_THE_MAP;
  return eINVALID_PARAMS;
}

// True only when cost factors, driving directions and routing parameters exist, a speed kind other
// than average has a first factor table that is not empty, and bicycle profiles also have node
// class costs and bike attribute factors.
bool RouteSolver::costTablesReady() const {
  if (costFactors.empty() || drivingDirections.empty() || !routingParameters)
    return false;
  if (input.routeProfile.speedKind != kSpeedKindAverage && costFactors[0].empty())
    return false;
  return !isBicycleProfile(input.routeProfile.profile) ||
         (!nodeClassCosts.empty() && !bikeAttributeFactors.empty());
}

// Rebuilds segmentFactors from scratch; one-way factors are written after both-way ones, so for an
// id in both lists the one-way value wins. SetRouteMode calls it only while penaltiesApplied is
// false.
void RouteSolver::applyPenalties(const SRouteSolverInput& request) {
  segmentFactors.clear();
  for (const auto& [id, factor] : request.bothWayFactors) {
    if (usablePenalty(factor))
      segmentFactors[id] = factor;
  }
  for (const auto& [id, factor] : request.oneWayFactors) {
    if (usablePenalty(factor))
      segmentFactors[id] = factor;
  }
  penaltiesApplied = true;
}

RouteStatus RouteSolver::SetRouteMode(const SRouteSolverInput& request, CRouterOutput* output,
                                      bool reuseBackwardTree) {
  const SRouteProfile& profile = request.routeProfile;
  // A mode without a profile builds nothing and touches nothing.
  if (profile.profile < kProfileCarFastest || profile.profile > kProfileBicycle45)
    return eINVALID_ROUTE_MODE;
  // Another solver may have unloaded the routing map's levels since this one read them.
  if (!routingTiles->fcLevelsLoaded.load())
    functionalClassesLoaded = false;
  // prepareTileFlags is expected to set functionalClassesLoaded; if it is still false afterwards,
  // the map is examined to choose the error.
  if (!functionalClassesLoaded) {
    prepareTileFlags();
    if (!functionalClassesLoaded)
      return levelsUnreadableStatus();
  }
  if (!mapDataReady())
    return eINVALID_PARAMS;
  if (!mapAccess->elevationManager().ensureIndex())
    return eMISSING_ELEVATION_METAFILE;

  // The previous computation's memory is dropped only when the search is not unlimited, the
  // routing map has no levels, and there was a memory failure, a switch between bicycle and other
  // profiles, or router kind 3. The test reads input, which still holds the previous request, so
  // it must stay before input is overwritten.
  if (!unlimitedSearch && routingMap->levelCount() == 0 &&
      (routingTiles->memoryFailure.load() || outOfMemory ||
       isBicycleProfile(input.routeProfile.profile) != isBicycleProfile(profile.profile) ||
       routerKind == 3)) {
    resetComputation();
    tileCache.lastTile.reset();
    tileCache.lastTileId = -1;
    tileCache.tiles.clear();
  }
  // Cleared only after the test above has read it.
  outOfMemory = false;

  if (output != nullptr) {
    output->setInput(request);
    output->mapVersion = static_cast<int32_t>(mapAccess->slotVersion(mapSlot));
    if (output->getOutputType() == CRouterOutput::kRouteOutput) {
      auto* route = static_cast<CRoute*>(output);
      {
        std::unique_lock<std::shared_mutex> writing(route->lock);
        // Bit 0 is always set on top of the requested compute flags; the write happens under the
        // route's own lock.
        route->contentFlags = static_cast<uint32_t>(request.computeFlags) | 1u;
      }
      const RouteStatus status = route->preallocate();
      if (status != eSUCCESS)
        return status;
    }
  }

  if (!penaltiesApplied)
    applyPenalties(request);

  // One entry more than the tile count, so every tile id up to tileCount() indexes directly; the
  // load-tried marks and second flag set start at 0 for each computation.
  const std::size_t tileArraySize = std::size_t{tileCount()} + 1;
  tileLoadTried.assign(tileArraySize, 0);
  tileFlags2.assign(tileArraySize, 0);
  missingElevationTiles.clear();
  missingTiles.clear();

  // Slopes are reset while the POI tracker lock is held; the lock lasts until the end of this
  // block, so the log line is also written under it.
  if (liveTileRelease) {
    std::unique_lock<std::shared_mutex> poiTracker(gPoiTrackerRoutingLock);
    routingMap->resetSlopes();
    engineLog(EngineLogModule::Router, "LOCK ... SetRouteMode ... POI TRACKER");
  }

  liveTraffic = !ignoreLiveTraffic && profile.useLiveTraffic;
  liveTrafficEta = !ignoreLiveTraffic && profile.useLiveTrafficETA;

  // On failure the stored request is reset and the method returns before input takes the new
  // request.
  if (!sameTableRules(request, input) || !costTablesReady()) {
    const RouteStatus status = prepareProfiles(request, !sameProfile(profile, input.routeProfile));
    if (status != eSUCCESS) {
      input.reset();
      return status;
    }
  }

  useSlopes = profile.useSlopes || routingParameters->imposeTheUseOfSlopeRouting;
  input = request;

  const bool car = isCarProfile(profile.profile);
  const bool bicycle = isBicycleProfile(profile.profile);
  const bool pedestrian = isPedestrianProfile(profile.profile);
  const bool carFastest = isCarFastestProfile(profile.profile);
  loadTilesOnDemand = true;
  carRules = car;
  bicycleRules = bicycle;
  nodeClasses = bicycle;
  pedestrianRules = pedestrian;
  unmaskedRestrictions = !pedestrian;
  onlineMode = false;
  vehicleMask = car ? kCarVehicleMask : bicycle ? kBicycleVehicleMask : kPedestrianVehicleMask;
  useNodeCosts = true;
  startLevel = car && !unlimitedSearch ? kCarStartLevel : kOtherStartLevel;
  collectBoundary = false;
  // keepRunning is rearmed here only when the owner does not arm it itself.
  if (!ownerArmsKeepRunning)
    keepRunning = true;
  nodeCostFlag = carFastest;
  speedKindAverage = profile.speedKind == kSpeedKindAverage;
  speedKindFreeFlow = profile.speedKind == kSpeedKindFreeFlow;
  turnCostsOn = !pedestrian;
  turnCostsCharged = !pedestrian;
  // Only the turn back is charged for car profiles other than car fastest and for bicycles;
  // pedestrians get no turn costs at all.
  onlyTurningBackCharged = !pedestrian && !carFastest;
  bicycleTurnCosts = bicycle;
  continueWord = request.continueWord;
  // Every solver reads the one record under the on-board mutex its caller holds.
  routeCostConstants().turningBackCost =
      carFastest ? kTurningBackCostCarFastest : kTurningBackCostOtherProfiles;

  // Only drive hull output turns on reach mode; a failure in its limits returns before the
  // boundaries and matches below are cleared.
  reachMode = output != nullptr && output->getOutputType() == CRouterOutput::kDriveHullOutput;
  if (reachMode) {
    const RouteStatus status = setReachableAreaLimits(request);
    if (status != eSUCCESS)
      return status;
  }

  innerBoundary.clear();
  outerBoundary.clear();
  innerBoundarySet.clear();
  outerBoundarySet.clear();
  startMatch.reset();
  // With reuseBackwardTree the destination match, backward seeds and turn-back flag of the
  // previous computation are kept; the start match is always cleared.
  if (!reuseBackwardTree) {
    destinationMatch.reset();
    backwardSeeds.clear();
    turnBackFlag = false;
  }

  // outOfMemory was cleared earlier in this call, so this reports a failure flagged by one of the
  // steps since then.
  if (outOfMemory)
    return eNOT_ENOUGH_MEMORY;
  if (output != nullptr) {
    {
      // The lock starts empty and takes the route's lock only for route output; other output types
      // have their status written without one.
      std::unique_lock<std::shared_mutex> writing;
      if (output->getOutputType() == CRouterOutput::kRouteOutput)
        writing = std::unique_lock<std::shared_mutex>(static_cast<CRoute*>(output)->lock);
      output->status = eIN_PROGRESS;
      output->apiCode = resultClassToApiCode(routeStatusToResultClass(eIN_PROGRESS));
    }
    // input is read back from the output, which received the request through setInput above.
    input = output->input;
  }
  return eSUCCESS;
}

RouteStatus RouteSolver::setReachableAreaLimits(const SRouteSolverInput& request) {
  // The reciprocal of map units per metre at the start's y coordinate: the metres one unit spans
  // there.
  const float metresPerUnit = 1.0f / metresToMapUnits(request.startMercator[1], 1.0f);
  const int32_t profile = request.routeProfile.profile;
  startLevel = kOtherStartLevel;
  // Converts the 100 km level distance to map units with the start's scale.
  levelDistance = saturatingTruncate(kLevelDistanceMetres / metresPerUnit);
  // Ranges and scales come from outside: every limit is held inside the int range.
  const double range = request.range;
  // Unit 0 is converted through a speed, unit 1 directly from metres and unit 2 through energy per
  // metre. A profile outside the three families leaves kmh at 0 and so a cost limit of 0. Units 1
  // and 2 also switch node costs off.
  switch (request.unit) {
    case 0: {
      double kmh = 0.0;
      if (isCarProfile(profile))
        kmh = kRouterReferenceSpeedKmh / costScaleFactor;
      else if (isPedestrianProfile(profile))
        kmh = kPedestrianKmh;
      else if (isBicycleProfile(profile))
        kmh = routingParameters->bicycleScalingSpeed;
      costLimit = saturatingTruncate(range * kmh / (kSecondsPerHourOverMetres * metresPerUnit));
      break;
    }
    case 1:
      costLimit = saturatingTruncate(range / metresPerUnit);
      useNodeCosts = false;
      break;
    case 2: {
      const float energyPerMetre = request.weightFactor;
      // Zero, negative and NaN factors all fail this test, since any comparison with NaN is false.
      if (!(energyPerMetre > 0.0f))
        return eINVALID_PARAMS;
      costLimit = saturatingTruncate(range / (metresPerUnit * energyPerMetre));
      useNodeCosts = false;
      break;
    }
    default:
      engineLog(EngineLogModule::Router, "DriveHull: invalid or not implemented measurement unit");
      costLimit = request.range;
      break;
  }
  // A limit of exactly 6000 keeps set boundaries but is stretched only once below.
  boundaryAsSet = costLimit <= kBoundarySetCostLimit;
  costLimit2 = saturatingTruncate(costLimit * kCostLimitStretch);
  if (costLimit < kBoundarySetCostLimit)
    costLimit2 = saturatingTruncate(costLimit2 * kCostLimitStretch);
  // One unreached entry per direction bit; a forward bounded run in propagateCosts lowers them as
  // it reaches the target.
  bestTargetCost = {kUnreachedCost, kUnreachedCost};
  return eSUCCESS;
}

// Without map access the map counts as not old, so only car profiles on a map with an older
// version get 1.2.
float RouteSolver::costScaleForMap(const SRouteProfile& profile) {
  const bool oldMap =
      mapAccess != nullptr && mapAccess->slotVersion(mapSlot) < kFirstMapWithPlainCarCosts;
  return isCarProfile(profile.profile) && oldMap ? kOldMapCarCostScale : 1.0f;
}
