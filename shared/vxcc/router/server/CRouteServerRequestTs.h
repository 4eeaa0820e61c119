#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/router/route/SRouteSolverInput.h"

// The engine's own dialect of route server requests: the query texts the engine sends to
// the route server. Numbers are written in decimal, floats as a default-formatted stream
// writes them (six significant digits), switches as "yes" or "no".
class CRouteServerRequestTs {
 public:
  // The query of a route request, and the answer parts it asks for (ServerAnswerParts).
  void buildRouteQuery(const SRouteSolverInput& input, std::string& query, uint32_t& parts) const;
  // The alternatives' keys, appended to `query`.
  void buildAlternatesQuery(const AlternativesRequest& alternatives, std::string& query) const;
  // The query of a reachable-area request to a server holding the map version.
  void buildDriveHullQuery(const SRouteSolverInput& input, int32_t mapVersion,
                           std::string& query) const;
  // The energy weights of a reachable area, appended to `query`: the middle weight, then
  // each weight outwards that differs from its inner neighbour.
  void buildEnergyWeightsQuery(const SRouteSolverInput& input, std::string& query) const;
};
