// The route-cost tables: per speed profile the cost and time factor of every attribute
// record, the driving directions, and the bicycle tables.

#include "shared/vxcc/router/solver/RouteSolver.h"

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
