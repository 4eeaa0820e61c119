/*
 * Picks the reader for a request from its "apiMode" value and hands the request to it. Both
 * dialect readers are function-local statics, built once and shared by every call, so callers
 * never own the returned pointer. Route and reachable-area requests go through the same choice.
 * Both answer 611 before any reading happens when no dialect matches.
 */
#include "shared/vxcc/router/server/RequestDialect.h"

#include "shared/vxcc/base/text/AsciiLower.h"
#include "shared/vxcc/router/server/CRouteServerRequestInrix.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestApiCode.h"

const CRouteServerRequest* selectRequestDialect(const RequestParameters& parameters) {
  // Built on the first call; callers only ever get const access to it.
  static const CRouteServerRequestTs ownDialect;
  static const CRouteServerRequestInrix inrixDialect;
  const auto mode = parameters.find("apiMode");
  if (mode == parameters.end()) {
    return &ownDialect;
  }
  const std::string name = asciiLowered(mode->second);
  if (name == "ts") {
    return &ownDialect;
  }
  if (name == "inrix") {
    return &inrixDialect;
  }
  return nullptr;
}

int32_t parseServerRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                uint32_t& answerFlags) {
  const CRouteServerRequest* dialect = selectRequestDialect(parameters);
  return dialect == nullptr ? kApiCodeInvalidValue
                            : dialect->parseRouteRequest(parameters, input, answerFlags);
}

int32_t parseServerDriveHullRequest(const RequestParameters& parameters, SRouteServerInput& input,
                                    int32_t& answerForm) {
  const CRouteServerRequest* dialect = selectRequestDialect(parameters);
  return dialect == nullptr ? kApiCodeInvalidValue
                            : dialect->parseDriveHullRequest(parameters, input, answerForm);
}
