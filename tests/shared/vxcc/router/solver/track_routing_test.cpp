// Routes along tracks over the compiled street grid: a track of the grid's own streets, a
// stretch off the roads, joining the track from elsewhere, a long track announced before it
// is complete, and tracks that are not well formed.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::directed;
using grid_solver::grid;
using street_grid::junction;
using street_grid::Place;

// Builds tracks from junctions of the compiled street grid and runs them through
// RouteSolver::routeOnTrackOnboard; each element names a grid street by tile and segment.
// TrackBuilder fills an SRouteSolverInput with elements, point coordinates and the summed
// straight-line length, and routeAlong makes a fresh solver for each run and returns its status
// and route. The tests compare the route's elements, items, length and duration with the track.
// They also check the early announcement of long tracks through a recording client, and feed
// spoiled copies of a good track to see them refused. The suite setup must run first, since it
// checks that the grid compiled and keeps one solver alive.
constexpr int32_t kCarFastest = 0;
// Asks the solver for route items and Mercator points.
constexpr int32_t kTrackContent =
    static_cast<int32_t>(CRoute::kItemsContent | CRoute::kMercatorPointsContent);

class TrackRouting : public ::testing::Test {
 protected:
  // The grid's routing map is read once a solver exists; tracks are built from it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(grid().compiled) << grid().compileLog();
    // The function-local static is made on the first call only and lives until the program ends,
    // so this solver exists for every test of the suite.
    static const std::unique_ptr<RouteSolver> first = grid_solver::makeSolver();
  }
};

double metresBetween(MercatorPosition a, MercatorPosition b) {
  // The distance in map units is divided by what one metre comes to in map units at b's y, which
  // gives metres.
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) /
         metresToMapUnits(b.y, 1.0f);
}

// A track through the places, one element per street between two of them; each element's
// point is where it begins, but a piece's last element has its point where it ends. A null
// place leaves the road network: the element after it has no segment. An element's last
// word is the index of its point's y in the coordinates.
struct TrackBuilder {
  SRouteSolverInput input;

  TrackBuilder() {
    input.routeProfile.fromRouteMode(kCarFastest);
    input.computeFlags = kTrackContent;
  }

  int32_t addPoint(MercatorPosition at) {
    input.trackCoordinates.push_back(at.x);
    input.trackCoordinates.push_back(at.y);
    // The y has just been pushed, so its index is the size minus one; for the first point the x
    // sits at 0 and the call returns 1.
    return static_cast<int32_t>(input.trackCoordinates.size() - 1);
  }

  // Streets from each place to the next.
  void addPiece(const std::vector<Place>& places) {
    // Fewer than two places add no element.
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
      // The directed id is split: its low 13 bits go in word 0 and the rest in word 3. These are
      // the two words the first test compares with an element's segDir and tileId.
      const uint32_t id = directed(places[i], places[i + 1]);
      const bool last = i + 2 == places.size();
      // For places A, B and C, the two elements get points A and C, and the inner junction B gets
      // no point of its own.
      const int32_t point = addPoint((last ? places[i + 1] : places[i]).mercator());
      input.trackElements.push_back(
          {static_cast<int32_t>(id & 0x1FFF), 0, 0, static_cast<int32_t>(id >> 13), 0, point});
      // The track length is the sum of straight-line metres between consecutive places, and the
      // tests hold the route length to this sum within a tolerance.
      input.trackLength +=
          static_cast<float>(metresBetween(places[i].mercator(), places[i + 1].mercator()));
    }
  }

  // An element without a road segment at the place.
  void addOffRoad(const Place& at) {
    // Words 0 and 3 hold -1 instead of a segment and a tile, and the track length is left
    // unchanged.
    input.trackElements.push_back({-1, 0, 0, -1, 0, addPoint(at.mercator())});
  }
};

std::vector<Place> blockLoop(int loops) {
  // Each loop goes round one block and comes back to junction(0, 0). For example, blockLoop(2) has
  // 9 places, so 8 streets, and addPiece makes 8 elements from it.
  std::vector<Place> places{junction(0, 0)};
  for (int i = 0; i < loops; ++i) {
    for (const Place& corner : {junction(0, 1), junction(1, 1), junction(1, 0), junction(0, 0)})
      places.push_back(corner);
  }
  return places;
}

