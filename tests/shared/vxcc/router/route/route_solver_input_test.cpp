#include <gtest/gtest.h>

#include "shared/vxcc/router/route/SRouteSolverInput.h"

namespace {

TEST(RouteProfileTest, RoutingProfileByTransportAndUnit) {
  const struct {
    int32_t transport;
    int32_t unit;
    bool selected;
    int32_t mode;  // -1: compare the energy profile instead
    int32_t energyProfile;
  } cases[] = {
      {0, 0, true, 1, 0},    {1, 0, true, 4, 0},     {2, 0, true, 3, 0},    {3, 0, true, 7, 0},
      {0, 1, true, 0, 0},    {1, 1, true, 5, 0},     {2, 1, true, 3, 0},    {3, 1, true, 8, 0},
      {0, 2, true, -1, 1},   {1, 2, true, -1, 3},    {3, 2, true, -1, 4},   {2, 2, false, -1, -1},
      {4, 0, false, -1, -1}, {-1, 1, false, -1, -1}, {0, 3, false, -1, -1},
  };
  for (const auto& c : cases) {
    SRouteSolverInput input;
    EXPECT_EQ(selectRoutingProfile(input, c.transport, c.unit), c.selected)
        << c.transport << "/" << c.unit;
    EXPECT_EQ(input.transport, c.transport);
    EXPECT_EQ(input.unit, c.unit);
    if (c.mode >= 0) {
      EXPECT_EQ(input.routeProfile.toRouteMode(), c.mode);
    } else {
      EXPECT_EQ(input.routeProfile.profile, c.energyProfile);
    }
    if (c.unit == 2 && c.selected) {
      EXPECT_EQ(input.routeProfile.option, 4);
      EXPECT_EQ(input.routeProfile.speedKind, 0);
      EXPECT_TRUE(input.routeProfile.useSlopes);
    }
  }
}

TEST(RouteSolverInputTest, DefaultsAndResetKeepTheLegsAndTrackIndex) {
  SRouteSolverInput input;
  EXPECT_EQ(input.connectionMode, 2);
  EXPECT_EQ(input.energyWeights, std::vector<float>(31, 1.0f));
  EXPECT_EQ(input.normalisedEnergyWeights.size(), 31u);
  EXPECT_EQ(input.language, "en");
  EXPECT_EQ(input.startSegment.tileId, -1);
  EXPECT_EQ(input.destinationSegment.direction, 3);
  EXPECT_EQ(input.legStart.mercatorX, 1 << 24);
  EXPECT_EQ(input.legDestination.sequence, -1);
  EXPECT_EQ(input.bothWayFactors.max_load_factor(), 1.0f);
  EXPECT_EQ(input.routeProfile.option, 0);

  input.legStart.identifier = 77;
  input.trackIndex = 12;
  input.energyWeights.assign(5, 3.0f);
  input.viaPoints.resize(3);
  input.language = "de";
  input.startHeading = 90;
  input.reset();
  EXPECT_EQ(input.legStart.identifier, 77);
  EXPECT_EQ(input.trackIndex, 12);
  EXPECT_EQ(input.energyWeights, std::vector<float>(5, 1.0f));
  EXPECT_TRUE(input.viaPoints.empty());
  EXPECT_EQ(input.language, "en");
  EXPECT_EQ(input.startHeading, -1);
  EXPECT_EQ(input.routeProfile.option, 1);
}

}  // namespace
