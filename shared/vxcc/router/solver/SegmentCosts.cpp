// The four numbers the search asks for again and again: the cost and the time of a
// directional segment, the cost of a manoeuvre, and whether a new cost improves a label.

#include <algorithm>
#include <cmath>
#include <exception>
#include <shared_mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/map/RoutingSpeedTables.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// This is the middle of the slope classes 0 to 30. It is used when a segment's slope stays
// unknown, and it is its own mirror, since 30 - 15 = 15.
constexpr uint32_t kFlatSlope = 15;
// Classes run from 0 to 30. gradientFactor mirrors class c to 30 - c for the reverse direction, so
// class 4 becomes 26.
constexpr int32_t kSlopeClassCount = 31;
// A closed road costs this much more (incident values) or this much at all (traffic bytes).
constexpr double kClosedRoadCost = 100000.0;
// The share of the static cost kept when a speed category or live traffic takes over: the
// float nearest 0.2 below it.
constexpr double kKeptStaticShare = static_cast<double>(0.19999999f);
// Traffic bytes count only within this squared distance (map units) of the route's start.
constexpr double kTrafficReachSquared = 1e10;
// Used only in the traffic-byte cost blend: a byte v adds length * (130 / v) * 0.8, so v = 65 adds
// 1.6 per unit of length.
constexpr double kReferenceSpeedKmh = 130.0;
constexpr double kTrafficCostWeight = 0.8;
// Used in segmentTime: a nonzero traffic byte v gives length * 2.88 / v, so v = 144 gives 0.02 per
// unit of length, plus the kept static share.
constexpr double kTrafficSecondsPerUnit = 2.88;
// Attribute flag bits that turnCost tests on the road types of both segments.
constexpr uint16_t kTollFlag = 0x8;
constexpr uint16_t kTurningBackForbiddenFlag = 0x20;
constexpr uint16_t kBicycleEntryFlag = 0x200;
// Attribute type values compared in turnCost. Motorway to motorway waives the turn cost, and
// entering one of the ferry types can add ferry or toll entry costs.
constexpr int16_t kMotorwayType = 9;
constexpr int16_t kFerryTypes[] = {5, 310};
// Extra slots added beyond the needed one each time the cost array grows.
constexpr uint32_t kCostArrayStep = 10000;

bool isFerry(int16_t type) {
  return std::find(std::begin(kFerryTypes), std::end(kFerryTypes), type) != std::end(kFerryTypes);
}

// Drops the node key's two low bits and deinterleaves the rest into x and y.
MercatorPosition nodePosition(const RoutingGraphTables& tables, uint32_t node) {
  MercatorPosition position;
  BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, position.x, position.y);
  return position;
}

// A factor from outside (files, penalties, servers) may make any double; the cost stays a
// positive int below the forbidden-turn value.
int32_t saturatedSegmentCost(double cost) {
  // NaN and anything at or above the maximum give the maximum. Anything below 1, zero or negative
  // included, gives 1, so 0.4 becomes 1.
  if (std::isnan(cost) || cost >= RouteSolver::kMaxSegmentCost)
    return RouteSolver::kMaxSegmentCost;
  return std::max(1, static_cast<int32_t>(cost));
}

// The traffic byte of the direction: bits 16-23 start to end, 24-31 end to start.
uint32_t trafficByte(const RoutingSegment& segment, uint32_t directedId) {
  return (segment.words[3] >> ((directedId & 1) != 0 ? 16 : 24)) & 0xFF;
}

// The speed category nibble of the direction and kind: average then free flow, of direction
// 1 first.
uint32_t speedCategory(const RoutingSegment& segment, uint32_t directedId, bool average) {
  // The index is 0 for odd (start-to-end) ids or 2 for even ones, plus 1 for free flow; for
  // example, an odd id asking for free flow reads nibble 1.
  return segment.speedCategory(((directedId & 1) != 0 ? 0 : 2) + (average ? 0 : 1));
}

}  // namespace

