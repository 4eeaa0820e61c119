#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/CRouteServerRequest.h"

// The engine's own dialect of route server requests: the query texts the engine sends to
// the route server, and the same keys read back when the engine answers such a request
// itself. Numbers are written in decimal, floats as a default-formatted stream writes them
// (six significant digits), switches as "yes" or "no".
class CRouteServerRequestTs : public CRouteServerRequest {
 public:
  // Most custom alternative descriptors, factors per descriptor and routes a request may
  // ask for; more are refused with 611.
  static constexpr int32_t kMaxAlternateDescriptors = 16;
  static constexpr int32_t kMaxAlternateFactors = 16;
  static constexpr int32_t kMaxAlternateRoutes = 16;

  int32_t parseRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                            uint32_t& answerFlags) const override;
  int32_t parseDriveHullRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                int32_t& answerForm) const override;
  // "alternates" with, for custom ones, their descriptors "al<i>…".
  int32_t parseAlternates(const RequestParameters& parameters, SRouteServerInput& input) const;
  // The reference routes "ctx<i>S", "ctx<i>DT", "ctx<i>F", appended to `records`; an
  // index with only some of its keys is skipped, the first index with none ends them.
  int32_t parseContextRecords(const RequestParameters& parameters,
                              std::vector<RouteReference>& records) const;
  // "w<i>" and "wn<i>" around the middle weight "w0" into the energy weights and their
  // normalised copy; 690 when the input holds an even number of weights.
  int32_t parseEnergyWeights(const RequestParameters& parameters, SRouteServerInput& input) const;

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

 private:
  // "startMercator" (x,y), else "start" (latitude,longitude): 681 when unreadable, 610
  // when neither is given.
  static int32_t readStart(const RequestParameters& parameters, SRouteServerInput& input);
  // "toll", "highways", "ferrylines": whether the road kind may be used, so each sets the
  // negation of its avoid flag.
  static int32_t readAllowedRoadKinds(const RequestParameters& parameters, SRouteProfile& profile);
  // "timeout" in seconds, at most SRouteServerInput::kMaxTimeout; 611 below 0.
  static int32_t readTimeout(const RequestParameters& parameters, SRouteServerInput& input);
};
