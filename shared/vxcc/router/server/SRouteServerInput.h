#pragma once

#include <string>
#include <vector>

#include "shared/vxcc/router/route/SRouteSolverInput.h"

// A route or reachable-area computation asked for in a server-like request: the solver's
// input plus what only such a request carries.
class SRouteServerInput : public SRouteSolverInput {
 public:
  // A request's time-out is stored at most this long.
  static constexpr float kMaxTimeout = 55.0f;

  // The solver input's defaults, and no reference routes (their routes released).
  void reset() override;

  // Reference routes named by the request, computed before the main route.
  std::vector<RouteReference> contextRecords;
  // Seconds; kept with the request, it limits no computation.
  float timeout = 20.0f;
  // Answer format, lower case.
  std::string format = "json";
};