// Builds the search cost of one directed segment in stages. It starts with the profile's factor
// for the road type times the length, then applies an optional speed-category blend, live traffic,
// the gradient factor, bicycle attribute factors and delays, and any per-segment penalty. The
// result is saturated to an int in [1, kMaxSegmentCost].
int32_t RouteSolver::segmentCost(const RoutingSegment& segment, uint32_t directedId) {
  const double length = segment.length();
  const uint8_t country = segment.countryByte();
  // Countries beyond the profile table fall back to profile 0.
  const int32_t profile = country < profileOfCountry.size() ? profileOfCountry[country] : 0;
  // Without profile tables, or for a road type outside the factor table, the bare length is the
  // cost.
  if (ensureProfileTables(profile) != eSUCCESS)
    return saturatedSegmentCost(length);
  const std::vector<float>& factors = costFactors[static_cast<std::size_t>(profile)];
  const uint32_t attribute = segment.roadType();
  if (attribute >= factors.size())
    return saturatedSegmentCost(length);
  double cost = factors[attribute] * length;

  // Applies only to countries flagged in the routing tiles and only when a speed kind is chosen;
  // average wins when both kinds are set. Category 0 leaves the static cost as it is; any other
  // category keeps 0.2 of it and adds the category's factor times the length.
  const std::vector<bool>& speedCountries = routingTiles->osmPlusSpeedCountries;
  if ((speedKindAverage || speedKindFreeFlow) && country < speedCountries.size() &&
      speedCountries[country]) {
    const uint32_t category = speedCategory(segment, directedId, speedKindAverage);
    if (category != 0) {
      cost = kKeptStaticShare * cost +
             length * RoutingSpeedTables::instance().categoryCostFactorFast[category];
    }
  }

  // Mode 2 reads the routing map's incident value. A negative value adds the closed-road cost for
  // every profile; other values add cost only for profile 0, scaled by metresPerUnitAt at the
  // start node's y.
  if (liveTraffic && trafficEnabled.load(std::memory_order_relaxed)) {
    const bool carFastest = input.routeProfile.profile == 0;
    if (trafficMode.load(std::memory_order_relaxed) == 2) {
      const double value = routingMap->getIncidentValue(directedId);
      if (value < 0.0) {
        cost += kClosedRoadCost;
      } else if (carFastest) {
        const MercatorPosition start = nodePosition(*routingTiles, segment.startNode());
        cost += value * length * metresPerUnitAt(start.y);
      }
    } else if (trafficMode.load(std::memory_order_relaxed) == 1) {
      const uint32_t value = trafficByte(segment, directedId);
      if (value == 1) {
        cost = kClosedRoadCost;
      } else if (value > 1 && carFastest) {
        const MercatorPosition start = nodePosition(*routingTiles, segment.startNode());
        const double dx = static_cast<double>(start.x) - input.startMercator[0];
        const double dy = static_cast<double>(start.y) - input.startMercator[1];
        // Compares squared distances, which avoids a square root. A start node 60000 units east
        // and 90000 north sums to 1.17e10, so it is ignored.
        if (dx * dx + dy * dy < kTrafficReachSquared) {
          cost = kKeptStaticShare * cost +
                 length * (kReferenceSpeedKmh / value) * kTrafficCostWeight;
        }
      }
    }
  }

  // Applied after traffic, so a closed road's cost is also scaled by the slope.
  cost *= gradientFactor(segment, directedId);

  // Bicycle rules apply a factor per attribute word, then a delay per step for attributes that
  // have a record; the delay is scaled by bicycleScalingSpeed / 3.6.
  if (nodeClasses) {
    const uint16_t bikeAttribute = segment.attributeWord();
    if (bikeAttribute < bikeAttributeFactors.size())
      cost *= bikeAttributeFactors[bikeAttribute];
    const RoadAttributeTable bikeRecords = mapAccess->getBikeAttributes(mapSlot);
    // A bike-attribute record starts with its step count.
    if (bikeRecords.contains(bikeAttribute) && routingParameters) {
      cost += bikeRecords.flags(bikeAttribute) * routingParameters->bicycleDelayPerStep *
              routingParameters->bicycleScalingSpeed / 3.6;
    }
  }

  // The penalty keyed by the directed id multiplies last, so it scales every addition above it.
  if (const auto penalty = segmentFactors.find(static_cast<int32_t>(directedId));
      penalty != segmentFactors.end()) {
    cost *= penalty->second;
  }
  return saturatedSegmentCost(cost);
}

