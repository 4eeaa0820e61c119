/*
 * Checks the defaults of SRouteManagerInput, what a reset through its SRouteSolverInput base
 * clears or keeps, and that copy assignment carries the track, the traveller's position, the
 * matched segment and the ids. usedInput moves each of these fields off its default, so the checks
 * can tell a reset value from an untouched one.
 */
#include "shared/vxcc/router/manager/SRouteManagerInput.h"

#include <gtest/gtest.h>

namespace {

// An input with every field that a reset touches, or must keep, moved off its default.
SRouteManagerInput usedInput(bool autoUniqueId) {
  SRouteManagerInput input;
  input.autoUniqueId = autoUniqueId;
  input.language = "fr";
  input.connectionMode = 0;
  input.trackIndex = 4;
  input.trackPoints = {{.x = 10, .y = 20}, {.x = 30, .y = 40}};
  input.trackValues = {0.0f, 12.5f};
  input.positionX = 17000000;
  input.positionY = 11000000;
  // Packs tile 3 and segment 5 into one id; the copy test reads them back as tileId 3 and
  // segmentIndex 5.
  input.matchedSegment.setFromId((3 << 12) | 5);
  input.matchedSegment.distance = 2.0f;
  input.referenceItemIndex = 9;
  input.uniqueId = 41;
  return input;
}

TEST(RouteManagerInputTest, DefaultsAreThoseOfAFreshComputation) {
  const SRouteManagerInput input;
  EXPECT_TRUE(input.trackPoints.empty());
  EXPECT_TRUE(input.trackValues.empty());
  EXPECT_EQ(input.positionX, 0);
  EXPECT_EQ(input.positionY, 0);
  EXPECT_EQ(input.matchedSegment.tileId, -1);
  EXPECT_EQ(input.matchedSegment.segmentIndex, -1);
  EXPECT_EQ(input.referenceItemIndex, -1);
  EXPECT_EQ(input.uniqueId, -1);
  EXPECT_FALSE(input.autoUniqueId);
  // The solver input's own defaults come with it.
  EXPECT_EQ(input.connectionMode, 2);
  EXPECT_EQ(input.language, "en");
  EXPECT_EQ(input.energyWeights.size(), 31u);
  EXPECT_EQ(input.startSegment.direction, 3);
}

TEST(RouteManagerInputTest, ResetDropsTheCommandAndKeepsAnAutomaticUniqueId) {
  const struct {
    bool autoUniqueId;
    int32_t uniqueIdAfterReset;
  } cases[] = {{false, -1}, {true, 41}};
  for (const auto& c : cases) {
    SRouteManagerInput input = usedInput(c.autoUniqueId);
    // Through the base, as the routing thread resets its work input.
    static_cast<SRouteSolverInput&>(input).reset();
    EXPECT_TRUE(input.trackPoints.empty()) << c.autoUniqueId;
    EXPECT_TRUE(input.trackValues.empty());
    EXPECT_EQ(input.positionX, 0);
    EXPECT_EQ(input.positionY, 0);
    EXPECT_EQ(input.matchedSegment.tileId, -1);
    EXPECT_EQ(input.matchedSegment.segmentIndex, -1);
    EXPECT_EQ(input.referenceItemIndex, -1);
    EXPECT_EQ(input.uniqueId, c.uniqueIdAfterReset);
    EXPECT_EQ(input.autoUniqueId, c.autoUniqueId);
    // The base's reset ran too, keeping what it keeps.
    EXPECT_EQ(input.language, "en");
    EXPECT_EQ(input.connectionMode, 2);
    EXPECT_EQ(input.trackIndex, 4);
  }
}

TEST(RouteManagerInputTest, CopyTakesTheTrackAndTheTraveller) {
  const SRouteManagerInput source = usedInput(true);
  SRouteManagerInput copy;
  // Assigning into an existing object, rather than constructing one, means the assignment operator
  // is what gets checked.
  copy = source;
  ASSERT_EQ(copy.trackPoints.size(), 2u);
  EXPECT_EQ(copy.trackPoints[1].x, 30);
  EXPECT_EQ(copy.trackPoints[1].y, 40);
  EXPECT_EQ(copy.trackValues, source.trackValues);
  EXPECT_EQ(copy.positionX, 17000000);
  EXPECT_EQ(copy.matchedSegment.tileId, 3);
  EXPECT_EQ(copy.matchedSegment.segmentIndex, 5);
  EXPECT_EQ(copy.matchedSegment.distance, 2.0f);
  EXPECT_EQ(copy.referenceItemIndex, 9);
  EXPECT_EQ(copy.uniqueId, 41);
  EXPECT_TRUE(copy.autoUniqueId);
  EXPECT_EQ(copy.language, "fr");
}

}  // namespace
