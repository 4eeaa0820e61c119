/*
 * Answers route-server-style requests on the device. handleRequest splits the text at its last '?'
 * into a path, which names the request kind, and a query. It parses the query into parameters and
 * general options, then dispatches to the route, echo or reachable-area handler. Each handler
 * fills a RequestResult and the JSON root. The status is written last, and the root is rendered as
 * one line. The solver is shared with the host, so two RAII guards change live traffic and the
 * solver's owner for one request only and restore them afterwards. Reference routes named in a
 * request are computed first and become segment factors for the main route.
 */
#include "shared/vxcc/router/server/ServerLikeRequestHandler.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestDialect.h"
#include "shared/vxcc/router/server/RequestGeneralParameters.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"
#include "shared/vxcc/router/solver/RoutePenalties.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// The live-traffic modes of the solver: the routing map's incident values, or the segments'
// traffic bytes.
constexpr int32_t kTrafficWithIncidents = 2;
constexpr int32_t kTrafficFlow = 1;

// Live traffic for one request only: the solver is shared with the host's routes, which go
// on with the switch the host left it in.
class RequestLiveTraffic {
 public:
  // Saves the solver's traffic switch and mode, then turns traffic on with the given mode. The
  // destructor puts back the saved mode if traffic was on before, and otherwise turns traffic off.
  RequestLiveTraffic(RouteSolver& solver, int32_t mode)
      : solver_(solver),
        wasOn_(solver.trafficEnabled.load()),
        previousMode_(solver.trafficMode.load()) {
    solver_.useLiveTraffic(mode);
  }
  ~RequestLiveTraffic() {
    if (wasOn_) {
      solver_.useLiveTraffic(previousMode_);
    } else {
      solver_.stopUsingLiveTraffic();
    }
  }
  RequestLiveTraffic(const RequestLiveTraffic&) = delete;
  RequestLiveTraffic& operator=(const RequestLiveTraffic&) = delete;

 private:
  RouteSolver& solver_;
  const bool wasOn_;
  const int32_t previousMode_;
};

// The solver reports each route of an alternatives computation to its owner, who tells the
// host and shows it; a request's routes belong to its answer alone.
class DetachedOwner {
 public:
  // std::exchange clears solver.owner, so reportRoute sends nothing while the guard lives. The old
  // owner is kept so the destructor can restore it.
  explicit DetachedOwner(RouteSolver& solver)
      : solver_(solver), owner_(std::exchange(solver.owner, nullptr)) {}
  ~DetachedOwner() { solver_.owner = owner_; }
  DetachedOwner(const DetachedOwner&) = delete;
  DetachedOwner& operator=(const DetachedOwner&) = delete;

 private:
  RouteSolver& solver_;
  CRouteClient* const owner_;
};

// The start segment of a reference route from its packed first segment: tile << 13,
// segment index << 1, and the direction bit (1 from the first node).
void setStartFromPackedSegment(SRouteSolverInput& input, int32_t packed) {
  // Example: packed (5 << 13) | (7 << 1) | 1 = 40975 gives tile 5, segment 7 and direction 1; bit
  // 0 clear gives direction 2. The segment index keeps 12 bits (0 to 4095). A pointIndex of -1
  // means no point is chosen.
  input.startSegment.tileId = packed >> 13;
  input.startSegment.segmentIndex = (packed >> 1) & 0xFFF;
  input.startSegment.pointIndex = -1;
  input.startSegment.direction = 2 - (packed & 1);
}

}  // namespace

ServerLikeRequestHandler::ServerLikeRequestHandler(RouteSolver& solver) : solver_(solver) {}

int32_t ServerLikeRequestHandler::handleRequest(const std::string& text, std::string& answer) {
  RequestResult result;
  SRouteServerInput input;
  Json::Value root;
  uint32_t answerFlags = 0;

  const std::string_view request = text;
  // Without a '?', the whole text is taken as the query of a route request.
  std::string_view query = request;
  int32_t kind = RequestKind::kRoute;
  const std::size_t mark = request.rfind('?');
  if (mark != std::string_view::npos) {
    kind = requestKindOfPath(request.substr(0, mark));
    query = request.substr(mark + 1);
  }

  RequestParameters parameters;
  // If the query or the general parameters fail to parse, no handler runs. The result then carries
  // that code, and the answer holds only the status.
  int32_t code = parseRequestQuery(query, parameters);
  if (code == kApiCodeSuccess) {
    code = readGeneralParameters(parameters, input, answerFlags);
  }
  if (code != kApiCodeSuccess) {
    result.setFromParseFailure(code);
  } else {
    switch (kind) {
      case RequestKind::kRoute:
        handleRouteRequest(parameters, input, answerFlags, root, result);
        break;
      case RequestKind::kEcho:
        handleEchoRequest(parameters, root);
        break;
      // Map-point, OSM-plus and drive-hull paths all go to the reachable-area handler.
      case RequestKind::kMapPoint:
      case RequestKind::kOsmPlus:
      case RequestKind::kDriveHull:
        handleDriveHullRequest(parameters, input, root, result);
        break;
      default:
        result.setFromParseFailure(kApiCodeUnknownPath);
        break;
    }
  }
  // The status is written on every path, including failures, so every answer carries one.
  json_.writeStatus(result, root);
  answer = routeAnswerText(root);
  return result.apiCode;
}

