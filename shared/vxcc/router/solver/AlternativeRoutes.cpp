// Alternatives to a route: the route computed again with the roads of an earlier route made
// dearer, kept when it differs enough from the routes found before it.

#include <algorithm>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/solver/RoutePenalties.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// A null flag never cancels. Note that true here means canceled, unlike the keepRunning flags of
// the server code.
bool canceled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

// Identical to or too similar to a route it had to differ from: still a route.
bool similarStatus(RouteStatus status) {
  // These two statuses still carry a valid route, which only duplicates or nearly duplicates a
  // route it should have differed from.
  return status == eIDENTICAL_WITH_REFERENCE || status == eTOO_SIMILAR_ALTERNATIVE;
}

bool usableStatus(RouteStatus status) {
  return status == eSUCCESS || similarStatus(status);
}

}  // namespace

void RouteSolver::reportRoute(const std::shared_ptr<CRoute>& route) {
  // Routes reach the owner only when one is attached and busyFlag is clear. A handler that
  // detaches the owner therefore silences every report.
  if (owner != nullptr && !busyFlag)
    owner->signalRoute(route);
}

RouteStatus RouteSolver::computeRouteWithAlternatives(const std::string& tempRoot,
                                                      const SRouteSolverInput& request,
                                                      const std::shared_ptr<CRoute>& mainRoute,
                                                      std::vector<std::shared_ptr<CRoute>>& routes,
                                                      const std::atomic<bool>* cancel) {
  // If the caller gives a main route, routes must already start with it. Otherwise the main route
  // is computed here, appended first, and reported unless it suppresses signals. Any status other
  // than eSUCCESS ends the call with that status.
  std::shared_ptr<CRoute> main = mainRoute;
  if (main) {
    if (routes.empty() || routes.front() != main)
      return eINVALID_PARAMS;
  } else {
    main = std::make_shared<CRoute>(generateRouteUniqueId(), tempRoot);
    const RouteStatus status = RouteOnboard(request, *main, false);
    if (status != eSUCCESS)
      return status;
    routes.push_back(main);
    bool suppressed = false;
    {
      std::shared_lock<std::shared_mutex> reading(main->lock);
      suppressed = main->signalSuppressed;
    }
    if (!suppressed)
      reportRoute(main);
  }

  const AlternativesRequest& alternatives = request.alternatives;
  // A kind of 0 asks for no alternatives, so the main route alone is a success. A nonzero kind
  // with no settings is invalid.
  if (alternatives.kind == 0)
    return eSUCCESS;
  if (alternatives.settings.empty())
    return eINVALID_PARAMS;

  SRouteSolverInput copy = request;
  std::vector<AlternativeSetting>& settings = copy.alternatives.settings;
  // If the first setting's profile encodes the same as the request's, the main route becomes that
  // setting's base and is not recomputed. Otherwise the copy gets continueWord 1, as every later
  // setting does.
  if (settings.front().profile.encodeProfileCode() == request.routeProfile.encodeProfileCode())
    settings.front().route = main;
  else
    copy.continueWord = 1;
  // The temp root is passed on only when full tiles are asked for; otherwise alternatives get an
  // empty root.
  const std::string root =
      (request.computeFlags & kComputeFullTiles) != 0 ? tempRoot : std::string();

  // Settings run in order, and their statuses are not checked, so a failing setting is simply
  // passed over. A cancel returns eCOMPUTATION_CANCELED even after routes were added. With the
  // filter on and a count of 3, a main route plus two alternatives from the first setting stops
  // the loop before the second setting.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (i > 0)
      copy.continueWord = 1;
    computeAlternativeRoutes(root, copy, settings[i], routes, alternatives.count,
                             alternatives.filter, cancel);
    if (canceled(cancel))
      return eCOMPUTATION_CANCELED;
    if (alternatives.filter && routes.size() >= static_cast<std::size_t>(alternatives.count))
      break;
  }
  return eSUCCESS;
}

