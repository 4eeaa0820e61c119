// Alternatives across Monaco with the request's default settings and the filter on: every
// output route has its own id and none is more than 0.9 similar to a route output before it.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"

namespace {

using monaco_solver::monaco;
using monaco_solver::Place;

constexpr int32_t kAlternativesDefault = 1;
// Beside the Stade Louis II in Fontvieille and above Larvotto beach, on car roads; the
// road below Monaco-Ville and the Casino's square.
constexpr Place kFontvieille{7.4174, 43.7274};
constexpr Place kLarvotto{7.4339, 43.7469};
constexpr Place kMonacoVille{7.4205, 43.7315};
constexpr Place kCasino{7.4275, 43.7394};

TEST(AlternativeRoutesMonaco, OutputRoutesAreOwnAndNotTooSimilar) {
  const struct {
    Place from;
    Place to;
  } trips[] = {{kFontvieille, kLarvotto}, {kMonacoVille, kCasino}};
  auto solver = monaco().makeSolver();
  // Routes output over all trips: some trip has an alternative.
  std::size_t output = 0;
  for (const auto& trip : trips) {
    SCOPED_TRACE(testing::Message() << trip.from.longitude << "," << trip.from.latitude);
    VXRouteRequest request;
    request.startLongitude = trip.from.longitude;
    request.startLatitude = trip.from.latitude;
    request.destinationLongitude = trip.to.longitude;
    request.destinationLatitude = trip.to.latitude;
    request.routeMode = kRouteModeCarFastest;
    request.options.alternativesKind = kAlternativesDefault;
    SRouteSolverInput input;
    // The request's own count and filter, as a host asking for default alternatives gets.
    input.fromRouteRequest(request);

    std::vector<std::shared_ptr<CRoute>> routes;
    ASSERT_EQ(solver->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr), eSUCCESS);
    EXPECT_LE(routes.size(), 3u);
    output += routes.size();
    std::unordered_set<int32_t> ids;
    for (std::size_t i = 0; i < routes.size(); ++i) {
      EXPECT_EQ(routes[i]->status, eSUCCESS);
      EXPECT_TRUE(ids.insert(routes[i]->uniqueId).second);
      for (std::size_t j = 0; j < i; ++j) {
        float similarity = 0.0f;
        ASSERT_EQ(routes[i]->similarityTo(routes[j].get(), similarity), 0);
        EXPECT_LE(similarity, 0.9f) << i << " against " << j;
      }
    }
  }
  EXPECT_GT(output, std::size(trips));
}

}  // namespace
