/*
 * Checks how SRouteSolverInput takes its start from an existing CRoute: continueFromRoute keeps
 * the via points not yet reached, addRoutePiece references a stretch of a route's elements, and
 * trackIndexFromRoute reads the current item's track index. routeThroughVias builds the route
 * state these read: via points in the input, their distances along the route in viaInfo, and a
 * current item whose distance to destination sets how far the traveller has come.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"

namespace {

ViaPointEntry viaPoint(int32_t identifier, float longitude, float latitude, int32_t distanceToVia) {
  ViaPointEntry entry;
  entry.identifier = identifier;
  entry.callerLongitude = longitude;
  entry.callerLatitude = latitude;
  // Longitude is offset from the caller's so a test can tell which of the two positions a copied
  // via point ends up with.
  entry.longitude = longitude + 0.001f;
  entry.latitude = latitude;
  entry.viaState = 1;
  entry.segDir = 77;
  entry.sequence = identifier + 10;
  entry.distanceToVia = distanceToVia;
  return entry;
}

// A 4 km route through three via points at 1, 2 and 3 km, its traveller on an item that
// starts after `travelled` metres.
std::shared_ptr<CRoute> routeThroughVias(int32_t viaType, int32_t travelled) {
  auto route = std::make_shared<CRoute>(1, "");
  SRouteSolverInput input;
  input.language = "de";
  input.viaType = viaType;
  input.viaPoints = {viaPoint(1, 7.41f, 43.73f, 0), viaPoint(2, 7.42f, 43.74f, 0),
                     viaPoint(3, 7.43f, 43.75f, 0)};
  input.viaPointCounter = 3;
  route->setInput(input);
  route->routeLength = 4000.0f;
  route->viaInfo = {viaPoint(1, 7.41f, 43.73f, 1000), viaPoint(2, 7.42f, 43.74f, 2000),
                    viaPoint(3, 7.43f, 43.75f, 3000)};
  route->items.push_back(std::make_shared<RouteItem>(1, 2));
  // With routeLength 4000 this puts the item at `travelled` metres, e.g. 4000 − 2500 = 1500.
  route->items.back()->distanceToDestination = 4000 - travelled;
  route->currentItem = route->items.back();
  return route;
}

std::vector<int32_t> identifiersOf(const SRouteSolverInput& input) {
  std::vector<int32_t> identifiers;
  for (const ViaPointEntry& entry : input.viaPoints) {
    identifiers.push_back(entry.identifier);
  }
  return identifiers;
}

// At 1500 m via 1 (1 km) is behind and dropped; at exactly 2000 m via 2 counts as passed as well.
// Via types 2 and 3 cut the same way in these cases, and language, via type, reference route and
// continue word carry over.
TEST(ContinueFromRouteTest, KeepsTheViaPointsNotYetPassed) {
  const struct {
    int32_t viaType;
    int32_t travelled;
    std::vector<int32_t> kept;
  } cases[] = {
      {0, 0, {1, 2, 3}}, {0, 1500, {2, 3}},   {0, 2000, {3}},
      {3, 3500, {}},     {2, 500, {1, 2, 3}}, {2, 1500, {2, 3}},
  };
  for (const auto& c : cases) {
    const std::shared_ptr<CRoute> route = routeThroughVias(c.viaType, c.travelled);
    SRouteSolverInput input;
    input.continueFromRoute(route, 2);
    EXPECT_EQ(identifiersOf(input), c.kept) << c.viaType << " " << c.travelled;
    EXPECT_EQ(input.language, "de");
    EXPECT_EQ(input.viaType, c.viaType);
    EXPECT_EQ(input.referenceRoute, route);
    EXPECT_EQ(input.continueWord, 2);
  }
}

// Kept via points are renumbered from 0 and the counter set to how many remain. A copied point
// takes the caller's position (7.42, not the shifted 7.421), clears its state, segment and
// distance, and gets a mercator x of (7.42 + 180) / 360 × 2^25, about 17.47 million.
TEST(ContinueFromRouteTest, ReplacedViaPointsAreNumberedAfreshAtTheCallersPositions) {
  SRouteSolverInput input;
  input.continueFromRoute(routeThroughVias(0, 1500), 7);
  ASSERT_EQ(input.viaPoints.size(), 2u);
  const ViaPointEntry& first = input.viaPoints[0];
  EXPECT_EQ(first.sequence, 0);
  EXPECT_EQ(input.viaPoints[1].sequence, 1);
  EXPECT_EQ(input.viaPointCounter, 2);
  EXPECT_EQ(first.longitude, 7.42f);
  EXPECT_EQ(first.callerLatitude, 43.74f);
  EXPECT_EQ(first.viaState, 0);
  EXPECT_EQ(first.segDir, -1);
  EXPECT_EQ(first.distanceToVia, 0);
  EXPECT_NEAR(first.mercatorX, (7.42 + 180.0) / 360.0 * 33554432.0, 1.0);
  EXPECT_GT(first.mercatorY, 0);
}

// A null route clears referenceRoute and sets the word but leaves other fields, such as the
// language, alone.
TEST(ContinueFromRouteTest, WithoutARouteOnlyTheReferenceAndWordChange) {
  SRouteSolverInput input;
  input.language = "nl";
  input.referenceRoute = std::make_shared<CRoute>(2, "");
  input.continueFromRoute(nullptr, 8);
  EXPECT_EQ(input.language, "nl");
  EXPECT_EQ(input.referenceRoute, nullptr);
  EXPECT_EQ(input.continueWord, 8);
}

// Element distances are 100, 250 and 400. A negative first element is clamped to 0; a first
// element at or past the element count, a zero distance or a null route adds nothing; a negative
// distance is stored as 410 for this route.
TEST(AddRoutePieceTest, ReferencesAPieceOfTheRoute) {
  auto route = std::make_shared<CRoute>(1, "");
  for (const int32_t distance : {100, 250, 400}) {
    RouteElement element;
    element.distance = distance;
    route->elements.push_back(element);
  }
  const struct {
    bool withRoute;
    int32_t firstElement;
    int32_t distance;
    bool added;
    int32_t storedFirst;
    int32_t storedDistance;
  } cases[] = {
      {true, 1, 500, true, 1, 500}, {true, -4, 30, true, 0, 30}, {true, 0, -1, true, 0, 410},
      {true, 2, 1, true, 2, 1},     {true, 3, 500, false, 0, 0}, {true, 0, 0, false, 0, 0},
      {false, 0, 500, false, 0, 0},
  };
  for (const auto& c : cases) {
    SRouteSolverInput input;
    input.addRoutePiece(c.withRoute ? route : nullptr, 1, c.firstElement, c.distance, 1.25f);
    ASSERT_EQ(input.routeReferences.size(), c.added ? 1u : 0u)
        << c.firstElement << " " << c.distance;
    if (c.added) {
      const RouteReference& reference = input.routeReferences[0];
      EXPECT_EQ(reference.route, route);
      EXPECT_EQ(reference.oneWay, 1);
      EXPECT_EQ(reference.firstElement, c.storedFirst);
      EXPECT_EQ(reference.distance, c.storedDistance);
      EXPECT_EQ(reference.factor, 1.25f);
      EXPECT_EQ(reference.firstSegment, -1);
    }
  }
}

// Fails for a null route or one without a current item; with a current item it succeeds, but a
// builderIndex of -1 leaves trackIndex at 3, while 12 replaces it.
TEST(TrackIndexFromRouteTest, TakesTheCurrentItemsTrackElement) {
  SRouteSolverInput input;
  input.trackIndex = 3;
  EXPECT_FALSE(input.trackIndexFromRoute(nullptr));
  auto route = std::make_shared<CRoute>(1, "");
  EXPECT_FALSE(input.trackIndexFromRoute(route));
  route->items.push_back(std::make_shared<RouteItem>(1, 2));
  EXPECT_FALSE(input.trackIndexFromRoute(route));
  route->currentItem = route->items.back();
  EXPECT_TRUE(input.trackIndexFromRoute(route));
  EXPECT_EQ(input.trackIndex, 3);
  route->currentItem->builderIndex = 12;
  EXPECT_TRUE(input.trackIndexFromRoute(route));
  EXPECT_EQ(input.trackIndex, 12);
}

}  // namespace