struct TrackRoute {
  RouteStatus status = eUNDEFINED_STATUS;
  // Each result starts with a new, empty route for the solver to fill.
  std::shared_ptr<CRoute> route = std::make_shared<CRoute>(0, "");
};

TrackRoute routeAlong(const SRouteSolverInput& input, CRouteClient* owner = nullptr) {
  // A new solver per call, so no run sees the state of another run.
  RouteSolver solver(grid().access.get(), owner, 4, false, grid().router, true);
  TrackRoute result;
  // With true as the last argument the route is expected to end up completed; a later test passes
  // false and checks that it is not.
  result.status = solver.routeOnTrackOnboard(input, result.route, true);
  return result;
}

TEST_F(TrackRouting, ATrackOfTheGridsStreetsResolvesToTheSameSegments) {
  TrackBuilder track;
  track.addPiece(blockLoop(2));
  const TrackRoute result = routeAlong(track.input);
  ASSERT_EQ(result.status, eSUCCESS);
  EXPECT_EQ(result.route->status, eSUCCESS);
  EXPECT_TRUE(result.route->completed);
  const auto& elements = result.route->elements;
  // There is one route element per track element, each on the same tile and segment bits that the
  // track gave.
  ASSERT_EQ(elements.size(), track.input.trackElements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TrackElement& expected = track.input.trackElements[i];
    EXPECT_EQ(elements[i].tileId, expected[3]) << i;
    EXPECT_EQ(elements[i].segDir & 0x1FFF, expected[0]) << i;
  }
  ASSERT_EQ(result.route->items.size(), elements.size());
  // Item i comes from track element i.
  for (std::size_t i = 0; i < result.route->items.size(); ++i)
    EXPECT_EQ(result.route->items[i]->builderIndex, static_cast<int32_t>(i));
  EXPECT_NEAR(result.route->routeLength, track.input.trackLength, 5.0);
}

TEST_F(TrackRouting, ASolverThatComputedBeforeCountsOnlyTheTracksOwnLength) {
  TrackBuilder track;
  track.addPiece(blockLoop(2));
  RouteSolver solver(grid().access.get(), nullptr, 4, false, grid().router, true);
  // The same solver routes the track twice, and the second run's length must not carry the first
  // run's length on top of it.
  for (int run = 0; run < 2; ++run) {
    auto route = std::make_shared<CRoute>(0, "");
    ASSERT_EQ(solver.routeOnTrackOnboard(track.input, route, true), eSUCCESS) << run;
    EXPECT_NEAR(route->routeLength, track.input.trackLength, 5.0) << run;
    // The last element's distance is the route length truncated to whole metres.
    EXPECT_EQ(route->elements.back().distance, static_cast<int32_t>(route->routeLength)) << run;
  }
}

TEST_F(TrackRouting, AStretchOffTheRoadsIsAStraightLineAtTheProfilesPace) {
  const std::vector<Place> west{junction(0, 0), junction(1, 0), junction(2, 0)};
  const std::vector<Place> east{junction(2, 3), junction(3, 3), junction(4, 3)};
  TrackBuilder first;
  first.addPiece(west);
  TrackBuilder second;
  second.addPiece(east);
  TrackBuilder both;
  both.addPiece(west);
  both.addOffRoad(junction(2, 1));
  both.addOffRoad(junction(2, 2));
  both.addPiece(east);
  const TrackRoute a = routeAlong(first.input);
  const TrackRoute b = routeAlong(second.input);
  const TrackRoute joined = routeAlong(both.input);
  ASSERT_EQ(a.status, eSUCCESS);
  ASSERT_EQ(b.status, eSUCCESS);
  ASSERT_EQ(joined.status, eSUCCESS);
  // The straight line runs from the last junction of the west piece to the first junction of the
  // east piece.
  const double straight = metresBetween(junction(2, 0).mercator(), junction(2, 3).mercator());
  EXPECT_NEAR(joined.route->routeLength, a.route->routeLength + b.route->routeLength + straight,
              1.0);
  // On top of the two pieces' times, the stretch off the roads costs 0.072 times its length in
  // metres.
  EXPECT_NEAR(joined.route->duration, a.route->duration + b.route->duration + 0.072 * straight,
              0.5);
  // The two off-road elements add no route elements of their own.
  EXPECT_EQ(joined.route->elements.size(), a.route->elements.size() + b.route->elements.size());
}

