/*
 * Checks MatcherDebugOverlay, which turns a MatcherDebugSnapshot into float vertex buffers and
 * lists of draws. The calls come in a fixed order: begin with an origin and a sink, then
 * addMatching, addPositions and finish. The sink receives each filled piece, and no piece is ever
 * larger than kBufferFloats. The tests check colours, widths and draw order, the skipping of NaN
 * values, and the heading arrow's size and direction on the ground, measured by great-circle
 * distance. They also check that an oversized line strip is split into pieces without losing or
 * repeating a point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/frame/MatcherDebugOverlay.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegree = std::numbers::pi / 180.0;

// Holds copies of what the sink was handed, so that the pieces can be inspected after build
// returns.
struct Piece {
  std::vector<float> vertices;
  std::vector<MatcherDebugDraw> draws;
};

// Builds the overlay of a snapshot about `origin`, keeping every piece handed over.
std::vector<Piece> build(const MatcherDebugSnapshot& snapshot, bool withBox,
                         vec2<double> origin = {}) {
  std::vector<Piece> pieces;
  MatcherDebugOverlay overlay;
  // Every piece handed over is checked against the buffer size before it is kept.
  overlay.begin(origin, [&pieces](const std::vector<float>& vertices,
                                  const std::vector<MatcherDebugDraw>& draws) {
    EXPECT_LE(vertices.size(), MatcherDebugOverlay::kBufferFloats);
    pieces.push_back({vertices, draws});
  });
  overlay.addMatching(snapshot, withBox);
  overlay.addPositions(snapshot);
  overlay.finish();
  // Even after a million points the capacity is still kBufferFloats, so the buffer is never grown
  // to fit the input.
  EXPECT_EQ(overlay.bufferCapacity(), MatcherDebugOverlay::kBufferFloats);
  return pieces;
}

void expectColour(const GLColor& colour, float r, float g, float b, float a) {
  EXPECT_EQ(colour, (GLColor{r, g, b, a}));
}

// Great-circle distance in metres and initial bearing in degrees between two points of
// longitude and latitude, on the sphere of the earth's mean radius.
void greatCircle(vec2<double> from, vec2<double> to, double& metres, double& bearing) {
  const double lat1 = from.y * kDegree;
  const double lat2 = to.y * kDegree;
  const double dLat = lat2 - lat1;
  const double dLon = (to.x - from.x) * kDegree;
  // Haversine term: the squared sine of half the chord angle, which the next line turns into an
  // arc on a 6,371,008.8 m sphere.
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  metres = 2.0 * 6371008.8 * std::asin(std::sqrt(h));
  // atan2 gives a bearing in (-180, 180], which the step below moves into [0, 360).
  bearing = std::atan2(std::sin(dLon) * std::cos(lat2),
                       std::cos(lat1) * std::sin(lat2) -
                           std::sin(lat1) * std::cos(lat2) * std::cos(dLon)) /
            kDegree;
  if (bearing < 0.0) {
    bearing += 360.0;
  }
}

MatcherDebugSnapshot handSnapshot() {
  MatcherDebugSnapshot snapshot;
  snapshot.hasBox = true;
  snapshot.boxMin = {100.0, 200.0};
  snapshot.boxMax = {300.0, 400.0};
  // The first candidate is the chosen one, with three points; the second is not chosen and has
  // two.
  snapshot.candidates = {{{{0, 0}, {10, 0}, {10, 10}}, true}, {{{5, 5}, {6, 6}}, false}};
  snapshot.tunnel = {{1, 1}, {2, 2}};
  snapshot.debugPoints = {{7, 7}};
  snapshot.recentPositions = {{{50, 50}, 10.0f}, {{60, 60}, 20.0f}};
  snapshot.debugRecords = {{70, 70}, {80, 80}};
  return snapshot;
}

TEST(MatcherDebugOverlayTest, HandSnapshotGivesStripsAndPointsInTheirColoursAndWidths) {
  // Vertices are stored relative to the origin, so the box corner (100, 200) appears as (0, 100).
  const std::vector<Piece> pieces = build(handSnapshot(), true, {100.0, 100.0});
  ASSERT_EQ(pieces.size(), 1u);
  const auto& draws = pieces[0].draws;
  const auto& v = pieces[0].vertices;
  ASSERT_EQ(draws.size(), 7u);
  // The box: a closed strip of five corners, orange, 3 wide, about the origin.
  EXPECT_EQ(draws[0].kind, MatcherDebugDraw::kLineStrip);
  EXPECT_EQ(draws[0].count, 5u);
  EXPECT_EQ(draws[0].size, 3.0f);
  expectColour(draws[0].colour, 1.0f, 0.5f, 0.0f, 1.0f);
  // The four corners, with the first repeated to close the strip: (0,100), (200,100), (200,300),
  // (0,300), (0,100).
  const float box[10] = {0, 100, 200, 100, 200, 300, 0, 300, 0, 100};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(v[static_cast<std::size_t>(i)], box[i]) << i;
  }
  // Candidates: the chosen one green, the other blue, both half transparent and 7 wide.
  EXPECT_EQ(draws[1].count, 3u);
  expectColour(draws[1].colour, 0.0f, 1.0f, 0.0f, 0.5f);
  EXPECT_EQ(draws[1].size, 7.0f);
  expectColour(draws[2].colour, 0.0f, 0.0f, 1.0f, 0.5f);
  // The tunnel in red, 7 wide.
  expectColour(draws[3].colour, 1.0f, 0.0f, 0.0f, 0.5f);
  EXPECT_EQ(draws[3].size, 7.0f);
  // Recent positions as green points, the newest one's arrow in blue 2 wide.
  EXPECT_EQ(draws[4].kind, MatcherDebugDraw::kPoints);
  EXPECT_EQ(draws[4].count, 2u);
  expectColour(draws[4].colour, 0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(draws[5].kind, MatcherDebugDraw::kLineStrip);
  EXPECT_EQ(draws[5].count, 5u);
  EXPECT_EQ(draws[5].size, 2.0f);
  expectColour(draws[5].colour, 0.0f, 0.0f, 1.0f, 1.0f);
  // Debug records: red points of size 4 without blending.
  EXPECT_EQ(draws[6].kind, MatcherDebugDraw::kPoints);
  EXPECT_EQ(draws[6].size, 4.0f);
  EXPECT_FALSE(draws[6].blending);
  expectColour(draws[6].colour, 1.0f, 0.0f, 0.0f, 1.0f);
  // Draws follow each other through the buffer.
  for (std::size_t d = 1; d < draws.size(); ++d) {
    // All draws index one shared buffer back to back; for example, the box covers 0 to 4 and the
    // chosen candidate starts at 5.
    EXPECT_EQ(draws[d].first, draws[d - 1].first + draws[d - 1].count);
  }
}

TEST(MatcherDebugOverlayTest, WithoutTheBoxFlagBoxCandidatesAndTunnelAreLeftOut) {
  // Without the box flag only the position points, the arrow and the records remain, starting at
  // 0. An empty snapshot leads to no piece at all.
  const std::vector<Piece> pieces = build(handSnapshot(), false);
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].draws.size(), 3u);
  EXPECT_EQ(pieces[0].draws[0].kind, MatcherDebugDraw::kPoints);
  EXPECT_EQ(pieces[0].draws[0].first, 0u);
  EXPECT_TRUE(build(MatcherDebugSnapshot{}, true).empty());
}

TEST(MatcherDebugOverlayTest, TheNewestPositionsArrowLiesOnTheGround) {
  const vec2<double> position = gpsToMercator(7.4246, 43.7384);
  MatcherDebugSnapshot snapshot;
  snapshot.recentPositions = {{position, 30.0f}};
  // The position is also the origin, so each vertex is an offset that the point lambda adds back
  // before converting to longitude and latitude.
  const std::vector<Piece> pieces = build(snapshot, false, position);
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].draws.size(), 2u);
  const MatcherDebugDraw& arrow = pieces[0].draws[1];
  ASSERT_EQ(arrow.count, 5u);
  const auto point = [&](uint32_t i) {
    const std::size_t at = 2u * (arrow.first + i);
    return mercatorToGPS(position.x + pieces[0].vertices[at],
                         position.y + pieces[0].vertices[at + 1]);
  };
  const vec2<double> centre = mercatorToGPS(position.x, position.y);
  const struct {
    uint32_t index;
    double metres;
    double bearing;
  } expected[] = {{1, 20.0, 270.0}, {2, 25.0, 30.0}, {3, 20.0, 150.0}};
  for (const auto& e : expected) {
    double metres = 0.0;
    double bearing = 0.0;
    greatCircle(centre, point(e.index), metres, bearing);
    EXPECT_NEAR(metres, e.metres, 0.1) << e.index;
    EXPECT_NEAR(bearing, e.bearing, 0.5) << e.index;
  }
  // Only the longitude of point 0 and the latitude of point 4 are compared exactly with the
  // centre's.
  EXPECT_EQ(point(0).x, centre.x);
  EXPECT_EQ(point(4).y, centre.y);
}

TEST(MatcherDebugOverlayTest, BadValuesAreSkippedAndANaNHeadingHasNoArrow) {
  MatcherDebugSnapshot snapshot;
  // The position with a NaN x and the record with a NaN y are dropped. The position with a NaN
  // heading keeps its point but gets no arrow. What remains is one point and one record, at (1,1)
  // and (3,3).
  snapshot.recentPositions = {{{kNaN, 1.0}, 0.0f},
                              {{1.0, 1.0}, std::numeric_limits<float>::quiet_NaN()}};
  snapshot.debugRecords = {{2.0, kNaN}, {3.0, 3.0}};
  const std::vector<Piece> pieces = build(snapshot, false);
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].draws.size(), 2u);
  EXPECT_EQ(pieces[0].draws[0].count, 1u);
  EXPECT_EQ(pieces[0].draws[1].count, 1u);
  EXPECT_EQ(pieces[0].vertices, (std::vector<float>{1.0f, 1.0f, 3.0f, 3.0f}));
  // A newest position that is not a number draws no arrow either.
  snapshot.recentPositions = {{{kNaN, kNaN}, 10.0f}};
  // Only the records draw remains: no point and no arrow.
  EXPECT_EQ(build(snapshot, false)[0].draws.size(), 1u);
}

TEST(MatcherDebugOverlayTest, AMillionCandidatePointsAreBuiltWholeInBufferSizedPieces) {
  // A million points make two million floats, which forces the strip to be split across several
  // pieces.
  constexpr int kPoints = 1000000;
  MatcherDebugSnapshot snapshot;
  snapshot.candidates.resize(1);
  snapshot.candidates[0].points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    snapshot.candidates[0].points.push_back(
        {static_cast<double>(i % 1000), static_cast<double>(i / 1000)});
  }
  const std::vector<Piece> pieces = build(snapshot, true);
  ASSERT_GT(pieces.size(), 1u);
  // Every point arrives once in order; each later piece opens with the last vertex of the
  // piece before it, so the strip is unbroken.
  std::size_t next = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    ASSERT_EQ(pieces[p].draws.size(), 1u);
    const MatcherDebugDraw& draw = pieces[p].draws[0];
    EXPECT_EQ(draw.kind, MatcherDebugDraw::kLineStrip);
    EXPECT_EQ(draw.first, 0u);
    EXPECT_EQ(draw.count * 2u, pieces[p].vertices.size());
    std::size_t i = 0;
    if (p > 0) {
      const std::vector<float>& before = pieces[p - 1].vertices;
      EXPECT_EQ(pieces[p].vertices[0], before[before.size() - 2]);
      EXPECT_EQ(pieces[p].vertices[1], before[before.size() - 1]);
      i = 1;
    }
    // next counts source points and skips the repeated opening vertex, so reaching kPoints proves
    // that none was lost or doubled.
    for (; i < draw.count; ++i, ++next) {
      ASSERT_EQ(pieces[p].vertices[2 * i], static_cast<float>(next % 1000)) << next;
      ASSERT_EQ(pieces[p].vertices[2 * i + 1], static_cast<float>(next / 1000)) << next;
    }
  }
  EXPECT_EQ(next, static_cast<std::size_t>(kPoints));
}

}  // namespace
