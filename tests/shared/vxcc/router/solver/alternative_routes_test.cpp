// Alternatives on the street grid, whose parallel streets give every trip equal ways round:
// each route penalises the one before it, gets its own id and is reported once; the filter
// bounds the count and drops routes too similar to an output one.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using street_grid::junction;
using street_grid::Place;

// Passed as the request's alternativesKind; from it fromRouteRequest fills the three settings, the
// count and the filter that the tests below then trim, clear or override.
constexpr int32_t kAlternativesDefault = 1;

// Remembers the routes it is told about.
class RecordingClient : public CRouteClient {
 public:
  // Counts routes announced through onRouteComputed; the first test expects none while
  // alternatives are computed.
  void onRouteComputed(const std::shared_ptr<CRoute>&) override { ++early; }
  // Keeps every signalled route in call order, so a test can compare the whole list with the
  // output vector, element by element.
  void signalRoute(const std::shared_ptr<CRoute>& route) override { signalled.push_back(route); }

  int early = 0;
  std::vector<std::shared_ptr<CRoute>> signalled;
};

class AlternativeRoutes : public ::testing::Test {
 protected:
  // Runs before any test of the suite; a failed compile stops the suite and prints what mapc
  // wrote.
  static void SetUpTestSuite() { ASSERT_TRUE(grid().compiled) << grid().compileLog(); }

  void SetUp() override {
    // A fresh solver for each test, reporting to this fixture's client, so a flag such as busyFlag
    // set by one test does not reach the next.
    solver_ =
        std::make_unique<RouteSolver>(grid().access.get(), &client_, 4, false, grid().router, true);
  }

  // Car-fastest from the south-west block of the grid to the north-east one, with the
  // request's default alternatives.
  static SRouteSolverInput trip() {
    // The start lies midway along the block east of junction (1, 0) and 0.00005° north of it:
    // latitude 43.602 + 0.00005 = 43.60205, longitude (7.200 + 7.202) / 2 = 7.201. The id 0 marks
    // it as no node of the grid.
    const Place from{0, junction(1, 0).latitude + 0.00005,
                     (junction(1, 0).longitude + junction(1, 1).longitude) / 2};
    // Likewise midway along the block east of junction (3, 3): latitude 43.60605, longitude 7.207.
    const Place to{0, junction(3, 3).latitude + 0.00005,
                   (junction(3, 3).longitude + junction(3, 4).longitude) / 2};
    VXRouteRequest request;
    request.startLongitude = from.longitude;
    request.startLatitude = from.latitude;
    request.destinationLongitude = to.longitude;
    request.destinationLatitude = to.latitude;
    request.routeMode = kRouteModeCarFastest;
    request.options.alternativesKind = kAlternativesDefault;
    SRouteSolverInput input;
    input.fromRouteRequest(request);
    input.computeFlags = 0x2 | 0x10;
    return input;
  }

  RecordingClient client_;
  std::unique_ptr<RouteSolver> solver_;
};

// Turns a route into the set of its global segment ids; order and repeats are lost, so two routes
// compare by the streets they use.
std::set<int32_t> segmentsOf(const CRoute& route) {
  std::set<int32_t> ids;
  for (const RouteElement& element : route.elements)
    ids.insert(element.globalSegmentId());
  return ids;
}

TEST_F(AlternativeRoutes, EachAlternativeAvoidsTheOneBeforeItOnTopOfItsOwnPenalties) {
  SRouteSolverInput input = trip();
  ASSERT_EQ(input.alternatives.settings.size(), 3u);
  // The car-fastest setting alone: factors 1.25 then 1.35, cumulative.
  input.alternatives.settings.resize(1);
  // Without the filter every computed route is kept, however similar, so main plus one route per
  // factor gives the three routes checked below.
  input.alternatives.filter = false;
  ASSERT_EQ(input.alternatives.settings[0].factors, (std::vector<float>{1.25f, 1.35f}));
  std::vector<std::shared_ptr<CRoute>> routes;
  ASSERT_EQ(solver_->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr), eSUCCESS);
  ASSERT_EQ(routes.size(), 3u);
  for (const auto& route : routes)
    EXPECT_EQ(route->status, eSUCCESS);

  const std::set<int32_t> main = segmentsOf(*routes[0]);
  const std::set<int32_t> first = segmentsOf(*routes[1]);
  EXPECT_NE(first, main);
  // The first alternative penalises exactly the main route's segments with the first factor; the
  // size check rules out any extra entry.
  const auto& firstFactors = routes[1]->input.oneWayFactors;
  for (const int32_t id : main)
    EXPECT_FLOAT_EQ(firstFactors.at(id), 1.25f);
  EXPECT_EQ(firstFactors.size(), main.size());
  const auto& secondFactors = routes[2]->input.oneWayFactors;
  // Penalties compound: a segment on both earlier routes carries 1.25 × 1.35 = 1.6875, one only on
  // the main route 1.25 and one only on the first alternative 1.35.
  for (const int32_t id : main)
    EXPECT_FLOAT_EQ(secondFactors.at(id), first.count(id) != 0 ? 1.25f * 1.35f : 1.25f);
  for (const int32_t id : first)
    EXPECT_FLOAT_EQ(secondFactors.at(id), main.count(id) != 0 ? 1.25f * 1.35f : 1.35f);
  // The second alternative is computed against the first alternative, not against the main route.
  EXPECT_EQ(routes[2]->input.referenceRoute, routes[1]);

  // Own ids, each route reported once in the order computed.
  std::unordered_set<int32_t> ids;
  for (const auto& route : routes)
    ids.insert(route->uniqueId);
  EXPECT_EQ(ids.size(), routes.size());
  // Every route is signalled exactly once, in the order of the output vector.
  EXPECT_EQ(client_.signalled, routes);
  EXPECT_EQ(client_.early, 0);
}