// A first piece of one element begins and ends at the element's one track point: the
// geometry between them is empty and keeps no item, yet the element belongs to the route.
TEST_F(TrackRouting, APieceOfOneSegmentStaysInTheRoute) {
  const std::vector<Place> single{junction(2, 3), junction(3, 3)};
  TrackBuilder alone;
  alone.addPiece(single);
  TrackBuilder first;
  first.addPiece(single);
  first.addOffRoad(junction(3, 1));
  first.addPiece({junction(2, 0), junction(1, 0), junction(0, 0)});
  const struct {
    const char* name;
    const TrackBuilder& track;
    std::size_t elements;
    std::size_t items;
  } cases[] = {
      {"the whole track", alone, 1, 0},
      {"before a stretch off the roads", first, 3, 2},
  };
  // The lone track keeps its one element, with no item. The other track is the same street, a
  // stretch off the roads and two more streets; the off-road element adds no element, so there are
  // 3 elements and 2 items.
  for (const auto& c : cases) {
    const TrackRoute result = routeAlong(c.track.input);
    ASSERT_EQ(result.status, eSUCCESS) << c.name;
    EXPECT_EQ(result.route->status, eSUCCESS) << c.name;
    EXPECT_TRUE(result.route->completed) << c.name;
    ASSERT_EQ(result.route->elements.size(), c.elements) << c.name;
    EXPECT_EQ(result.route->items.size(), c.items) << c.name;
    EXPECT_EQ(result.route->elements.front().globalSegmentId(),
              static_cast<int32_t>(directed(single[0], single[1])))
        << c.name;
  }
}

TEST_F(TrackRouting, ATravellerAwayFromTheTrackJoinsItWithin26ElementsAhead) {
  // An index of -1 joins from the track's start and 20 joins past the 20th element. blockLoop(12)
  // gives 48 elements, which leaves room for 26 ahead in both cases.
  for (const int32_t trackIndex : {-1, 20}) {
    TrackBuilder track;
    track.addPiece(blockLoop(12));
    track.input.continueWord = 2;
    track.input.trackIndex = trackIndex;
    // Two blocks east of the loop.
    const MercatorPosition start = junction(1, 3).mercator();
    track.input.startMercator = {start.x, start.y};
    const TrackRoute result = routeAlong(track.input);
    ASSERT_EQ(result.status, eSUCCESS) << trackIndex;
    int32_t firstOnTrack = -1;
    // Items before the track is joined have builderIndex -1, and the first item with an index of 0
    // or more is the track's first own item.
    for (const auto& item : result.route->items) {
      if (item->builderIndex >= 0) {
        firstOnTrack = item->builderIndex;
        break;
      }
    }
    // The element joined is the one before the track's first own item.
    const int32_t joinedElement = firstOnTrack - 1;
    // For trackIndex -1 the joined element must lie in 0 to 25; for 20 it must lie in 21 to 46.
    EXPECT_GE(joinedElement, trackIndex + 1) << trackIndex;
    EXPECT_LE(joinedElement, trackIndex + 26) << trackIndex;
    EXPECT_GE(result.route->items.size(), 2u);
    EXPECT_EQ(result.route->items.front()->builderIndex, -1) << trackIndex;
  }
  // A track index past the track leaves nothing to join.
  TrackBuilder track;
  track.addPiece(blockLoop(1));
  track.input.continueWord = 2;
  // blockLoop(1) has only 4 elements, far fewer than this index.
  track.input.trackIndex = INT32_MAX - 3;
  const MercatorPosition start = junction(1, 3).mercator();
  track.input.startMercator = {start.x, start.y};
  // This is answered as a computation error, not as invalid parameters.
  EXPECT_EQ(routeAlong(track.input).status, eCOMPUTATION_ERROR);
}

