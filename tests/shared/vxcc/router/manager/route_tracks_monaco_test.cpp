// Routes along tracks across the compiled Monaco: tracks made of a computed loop driven again
// and again, matched by the recording GPX processor onto the loop's own segments, cut into
// pieces and routed by the manager's solver; the elements a match leaves, with the stretches
// off the roads; tracks no processor can match and tracks that are not well formed.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/MonacoTrips.h"
#include "tests/shared/vxcc/router/support/RecordingGpxProcessor.h"

namespace {

using monaco_solver::monaco;
using monaco_solver::Place;

// Passed as the route mode to the profile and to the solver input; the recorded processor calls
// are expected to carry it back.
constexpr int32_t kCarFastest = 0;
// Content asked of track routes: elements, mercator points and items.
constexpr int32_t kTrackContent = static_cast<int32_t>(
    CRoute::kElementsContent | CRoute::kMercatorPointsContent | CRoute::kItemsContent);
constexpr Place kCapDail{7.4039, 43.7218};
constexpr Place kRoquebrune{7.4707, 43.7599};

// A track with the segments a matcher would find for it, point indices into the track.
struct MatchedTrack {
  // Points in mercator units. Segments keep indices into this list, and metres sums the lengths of
  // the routes driven.
  std::vector<GpxTripPoint> points;
  std::vector<GpxMatchedSegment> segments;
  double metres = 0.0;
};

// Drives the route's elements once more at the end of the track.
void appendRoute(MatchedTrack& track, const CRoute& route) {
  // base is the number of points already in the track, so the indices of this drive continue after
  // the earlier ones.
  const auto base = static_cast<int32_t>(track.points.size());
  // mercatorPoints is flat, x then y, so each pair becomes one track point and a trailing odd
  // value is skipped.
  for (std::size_t i = 0; i + 1 < route.mercatorPoints.size(); i += 2)
    track.points.push_back({.x = route.mercatorPoints[i], .y = route.mercatorPoints[i + 1]});
  int32_t next = 0;
  for (const RouteElement& element : route.elements) {
    GpxMatchedSegment segment;
    // The key puts the tile id, shifted by kTileShift, above the segment index, which is segDir
    // without its low bit; that low bit is the direction.
    segment.key = static_cast<uint32_t>(element.segDir >> 1) | static_cast<uint32_t>(element.tileId)
                                                                   << GpxMatchedSegment::kTileShift;
    segment.direction = element.segDir & 1;
    segment.connected = 1;
    // pointIndex counts words of mercatorPoints, so (pointIndex - 1) / 2 is the point the element
    // ends at: 15 gives point 7. The segment takes the points from next up to that one, and next
    // only moves forward. Elements ending at words 15 and 21 get points 0 to 7 and 8 to 10, and an
    // element ending before next gets none.
    const int32_t last = (element.pointIndex - 1) / 2;
    for (int32_t point = next; point <= last; ++point)
      segment.matchedPoints.push_back({.index = base + point});
    next = std::max(next, last + 1);
    track.segments.push_back(segment);
  }
  track.metres += route.routeLength;
}

std::shared_ptr<CRoute> routeBetween(const Place& from, const Place& to) {
  // Built once and shared by every call, including the two routes of loopTrack.
  static const std::unique_ptr<RouteSolver> solver = monaco().makeSolver();
  SRouteSolverInput input = monaco_solver::tripInput(from, to, kCarFastest);
  // Elements are asked for because appendRoute builds the matched segments from them.
  input.computeFlags |= static_cast<int32_t>(CRoute::kElementsContent);
  auto route = std::make_shared<CRoute>(0, "");
  solver->RouteOnboard(input, *route, false);
  return route;
}

// Cap-d'Ail to Roquebrune-Cap-Martin and back, as often as it takes to drive the metres.
MatchedTrack loopTrack(double metres) {
  // Both drives are routed once for the whole run. Each loop appends there and back, so even
  // loopTrack(1) drives one full round.
  static const std::shared_ptr<CRoute> there = routeBetween(kCapDail, kRoquebrune);
  static const std::shared_ptr<CRoute> back = routeBetween(kRoquebrune, kCapDail);
  MatchedTrack track;
  while (track.metres < metres) {
    appendRoute(track, *there);
    appendRoute(track, *back);
  }
  return track;
}

// The matcher's answer for the first points of the track: every segment with its points
// among them, indices counted from the first point given.
RecordingGpxProcessor::Answer matchOf(const MatchedTrack& track) {
  // The answer holds a reference to the track, which must outlive the processor. Segments come in
  // point order, so the first one whose first point lies past the given points ends the list. Kept
  // segments lose their points past it, and a segment with no points is kept.
  return [&track](const std::vector<GpxTripPoint>& points, int32_t, GpxTripResult& result) {
    const auto count = static_cast<int32_t>(points.size());
    for (const GpxMatchedSegment& segment : track.segments) {
      if (!segment.matchedPoints.empty() && segment.matchedPoints.front().index >= count)
        break;
      GpxMatchedSegment kept = segment;
      std::erase_if(kept.matchedPoints,
                    [&](const GpxMatchedPoint& point) { return point.index >= count; });
      result.matchedSegments.push_back(kept);
    }
    return true;
  };
}

SRouteManagerInput trackInput(const std::vector<GpxTripPoint>& points) {
  SRouteManagerInput input;
  input.routeProfile.fromRouteMode(kCarFastest);
  input.computeFlags = kTrackContent;
  input.trackPoints = points;
  return input;
}

// Whether the log holds the message on an error line.
bool hasErrorLine(const std::string& log, const std::string& message) {
  const std::size_t at = log.find(message);
  if (at == std::string::npos)
    return false;
  // Only the first occurrence of the message is checked. On the first line rfind gives npos, and
  // npos + 1 wraps to 0, the start of the text; the ERROR tab must lie between the line's start
  // and the message.
  const std::size_t lineStart = log.rfind('\n', at) + 1;
  return log.substr(lineStart, at - lineStart).find("ERROR\t") != std::string::npos;
}

class RouteTracksMonaco : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Fails the suite unless a round trip gives more than ten segments; it also computes the two
    // static routes before any test runs.
    ASSERT_GT(loopTrack(1).segments.size(), 10u) << "no loop across Monaco";
  }

  void SetUp() override {
    manager_.reset(
        RouteManager::createInstance(monaco().access.get(), "", "", "", monaco().router));
  }

  struct Outcome {
    std::shared_ptr<CRoute> first;
    std::shared_ptr<CRoute> route;
    std::vector<std::shared_ptr<CRoute>> routes;
  };

  // computeRouteOnTrack may replace route and routes with a new route, so the first route is kept
  // apart for comparison.
  Outcome compute(SRouteManagerInput& input) {
    Outcome outcome;
    outcome.first = std::make_shared<CRoute>(generateRouteUniqueId(), "");
    outcome.route = outcome.first;
    outcome.routes = {outcome.first};
    manager_->computeRouteOnTrack(input, outcome.route, outcome.routes);
    return outcome;
  }

  std::unique_ptr<RouteManager> manager_;
};

