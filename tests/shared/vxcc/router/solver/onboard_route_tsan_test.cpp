// The route manager's solver and a place tracker's solver (no owner, no live-tile release)
// compute whole routes on two threads: the on-board mutex serialises the computations, the
// tracker's holds gPoiTrackerRoutingLock for reading while the manager's set-up takes its
// write side, and every route comes out as computed alone.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using street_grid::junction;
using street_grid::Place;

// Each thread computes its route this many times, and the final check expects the manager's client
// to be signalled exactly this many times. Changing it therefore changes both the loops and that
// expectation.
constexpr int kRounds = 8;

// Counts the routes signalled to the client. The counter is atomic because signalRoute runs on the
// manager's thread while the main thread reads it after the join.
class CountingClient : public CRouteClient {
 public:
  // Computed routes are ignored; only signals are counted.
  void onRouteComputed(const std::shared_ptr<CRoute>&) override {}
  void signalRoute(const std::shared_ptr<CRoute>&) override { signalled.fetch_add(1); }

  std::atomic<int> signalled{0};
};

// Builds a whole-route request for the given mode from one place to the other, copying each
// place's x and y into the start and destination.
SRouteSolverInput trip(int32_t mode, const Place& from, const Place& to) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(mode);
  input.computeFlags = 0x2 | 0x10;
  const MercatorPosition a = from.mercator();
  const MercatorPosition b = to.mercator();
  input.startMercator = {a.x, a.y};
  input.destinationMercator = {b.x, b.y};
  return input;
}

// Global segment ids of the route's elements, in order. Two routes compare equal only if they run
// through the same segments in the same order.
std::vector<int32_t> segmentsOf(const CRoute& route) {
  std::vector<int32_t> ids;
  for (const RouteElement& element : route.elements)
    ids.push_back(element.globalSegmentId());
  return ids;
}

TEST(OnboardRouteTsanTest, TheManagersAndATrackersSolverComputeInTurn) {
  ASSERT_TRUE(grid().compiled) << grid().compileLog();
  CountingClient client;
  // The two solvers differ only in the client (the manager's counts signals, the tracker's is
  // null) and in the fourth argument.
  RouteSolver manager(grid().access.get(), &client, 4, true, grid().router, true);
  RouteSolver tracker(grid().access.get(), nullptr, 4, false, grid().router, true);
  // Each place sits 0.00005 degrees north of the midpoint between two neighbouring junctions, so
  // the solver has to match it onto a segment rather than onto a junction.
  const Place a{0, junction(1, 0).latitude + 0.00005,
                (junction(1, 0).longitude + junction(1, 1).longitude) / 2};
  const Place b{0, junction(3, 3).latitude + 0.00005,
                (junction(3, 3).longitude + junction(3, 4).longitude) / 2};
  const SRouteSolverInput car = trip(kRouteModeCarFastest, a, b);
  // The walk runs from b back to a, so the two threads differ in mode and in direction.
  const SRouteSolverInput walk = trip(kRouteModePedestrian, b, a);

  // Each route computed alone first.
  CRoute carAlone(0, {});
  CRoute walkAlone(0, {});
  // The reference routes are computed one after the other before any thread starts; if either
  // fails, no thread is started.
  ASSERT_EQ(manager.RouteOnboard(car, carAlone, false), eSUCCESS);
  ASSERT_EQ(tracker.RouteOnboard(walk, walkAlone, false), eSUCCESS);

  // Counts rounds that failed or gave another result. Both threads increment it, so it is atomic.
  std::atomic<int> differing{0};
  const auto compute = [&](RouteSolver& solver, const SRouteSolverInput& input,
                           const CRoute& alone) {
    for (int round = 0; round < kRounds; ++round) {
      // The manager computes with alternatives and compares only the first route's segments. The
      // tracker uses RouteOnboard and compares both segments and length.
      if (&solver == &manager) {
        std::vector<std::shared_ptr<CRoute>> routes;
        if (solver.computeRouteWithAlternatives({}, input, nullptr, routes, nullptr) != eSUCCESS ||
            segmentsOf(*routes.at(0)) != segmentsOf(alone)) {
          differing.fetch_add(1);
        }
        continue;
      }
      // A fresh route each round, so nothing carries over from the previous round.
      CRoute route(0, {});
      if (solver.RouteOnboard(input, route, false) != eSUCCESS ||
          segmentsOf(route) != segmentsOf(alone) || route.routeLength != alone.routeLength) {
        differing.fetch_add(1);
      }
    }
  };
  // std::thread copies its arguments, so std::ref and std::cref are needed to bind the lambda's
  // reference parameters to the real solvers, inputs and reference routes; a copied RouteSolver
  // could not bind to RouteSolver&.
  std::thread managerThread(compute, std::ref(manager), std::cref(car), std::cref(carAlone));
  std::thread trackerThread(compute, std::ref(tracker), std::cref(walk), std::cref(walkAlone));
  // Both joins come before the counters are read, so every increment is visible.
  managerThread.join();
  trackerThread.join();
  EXPECT_EQ(differing.load(), 0);
  // One signal per alternatives call on the manager: the manager's RouteOnboard reference
  // computation is expected to add none.
  EXPECT_EQ(client.signalled.load(), kRounds);
}

}  // namespace