TEST_F(TrackRouting, SegmentsThatDoNotConnectAreJoinedByTheRoads) {
  TrackBuilder track;
  // The first piece ends at junction(0, 1) and the second starts at junction(1, 1), so no track
  // street links them.
  track.addPiece({junction(1, 0), junction(0, 0), junction(0, 1)});
  track.addPiece({junction(1, 1), junction(1, 2), junction(1, 3)});
  const TrackRoute result = routeAlong(track.input);
  ASSERT_EQ(result.status, eSUCCESS);
  RouteSolver solver(grid().access.get(), nullptr, 4, false, grid().router, true);
  std::vector<int32_t> path;
  for (const RouteElement& element : result.route->elements) {
    // Consecutive elements on one segment fold into one path entry before the links are checked.
    if (path.empty() || path.back() != element.globalSegmentId())
      path.push_back(element.globalSegmentId());
  }
  for (std::size_t i = 1; i < path.size(); ++i)
    EXPECT_TRUE(solver.segmentsConnect(path[i - 1], path[i])) << i;
  // Roads of the search between the two pieces, which may join the second one further on.
  EXPECT_GT(path.size(), 3u);
  EXPECT_EQ(path.front(), static_cast<int32_t>(directed(junction(1, 0), junction(0, 0))));
  EXPECT_EQ(path.back(), static_cast<int32_t>(directed(junction(1, 2), junction(1, 3))));
}

TEST_F(TrackRouting, AFirstPassThatDoesNotFinishTheRouteTimesTheWholeTrackAtTheProfilesPace) {
  TrackBuilder track;
  track.addPiece(blockLoop(2));
  RouteSolver solver(grid().access.get(), nullptr, 4, false, grid().router, true);
  auto route = std::make_shared<CRoute>(0, "");
  ASSERT_EQ(solver.routeOnTrackOnboard(track.input, route, false), eSUCCESS);
  // When the pass does not finish, the duration is the whole track length times 0.072, and the
  // solver's length total is the track length.
  EXPECT_FLOAT_EQ(route->input.trackDuration, track.input.trackLength * 0.072f);
  EXPECT_FLOAT_EQ(solver.totals.length, track.input.trackLength);
  EXPECT_FALSE(route->completed);
  EXPECT_EQ(route->elements.size(), track.input.trackElements.size());
}

// Records the routes announced before they are complete.
class RecordingClient : public CRouteClient {
 public:
  void onRouteComputed(const std::shared_ptr<CRoute>& route) override {
    ++announced;
    // The route is announced before it is complete, so its fields are copied only while its lock
    // is held for reading.
    std::shared_lock<std::shared_mutex> reading(route->lock);
    lengthAnnounced = route->routeLength;
    statusAnnounced = route->status;
    completedWhenAnnounced = route->completed;
  }
  void signalRoute(const std::shared_ptr<CRoute>&) override {}

  int announced = 0;
  float lengthAnnounced = 0.0f;
  RouteStatus statusAnnounced = eUNDEFINED_STATUS;
  // Starts as true, so the later check for false passes only if an announcement set it.
  bool completedWhenAnnounced = true;
};

TEST_F(TrackRouting, ATrackLongerThan40KmIsAnnouncedOnceBeforeItIsComplete) {
  TrackBuilder track;
  // 60 loops make 240 streets, and the assert checks that they come to more than 40 km.
  track.addPiece(blockLoop(60));
  ASSERT_GT(track.input.trackLength, 40000.0f);
  RecordingClient client;
  const TrackRoute result = routeAlong(track.input, &client);
  ASSERT_EQ(result.status, eSUCCESS);
  EXPECT_EQ(client.announced, 1);
  // The route is announced once, with the whole track's length and a success status, but not yet
  // completed; it is completed by the time routeAlong returns.
  EXPECT_FLOAT_EQ(client.lengthAnnounced, track.input.trackLength);
  EXPECT_EQ(client.statusAnnounced, eSUCCESS);
  EXPECT_FALSE(client.completedWhenAnnounced);
  EXPECT_TRUE(result.route->earlySignalled);
  EXPECT_TRUE(result.route->completed);

  // A short one is not announced.
  RecordingClient quiet;
  TrackBuilder shortTrack;
  shortTrack.addPiece(blockLoop(2));
  ASSERT_EQ(routeAlong(shortTrack.input, &quiet).status, eSUCCESS);
  EXPECT_EQ(quiet.announced, 0);
}