// Time follows the cost pipeline with its own factors. The profile comes from the profiles manager
// rather than profileOfCountry, and the speed category is always the free-flow one and applies
// only under car rules. Traffic depends on withTraffic, not on the traffic mode, and bicycle
// delays are scaled by extra instead of the scaling speed.
float RouteSolver::segmentTime(const RoutingSegment& segment, uint32_t directedId, float length,
                               float extra, bool withTraffic) {
  const uint8_t country = segment.countryByte();
  const std::vector<int32_t>& managerProfiles = profilesManager.profileOfCountry();
  const int32_t profile = country < managerProfiles.size() ? managerProfiles[country] : 0;
  // Missing tables or an unknown road type give 1, not the length.
  if (ensureProfileTables(profile) != eSUCCESS)
    return 1.0f;
  const std::vector<float>& factors = timeFactors[static_cast<std::size_t>(profile)];
  const uint32_t attribute = segment.roadType();
  if (attribute >= factors.size())
    return 1.0f;
  double time = static_cast<double>(length) * factors[attribute];

  const std::vector<bool>& speedCountries = routingTiles->osmPlusSpeedCountries;
  if (carRules && country < speedCountries.size() && speedCountries[country]) {
    const uint32_t category = speedCategory(segment, directedId, false);
    if (category != 0) {
      time = kKeptStaticShare * time +
             length * RoutingSpeedTables::instance().categorySecondsPerUnit[category];
    }
  }
  if (withTraffic && trafficEnabled.load(std::memory_order_relaxed)) {
    const uint32_t value = trafficByte(segment, directedId);
    // Unlike segmentCost, a byte of 1 is not treated as closed here; any nonzero byte replaces 0.8
    // of the time.
    if (value != 0)
      time = length * kTrafficSecondsPerUnit / value + kKeptStaticShare * time;
  }
  time *= gradientFactor(segment, directedId);
  if (nodeClasses) {
    const uint16_t bikeAttribute = segment.attributeWord();
    if (bikeAttribute < bikeAttributeTimeFactors.size())
      time *= bikeAttributeTimeFactors[bikeAttribute];
    const RoadAttributeTable bikeRecords = mapAccess->getBikeAttributes(mapSlot);
    if (bikeRecords.contains(bikeAttribute) && routingParameters)
      time += extra * bikeRecords.flags(bikeAttribute) * routingParameters->bicycleDelayPerStep;
  }
  return static_cast<float>(time);
}