// A 30 km track, under the 45 km of a piece, is matched in one call with all its points and routed
// into the first route, which ends completed. Its lengths land within 2 % and 5 % of the driven
// metres.
TEST_F(RouteTracksMonaco, ATrackShorterThanAPieceIsRoutedAsOnePiece) {
  const MatchedTrack track = loopTrack(30000.0);
  ASSERT_LT(track.metres, 45000.0);
  auto processor = std::make_shared<RecordingGpxProcessor>(matchOf(track));
  ScopedGpxProcessorFactory factory(processor);
  SRouteManagerInput input = trackInput(track.points);
  const Outcome outcome = compute(input);

  ASSERT_EQ(processor->calls().size(), 1u);
  EXPECT_EQ(processor->calls()[0].points.size(), track.points.size());
  EXPECT_EQ(processor->calls()[0].routeMode, kCarFastest);
  EXPECT_EQ(factory.made(), 1);
  EXPECT_EQ(outcome.route, outcome.first);
  EXPECT_EQ(outcome.route->status, eSUCCESS);
  EXPECT_TRUE(outcome.route->completed) << "finished as the last piece";
  EXPECT_TRUE(input.trackMatched);
  EXPECT_NEAR(input.trackLength, track.metres, 0.02 * track.metres);
  EXPECT_NEAR(outcome.route->routeLength, track.metres, 0.05 * track.metres);
}

