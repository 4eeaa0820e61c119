// Segment costs, turn costs and the cost arrays of the route solver on the street grid. The
// routing map is one per process: this executable's map is the grid's.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "tests/shared/vxcc/router/map/TrafficFixtures.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::directed;
using grid_solver::segmentOf;
using street_grid::junction;

// One recording source is shared by every test in the process; the getter lambda captures nothing
// and reaches it through this function.
std::shared_ptr<RecordingTrafficSource>& recordingSource() {
  static auto source = std::make_shared<RecordingTrafficSource>();
  return source;
}

class SegmentCostsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh solver set up for fastest car routing, but the routing map's tables are
  // shared by the process, so a test that writes into them must restore what it changed.
  void SetUp() override {
    ASSERT_TRUE(grid_solver::grid().compiled) << grid_solver::grid().compileLog();
    solver = grid_solver::makeSolver();
    ASSERT_EQ(grid_solver::setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  }

  std::unique_ptr<RouteSolver> solver;
};

// The heading byte of a segment's end as a directional id arrives at it or leaves by it.
uint32_t headingShift(uint32_t directedId, bool arriving) {
  // Worked cases: an odd id arriving gives shift 8 and an even id arriving gives shift 0; leaving
  // flips both, so one end of a segment is the same byte whether a route arrives along one
  // direction or leaves along the other.
  const bool startEnd = ((directedId & 1) != 0) != arriving;
  return startEnd ? 0 : 8;
}

// Sets a heading byte in the routing map for the test's lifetime.
class HeadingOverride {
 public:
  // Binds to words[5] of the segment in the shared tables and saves the whole word, so the
  // destructor puts back both heading bytes unchanged.
  HeadingOverride(uint32_t directedId, bool arriving, int8_t heading)
      : word_(CRoutingMap::tables()
                  .tileSegments[RoutingSegmentId::tileOfDirected(directedId)]
                               [RoutingSegmentId::indexOfDirected(directedId)]
                  .words[5]),
        saved_(word_) {
    const uint32_t shift = headingShift(directedId, arriving);
    // The heading goes through uint8_t before the shift, so a negative value such as -100 becomes
    // 156 and its sign bits cannot spill into the neighbouring byte.
    word_ = (word_ & ~(0xFFu << shift)) | uint32_t{static_cast<uint8_t>(heading)} << shift;
  }
  ~HeadingOverride() { word_ = saved_; }

 private:
  uint32_t& word_;
  uint32_t saved_;
};

TEST_F(SegmentCostsTest, ACostIsAtLeastOneAndSaturatesBelowTheForbiddenTurn) {
  const uint32_t id = directed(junction(0, 0), junction(0, 1));
  ASSERT_NE(id, UINT32_MAX);
  RoutingSegment unitLength = segmentOf(id);
  // Keeps the top byte of words[4] and sets the low 24 bits to 1, giving the copy the rows call
  // unit length.
  unitLength.words[4] = (unitLength.words[4] & 0xFF000000u) | 1;
  struct Row {
    const RoutingSegment* segment;
    float factor;
    int32_t cost;
  };
  const RoutingSegment& block = segmentOf(id);
  const float huge = std::numeric_limits<float>::max();
  // A factor of 0.01 on unit length would give less than one and is raised to 1, and a factor of
  // zero also gives 1. Factors of 1e30, the largest float and infinity all stop at kMaxSegmentCost
  // instead of overflowing int32.
  const Row rows[] = {
      {&unitLength, 0.01f, 1},
      {&unitLength, 0.0f, 1},
      {&block, 0.0f, 1},
      {&block, 1e30f, RouteSolver::kMaxSegmentCost},
      {&block, huge, RouteSolver::kMaxSegmentCost},
      {&block, std::numeric_limits<float>::infinity(), RouteSolver::kMaxSegmentCost},
  };
  for (const Row& row : rows) {
    // The same slot, indexed by the directed id, is overwritten for each row.
    solver->segmentFactors[static_cast<int32_t>(id)] = row.factor;
    EXPECT_EQ(solver->segmentCost(*row.segment, id), row.cost) << row.factor;
  }
  // So a saturated segment can still be told apart from a forbidden turn.
  EXPECT_LT(RouteSolver::kMaxSegmentCost, RouteSolver::kForbiddenTurn);
}