// Returns the table factor for the segment's slope class as seen in the travel direction. It
// returns 1 when slopes are off or when the class is outside the chosen table.
float RouteSolver::gradientFactor(const RoutingSegment& segment, uint32_t directedId) {
  if (!useSlopes)
    return 1.0f;
  uint32_t slope = segment.slopeClass();
  // Slopes are computed per tile on first use, so the segment is read again after the call.
  if (slope == RoutingSegment::kSlopeNotComputed) {
    routingMap->computeTileSlopes(RoutingSegmentId::tileOfDirected(directedId), false);
    slope = segment.slopeClass();
  }
  // If the slope is still unknown, the elevation tiles under both end nodes are noted in
  // missingElevationTiles and the segment counts as flat.
  if (slope == RoutingSegment::kSlopeNotComputed) {
    for (const uint32_t node : {segment.startNode(), segment.endNode()}) {
      const MercatorPosition at = nodePosition(*routingTiles, node);
      missingElevationTiles.insert(static_cast<int32_t>(
          ElevationManager::tileIdAt(at.x, at.y, ElevationManager::kQueryLevel)));
    }
    slope = kFlatSlope;
  } else if ((directedId & 1) == 0) {
    slope = kSlopeClassCount - 1 - slope;
  }
  // When reachMode is set, slopeClassTable is used; otherwise parameterFactors is.
  const std::vector<float>& table = reachMode ? slopeClassTable : parameterFactors;
  return slope < table.size() ? table[slope] : 1.0f;
}

RouteSolver::Manoeuvre RouteSolver::manoeuvreBetween(const RoutingSegment& from, uint32_t fromId,
                                                     const RoutingSegment& to, uint32_t toId) {
  // Each end's byte points from its node into the segment: the arriving segment's at the
  // node it arrives at, the leaving one's at the node it leaves.
  const uint8_t arriving = (fromId & 1) != 0 ? from.endHeading() : from.startHeading();
  const uint8_t leaving = (toId & 1) != 0 ? to.startHeading() : to.endHeading();
  if (arriving == RoutingSegment::kNoHeading || leaving == RoutingSegment::kNoHeading)
    return Manoeuvre::kUnknown;
  // Headings are signed bytes on a circle of 254 steps, and the arriving byte points back along
  // the arriving road, so a straight continuation differs by 127. Moving the difference by 127
  // turns it into a deflection. Arriving 0 and leaving 127 give 0, which is straight on; arriving
  // 0 and leaving 100 give -27, which is a left turn.
  int32_t turn = static_cast<int8_t>(leaving) - static_cast<int8_t>(arriving);
  turn = turn > 0 ? turn - 127 : turn + 127;
  if (turn < -127)
    turn += 254;
  const RouteCostConstants& constants = routeCostConstants();
  const int32_t magnitude = std::abs(turn);
  // The turning-back test comes first, so it wins if the two limits overlap.
  if (magnitude >= constants.turningBackBearingLimit)
    return Manoeuvre::kTurningBack;
  if (magnitude <= constants.straightOnBearingLimit)
    return Manoeuvre::kStraight;
  // Clockwise on the map (y grows southwards) is a turn to the right.
  return turn > 0 ? Manoeuvre::kRight : Manoeuvre::kLeft;
}