// A 100 km track is matched twice by one processor: first the points up to the first one past 45
// km, then every point. A new route with its own id replaces the first in routes, and only the new
// one is completed.
TEST_F(RouteTracksMonaco, ALongTrackIsRoutedAgainAsANewRouteAfterItsFirstPiece) {
  const MatchedTrack track = loopTrack(100000.0);
  auto processor = std::make_shared<RecordingGpxProcessor>(matchOf(track));
  ScopedGpxProcessorFactory factory(processor);
  SRouteManagerInput input = trackInput(track.points);
  const Outcome outcome = compute(input);

  const auto calls = processor->calls();
  ASSERT_EQ(calls.size(), 2u);
  // The first piece ends at the first point beyond 45 km.
  const std::size_t firstPiece = calls[0].points.size();
  ASSERT_GE(firstPiece, 2u);
  // trackValues holds the track metres at each point, so the last point of the first piece is the
  // first one past 45000.
  EXPECT_GT(input.trackValues[firstPiece - 1], 45000.0f);
  EXPECT_LE(input.trackValues[firstPiece - 2], 45000.0f);
  EXPECT_EQ(calls[1].points.size(), track.points.size());
  EXPECT_EQ(factory.made(), 1) << "the processor is kept";

  EXPECT_NE(outcome.route, outcome.first);
  EXPECT_NE(outcome.route->uniqueId, outcome.first->uniqueId);
  ASSERT_EQ(outcome.routes.size(), 1u);
  EXPECT_EQ(outcome.routes[0], outcome.route);
  EXPECT_EQ(outcome.first->status, eSUCCESS);
  EXPECT_FALSE(outcome.first->completed);
  EXPECT_EQ(outcome.route->status, eSUCCESS);
  EXPECT_TRUE(outcome.route->completed);
  EXPECT_GT(outcome.route->routeLength, 90000.0f);
}

// With no processor factory in place, matching fails. The route ends with eCOMPUTATION_ERROR and
// that status's api code, and both messages appear on error lines.
TEST_F(RouteTracksMonaco, WithoutAProcessorATrackFailsWithBothErrorLines) {
  RouterLogFolder log;
  SRouteManagerInput input = trackInput(loopTrack(1).points);
  const Outcome outcome = compute(input);
  EXPECT_EQ(outcome.route->status, eCOMPUTATION_ERROR);
  EXPECT_EQ(outcome.route->apiCode,
            resultClassToApiCode(routeStatusToResultClass(eCOMPUTATION_ERROR)));
  const std::string text = log.text();
  EXPECT_TRUE(hasErrorLine(text,
                           "Routing on tracks: mMatcherProc->processTrip(), aka "
                           "IGpxProcessor::processTrip() failed. Stop here!"))
      << text;
  EXPECT_TRUE(hasErrorLine(text, "Matching the track failed! Stop here."));
}

// A straight track eastwards from Monaco's harbour, a point every 10 m.
std::vector<GpxTripPoint> straightTrack(int count) {
  const std::array<int32_t, 2> start = monaco_solver::kHarbour.mercator();
  // unitsPerTenMetres converts 10 m into mercator units at the harbour's y. Point i lies i times
  // that far east, rounded to whole units, all on the same y.
  const double unitsPerTenMetres = 10.0 / metresPerUnitAt(start[1]);
  std::vector<GpxTripPoint> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(
        {.x = start[0] + static_cast<int32_t>(std::lround(i * unitsPerTenMetres)), .y = start[1]});
  }
  return points;
}