TEST_F(SegmentCostsTest, AClosedRoadAddsToItsCostFromIncidentsAndReplacesItFromTrafficBytes) {
  const uint32_t id = directed(junction(0, 0), junction(0, 1));
  ASSERT_NE(id, UINT32_MAX);
  const uint32_t tile = RoutingSegmentId::tileOfDirected(id);
  const int32_t normal = solver->segmentCost(segmentOf(id), id);
  ASSERT_GT(normal, 1);

  setRoutingTrafficSourceGetter([]() -> std::shared_ptr<RoutingTrafficSource> {
    return recordingSource();
  });
  {
    std::lock_guard lock(recordingSource()->mutex);
    auto incidents = std::make_shared<TileIncidentRoutingInfo>();
    // The entry is keyed by the low 13 bits of the directed id, so only this direction gets the
    // incident, as the check on id ^ 1 shows.
    incidents->entries.push_back({static_cast<uint16_t>(id & 0x1FFF), -1.0, 7});
    recordingSource()->incidents[tile] = incidents;
  }
  solver->liveTraffic = true;
  solver->useLiveTraffic(2);
  // trafficUpdateCore brings the source's incidents for the tile into the routing map; the cost is
  // then read under the map's shared routing data lock.
  solver->routingMap->trafficUpdateCore({tile});
  {
    std::shared_lock read(CRoutingMap::routingDataLock());
    EXPECT_EQ(solver->segmentCost(segmentOf(id), id), normal + 100000);
    // The other direction has no incident.
    EXPECT_EQ(solver->segmentCost(segmentOf(id ^ 1), id ^ 1), normal);
  }

  // In mode 1 a traffic byte of 1 in words[3] replaces the cost with 100000. An odd id uses bits
  // 16 to 23 and an even id bits 24 to 31, so the other direction keeps its normal cost.
  solver->useLiveTraffic(1);
  RoutingSegment closed = segmentOf(id);
  const uint32_t shift = (id & 1) != 0 ? 16 : 24;
  closed.words[3] = (closed.words[3] & ~(0xFFu << shift)) | 1u << shift;
  EXPECT_EQ(solver->segmentCost(closed, id), 100000);
  EXPECT_EQ(solver->segmentCost(closed, id ^ 1), normal);

  // After stopUsingLiveTraffic the same closed copy costs its normal amount again; clearing the
  // getter keeps later tests away from the recording source.
  solver->stopUsingLiveTraffic();
  EXPECT_EQ(solver->segmentCost(closed, id), normal);
  setRoutingTrafficSourceGetter(nullptr);
}

TEST_F(SegmentCostsTest, TurnsCostByTheirSideAndTheLeftHandBitSwapsThem) {
  const uint32_t fromSouth = directed(junction(0, 2), junction(1, 2));
  const uint32_t east = directed(junction(1, 2), junction(1, 3));
  const uint32_t west = directed(junction(1, 2), junction(1, 1));
  const uint32_t north = directed(junction(1, 2), junction(2, 2));
  ASSERT_NE(fromSouth, UINT32_MAX);
  ASSERT_NE(east, UINT32_MAX);
  ASSERT_NE(west, UINT32_MAX);
  ASSERT_NE(north, UINT32_MAX);
  // Arriving from the south, east costs 100, west 400, straight on nothing, and turning back onto
  // the reverse direction 9992.
  EXPECT_EQ(solver->turnCost(fromSouth, east), 100);
  EXPECT_EQ(solver->turnCost(fromSouth, west), 400);
  EXPECT_EQ(solver->turnCost(fromSouth, north), 0);
  EXPECT_EQ(solver->turnCost(fromSouth, fromSouth ^ 1), 9992);

  // words[2] of the arriving segment in the shared tables; setting the left-hand bit swaps the two
  // side costs, and the bit is cleared again afterwards.
  uint32_t& word = CRoutingMap::tables()
                       .tileSegments[RoutingSegmentId::tileOfDirected(fromSouth)]
                                    [RoutingSegmentId::indexOfDirected(fromSouth)]
                       .words[2];
  word |= RoutingSegment::kLeftHandBit;
  EXPECT_EQ(solver->turnCost(fromSouth, east), 400);
  EXPECT_EQ(solver->turnCost(fromSouth, west), 100);
  word &= ~RoutingSegment::kLeftHandBit;
}