// Combines the manoeuvre cost, when turn costs are on, with entry costs for ferries, toll roads
// and bicycle-flagged roads. The entry costs apply whatever turnCostsOn says.
int32_t RouteSolver::turnCost(uint32_t fromId, uint32_t toId) {
  const RoutingGraphTables& tables = *routingTiles;
  const RoutingSegment& from = tables.tileSegments[RoutingSegmentId::tileOfDirected(fromId)]
                                                  [RoutingSegmentId::indexOfDirected(fromId)];
  const RoutingSegment& to = tables.tileSegments[RoutingSegmentId::tileOfDirected(toId)]
                                                [RoutingSegmentId::indexOfDirected(toId)];
  const RouteCostConstants& constants = routeCostConstants();
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  // Flags and types are read only when both road types have attribute records. Otherwise every
  // flag and type is 0, so no motorway waiver or entry cost can apply.
  const bool known = attributes.contains(from.roadType()) && attributes.contains(to.roadType());
  const uint16_t fromFlags = known ? attributes.flags(from.roadType()) : 0;
  const uint16_t toFlags = known ? attributes.flags(to.roadType()) : 0;
  const int16_t fromType = known ? attributes.type(from.roadType()) : 0;
  const int16_t toType = known ? attributes.type(to.roadType()) : 0;
  // A step within the same undirected segment turns back onto the road just travelled.
  const bool sameSegment = (fromId >> 1) == (toId >> 1);

  int32_t cost = 0;
  if (turnCostsOn) {
    const Manoeuvre manoeuvre = manoeuvreBetween(from, fromId, to, toId);
    // Without headings, only a reversal on the same segment is charged.
    if (manoeuvre == Manoeuvre::kUnknown) {
      cost = sameSegment ? constants.turningBackCost : 0;
    } else if (manoeuvre == Manoeuvre::kTurningBack) {
      cost = constants.turningBackCost;
    } else if (manoeuvre != Manoeuvre::kStraight) {
      // A right turn is to the near side under right-hand traffic.
      cost = (manoeuvre == Manoeuvre::kRight) != from.leftHandTraffic()
                 ? constants.nearSideTurnCost
                 : constants.crossTrafficTurnCost;
    }
    if (cost != 0 && (cost & 8) != 0 && (fromFlags & kTurningBackForbiddenFlag) != 0 &&
        (toFlags & kTurningBackForbiddenFlag) != 0) {
      return kForbiddenTurn;
    }
    // The manoeuvre cost is dropped when charging is off, for motorway to motorway, or for a turn
    // onto another segment when only turning back is charged.
    if (!turnCostsCharged || (fromType == kMotorwayType && toType == kMotorwayType) ||
        (!sameSegment && onlyTurningBackCharged)) {
      cost = 0;
    }
  }
  // Charged only when leaving a non-ferry road for a ferry, not while staying on one.
  if (input.routeProfile.avoidFerryLines && isFerry(toType) && !isFerry(fromType))
    cost += constants.avoidedFerryEntryCost;
  if (input.routeProfile.avoidTollRoads) {
    // Ferries count as toll roads here, and the cost falls only on the step onto the first toll or
    // ferry road.
    const bool enteringToll = (toFlags & kTollFlag) != 0 || isFerry(toType);
    const bool onToll = (fromFlags & kTollFlag) != 0 || isFerry(fromType);
    if (enteringToll && !onToll)
      cost += constants.avoidedTollEntryCost;
  }
  if (bicycleTurnCosts && (toFlags & kBicycleEntryFlag) != 0 &&
      (fromFlags & kBicycleEntryFlag) == 0) {
    cost += constants.bicycleFlag9EntryCost;
  }
  return cost;
}

// Stores the cost for a directed segment if it is lower than the one held; returns 1 when it
// improved, and 0 otherwise or on failure. Each tile gets a block of 2 * its segment count slots
// the first time it is touched, placed after the blocks already given out. The directed id's low
// 13 bits index into that block.
int32_t RouteSolver::updateCost(uint32_t directedId, int32_t cost) {
  const uint32_t tile = RoutingSegmentId::tileOfDirected(directedId);
  // Tiles beyond the base table are never stored and count as no improvement.
  if (tile >= tileCostBase.size())
    return 0;
  try {
    if (tileCostBase[tile] == kNoCostBlock) {
      tileCostBase[tile] = costCount;
      costCount += static_cast<int32_t>(2 * routingTiles->tileSegments[tile].size());
    }
    const std::size_t slot =
        static_cast<std::size_t>(tileCostBase[tile]) + (directedId & 0x1FFF);
    // Growth leaves spare room: slot 7 makes the array (7 | 1) + 10000 = 10007 long, with the new
    // slots unreached.
    if (slot >= costs.size())
      costs.resize((slot | 1) + kCostArrayStep, kUnreachedCost);
    if (cost < costs[slot]) {
      costs[slot] = cost;
      return 1;
    }
    return 0;
  } catch (const std::exception& failure) {
    // Any exception from growing the array, such as a failed allocation, marks the solver out of
    // memory instead of propagating.
    engineLog(EngineLogModule::Router, "Reallocating cost array: exception: %s", failure.what());
    outOfMemory = true;
    return 0;
  }
}