RouteStatus RouteSolver::computeAlternativeRoutes(const std::string& tempRoot,
                                                  const SRouteSolverInput& request,
                                                  const AlternativeSetting& setting,
                                                  std::vector<std::shared_ptr<CRoute>>& routes,
                                                  int32_t count, bool limited,
                                                  const std::atomic<bool>* cancel) {
  const auto full = [&] {
    // full is true only when the limit is on. A negative count acts as 0, which makes the list
    // full at once.
    return limited && routes.size() >= static_cast<std::size_t>(std::max(count, 0));
  };
  if (full())
    return eSUCCESS;

  SRouteSolverInput copy = request;
  copy.routeProfile = setting.profile;
  // A base route computed as an alternative must differ from the routes output so far as
  // well, or the filter would pass another mode's copy of the main route.
  if (limited)
    copy.heldRoutes = routes;
  const SRouteProfile& profile = copy.routeProfile;
  engineLog(EngineLogModule::Router,
            "Alternative routes: Onboard Computation: start (lat,long)=(%f,%f) destination "
            "(lat,long)=(%f,%f)",
            copy.startGeo[1], copy.startGeo[0], copy.destinationGeo[1], copy.destinationGeo[0]);
  engineLog(EngineLogModule::Router, "Alternative routes: %s",
            profile.avoidTollRoads ? " Avoid toll roads." : " Use toll roads.");
  engineLog(EngineLogModule::Router, "Alternative routes: %s",
            profile.avoidHighways ? " Avoid highways." : " Use highways.");
  engineLog(EngineLogModule::Router, "Alternative routes: %s",
            profile.avoidFerryLines ? " Avoid ferry lines." : " Use ferry lines.");
  // A start segment whose tile and segment index are both non-negative marks a reroute; here it
  // only affects logging.
  const bool reroute = copy.startSegment.tileId >= 0 && copy.startSegment.segmentIndex >= 0;
  engineLog(EngineLogModule::Router, "Alternative routes: reroute: %s", reroute ? " yes!" : "no");
  if (reroute) {
    engineLog(EngineLogModule::Router, "%s tile=%d segment=%d point=%d",
              copy.startSegment.direction == 2 ? "to-from" : "from-to", copy.startSegment.tileId,
              copy.startSegment.segmentIndex, copy.startSegment.pointIndex);
  }

  // A base route given with the setting is used as it is. Otherwise the base is computed with this
  // setting's profile. When limited, a base that is identical or too similar is neither added nor
  // reported, but it still heads the chain.
  std::shared_ptr<CRoute> base = setting.route;
  RouteStatus status = eSUCCESS;
  if (!base) {
    base = std::make_shared<CRoute>(generateRouteUniqueId(), tempRoot);
    status = RouteOnboard(copy, *base, false);
    engineLog(EngineLogModule::Router,
              "Onboard Computation finished. The internal status code is %d (%s)", status,
              getRouteStatusName(status));
    if (!usableStatus(status))
      return status;
    if (!(similarStatus(status) && limited)) {
      routes.push_back(base);
      bool suppressed = false;
      {
        std::shared_lock<std::shared_mutex> reading(base->lock);
        suppressed = base->signalSuppressed;
      }
      if (!suppressed)
        reportRoute(base);
    }
  }

  // chain holds the base and every alternative tried. With cumulative factors, each alternative
  // avoids the previous one in the chain, even one that was dropped; otherwise it always avoids
  // the base. produced starts at 1 for the base, so a maxRoutes of 3 allows two alternatives.
  std::vector<std::shared_ptr<CRoute>> chain{base};
  int32_t produced = 1;
  bool stopped = false;
  for (const float factor : setting.factors) {
    stopped = canceled(cancel) || produced >= setting.maxRoutes || full();
    if (stopped)
      break;
    auto alternative = std::make_shared<CRoute>(generateRouteUniqueId(), tempRoot);
    chain.push_back(alternative);
    const std::shared_ptr<CRoute>& reference =
        setting.factorsCumulative ? chain[chain.size() - 2] : base;

    // The reference's own input is copied under its shared lock. The alternative therefore starts
    // from the profile and input that produced the reference.
    SRouteSolverInput avoiding;
    {
      std::shared_lock<std::shared_mutex> reading(reference->lock);
      avoiding = reference->input;
    }
    // The whole reference route gets this factor. When limited, heldRoutes lists every route
    // output so far, so the solver can compare against them.
    avoiding.addRoutePiece(reference, 1, 0, -1, factor);
    avoiding.continueWord = 1;
    avoiding.referenceRoute = reference;
    avoiding.heldRoutes = limited ? routes : std::vector<std::shared_ptr<CRoute>>{};
    applyRoutePenalties(avoiding, mapAccess);
    engineLog(EngineLogModule::Router, "Computing alternative: %d",
              static_cast<int32_t>(chain.size() - 1));

    status = RouteOnboard(avoiding, *alternative, false);
    // A failing alternative ends this setting with its status; routes added earlier stay in the
    // list.
    if (!usableStatus(status))
      return status;
    // A similar alternative under the limit is dropped and does not count toward maxRoutes.
    if (similarStatus(status) && limited)
      continue;
    routes.push_back(alternative);
    reportRoute(alternative);
    ++produced;
  }
  // A loop ended by the stop check returns success. A loop that ran out of factors returns the
  // last computed status, which can be a similar status rather than eSUCCESS.
  return stopped ? eSUCCESS : status;
}
