#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapc/compile/MappingTable.h"

namespace mapc {

// The speeds of one road type of the mapping table, in km/h.
struct RoadTypeSpeeds {
  uint16_t type = 0;
  std::string name;    // the first tag value of the type's road rule
  int carOutside = 0;  // outside built-up areas (urban class 0)
  int carInside = 0;   // inside them
  int foot = 0;
  std::array<int, 3> bicycle{};    // cost, cost on bicycle infrastructure, time
  std::array<int, 3> bicycle45{};  // the same for the 45 km/h bicycles
};

// A bicycle barrier class as the parameter files give it.
struct BarrierClassCost {
  int index = 0;
  std::string name;
  std::string mode;  // ride, walk or carry
  int seconds = 0;
  int avoidedSeconds = 0;  // when the route avoids the mode
};

// The numbers of the router's files: the "routing" section of the mapping table, with one
// speed entry per road type of its road rules, in rule order.
struct RoutingTable {
  std::vector<RoadTypeSpeeds> types;
  int bicycleScalingSpeed = 0;
  int bicycle45ScalingSpeed = 0;
  double quietMajorRoadFactor = 1;
  double quietMediumRoadFactor = 1;
  double quietPathFactor = 1;
  std::vector<BarrierClassCost> barriers;  // classes 1 to 11
  std::array<double, 5> surfaceFactors{};
  std::array<double, 4> widthFactors{};
  std::array<double, 5> lFactors{};
  std::array<double, 31> ecoSlopeEnergy{};  // slope steps -15 to 15
};

// Reads the "routing" section of the mapping table file that `mapping` was loaded from.
// False with `error` set when it cannot be read, a road type has no speeds (the message
// names the type) or a number is missing or out of range.
bool loadRoutingTable(const std::string& mappingPath, const MappingTable& mapping,
                      RoutingTable& table, std::string& error);

}  // namespace mapc