GpxMatchedSegment segmentOver(int32_t segmentIndex, int32_t tile, std::vector<int32_t> points,
                              bool connected) {
  GpxMatchedSegment segment;
  // The tile goes 12 bits above the segment index and the direction is always 1, so each expected
  // element below has segDir 2 * index + 1.
  segment.key = static_cast<uint32_t>(segmentIndex) | static_cast<uint32_t>(tile) << 12;
  segment.direction = 1;
  segment.connected = connected ? 1 : 0;
  for (const int32_t point : points)
    segment.matchedPoints.push_back({.index = point});
  return segment;
}

TEST_F(RouteTracksMonaco, AMatchLeavesStretchesOffTheRoadsWhereItsPointsAreFarApart) {
  // Points 0..40, 10 m apart; the piece starts at point 5.
  constexpr int32_t kFirst = 5;
  constexpr int32_t kLast = 40;
  // Each case gives the processor's segments and the trackElements that matchTrackPiece must
  // leave.
  const struct {
    const char* name;
    std::vector<GpxMatchedSegment> segments;  // indices counted from kFirst
    // An element reads as segDir, two fields that are 0 in every case, tile, the track metres
    // where it begins, and the word of its last point, 2 * point + 1. In the first case segment 7
    // holds piece points 0 to 2, which are track points 5 to 7, so it starts at 0 m and ends at
    // word 15; segment 8 starts at 20 m and ends at point 25, word 51.
    std::vector<TrackElement> elements;
  } cases[] = {
      {"last match 150 m before the end",
       {segmentOver(7, 3, {0, 1, 2}, true), segmentOver(8, 3, {3, 4, 20}, true)},
       {{15, 0, 0, 3, 0, 2 * 7 + 1}, {17, 0, 0, 3, 20, 2 * 25 + 1}, {-1, 0, 0, -1, 200, 81}}},
      {"last match 80 m before the end",
       {segmentOver(7, 3, {0, 1, 2}, true), segmentOver(8, 3, {3, 4, 27}, true)},
       {{15, 0, 0, 3, 0, 2 * 7 + 1}, {17, 0, 0, 3, 20, 2 * 32 + 1}}},
      {"a segment 150 m on",
       {segmentOver(7, 3, {0, 1, 2}, false), segmentOver(9, 4, {17, 18}, false),
        segmentOver(10, 4, {}, false), segmentOver(11, 4, {35}, true)},
       {{15, 0, 0, 3, 0, 15},
        {-1, 0, 0, -1, 20, 2 * 22 - 1},
        {19, 0, 0, 4, 170, 2 * 23 + 1},
        {21, 0, 0, 4, 180, 2 * 23 + 1},
        {23, 0, 0, 4, 180, 2 * 40 + 1}}},
      {"points outside the piece are left out",
       {segmentOver(7, 3, {-3, 0, 1, kLast + 1, 1000000}, true)},
       {{15, 0, 0, 3, 0, 2 * 6 + 1}, {-1, 0, 0, -1, 10, 81}}},
  };
  // In the first case the last match, point 25 at 200 m, lies 150 m before point 40 at 350 m, so
  // an off-road element with segDir and tile -1 runs from 200 m to word 81. In the second the gap
  // is 80 m and no such element is added. In the third the 150 m gap between points 7 and 22
  // becomes an off-road element ending at point 21, word 43, and segment 10 with no points gets an
  // element of no length at point 23.
  for (const auto& c : cases) {
    std::vector<GpxMatchedSegment> segments = c.segments;
    auto processor = std::make_shared<RecordingGpxProcessor>(
        [segments](const std::vector<GpxTripPoint>&, int32_t, GpxTripResult& result) {
          result.matchedSegments = segments;
          return true;
        });
    ScopedGpxProcessorFactory factory(processor);
    SRouteManagerInput input = trackInput(straightTrack(kLast + 1));
    for (int i = 0; i <= kLast; ++i)
      input.trackValues.push_back(10.0f * static_cast<float>(i - kFirst));
    input.pieceFirstPoint = kFirst;
    input.pieceLastPoint = kLast;
    // A manager of its own: the processor is made once per manager.
    std::unique_ptr<RouteManager> manager(
        RouteManager::createInstance(monaco().access.get(), "", "", "", monaco().router));
    ASSERT_TRUE(manager->matchTrackPiece(input)) << c.name;
    ASSERT_EQ(processor->calls().size(), 1u);
    // The processor is given only the piece, points 5 to 40, which is 36 points, beginning with
    // track point 5.
    EXPECT_EQ(processor->calls()[0].points.size(), static_cast<std::size_t>(kLast - kFirst + 1));
    EXPECT_EQ(processor->calls()[0].points[0].x, input.trackPoints[kFirst].x);
    EXPECT_EQ(input.trackElements, c.elements) << c.name;
  }
}

