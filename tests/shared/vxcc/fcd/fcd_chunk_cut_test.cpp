// The chunk cut: what of the recorded samples a chunk sends and what stays behind for the
// next one.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/fcd/FcdChunkCut.h"
#include "tests/shared/vxcc/fcd/FcdPlacedPositions.h"

namespace {

// Time given to the old entries in the send lists. Since sent followed by kept must equal what was
// recorded, any of them surviving the cut would fail the split checks.
constexpr float kStale = -5.0f;

// End distance 155 m with privacy.
TripPrivacyFilter filterWith(bool privacy) {
  // The first argument is the negation of privacy; with privacy off, the cases below send every
  // position.
  return TripPrivacyFilter(!privacy, drawingInTurn({0, 55}));
}

// The positions, a barometer sample every quarter second and an acceleration every second
// from `firstSampleTime` up to `lastSampleTime`, and send lists still holding an old chunk.
FcdChunkLists recorded(std::vector<VxFcd::Location> positions, float firstSampleTime,
                       float lastSampleTime) {
  FcdChunkLists lists;
  lists.positions = std::move(positions);
  // 0.25 is exact in binary floating point, so from 0 to 60 this loop takes 241 readings at exact
  // quarter seconds with no drift.
  for (float time = firstSampleTime; time <= lastSampleTime; time += 0.25f) {
    lists.barometer.push_back(VxFcd::BarometerData{1.5f, time});
  }
  for (float time = firstSampleTime; time <= lastSampleTime; time += 1.0f) {
    VxFcd::Acceleration acceleration;
    acceleration.time = time;
    lists.accelerations.push_back(acceleration);
  }
  lists.positionsToSend.push_back(placedInMonaco(0, 0, kStale));
  lists.barometerToSend.push_back(VxFcd::BarometerData{0.0f, kStale});
  lists.accelerationsToSend.push_back(VxFcd::Acceleration{});
  lists.accelerationsToSend.back().time = kStale;
  return lists;
}

template <typename Sample>
std::vector<float> timesOf(const std::vector<Sample>& samples) {
  std::vector<float> times;
  for (const Sample& sample : samples) {
    times.push_back(sample.time);
  }
  return times;
}

// Sent followed by kept is what was recorded; sent samples come before the cut time, kept
// ones at or after it.
template <typename Sample>
void expectSplitAt(float cutTime, const std::vector<Sample>& before,
                   const std::vector<Sample>& sent, const std::vector<Sample>& kept) {
  // Joins the times of sent and then kept samples and compares them with the recorded order, so
  // any sample dropped, duplicated or reordered fails.
  std::vector<float> joined = timesOf(sent);
  const std::vector<float> keptTimes = timesOf(kept);
  joined.insert(joined.end(), keptTimes.begin(), keptTimes.end());
  EXPECT_EQ(joined, timesOf(before));
  for (const Sample& sample : sent) {
    EXPECT_LT(sample.time, cutTime);
  }
  for (const Sample& sample : kept) {
    EXPECT_GE(sample.time, cutTime);
  }
}

TEST(FcdChunkCutTest, SendsWhatLiesBeforeTheWithheldEnd) {
  struct Case {
    const char* what;
    bool privacy;
    std::vector<VxFcd::Location> positions;
    std::size_t sent;
  };
  // In the straight walk, 35 of 51 positions are sent and the last 16 (index 35 to 50) stay behind
  // as the end zone.
  const std::vector<Case> cases = {
      {"without privacy everything goes", false, straightWalk(51, 10), 51},
      {"without privacy a lone position goes", false, {placedInMonaco(0, 0, 20.0f)}, 1},
      // 155 m: the position 160 m before the end is the last one sent.
      {"a straight walk keeps its end zone", true, straightWalk(51, 10), 35},
      {"a lone position is its own end", true, {placedInMonaco(0, 0, 20.0f)}, 0},
      {"a batch inside the end zone stays whole", true, straightWalk(7, -10, 10.0f), 0},
      {"without positions every sample goes", true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcdChunkLists lists = recorded(c.positions, 0.0f, 60.0f);
    const FcdChunkLists before = lists;
    cutChunk(lists, filterWith(c.privacy));

    EXPECT_EQ(lists.positionsToSend.size(), c.sent);
    // With no positions left the cut time is the float maximum, so every barometer and
    // acceleration sample must be among those sent.
    const float cutTime =
        lists.positions.empty() ? std::numeric_limits<float>::max() : lists.positions.front().time;
    expectSplitAt(cutTime, before.positions, lists.positionsToSend, lists.positions);
    expectSplitAt(cutTime, before.barometer, lists.barometerToSend, lists.barometer);
    expectSplitAt(cutTime, before.accelerations, lists.accelerationsToSend, lists.accelerations);
  }
}

TEST(FcdChunkCutTest, TheWithheldEndJoinsTheNextChunk) {
  FcdLogCapture log;
  const std::vector<VxFcd::Location> trip = straightWalk(101, 10);
  const TripPrivacyFilter filter = filterWith(true);
  // Takes the first 51 positions and readings up to 50.9 s. The cut lands at 35 s, keeping
  // positions 35 to 50 and readings from 35.0 on.
  FcdChunkLists lists = recorded({trip.begin(), trip.begin() + 51}, 0.0f, 50.9f);
  cutChunk(lists, filter);
  const std::vector<VxFcd::Location> firstChunk = lists.positionsToSend;
  ASSERT_FALSE(lists.positions.empty());
  EXPECT_EQ(lists.positions.front().time, 35.0f);
  ASSERT_FALSE(lists.barometer.empty());
  EXPECT_EQ(lists.barometer.front().time, 35.0f) << "a sample at the cut time is withheld";
  EXPECT_EQ(lists.barometerToSend.back().time, 34.75f);
  EXPECT_NE(log.text().find("\tIGNORING positions from "), std::string::npos);

  // The rest of the trip and newer readings are appended to what was withheld, so the next cut
  // must start exactly where the first one stopped.
  lists.positions.insert(lists.positions.end(), trip.begin() + 51, trip.end());
  for (float time = 51.0f; time <= 100.0f; time += 0.25f) {
    lists.barometer.push_back(VxFcd::BarometerData{2.0f, time});
  }
  cutChunk(lists, filter);
  ASSERT_FALSE(lists.positionsToSend.empty());
  EXPECT_EQ(lists.positionsToSend.front().time, 35.0f);
  EXPECT_EQ(lists.barometerToSend.front().time, 35.0f);

  std::vector<VxFcd::Location> joined = firstChunk;
  joined.insert(joined.end(), lists.positionsToSend.begin(), lists.positionsToSend.end());
  joined.insert(joined.end(), lists.positions.begin(), lists.positions.end());
  EXPECT_EQ(timesOf(joined), timesOf(trip)) << "chunks overlap nothing and lose nothing";
  // The second cut again withholds 16 positions, the end zone of the whole trip.
  EXPECT_EQ(lists.positions.size(), 16u);
}

TEST(FcdChunkCutTest, SamplesOutOfOrderAreEachSentOrKeptOnce) {
  // A clock set back during the trip.
  FcdChunkLists lists = recorded(straightWalk(51, 10), 0.0f, 0.0f);
  lists.barometer.clear();
  for (const float time : {40.0f, 10.0f, 36.0f, 2.0f, 35.0f, 50.0f, 1.0f}) {
    lists.barometer.push_back(VxFcd::BarometerData{0.5f, time});
  }
  const std::vector<float> before = timesOf(lists.barometer);
  cutChunk(lists, filterWith(true));
  std::vector<float> after = timesOf(lists.barometerToSend);
  const std::vector<float> kept = timesOf(lists.barometer);
  after.insert(after.end(), kept.begin(), kept.end());
  // Sent followed by kept must reproduce the original order, so the cut splits the list at one
  // index rather than picking samples by time. With these times, a split by time would only match
  // if every sample fell on one side of the cut.
  EXPECT_EQ(after, before);
}

}  // namespace