TEST_F(SegmentCostsTest, TwentyNineStepsOffStraightCostNothingAndThirtyATurn) {
  const uint32_t from = directed(junction(0, 2), junction(1, 2));
  const uint32_t to = directed(junction(1, 2), junction(2, 2));
  ASSERT_NE(from, UINT32_MAX);
  ASSERT_NE(to, UINT32_MAX);
  // Arriving heading -100 (pointing back along the segment): straight on leaves at 27.
  struct Row {
    int8_t leaving;
    int32_t cost;
  };
  // Worked: straight on is 27, so 56 is 29 steps off and costs 0 while 57 is 30 steps off and
  // costs 100; on the other side -2 is 29 steps (0) and -3 is 30 steps (400); -113 is 13 steps
  // from the arriving heading -100, nearly back the way it came, and costs 9992.
  const Row rows[] = {{27, 0}, {56, 0}, {57, 100}, {-2, 0}, {-3, 400}, {-113, 9992}};
  // The arriving override lasts for the whole loop, while each row's leaving override is restored
  // at the end of its iteration.
  const HeadingOverride arriving(from, true, -100);
  for (const Row& row : rows) {
    const HeadingOverride leaving(to, false, row.leaving);
    // int{} makes the int8_t print as a number instead of a character.
    EXPECT_EQ(solver->turnCost(from, to), row.cost) << int{row.leaving};
  }
}

TEST_F(SegmentCostsTest, UpdateCostGrowsTheArrayPastTheSlotAndKeepsTheLowerCost) {
  const uint32_t id = directed(junction(0, 0), junction(0, 1));
  ASSERT_NE(id, UINT32_MAX);
  // Both directions of the one segment, each on a freshly reset solver.
  for (const uint32_t directedId : {id & ~1u, id | 1u}) {
    solver->resetComputation();
    ASSERT_TRUE(solver->costs.empty());
    const std::size_t slot = directedId & 0x1FFF;
    EXPECT_EQ(solver->updateCost(directedId, 500), 1);
    // Worked: slot 6 grows the array to 6 + 10001 = 10007 and slot 7 to 7 + 10000 = 10007, so both
    // directions of a pair give the same size and both slots fit.
    EXPECT_EQ(solver->costs.size(), slot + ((slot & 1) != 0 ? 10000 : 10001)) << slot;
    EXPECT_EQ(solver->costs[slot], 500);
    // The partner slot is filled with kUnreachedCost.
    EXPECT_EQ(solver->costs[slot ^ 1], RouteSolver::kUnreachedCost);
    // updateCost returns 1 only for a strictly lower cost; an equal cost leaves the stored value
    // and returns 0.
    EXPECT_EQ(solver->updateCost(directedId, 500), 0);
    EXPECT_EQ(solver->updateCost(directedId, 499), 1);
    EXPECT_EQ(solver->storedCost(solver->costs, directedId), 499);
  }
}

TEST_F(SegmentCostsTest, SegmentTimesTakeTheTimeFactorAndLiveTrafficBytes) {
  const uint32_t id = directed(junction(0, 0), junction(0, 1));
  ASSERT_NE(id, UINT32_MAX);
  RoutingSegment segment = segmentOf(id);
  const float length = static_cast<float>(segment.length());
  // The time factor is picked by the profile of the segment's country byte, then by road type;
  // at() throws if either is missing.
  const int32_t profile = solver->profilesManager.profileOfCountry().at(segment.countryByte());
  const float factor = solver->timeFactors.at(profile).at(segment.roadType());
  ASSERT_GT(factor, 0.0f);
  EXPECT_FLOAT_EQ(solver->segmentTime(segment, id, length, 0.0f, true), length * factor);

  const uint32_t shift = (id & 1) != 0 ? 16 : 24;
  // Traffic byte 50 sits where the closure byte was. With traffic on, a segment of length 100
  // takes 100 × 2.88 / 50 = 5.76 plus 0.2 of its free-flow time; the false flag and the reverse
  // direction ignore the byte.
  segment.words[3] = (segment.words[3] & ~(0xFFu << shift)) | 50u << shift;
  solver->trafficEnabled = true;
  EXPECT_FLOAT_EQ(solver->segmentTime(segment, id, length, 0.0f, true),
                  static_cast<float>(length * 2.88 / 50 + 0.19999999f * length * factor));
  EXPECT_FLOAT_EQ(solver->segmentTime(segment, id, length, 0.0f, false), length * factor);
  EXPECT_FLOAT_EQ(solver->segmentTime(segment, id ^ 1, length, 0.0f, true), length * factor);
  solver->trafficEnabled = false;
}