void ServerLikeRequestHandler::handleRouteRequest(const RequestParameters& parameters,
                                                  SRouteServerInput& input, uint32_t answerFlags,
                                                  Json::Value& root, RequestResult& result) {
  const int32_t code = parseServerRouteRequest(parameters, input, answerFlags);
  if (code != kApiCodeSuccess) {
    result.setFromParseFailure(code);
    return;
  }
  const SRouteProfile& profile = input.routeProfile;
  std::unique_ptr<RequestLiveTraffic> liveTraffic;
  // Either live-traffic flag turns traffic on for this request. With incidents the mode is 2;
  // otherwise it is flow-only mode 1. The guard lives in a unique_ptr, so it exists only when
  // needed, and it restores the solver when this handler returns.
  if (profile.useLiveTraffic || profile.useLiveTrafficETA) {
    liveTraffic = std::make_unique<RequestLiveTraffic>(
        solver_, profile.useIncidents ? kTrafficWithIncidents : kTrafficFlow);
  }

  // A nonzero alternatives kind skips the reference routes. The solver then computes the main
  // route and its alternatives in one call, with an empty temp root and no cancel flag.
  if (input.alternatives.kind != 0) {
    std::vector<std::shared_ptr<CRoute>> routes;
    RouteStatus status = eSUCCESS;
    {
      // The owner is detached only for the computation. The block ends before any route is written
      // to the answer.
      const DetachedOwner unreported(solver_);
      status = solver_.computeRouteWithAlternatives(std::string(), input, nullptr, routes, nullptr);
    }
    result.setFromStatus(status);
    if (!result.failed()) {
      // Routes are written with their index, and the main route comes first at index 0.
      for (std::size_t i = 0; i < routes.size(); ++i) {
        json_.writeRoute(*routes[i], root, static_cast<int32_t>(i), answerFlags);
      }
    }
    return;
  }

  // If a reference route fails, the request stops here; the result already holds the failing
  // status.
  if (!input.contextRecords.empty() && !applyContextRoutes(input, result)) {
    return;
  }
  const auto route = std::make_shared<CRoute>(generateRouteUniqueId(), std::string());
  result.setFromStatus(solver_.RouteOnboard(input, *route, false));
  if (!result.failed()) {
    json_.writeRoute(*route, root, 0, answerFlags);
  }
}

bool ServerLikeRequestHandler::applyContextRoutes(SRouteServerInput& input, RequestResult& result) {
  // A copy gathers the reference pieces, so the start segment that each reference route sets never
  // reaches the input. Each reference route is computed with the factors of the ones before it.
  // Only the two factor tables are copied back.
  SRouteSolverInput withReferences = input;
  for (RouteReference& record : input.contextRecords) {
    setStartFromPackedSegment(withReferences, record.firstSegment);
    const auto route = std::make_shared<CRoute>(generateRouteUniqueId(), std::string());
    result.setFromStatus(solver_.RouteOnboard(withReferences, *route, false));
    if (result.failed()) {
      return false;
    }
    record.route = route;
    record.firstElement = 0;
    // A oneWay of 1 or 0 adds the route as a piece with the record's factor; 0 passes the record's
    // distance where 1 passes -1. Any other value still computes and stores the route but adds no
    // piece.
    if (record.oneWay == 1) {
      withReferences.addRoutePiece(route, 1, 0, -1, record.factor);
    } else if (record.oneWay == 0) {
      withReferences.addRoutePiece(route, 0, 0, record.distance, record.factor);
    }
    // Penalties are applied without map access after each record, so the next reference route
    // already avoids the earlier ones.
    applyRoutePenalties(withReferences, nullptr);
  }
  input.bothWayFactors = withReferences.bothWayFactors;
  input.oneWayFactors = withReferences.oneWayFactors;
  return true;
}

void ServerLikeRequestHandler::handleEchoRequest(const RequestParameters& parameters,
                                                 Json::Value& root) {
  // A request without a message echoes an empty string.
  const auto message = parameters.find("message");
  json_.writeEcho(message != parameters.end() ? message->second : std::string(), root);
}

void ServerLikeRequestHandler::handleDriveHullRequest(const RequestParameters& parameters,
                                                      SRouteServerInput& input, Json::Value& root,
                                                      RequestResult& result) {
  // The Mercator form is the default, and the parser may change it.
  int32_t form = CRouteAsJson::kMercatorForm;
  const int32_t code = parseServerDriveHullRequest(parameters, input, form);
  if (code != kApiCodeSuccess) {
    result.setFromParseFailure(code);
    return;
  }
  const auto area = std::make_shared<CDriveHull>(generateRouteUniqueId());
  result.setFromStatus(solver_.DriveHullOnboard(input, area));
  if (!result.failed()) {
    json_.writeDriveHull(area, root, form);
  }
}
