#pragma once

// The fixed trips across the compiled Monaco that the route checks and the benchmarks take:
// short ones inside Monte-Carlo, trips across Monaco and longer ones through the French
// neighbours. Every end lies within 30 m of a car road of the extract.

#include <cstdint>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"

namespace monaco_solver {

struct Trip {
  const char* name;
  Place start;
  Place destination;
};

inline constexpr Trip kTrips[] = {
    {"Casino to Boulevard des Moulins", {7.4275, 43.7394}, {7.4262, 43.7425}},
    {"Avenue de la Costa to Avenue Princesse Grace", {7.4235, 43.7405}, {7.4300, 43.7447}},
    {"Fontvieille to Larvotto", {7.4175, 43.7300}, {7.4323, 43.7455}},
    {"Harbour to the Jardin Exotique", kHarbour, {7.4125, 43.7310}},
    {"Monaco-Ville to the Casino", {7.4205, 43.7315}, {7.4275, 43.7394}},
    {"Cap-d'Ail to Roquebrune-Cap-Martin", {7.4039, 43.7218}, {7.4707, 43.7599}},
    {"La Turbie down to the harbour", kLaTurbie, kHarbour},
};

// What the route checks and benchmarks ask a route to carry: route items, Mercator points,
// geographic points with heights and the countries crossed.
inline constexpr int32_t kTripContent =
    static_cast<int32_t>(CRoute::kMercatorPointsContent | CRoute::kItemsContent |
                         CRoute::kCountriesContent | CRoute::kGpsPointsContent);

// The trip's input in the route mode, from its start to its destination or back.
inline SRouteSolverInput tripInput(const Place& start, const Place& destination, int32_t routeMode,
                                   bool useSlopes = false) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(routeMode);
  input.routeProfile.useSlopes = useSlopes;
  input.startGeo = {static_cast<float>(start.longitude), static_cast<float>(start.latitude)};
  input.destinationGeo = {static_cast<float>(destination.longitude),
                          static_cast<float>(destination.latitude)};
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.computeFlags = kTripContent;
  return input;
}

}  // namespace monaco_solver