TEST_F(TrackRouting, MalformedTracksAreRefusedAndUnknownSegmentsAreStretchesOffTheRoads) {
  TrackBuilder good;
  good.addPiece(blockLoop(1));
  // good is blockLoop(1): its 4 elements point at the y indices 1, 3, 5 and 7 of 8 coordinates. So
  // 99 lies past the coordinates, 0 is an x index, and one pushed value leaves an odd count.
  const struct {
    const char* name;
    void (*spoil)(SRouteSolverInput&);
  } cases[] = {
      {"no elements", [](SRouteSolverInput& in) { in.trackElements.clear(); }},
      {"no coordinates", [](SRouteSolverInput& in) { in.trackCoordinates.clear(); }},
      {"odd coordinates", [](SRouteSolverInput& in) { in.trackCoordinates.push_back(7); }},
      {"negative length", [](SRouteSolverInput& in) { in.trackLength = -1.0f; }},
      {"negative duration", [](SRouteSolverInput& in) { in.trackDuration = -1.0f; }},
      {"length not a number",
       [](SRouteSolverInput& in) { in.trackLength = std::numeric_limits<float>::quiet_NaN(); }},
      {"negative first word", [](SRouteSolverInput& in) { in.pieceFirstPoint = -1; }},
      {"negative second word", [](SRouteSolverInput& in) { in.pieceLastPoint = -3; }},
      {"point past the coordinates", [](SRouteSolverInput& in) { in.trackElements[1][5] = 99; }},
      {"negative point", [](SRouteSolverInput& in) { in.trackElements[0][5] = -1; }},
      {"x of a point", [](SRouteSolverInput& in) { in.trackElements[0][5] = 0; }},
  };
  for (const auto& c : cases) {
    // Each case spoils one field of a copy, so the good track stays intact for the next case.
    SRouteSolverInput input = good.input;
    c.spoil(input);
    const TrackRoute result = routeAlong(input);
    EXPECT_EQ(result.status, eINVALID_PARAMS) << c.name;
    EXPECT_EQ(result.route->status, eINVALID_PARAMS) << c.name;
    EXPECT_TRUE(result.route->elements.empty()) << c.name;
  }
  RouteSolver solver(grid().access.get(), nullptr, 4, false, grid().router, true);
  // A null route is refused too.
  EXPECT_EQ(solver.routeOnTrackOnboard(good.input, nullptr, true), eINVALID_PARAMS);

  // Tiles and segments the map does not have are elements off the road network.
  TrackBuilder gaps;
  gaps.addPiece({junction(0, 0), junction(1, 0), junction(2, 0)});
  // Segment 2 on tile 200000, and then segment 4000 << 1 on the first element's tile, are two
  // elements the map has no road for.
  gaps.input.trackElements.push_back(
      {2, 0, 0, 200000, 0, gaps.addPoint(junction(2, 1).mercator())});
  const int32_t tile = gaps.input.trackElements[0][3];
  gaps.input.trackElements.push_back(
      {4000 << 1, 0, 0, tile, 0, gaps.addPoint(junction(2, 2).mercator())});
  gaps.addPiece({junction(2, 3), junction(3, 3), junction(4, 3)});
  const TrackRoute result = routeAlong(gaps.input);
  ASSERT_EQ(result.status, eSUCCESS);
  // The track has 6 elements. The two unknown ones become stretches off the roads and add no
  // elements, which leaves the 2 + 2 of the pieces.
  EXPECT_EQ(result.route->elements.size(), 4u);
}

}  // namespace
