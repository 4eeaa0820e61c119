// Penalties from reference routes turned into segment factors and penalty polylines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RoutePenalties.h"

namespace {

// A route of four elements of 100 m each in tile 5, segments 10 to 13 driven along their
// stored direction, each with two points of its own after a shared first point.
std::shared_ptr<CRoute> straightRoute() {
  // Builds the points as flat x, y pairs after a shared (0, 0): element i adds x = 10 × (2i + 1)
  // and 10 × (2i + 2), so element 0 holds 10 and 20 and element 3 holds 70 and 80.
  auto route = std::make_shared<CRoute>(0, "");
  route->mercatorPoints = {0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    RouteElement element;
    element.tileId = 5;
    // The low bit set marks travel along the stored direction; for i = 2 this is 12 << 1 | 1 = 25.
    element.segDir = (10 + i) << 1 | 1;
    // Distances are cumulative to each element's end: 100, 200, 300 and 400 m.
    element.distance = 100 * (i + 1);
    for (int32_t k = 1; k <= 2; ++k) {
      route->mercatorPoints.push_back(10 * (2 * i + k));
      route->mercatorPoints.push_back(0);
    }
    // pointIndex is the index of the element's last int in the flat array, the y of its last
    // point: 5 for element 0 and 17 for element 3.
    element.pointIndex = static_cast<int32_t>(route->mercatorPoints.size()) - 1;
    route->elements.push_back(element);
  }
  return route;
}

// Packs tile 5 above 13 bits with segment and direction, the same way the elements' ids are read
// back; globalId(12, 1) is 40960 + 25.
int32_t globalId(int32_t segment, int32_t direction) {
  return 5 << 13 | segment << 1 | direction;
}

RouteReference reference(int32_t firstElement, int32_t distance, float factor, bool oneWay) {
  RouteReference entry;
  entry.route = straightRoute();
  entry.firstElement = firstElement;
  entry.distance = distance;
  entry.factor = factor;
  entry.oneWay = oneWay ? 1 : 0;
  return entry;
}

// Element 2 is segment 12 driven along its stored direction, so firstSegment is globalId(12, 1)
// even though nothing is penalised; the route is released and firstElement reset to -1.
TEST(RoutePenaltiesTest, ANegativeDistancePenalisesNothingAndKeepsOnlyTheFirstSegment) {
  SRouteSolverInput input;
  input.routeReferences.push_back(reference(2, -1, 1.5f, false));
  applyRoutePenalties(input, nullptr);
  EXPECT_TRUE(input.bothWayFactors.empty());
  EXPECT_TRUE(input.oneWayFactors.empty());
  EXPECT_TRUE(input.penaltyPolylines.empty());
  const RouteReference& entry = input.routeReferences.front();
  EXPECT_EQ(entry.firstSegment, globalId(12, 1));
  EXPECT_EQ(entry.route, nullptr);
  EXPECT_EQ(entry.firstElement, -1);
}

TEST(RoutePenaltiesTest, BothWayReferencesPenaliseTheCoveredElementsAndTheirPolyline) {
  SRouteSolverInput input;
  // From element 1 (at 200 m) up to 400 m: elements 1, 2 and 3.
  input.routeReferences.push_back(reference(1, 200, 1.5f, false));
  applyRoutePenalties(input, nullptr);
  for (int32_t segment = 11; segment <= 13; ++segment) {
    EXPECT_FLOAT_EQ(input.bothWayFactors.at(globalId(segment, 1)), 1.5f);
    EXPECT_FLOAT_EQ(input.bothWayFactors.at(globalId(segment, 0)), 1.5f);
  }
  // Element 0 ends at 100 m, before the reference starts at 200 m, so segment 10 gets no factor.
  EXPECT_EQ(input.bothWayFactors.count(globalId(10, 1)), 0u);
  ASSERT_EQ(input.penaltyPolylines.size(), 1u);
  // From element 0's last point to the end of the list.
  const std::vector<int32_t> expected = {20, 0, 30, 0, 40, 0, 50, 0, 60, 0, 70, 0, 80, 0};
  EXPECT_EQ(input.penaltyPolylines.front(), expected);

  SRouteSolverInput shorter;
  // 50 m from element 0 stays inside it, so the polyline is the shared first point plus element
  // 0's two points.
  shorter.routeReferences.push_back(reference(0, 50, 1.5f, false));
  applyRoutePenalties(shorter, nullptr);
  ASSERT_EQ(shorter.penaltyPolylines.size(), 1u);
  const std::vector<int32_t> firstTwo = {0, 0, 10, 0, 20, 0};
  EXPECT_EQ(shorter.penaltyPolylines.front(), firstTwo);
}

TEST(RoutePenaltiesTest, OneWayFactorsGrowOnlyWhileBelowTheCap) {
  SRouteSolverInput input;
  // Distance 0 still covers element 0: only segment 10 in its driven direction gets a one-way
  // factor, the reverse key stays absent and one-way references draw no polyline.
  input.routeReferences.push_back(reference(0, 0, 1.4f, true));
  input.routeReferences.push_back(reference(0, 0, 1.4f, true));
  input.routeReferences.push_back(reference(0, 0, 1.2f, true));
  applyRoutePenalties(input, nullptr);
  // 1.4 × 1.4 = 1.96 is kept, × 1.2 would pass 2.02.
  EXPECT_FLOAT_EQ(input.oneWayFactors.at(globalId(10, 1)), 1.96f);
  EXPECT_EQ(input.oneWayFactors.count(globalId(10, 0)), 0u);
  EXPECT_TRUE(input.penaltyPolylines.empty());
}

TEST(RoutePenaltiesTest, FactorsThatAreNoNumberOrNegativeAreSkipped) {
  for (const float factor : {std::numeric_limits<float>::quiet_NaN(), -2.0f}) {
    SRouteSolverInput input;
    input.routeReferences.push_back(reference(0, 1000, factor, false));
    input.routeReferences.push_back(reference(0, 1000, factor, true));
    applyRoutePenalties(input, nullptr);
    EXPECT_TRUE(input.bothWayFactors.empty());
    EXPECT_TRUE(input.oneWayFactors.empty());
    // Even a skipped factor records the first segment: element 0 is globalId(10, 1).
    EXPECT_EQ(input.routeReferences.front().firstSegment, globalId(10, 1));
  }
}

}  // namespace