TEST_F(AlternativeRoutes, TheFilterKeepsAtMostTheCountOfDissimilarRoutes) {
  SRouteSolverInput input = trip();
  input.alternatives.filter = true;
  // With the filter on, the count caps the output at two routes; the main route always stays, so
  // at least one comes back.
  input.alternatives.count = 2;
  std::vector<std::shared_ptr<CRoute>> routes;
  ASSERT_EQ(solver_->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr), eSUCCESS);
  ASSERT_GE(routes.size(), 1u);
  EXPECT_LE(routes.size(), 2u);
  for (std::size_t i = 1; i < routes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      float similarity = 0.0f;
      ASSERT_EQ(routes[i]->similarityTo(routes[j].get(), similarity), 0);
      EXPECT_LE(similarity, 0.9f);
    }
  }
  // Routes dropped by the filter are never signalled.
  EXPECT_EQ(client_.signalled, routes);
}

TEST_F(AlternativeRoutes, RequestsThatCannotBeServedAnswerAfterTheMainRoute) {
  {
    // Alternatives asked for without a setting.
    SRouteSolverInput input = trip();
    // No setting to compute alternatives with: the call fails, yet the main route is still
    // computed, returned and signalled.
    input.alternatives.settings.clear();
    std::vector<std::shared_ptr<CRoute>> routes;
    EXPECT_EQ(solver_->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr),
              eINVALID_PARAMS);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]->status, eSUCCESS);
    EXPECT_EQ(client_.signalled, routes);
  }
  {
    // A main route that is not the first of the routes.
    std::vector<std::shared_ptr<CRoute>> routes;
    // The given main route must be the first entry of routes; with routes empty the call fails and
    // leaves the vector untouched.
    EXPECT_EQ(solver_->computeRouteWithAlternatives({}, trip(), std::make_shared<CRoute>(1, ""),
                                                    routes, nullptr),
              eINVALID_PARAMS);
    EXPECT_TRUE(routes.empty());
  }
  {
    // A cancel ends the alternatives after the given main route.
    auto main = std::make_shared<CRoute>(2, "");
    // The main route is computed beforehand and placed first in routes, as the call requires.
    ASSERT_EQ(solver_->RouteOnboard(trip(), *main, false), eSUCCESS);
    std::vector<std::shared_ptr<CRoute>> routes{main};
    // Already set before the call, so the alternatives stop before any is added and only the main
    // route remains.
    const std::atomic<bool> cancel{true};
    SRouteSolverInput input = trip();
    input.alternatives.filter = false;
    EXPECT_EQ(solver_->computeRouteWithAlternatives({}, input, main, routes, &cancel),
              eCOMPUTATION_CANCELED);
    EXPECT_EQ(routes.size(), 1u);
  }
}

TEST_F(AlternativeRoutes, NoRouteIsReportedWhileAViaPointComputationRuns) {
  SRouteSolverInput input = trip();
  // With kind 0 only the main route comes back, as the size check below confirms.
  input.alternatives.kind = 0;
  // While busyFlag is set the solver still returns the route but signals nothing to the client.
  solver_->busyFlag = true;
  std::vector<std::shared_ptr<CRoute>> routes;
  ASSERT_EQ(solver_->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr), eSUCCESS);
  EXPECT_EQ(routes.size(), 1u);
  EXPECT_TRUE(client_.signalled.empty());
}

}  // namespace
