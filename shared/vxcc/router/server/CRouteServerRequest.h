#pragma once

#include <cstdint>

#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"

// One dialect of server-like requests: reads a request's keys into the input of the
// computation it asks for. Each parse answers 600 or the api code the request is refused
// with; the first failing key ends it, and what was read before stays in the input, which
// the caller then drops. Dialects hold no state.
class CRouteServerRequest {
 public:
  virtual ~CRouteServerRequest() = default;

  // A route request; `answerFlags` (RouteAnswerFlags) gains the parts the answer is to hold.
  virtual int32_t parseRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                    uint32_t& answerFlags) const = 0;
  // A reachable-area request; `answerForm` becomes the form its area is written in
  // (CRouteAsJson::kGeographicForm or kMercatorForm).
  virtual int32_t parseDriveHullRequest(const RequestParameters& parameters,
                                        SRouteServerInput& input, int32_t& answerForm) const = 0;
};