TEST_F(RouteTracksMonaco, TracksThatAreNotWellFormedEndWithoutReadingPastTheirLists) {
  const MatchedTrack track = loopTrack(1);
  auto processor = std::make_shared<RecordingGpxProcessor>(matchOf(track));
  ScopedGpxProcessorFactory factory(processor);
  const struct {
    const char* name;
    // Captureless lambdas convert to this plain function pointer.
    void (*spoil)(SRouteManagerInput&);
    // Unset: whatever the solver makes of the way onto the track.
    std::optional<RouteStatus> status;
  } cases[] = {
      {"no points", [](SRouteManagerInput& in) { in.trackPoints.clear(); }, eINVALID_PARAMS},
      {"negative duration", [](SRouteManagerInput& in) { in.trackDuration = -1.0f; },
       eINVALID_PARAMS},
      {"matched, odd coordinate count",
       [](SRouteManagerInput& in) {
         in.trackMatched = true;
         in.trackElements = {{2, 0, 0, 1, 0, 1}};
         in.trackCoordinates = {1, 2, 3};
       },
       eINVALID_PARAMS},
      {"matched, negative length",
       [](SRouteManagerInput& in) {
         in.trackMatched = true;
         in.trackElements = {{2, 0, 0, 1, 0, 1}};
         in.trackCoordinates = {1, 2};
         in.trackLength = -5.0f;
       },
       eINVALID_PARAMS},
      {"matched, negative first point",
       [](SRouteManagerInput& in) {
         in.trackMatched = true;
         in.trackElements = {{2, 0, 0, 1, 0, 1}};
         in.trackCoordinates = {1, 2};
         in.pieceFirstPoint = -1;
       },
       eINVALID_PARAMS},
      {"matched, negative last point",
       [](SRouteManagerInput& in) {
         in.trackMatched = true;
         in.trackElements = {{2, 0, 0, 1, 0, 1}};
         in.trackCoordinates = {1, 2};
         in.pieceLastPoint = -1;
       },
       eINVALID_PARAMS},
      // Rejoining at an element whose point lies past the track starts at its first point.
      {"rejoined past the points",
       [](SRouteManagerInput& in) {
         // The element's last word lies far past the points here, and is negative in the next
         // case; for both, the only check is that the piece starts at point 0.
         in.continueWord = 2;
         in.trackIndex = 0;
         in.trackElements = {{2, 0, 0, 1, 0, 1 << 30}};
       },
       std::nullopt},
      {"rejoined at a negative word",
       [](SRouteManagerInput& in) {
         in.continueWord = 2;
         in.trackIndex = 0;
         in.trackElements = {{2, 0, 0, 1, 0, -7}};
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SRouteManagerInput input = trackInput(track.points);
    c.spoil(input);
    const Outcome outcome = compute(input);
    // Cases with a status check it; the rejoin cases check only where the piece starts.
    if (c.status)
      EXPECT_EQ(outcome.route->status, *c.status) << c.name;
    else
      EXPECT_EQ(input.pieceFirstPoint, 0) << c.name;
  }
  // Every call the processor received held the whole track, so no spoiled list reached it in part.
  for (const auto& call : processor->calls())
    EXPECT_EQ(call.points.size(), track.points.size());
}

}  // namespace