TEST_F(SegmentCostsTest, SlopesCountInTheDirectionOfTravelAndUnknownOnesAsFlat) {
  const uint32_t id = directed(junction(0, 0), junction(0, 1));
  ASSERT_NE(id, UINT32_MAX);
  RoutingSegment segment = segmentOf(id);
  solver->useSlopes = false;
  EXPECT_FLOAT_EQ(solver->gradientFactor(segment, id), 1.0f);

  solver->useSlopes = true;
  // Class c gets factor 1 + 0.1c: class 20 read along the odd id gives 3.0, the even id reads the
  // mirrored class 10 and gives 2.0, and an unknown slope is taken as class 15, giving 2.5.
  solver->parameterFactors.assign(31, 1.0f);
  for (std::size_t slope = 0; slope < 31; ++slope)
    solver->parameterFactors[slope] = 1.0f + 0.1f * static_cast<float>(slope);
  // Five percent up along the stored direction is five percent down the other way.
  segment.setSlopeClass(20);
  const uint32_t along = id | 1;
  EXPECT_FLOAT_EQ(solver->gradientFactor(segment, along), 3.0f);
  EXPECT_FLOAT_EQ(solver->gradientFactor(segment, along ^ 1), 2.0f);

  // A copy whose slope stays unknown counts as flat and asks for its elevation tiles.
  segment.setSlopeClass(RoutingSegment::kSlopeNotComputed);
  // gradientFactor records the elevation tiles it still needs in missingElevationTiles.
  solver->missingElevationTiles.clear();
  EXPECT_FLOAT_EQ(solver->gradientFactor(segment, along), 2.5f);
  EXPECT_FALSE(solver->missingElevationTiles.empty());
}

TEST_F(SegmentCostsTest, SummedCostsThatWouldReachTheUnreachedMarkAreNotStored) {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  // Every loaded segment, in both directions, gets factor 1e30, so each costs kMaxSegmentCost.
  for (uint32_t tile = 0; tile <= tables.tileCount; ++tile) {
    if (!tables.isLoaded(tile))
      continue;
    for (uint32_t index = 0; index < tables.tileSegments[tile].size(); ++index) {
      const int32_t id = static_cast<int32_t>(RoutingSegmentId::segmentId(tile, index) << 1);
      solver->segmentFactors[id] = 1e30f;
      solver->segmentFactors[id | 1] = 1e30f;
    }
  }
  const uint32_t seed = directed(junction(2, 1), junction(3, 1));
  ASSERT_NE(seed, UINT32_MAX);
  solver->resetComputation();
  solver->unlimitedSearch = true;
  solver->startLevel = 4;
  SSegmentForRoutingMatching match;
  match.reset();
  match.direction = 3;
  match.fraction = 0.5f;
  solver->destinationMatch = match;
  solver->startMatch = match;
  RouteSolver::SearchQueue queue;
  // seed >> 1 is the undirected segment id, and the same match is used as both start and
  // destination.
  solver->seedQueue(queue, static_cast<int32_t>(seed >> 1), match, false, false);
  int32_t reached = -1;
  // Costs whose sum would reach kUnreachedCost are not stored, so the search labels only a few
  // segments before it stops.
  solver->propagateCosts(-1, static_cast<int32_t>(seed >> 1), queue, reached, false, false, 3);
  int labelled = 0;
  for (const int32_t cost : solver->costs) {
    // Every entry, reached or not, is at least 1, since unreached entries hold kUnreachedCost.
    EXPECT_GE(cost, 1);
    if (cost != RouteSolver::kUnreachedCost)
      ++labelled;
  }
  // The seeds and the segments one step from them; two full segments would pass the mark.
  EXPECT_GT(labelled, 2);
  EXPECT_LT(labelled, 12);
}

}  // namespace
