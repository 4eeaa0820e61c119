#pragma once

#include <cstdint>
#include <string>

#include <json/json.h>

#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"

class RouteSolver;

// Answers on the device the requests the route server answers: a route, a reachable area or
// an echo, asked in a request text, answered in the route server's JSON. It computes on the
// solver it is given, which it owns while it answers; requests are answered one at a time.
class ServerLikeRequestHandler {
 public:
  explicit ServerLikeRequestHandler(RouteSolver& solver);

  // The answer's text for the request text ("path?query", or a route request's query
  // alone); the answer's api code.
  int32_t handleRequest(const std::string& text, std::string& answer);

 private:
  void handleRouteRequest(const RequestParameters& parameters, SRouteServerInput& input,
                          uint32_t answerFlags, Json::Value& root, RequestResult& result);
  void handleEchoRequest(const RequestParameters& parameters, Json::Value& root);
  void handleDriveHullRequest(const RequestParameters& parameters, SRouteServerInput& input,
                              Json::Value& root, RequestResult& result);
  // The reference routes the request names, each computed and turned into segment factors
  // of the input; false, with the result of the failing route, when one cannot be computed.
  bool applyContextRoutes(SRouteServerInput& input, RequestResult& result);

  RouteSolver& solver_;
  CRouteAsJson json_;
};
