#pragma once

#include <cstdint>
#include <span>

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

// What the solver computes for one answer part a dialect may ask for.
struct AnswerComputeBits {
  uint32_t answerFlags;
  int32_t computeFlags;
};

// The compute flags of every part of `table` that the answer flags ask for.
inline int32_t computeFlagsOfAnswer(uint32_t answerFlags,
                                    std::span<const AnswerComputeBits> table) {
  int32_t computeFlags = 0;
  for (const AnswerComputeBits& bits : table) {
    if ((answerFlags & bits.answerFlags) != 0) {
      computeFlags |= bits.computeFlags;
    }
  }
  return computeFlags;
}
